// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZarvexAudioProcessorEditor.h"

#include "ZarvexPluginWindow.h"
#include "core/ZarvexAudioProcessor.h"
#include "core/settings/SettingsKeys.h"

ZarvexAudioProcessorEditor::ZarvexAudioProcessorEditor (ZarvexAudioProcessor& p)
    : juce::AudioProcessorEditor (p), zarvexProcessor (p)
{
    setLookAndFeel (zarvexProcessor.lookAndFeel.get());
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    if (auto* boundsConstrainer = getConstrainer())
        boundsConstrainer->setFixedAspectRatio (aspectRatio);

    // The resized() call this causes does nothing yet: the panel does not exist.
    const auto size = sizeForScale (zarvexProcessor.interfaceScale);
    setSize (size.getWidth(), size.getHeight());
    setOpaque (true);

    panel = std::make_unique<ZarvexPluginWindow> (zarvexProcessor, *this);
    addAndMakeVisible (*panel);

    // With accelerated drawing stored on, the panel attached its context to itself, its
    // top-level component while it had no parent. Drawn that way, the panel's own scale
    // is applied to a window of whole pixels and the picture lands up to half a pixel off;
    // attached to the editor, as the options menu attaches it, it matches the software
    // renderer's picture.
    if (panel->openGLContext.getTargetComponent() == panel.get())
    {
        panel->openGLContext.detach();
        panel->openGLContext.attachTo (*this);
    }

    applyScale();
}

ZarvexAudioProcessorEditor::~ZarvexAudioProcessorEditor()
{
    setLookAndFeel (nullptr);

    // A save still pending is dropped: the processor keeps the scale for the next editor.
    stopTimer();
    panel.reset();

    // JUCE's VST2 wrapper on Linux holds the editor in a window of its own, and while that
    // window lives the host's thread serves as the message thread. Deleting the holder, the
    // wrapper hands the message thread back to a thread of its own first and removes the
    // window only afterwards, so that thread may run the window's repaint timer while the
    // host's thread deletes the window (a host closing the plug-in with its editor open).
    // Taken off the desktop now, while the host's thread is still the message thread, the
    // window is gone before the other thread starts. The wrapper deletes the holder right
    // after the editor, which it has already taken out of the holder by now.
    if (vst2Holder != nullptr)
        vst2Holder->removeFromDesktop();
}

void ZarvexAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void ZarvexAudioProcessorEditor::resized()
{
    applyScale();
}

void ZarvexAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    if (panel != nullptr)
        panel->bringMessageBoxesToFront();
}

void ZarvexAudioProcessorEditor::parentHierarchyChanged()
{
    // Kept when the editor leaves the holder: the wrapper takes it out before deleting it.
    if (zarvexProcessor.wrapperType == juce::AudioProcessor::wrapperType_VST)
        if (auto* parent = getParentComponent())
            vst2Holder = parent;
}

void ZarvexAudioProcessorEditor::applyScale()
{
    if (panel == nullptr)
        return;

    // A host that ignores the limits gets the panel at the nearest scale we draw.
    const double scale = juce::jlimit (minimumScale, maximumScale, getWidth() / (double) panelWidth);
    zarvexProcessor.interfaceScale = scale;

    panel->setTransform (juce::AffineTransform::scale ((float) scale));
    panel->setTopLeftPosition (0, 0);

    // Not restarted while running: a long drag saves every 1.5 s, not only at its end.
    if (! isTimerRunning())
        startTimer (scaleSaveDelayMs);
}

void ZarvexAudioProcessorEditor::timerCallback()
{
    // Reloaded first, so that values other instances wrote meanwhile survive.
    auto& store = zarvexProcessor.settings;
    store.loadProductSettings (true);
    store.setDouble (SettingsKeys::interfaceScale,
                     juce::jlimit (minimumScale, maximumScale, zarvexProcessor.interfaceScale), false);
    store.saveProductSettings();
    stopTimer();
}
