// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's message boxes when the bare host closes the editor and deletes the
// instance while one of them is open, with no idle call in between: every box belongs to
// the editor and goes with it.
#include "RawHost.h"
#include "X11Session.h"

#include "ui/InterfaceTexts.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Xlib defines macros that clash with GoogleTest and JUCE: after them.
#include "RawEditorSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace zarvex::test::vst2
{
namespace
{
// Centres of the top bar's buttons at scale 1, in the plug-in's window.
constexpr int savePresetX = 540;
constexpr int deletePresetX = 572;
constexpr int topBarButtonY = 21;

/** The plug-in's state with another current preset, as a host's project would hold it. */
std::vector<char> withPresetName (const std::vector<char>& chunk, const juce::String& presetName)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.data(), (int) chunk.size());

    if (xml == nullptr)
        return {};

    xml->setAttribute ("Preset", presetName);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    const auto* bytes = static_cast<const char*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

/** A file dialog program first in PATH that answers with a fixed path, as the user's
    choice; PATH and the working folder (which JUCE's dialog moves) are put back after. */
class FakeFileDialog
{
public:
    FakeFileDialog (const juce::File& folder, const juce::String& answer)
        : binFolder (folder.getChildFile ("fake-bin")),
          oldPath (juce::SystemStats::getEnvironmentVariable ("PATH", {})),
          oldWorkingFolder (juce::File::getCurrentWorkingDirectory())
    {
        binFolder.createDirectory();
        const auto program = binFolder.getChildFile ("zenity");
        program.replaceWithText ("#!/bin/sh\nprintf '%s\\n' '" + answer + "'\n", false, false, "\n");
        program.setExecutePermission (true);
        setenv ("PATH", (binFolder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeFileDialog()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        oldWorkingFolder.setAsCurrentWorkingDirectory();
        binFolder.deleteRecursively();
    }

private:
    juce::File binFolder;           // holds the fake, first in PATH
    juce::String oldPath;           // PATH before
    juce::File oldWorkingFolder;    // the working folder before
};

enum class Box
{
    deleteQuestion,   // Delete pressed with a preset shown
    replaceQuestion,  // a name typed in the save dialog that an existing preset has
    saveFailure       // a save into a folder that cannot be made
};

struct BoxCase
{
    const char* name;
    Box box;
    bool companionEditorOpen; // another instance keeps its editor open meanwhile
};

void PrintTo (const BoxCase& c, std::ostream* os) { *os << c.name; }

juce::String boxTitle (Box box)
{
    switch (box)
    {
        case Box::deleteQuestion:  return zarvex::texts::deletePresetTitle;
        case Box::replaceQuestion: return zarvex::texts::replacePresetTitle;
        case Box::saveFailure:     return zarvex::texts::savePresetFailedTitle;
    }

    return {};
}

/** An instance in a host window of its own with its editor open. */
struct InstanceWithEditor
{
    explicit InstanceWithEditor (const juce::String& presetName = {})
    {
        if (host.display == nullptr || ! effect->isValid())
            return;

        if (presetName.isNotEmpty())
            effect->setChunk (withPresetName (effect->getChunk (false), presetName), false);

        effect->dispatch (abi::effEditOpen, 0, 0, (void*) host.window);
        editorWindow = idleUntilMappedChild (host.display, *effect, host.window);
    }

    ~InstanceWithEditor()
    {
        if (effect != nullptr && effect->isValid())
            effect->dispatch (abi::effEditClose);
    }

    HostWindow host;                                               // the window it opens in
    std::unique_ptr<RawEffect> effect = std::make_unique<RawEffect>(); // the instance
    Window editorWindow = 0;                                       // the plug-in's window
};
} // namespace

class Vst2RawEditorBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P (Vst2RawEditorBoxes, GoWithTheEditorWhenTheHostDeletesTheInstanceWhileOneIsOpen)
{
    if (! hasX11Display())
        GTEST_SKIP() << "no X server";

    const auto& c = GetParam();
    const auto title = boxTitle (c.box);
    const int xErrorsBefore = getX11ErrorCount();

    const juce::File data (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
    const auto presetFolder = data.getChildFile ("Brindlewax/Presets/Zarvex");
    const auto preset = presetFolder.getChildFile ("User/Old.qxp");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    ASSERT_TRUE (preset.replaceWithText ("<old/>"));
    const auto blocker = data.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    std::optional<FakeFileDialog> dialog;

    if (c.box == Box::replaceQuestion)
        dialog.emplace (data, preset.withFileExtension ({}).getFullPathName());
    else if (c.box == Box::saveFailure)
        dialog.emplace (data, blocker.getChildFile ("Lost.qxp").getFullPathName());

    {
        // A second instance whose editor stays open keeps JUCE's message loop in the
        // host's hands: nothing of the plug-in runs unless the host calls it.
        std::optional<InstanceWithEditor> companion;

        if (c.companionEditorOpen)
        {
            companion.emplace();
            ASSERT_NE (companion->editorWindow, 0u);
        }

        InstanceWithEditor instance (preset.getFullPathName());
        ASSERT_NE (instance.editorWindow, 0u) << "the panel appears inside the host window";
        auto* display = instance.host.display;
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);

        WindowMouse (display, instance.editorWindow)
            .click (c.box == Box::deleteQuestion ? deletePresetX : savePresetX, topBarButtonY);

        ASSERT_TRUE (idleUntilEvent (display, *instance.effect, [&] (const XEvent& ev)
        {
            return ev.type == MapNotify && ev.xmap.event == DefaultRootWindow (display)
                && titleOf (display, ev.xmap.window) == title;
        })) << "the box shows";

        // The host closes the editor and deletes the instance at once. The editor goes
        // while the host closes it, box and all: JUCE puts off deleting an editor while
        // a modal box is open, and deletes it with the instance instead, restarting its
        // message thread while the editor's window is still being freed.
        instance.effect->dispatch (abi::effEditClose);
        EXPECT_EQ (childWindowsOf (display, instance.host.window), 0) << "the editor went when the host closed it";
        EXPECT_TRUE (shownWindowsTitled (display, title).empty()) << "the box went with the editor";

        instance.effect.reset();
        EXPECT_TRUE (shownWindowsTitled (display, title).empty());

        if (companion.has_value())
        {
            // The companion goes on working: its editor idles and closes.
            for (int idle = 0; idle < 5; ++idle)
                companion->effect->dispatch (abi::effEditIdle);

            EXPECT_TRUE (shownWindowsTitled (display, title).empty());
        }
    }

    EXPECT_EQ (preset.loadFileAsString(), "<old/>") << "no answer reached the preset";
    EXPECT_TRUE (blocker.existsAsFile());
    EXPECT_TRUE (presetFolder.deleteRecursively());
    EXPECT_TRUE (blocker.deleteFile());
    EXPECT_EQ (getX11ErrorCount(), xErrorsBefore);
}

INSTANTIATE_TEST_SUITE_P (
    Boxes, Vst2RawEditorBoxes,
    ::testing::Values (BoxCase { "deleteQuestion", Box::deleteQuestion, false },
                       BoxCase { "replaceQuestion", Box::replaceQuestion, false },
                       BoxCase { "saveFailure", Box::saveFailure, false },
                       BoxCase { "deleteQuestionBesideAnOpenEditor", Box::deleteQuestion, true },
                       BoxCase { "replaceQuestionBesideAnOpenEditor", Box::replaceQuestion, true },
                       BoxCase { "saveFailureBesideAnOpenEditor", Box::saveFailure, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace zarvex::test::vst2
