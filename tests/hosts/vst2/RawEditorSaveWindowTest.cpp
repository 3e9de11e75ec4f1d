// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's save window on a desktop without a file dialog program (neither zenity nor
// kdialog in PATH), driven by the bare host through the X server: a name typed into it
// and Return save a preset while the editor is open, and the window goes with the editor
// when the host closes it, with no idle call in between.
#include "RawHost.h"
#include "X11Session.h"

#include "ui/InterfaceTexts.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// Xlib defines macros that clash with GoogleTest and JUCE: after them.
#include "RawEditorSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <memory>

namespace zarvex::test::vst2
{
namespace
{
// Centre of the top bar's Save button at scale 1, in the plug-in's window.
constexpr int savePresetX = 540;
constexpr int topBarButtonY = 21;

/** PATH without the folders that hold a file dialog program, for its lifetime. */
class ScopedPathWithoutFileDialogs
{
public:
    ScopedPathWithoutFileDialogs() : oldPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        juce::StringArray folders;

        for (const auto& folder : juce::StringArray::fromTokens (oldPath, ":", {}))
            if (! juce::File (folder).getChildFile ("zenity").exists() && ! juce::File (folder).getChildFile ("kdialog").exists())
                folders.add (folder);

        setenv ("PATH", folders.joinIntoString (":").toRawUTF8(), 1);
    }

    ~ScopedPathWithoutFileDialogs() { setenv ("PATH", oldPath.toRawUTF8(), 1); }

private:
    juce::String oldPath; // PATH before
};

/** Key presses of the X server addressed to a window, as a keyboard would send them
    while the window has the focus. */
class WindowKeyboard
{
public:
    WindowKeyboard (Display* displayToUse, Window windowToUse) : display (displayToUse), window (windowToUse) {}

    /** Lower-case letters, then Return. */
    void typeLineAndReturn (const char* letters) const
    {
        for (const auto* c = letters; *c != 0; ++c)
            key ((KeySym) *c);

        key (XK_Return);
        XFlush (display);
    }

private:
    void key (KeySym symbol) const
    {
        for (const auto type : { KeyPress, KeyRelease })
        {
            XEvent event {};
            auto& k = event.xkey;
            k.type = type;
            k.display = display;
            k.window = window;
            k.root = DefaultRootWindow (display);
            k.same_screen = True;
            k.keycode = XKeysymToKeycode (display, symbol);
            XSendEvent (display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
    }

    Display* display;   // the host's connection
    Window window;      // the window that has the focus
};
} // namespace

/** An instance with its editor open in a host window, with neither zenity nor kdialog
    in PATH. */
class Vst2RawEditorSaveWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasX11Display())
            GTEST_SKIP() << "no X server";

        xErrorsBefore = getX11ErrorCount();
        ASSERT_NE (display, nullptr);
        ASSERT_TRUE (effect->isValid());

        effect->dispatch (abi::effEditOpen, 0, 0, (void*) host.window);
        editorWindow = idleUntilMappedChild (display, *effect, host.window);
        ASSERT_NE (editorWindow, 0u) << "the panel appears inside the host window";
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    }

    void TearDown() override
    {
        if (effect != nullptr && effect->isValid())
            effect->dispatch (abi::effEditClose);

        effect.reset();
        presetFolder.deleteRecursively();

        if (hasX11Display())
        {
            EXPECT_EQ (getX11ErrorCount(), xErrorsBefore);
        }
    }

    /** Clicks Save and returns the save window once it is mapped (0 if it never is). */
    Window openSaveWindow()
    {
        WindowMouse (display, editorWindow).click (savePresetX, topBarButtonY);
        Window shown = 0;

        idleUntilEvent (display, *effect, [&] (const XEvent& ev)
        {
            if (ev.type == MapNotify && ev.xmap.event == DefaultRootWindow (display)
                && titleOf (display, ev.xmap.window) == title)
                shown = ev.xmap.window;

            return shown != 0;
        });

        return shown;
    }

    const juce::String title { zarvex::texts::savePresetDialogTitle };
    const juce::File presetFolder { juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
                                        .getChildFile ("Brindlewax/Presets/Zarvex") };

    ScopedPathWithoutFileDialogs path;                                  // neither zenity nor kdialog
    HostWindow host;                                                    // the window the editor opens in
    Display* display = host.display;                                    // the host's connection
    std::unique_ptr<RawEffect> effect = std::make_unique<RawEffect>();  // the instance
    Window editorWindow = 0;                                            // the plug-in's window
    int xErrorsBefore = 0;                                              // X errors before the test
};

TEST_F (Vst2RawEditorSaveWindow, SavesTheNameTypedIntoItWhileTheEditorIsOpen)
{
    const auto saved = presetFolder.getChildFile ("User/fresh.qxp");
    const auto saveWindow = openSaveWindow();
    ASSERT_NE (saveWindow, 0u) << "the save window shows";

    // The keys go to the window that has the focus: it gets it, as a window manager
    // would give it, and is seen to get it before the keys are sent.
    XSelectInput (display, saveWindow, FocusChangeMask | StructureNotifyMask);
    XSetInputFocus (display, host.window, RevertToParent, CurrentTime);
    XSetInputFocus (display, saveWindow, RevertToParent, CurrentTime);
    ASSERT_TRUE (idleUntilEvent (display, *effect, [&] (const XEvent& ev)
    {
        return ev.type == FocusIn && ev.xfocus.window == saveWindow;
    })) << "the save window has the keyboard focus";

    WindowKeyboard (display, saveWindow).typeLineAndReturn ("fresh");
    EXPECT_TRUE (idleUntilEvent (display, *effect, [&] (const XEvent&)
    {
        return saved.existsAsFile() && shownWindowsTitled (display, title).empty();
    })) << "the preset is saved and the window goes";

    EXPECT_TRUE (saved.existsAsFile());
}

TEST_F (Vst2RawEditorSaveWindow, GoesWithTheEditorWhenTheHostClosesIt)
{
    ASSERT_NE (openSaveWindow(), 0u) << "the save window shows";
    ASSERT_EQ (shownWindowsTitled (display, title).size(), 1u);

    // JUCE's VST2 client puts off deleting an editor while a modal component is active,
    // which would leave the window on the screen, dead, until the host opened the editor
    // again or deleted the instance.
    effect->dispatch (abi::effEditClose);
    EXPECT_EQ (childWindowsOf (display, host.window), 0) << "the editor went when the host closed it";
    EXPECT_TRUE (shownWindowsTitled (display, title).empty()) << "the save window went with the editor";

    // Idle calls after the close bring nothing back, and nothing was saved.
    for (int idle = 0; idle < 5; ++idle)
        effect->dispatch (abi::effEditIdle);

    EXPECT_TRUE (shownWindowsTitled (display, title).empty());
    EXPECT_TRUE (presetFolder.findChildFiles (juce::File::findFiles, true, "*.qxp").isEmpty());
    EXPECT_FALSE (presetFolder.getChildFile ("User").exists()) << "the folder made for the window went with it";
}
} // namespace zarvex::test::vst2
