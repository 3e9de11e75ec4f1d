// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelSnapshot.h"

#include "core/ZarvexAudioProcessor.h"
#include "ui/editor/ZarvexAudioProcessorEditor.h"
#include "ui/editor/ZarvexPluginWindow.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <memory>

namespace juce
{
// JUCE's Linux event loop: runs the callbacks of pending messages, timers and X events;
// false when nothing was waiting.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zarvex::snapshot
{
// Polls rather than waits: each pass dispatches at most one pending message and sleeps 1 ms when
// none was waiting. On timeout the condition is asked once more, so an answer that arrived with
// the last message still counts.
bool pumpUntil (const std::function<bool()>& condition, int boundMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    // Each call waits for the next event; the panel's refresh timer brings one every
    // 38 ms, so the loop ends close to the time asked.
    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

void tolerateXErrors()
{
    // The static initialiser runs the lambda once per process, so later calls only read the stored
    // answer and never install the handler twice.
    static const bool installed = []
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        // The libX11 that JUCE loads at run time; it stays loaded.
        auto* library = dlopen ("libX11.so.6", RTLD_LAZY);

        // Without libX11 no handler is installed, and the caller is not told.
        if (library == nullptr)
            return false;

        const auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (library, "XSetErrorHandler"));

        // The handler returns 0 for every error, so Xlib carries on instead of exiting.
        if (setErrorHandler != nullptr)
            setErrorHandler ([] (void*, void*) { return 0; });

        return setErrorHandler != nullptr;
    }();

    juce::ignoreUnused (installed);
}

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

juce::Result setParameter (ZarvexAudioProcessor& processor, const juce::String& name, const juce::String& value)
{
    // Blanks are stripped from both names and the comparison ignores case, so "dsp bypass" matches
    // "DSPBypass"; the first parameter that matches is the one set.
    const auto wanted = name.removeCharacters (" ");

    for (auto* parameter : processor.getParameters())
    {
        if (! parameter->getName (100).removeCharacters (" ").equalsIgnoreCase (wanted))
            continue;

        const auto text = value.trim();
        // Text made only of digits, signs, points and exponent letters is read as a normalised
        // value; anything else goes to the parameter's own text parser. So "0.7" sets 0.7, "-6.0
        // dB" is parsed as a text, and a bare "-6" counts as a number and fails the range check
        // below.
        const bool isNumber = text.isNotEmpty() && text.containsOnly ("0123456789.+-eE");
        float normalised = isNumber ? text.getFloatValue() : parameter->getValueForText (text);

        if (isNumber && (normalised < 0.0f || normalised > 1.0f))
            return juce::Result::fail ("the value of \"" + name + "\" must lie between 0 and 1: " + value);

        // Catches a non-finite result from either route before it reaches the clamp.
        if (! std::isfinite (normalised))
            return juce::Result::fail ("\"" + value + "\" is no value of \"" + name + "\"");

        // The clamp matters for the text route, whose result is not range-checked above.
        parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
        return juce::Result::ok();
    }

    return juce::Result::fail ("no parameter is called \"" + name + "\"");
}

juce::Result applySettings (ZarvexAudioProcessor& processor, const PictureSettings& settings)
{
    // An empty block skips the state load. The state goes first so that the parameters that follow
    // override its values.
    if (settings.state.getSize() > 0)
        processor.setStateInformation (settings.state.getData(), (int) settings.state.getSize());

    for (const auto& [name, value] : settings.parameters)
    {
        const auto result = setParameter (processor, name, value);

        // Stops at the first failure; parameters set before it stay set on the processor.
        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

namespace
{
/** Draws the editor with the OpenGL renderer inside the panel's context: on its render
    thread, with the message thread locked as the context's own drawing does, into an
    OpenGL image that is then read back. The same texture cache serves both. */
juce::Image drawWithOpenGL (ZarvexAudioProcessorEditor& editor, ZarvexPluginWindow& panel, juce::String& error)
{
    // Putting the editor on screen under a bare X server raises harmless X errors that would
    // otherwise end the program.
    tolerateXErrors();

    if (! editor.isOnDesktop())
    {
        editor.addToDesktop (0);
        editor.setVisible (true);
    }

    // The peer appears only once the message loop has handled the window's creation; this waits up
    // to pumpUntil's default of 5 s.
    if (! pumpUntil ([&] { return editor.getPeer() != nullptr; }))
    {
        error = "the editor got no window";
        return {};
    }

    auto& context = panel.openGLContext;
    // A context that is already attached (the editor's constructor attaches it to the editor when
    // accelerated drawing is stored on) is used as it is and left attached afterwards. Only a
    // context attached here is detached again.
    const bool attachedHere = context.getTargetComponent() == nullptr;

    if (attachedHere)
        context.attachTo (*panel.getTopLevelComponent());

    struct Outcome
    {
        std::atomic<bool> done { false };
        juce::Image picture;
    };

    // The outcome is shared with the render-thread job, so the job can still write to it after
    // this function has timed out and returned. The safe pointer reads as null if the editor is
    // deleted before the job runs.
    auto outcome = std::make_shared<Outcome>();
    juce::Component::SafePointer<juce::Component> safeEditor (&editor);
    // The size is read here on the message thread and copied into the job.
    const int width = editor.getWidth(), height = editor.getHeight();

    context.executeOnGLThread ([outcome, safeEditor, width, height] (juce::OpenGLContext&)
    {
        // The lock can be granted because the message thread is inside pumpUntil dispatching
        // messages, not blocked waiting on this job.
        const juce::MessageManagerLock lock;

        if (auto* target = safeEditor.getComponent())
        {
            juce::Image drawn (juce::OpenGLImageType().create (juce::Image::ARGB, width, height, true));

            {
                juce::Graphics g (drawn);
                target->paintEntireComponent (g, true);
            }

            // Drawing the OpenGL image into a software image copies its pixels from the texture
            // back into memory, so the returned picture outlives the context.
            juce::Image readBack (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

            {
                juce::Graphics g (readBack);
                g.drawImageAt (drawn, 0, 0);
            }

            outcome->picture = readBack;
        }

        // Set even when the editor is gone, so the wait ends at once; the picture then stays
        // invalid and the error path is taken.
        outcome->done = true;
    }, false);

    // Work queued for the render thread runs only once the context exists.
    const bool drawn = pumpUntil ([&] { return outcome->done.load(); }, 15000);

    if (attachedHere)
        context.detach();

    // A timeout and a job that ran without an editor both end here, with the same message.
    if (! drawn || ! outcome->picture.isValid())
    {
        error = "no OpenGL context came up (is Mesa's libgl1-mesa-dri installed?)";
        return {};
    }

    return outcome->picture;
}
} // namespace

juce::Image drawEditor (ZarvexAudioProcessorEditor& editor, Rendering rendering, juce::String& error)
{
    auto* panel = editor.getPanel();

    if (panel == nullptr)
    {
        error = "the editor has no panel";
        return {};
    }

    // One refresh, as the panel's timer makes 38 ms after opening: meter, lamps, shadows.
    panel->timerCallback (ZarvexPluginWindow::refreshTimerId);

    if (rendering == Rendering::openGL)
        return drawWithOpenGL (editor, *panel, error);

    // The software path draws without any window, at the editor's own size, and converts to ARGB
    // like the OpenGL path's picture.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
}

juce::Image takePicture (ZarvexAudioProcessor& processor, const PictureSettings& settings, juce::String& error)
{
    // Written as a negated range test so that a NaN scale fails too.
    if (! (settings.scale >= 0.5 && settings.scale <= 2.0))
    {
        error = "the scale must lie between 0.5 and 2";
        return {};
    }

    // Settings go onto the processor before the editor is made, so the editor opens on the final
    // values.
    if (const auto applied = applySettings (processor, settings); applied.failed())
    {
        error = applied.getErrorMessage();
        return {};
    }

    // The editor's constructor reads this scale to choose its size.
    processor.interfaceScale = settings.scale;
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
    // Null when the processor makes another kind of editor; the error is set below, but the
    // cleanup still runs.
    auto* editor = dynamic_cast<ZarvexAudioProcessorEditor*> (made.get());

    juce::Image picture;

    if (editor != nullptr)
        picture = drawEditor (*editor, settings.rendering, error);
    else
        error = "the processor made no editor";

    // Taken down as a host closes an editor: off the desktop, then the processor told, then
    // deleted. The picture, valid or not, is returned after that.
    if (made != nullptr)
    {
        if (made->isOnDesktop())
            made->removeFromDesktop();

        processor.editorBeingDeleted (made.get());
        made.reset();
    }

    return picture;
}

bool openGLDriverIsMapped()
{
    const auto maps = juce::File ("/proc/self/maps").loadFileAsString();
    // A process that has only loaded libGL maps no driver file, so finding these names in the
    // mapping list shows that a context was really created.
    return maps.contains ("_dri.so") || maps.contains ("gallium");
}
} // namespace zarvex::snapshot
