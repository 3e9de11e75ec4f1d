// SPDX-License-Identifier: GPL-3.0-or-later
// Saving presets through the file dialog (a fake `zenity` that records its arguments
// and working folder and prints the chosen path) and deleting them to the trash after a
// question, on a real editor; message boxes are answered through their buttons.
#include "TopBarTestSupport.h"

#include "core/presets/PresetFile.h"
#include "ui/InterfaceTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace zarvex::test;

namespace
{
/** Top-level children of a folder tree, as relative paths, sorted. */
juce::StringArray filesUnder (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        paths.add (file.getRelativePathFrom (folder));

    paths.sort (false);
    return paths;
}

/** Every preset path the browser's menu lists, in menu order. */
juce::StringArray menuTexts (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
            texts.addArray (menuTexts (*item.subMenu, prefix + item.text + "/"));
        else if (! item.isSeparator)
            texts.add (prefix + item.text);
    }

    return texts;
}

class PresetActions : public TopBarTest
{
protected:
    PresetActions() { openEditor(); }

    /** A preset file as the processor writes it, under the preset folder. */
    juce::File plantPreset (const juce::String& relativePath)
    {
        const auto file = presetFolder().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (processor().savePresetFile (file).wasOk()) << relativePath;
        return file;
    }

    /** Makes a preset file the current one, as choosing it in the menu does: the browser
        selects and shows it, and the processor holds its path. */
    void select (const juce::File& preset)
    {
        panel().presetBrowser.setPresetName (preset.getFullPathName(), true);
        processor().setPresetName (preset.getFullPathName());
        ASSERT_EQ (panel().presetBrowser.getCurrentPresetPath(), preset.getFullPathName());
    }

    /** Replaces the dialog by a fake that prints the chosen path (cancel: nothing and
        exit 1). */
    void fakeDialog (const juce::String& chosenPath)
    {
        dialog.reset();
        dialog.emplace ("zenity", fixture.dataFolder.getFolder().getChildFile ("dialog"), chosenPath,
                        chosenPath.isEmpty() ? 1 : 0);
    }

    /** Clicks Save and waits until the dialog has run once more and its answer has been
        handled; the lines of that run. */
    juce::StringArray saveThroughDialog()
    {
        const int runsBefore = dialog->getRuns().size();
        click (panel().savePresetButton);
        const auto runs = waitForCompleteRuns (*dialog, runsBefore + 1);
        EXPECT_TRUE (pumpUntil (noChildProcessLeft));
        EXPECT_EQ (runs.size(), runsBefore + 1);
        return runs.size() > runsBefore ? runs[runsBefore] : juce::StringArray();
    }

    juce::String presetNameInState()
    {
        juce::MemoryBlock state;
        processor().getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return xml != nullptr ? xml->getStringAttribute ("Preset") : juce::String ("(no state)");
    }

    juce::File trashFolder() const { return homeFolder().getChildFile (".local/share/Trash/files"); }

    std::optional<ScopedFakeProgram> dialog; // the fake file dialog of the test
};

/** A fake file dialog that stays open until the test answers it, then prints a path:
    the user thinking about a name while doing other things with the editor. */
class HeldDialog
{
public:
    HeldDialog (const juce::File& folder, const juce::String& answerPath)
        : binFolder (folder.getChildFile ("held-dialog-bin")),
          openedMark (folder.getChildFile ("held-dialog-opened")),
          answerMark (folder.getChildFile ("held-dialog-answer")),
          oldPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        binFolder.createDirectory();
        const auto program = binFolder.getChildFile ("zenity");
        program.replaceWithText ("#!/bin/sh\n"
                                 ": > '" + openedMark.getFullPathName() + "'\n"
                                 "while [ ! -e '" + answerMark.getFullPathName() + "' ]; do sleep 0.02; done\n"
                                 "printf '%s\\n' '" + answerPath + "'\n",
                                 false, false, "\n");
        program.setExecutePermission (true);
        setenv ("PATH", (binFolder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~HeldDialog()
    {
        answer();
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        binFolder.deleteRecursively();
    }

    /** True once the dialog program runs. */
    bool waitUntilOpen() const { return pumpUntil ([this] { return openedMark.exists(); }); }

    /** Lets the dialog print its answer and end. */
    void answer() const { answerMark.create(); }

private:
    juce::File binFolder;    // holds the fake, first in PATH
    juce::File openedMark;   // made by the fake when it starts
    juce::File answerMark;   // made by the test to let it answer
    juce::String oldPath;    // PATH before
};

//==============================================================================
enum class Label
{
    init,        // "Init", the preset without a file
    preset,      // the planted preset, chosen
    presetGone   // the planted preset, chosen and deleted since
};

struct ProposalCase
{
    const char* name;
    const char* preset;        // a preset planted in the tree (relative), or none
    Label label;               // what the browser's label shows
    const char* folderBefore;  // an empty folder there before the click (relative), or none
    const char* folder;        // folder the dialog opens in (relative to the preset folder)
    const char* proposedName;  // the name the dialog proposes
};

void PrintTo (const ProposalCase& testCase, std::ostream* os) { *os << testCase.name; }

class SaveProposal : public PresetActions,
                     public ::testing::WithParamInterface<ProposalCase> {};

TEST_P (SaveProposal, DialogOpensInsideThePresetTreeWithTheProposedName)
{
    const auto& expected = GetParam();

    if (juce::String (expected.preset).isNotEmpty())
    {
        const auto preset = plantPreset (expected.preset);

        if (expected.label == Label::init)
            panel().presetBrowser.rebuildMenu (false);
        else
            select (preset);

        if (expected.label == Label::presetGone)
            preset.deleteFile();
    }

    if (juce::String (expected.folderBefore).isNotEmpty())
    {
        ASSERT_TRUE (presetFolder().getChildFile (expected.folderBefore).createDirectory());
    }

    const auto before = processor().getPresetName();
    const auto filesBefore = filesUnder (presetFolder());
    fakeDialog ({});
    const auto run = saveThroughDialog();

    // The working folder JUCE gives the dialog is the folder it opens in, made for it if need be.
    const juce::StringArray expectedRun { presetFolder().getChildFile (expected.folder).getFullPathName(),
                                          "--file-selection",
                                          "--confirm-overwrite",
                                          "--title=" + juce::String (zarvex::texts::savePresetDialogTitle),
                                          "--save",
                                          "--file-filter=*.qxp",
                                          "--filename=" + juce::String (expected.proposedName) };
    EXPECT_EQ (run.joinIntoString ("\n"), expectedRun.joinIntoString ("\n"));

    // Cancelled: nothing written, a folder made for the dialog gone again, nothing changed;
    // the working folder the dialog moved into still exists.
    EXPECT_EQ (filesUnder (presetFolder()).joinIntoString ("|"), filesBefore.joinIntoString ("|"));
    EXPECT_TRUE (juce::File::getCurrentWorkingDirectory().isDirectory());
    EXPECT_EQ (processor().getPresetName(), before);
    EXPECT_TRUE (openAlertWindows().isEmpty());
}

const ProposalCase proposalCases[] = {
    // No preset: the user folder itself is proposed, so JUCE gives the dialog its name.
    { "NoPreset", "", Label::init, "", "User", "User" },
    // "Init" proposes no preset of the tree, whichever the browser's menu lists first.
    { "InitWithPresetsListed", "Bass.qxp", Label::init, "", "User", "User" },
    { "UserPreset", "Mine/Bright.qxp", Label::preset, "", "Mine", "Bright.qxp" },
    { "UserPresetAtTheTop", "Bright.qxp", Label::preset, "", "", "Bright.qxp" },
    { "FactoryFolder", "Factory/Warm.qxp", Label::preset, "", "User", "Warm.qxp" },
    { "FactoryInTheName", "Mine/My FACTORY sound.qxp", Label::preset, "", "User", "My FACTORY sound.qxp" },
    { "PresetGone", "Mine/Gone.qxp", Label::presetGone, "", "User", "Gone.qxp" },
    // A user folder the dialog did not make stays, empty or not.
    { "EmptyUserFolderThereBefore", "", Label::init, "User", "User", "User" },
};

INSTANTIATE_TEST_SUITE_P (Current, SaveProposal, ::testing::ValuesIn (proposalCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

enum class DialogEnd
{
    savedIntoTheUserFolder,
    savedElsewhere,
    saveFailed,
    editorClosed
};

struct DialogEndCase
{
    const char* name;
    DialogEnd end;
    bool userFolderStays;   // the user folder the dialog was made to open in
};

void PrintTo (const DialogEndCase& testCase, std::ostream* os) { *os << testCase.name; }

class FolderMadeForTheDialog : public PresetActions,
                               public ::testing::WithParamInterface<DialogEndCase> {};

TEST_P (FolderMadeForTheDialog, GoesAgainWhenTheDialogLeavesItEmpty)
{
    const auto userFolder = presetFolder().getChildFile ("User");
    const auto blocker = fixture.dataFolder.getFolder().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    juce::File answer;

    switch (GetParam().end)
    {
        case DialogEnd::savedIntoTheUserFolder: answer = userFolder.getChildFile ("Kept.qxp"); break;
        case DialogEnd::savedElsewhere:         answer = presetFolder().getChildFile ("Mine/Else.qxp"); break;
        case DialogEnd::saveFailed:             answer = blocker.getChildFile ("Lost.qxp"); break;
        case DialogEnd::editorClosed:           answer = userFolder.getChildFile ("Never.qxp"); break;
    }

    ASSERT_FALSE (userFolder.exists());
    const HeldDialog heldDialog (fixture.dataFolder.getFolder(), answer.getFullPathName());
    click (panel().savePresetButton);
    ASSERT_TRUE (heldDialog.waitUntilOpen());
    EXPECT_TRUE (userFolder.isDirectory());
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), userFolder);

    if (GetParam().end == DialogEnd::editorClosed)
    {
        fixture.closeEditor();
    }
    else
    {
        heldDialog.answer();
        ASSERT_TRUE (pumpUntil (noChildProcessLeft));
    }

    EXPECT_EQ (userFolder.isDirectory(), GetParam().userFolderStays);
    EXPECT_TRUE (juce::File::getCurrentWorkingDirectory().isDirectory());

    if (GetParam().end == DialogEnd::savedIntoTheUserFolder || GetParam().end == DialogEnd::savedElsewhere)
    {
        EXPECT_TRUE (answer.existsAsFile());
        EXPECT_EQ (processor().getPresetName(), answer.getFullPathName());
        EXPECT_EQ (panel().presetBrowser.getCurrentPresetPath(), answer.getFullPathName());
    }
    else
    {
        EXPECT_FALSE (answer.exists());
    }
}

const DialogEndCase dialogEndCases[] = {
    { "SavedIntoIt", DialogEnd::savedIntoTheUserFolder, true },
    { "SavedElsewhere", DialogEnd::savedElsewhere, false },
    { "SaveFailed", DialogEnd::saveFailed, false },
    { "EditorClosedWhileTheDialogIsOpen", DialogEnd::editorClosed, false },
};

INSTANTIATE_TEST_SUITE_P (Ends, FolderMadeForTheDialog, ::testing::ValuesIn (dialogEndCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (PresetActions, SaveWritesTheSettingsAndMakesTheFileTheCurrentPreset)
{
    processor().inputParam->setValueNotifyingHost (0.3f);
    processor().mixParam->setValueNotifyingHost (0.7f);
    processor().bandMuteParams[2]->setValueNotifyingHost (1.0f);
    processor().setOversampling (4);

    const auto chosen = presetFolder().getChildFile ("User/New Sound.qxp");
    fakeDialog (chosen.getFullPathName());
    saveThroughDialog();

    ASSERT_TRUE (chosen.existsAsFile());

    // The file holds what a copy to the clipboard holds.
    const auto saved = juce::parseXML (chosen);
    const auto clipboardText = juce::parseXML (processor().createSettingsXml()->toString());
    ASSERT_NE (saved, nullptr);
    ASSERT_NE (clipboardText, nullptr);
    EXPECT_TRUE (saved->isEquivalentTo (clipboardText.get(), false)) << chosen.loadFileAsString();
    EXPECT_EQ (saved->getIntAttribute ("Oversample"), 4);
    EXPECT_TRUE (quenzil::PresetFile::hasMarker (chosen, quenzil::PresetFile::loadMarker));

    auto& browser = panel().presetBrowser;
    EXPECT_EQ (browser.getLabelText(), "New Sound");
    EXPECT_EQ (browser.getCurrentPresetPath(), chosen.getFullPathName());
    EXPECT_TRUE (menuTexts (browser.getMenu()).contains ("User/New Sound"));
    EXPECT_EQ (processor().getPresetName(), chosen.getFullPathName());
    EXPECT_EQ (presetNameInState(), chosen.getFullPathName());
    EXPECT_TRUE (openAlertWindows().isEmpty());
}

struct TypedNameCase
{
    const char* name;
    const char* typed;   // what the dialog returns, in the user folder
    const char* saved;   // the file written
};

void PrintTo (const TypedNameCase& testCase, std::ostream* os) { *os << testCase.name; }

class TypedName : public PresetActions,
                  public ::testing::WithParamInterface<TypedNameCase> {};

TEST_P (TypedName, IsSavedWithThePresetExtensionTheBrowserLists)
{
    const auto userFolder = presetFolder().getChildFile ("User");
    fakeDialog (userFolder.getChildFile (GetParam().typed).getFullPathName());
    saveThroughDialog();

    EXPECT_EQ (filesUnder (userFolder).joinIntoString ("|"), GetParam().saved);
    const auto saved = userFolder.getChildFile (GetParam().saved);
    EXPECT_EQ (panel().presetBrowser.getCurrentPresetPath(), saved.getFullPathName());
    EXPECT_EQ (panel().presetBrowser.getLabelText(), saved.getFileNameWithoutExtension());
    EXPECT_EQ (processor().getPresetName(), saved.getFullPathName());
}

const TypedNameCase typedNames[] = {
    { "NoExtension", "Typed", "Typed.qxp" },
    { "WithExtension", "Typed.qxp", "Typed.qxp" },
    { "UpperCaseExtension", "Typed.QXP", "Typed.qxp" },
    { "OtherExtension", "Typed.v2", "Typed.v2.qxp" },
};

INSTANTIATE_TEST_SUITE_P (Names, TypedName, ::testing::ValuesIn (typedNames),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (PresetActions, TypedNameOfAnExistingPresetAsksBeforeReplacingIt)
{
    const auto existing = presetFolder().getChildFile ("User/Old.qxp");
    existing.getParentDirectory().createDirectory();
    ASSERT_TRUE (existing.replaceWithText ("<old/>"));
    const auto before = processor().getPresetName();

    fakeDialog (existing.withFileExtension ({}).getFullPathName());

    // Cancel keeps the old file and changes nothing.
    saveThroughDialog();
    auto* question = waitForAlertWindow (zarvex::texts::replacePresetTitle);
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (*question), "A preset named \"Old\" already exists. Replace it?");
    ASSERT_TRUE (answerAlert (*question, "Cancel"));

    EXPECT_EQ (existing.loadFileAsString(), "<old/>");
    EXPECT_EQ (filesUnder (existing.getParentDirectory()).joinIntoString ("|"), "Old.qxp");
    EXPECT_EQ (processor().getPresetName(), before);

    // OK replaces it.
    saveThroughDialog();
    question = waitForAlertWindow (zarvex::texts::replacePresetTitle);
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (answerAlert (*question, "OK"));

    EXPECT_TRUE (quenzil::PresetFile::hasMarker (existing, quenzil::PresetFile::loadMarker));
    EXPECT_EQ (filesUnder (existing.getParentDirectory()).joinIntoString ("|"), "Old.qxp");
    EXPECT_EQ (processor().getPresetName(), existing.getFullPathName());
    EXPECT_EQ (panel().presetBrowser.getLabelText(), "Old");
}

TEST_F (PresetActions, FailedWriteShowsTheFailureBoxAndChangesNothing)
{
    const auto current = plantPreset ("Mine/Current.qxp");
    select (current);
    processor().setPresetName (current.getFullPathName());

    // A folder that cannot be made: a file of that name is in the way (this holds even
    // for a user whom permissions do not stop).
    const auto blocker = fixture.dataFolder.getFolder().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    fakeDialog (blocker.getChildFile ("Lost.qxp").getFullPathName());
    saveThroughDialog();

    auto* failure = waitForAlertWindow (zarvex::texts::savePresetFailedTitle);
    ASSERT_NE (failure, nullptr);
    EXPECT_EQ (messageOf (*failure), quenzil::PresetFile::saveFailureText);

    EXPECT_EQ (processor().getPresetName(), current.getFullPathName());
    EXPECT_EQ (panel().presetBrowser.getCurrentPresetPath(), current.getFullPathName());
    EXPECT_EQ (panel().presetBrowser.getLabelText(), "Current");
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");

    EXPECT_TRUE (answerAlert (*failure, "OK"));
}

//==============================================================================
class PresetDelete : public PresetActions
{
protected:
    PresetDelete()
    {
        keep = plantPreset ("Keep.qxp");
        doomed = plantPreset ("Doomed.qxp");
        trashFolder().createDirectory();
        select (doomed);
    }

    /** Clicks Delete and returns the question once it shows. */
    juce::AlertWindow* askToDelete()
    {
        click (panel().deletePresetButton);
        return waitForAlertWindow (zarvex::texts::deletePresetTitle);
    }

    juce::File keep, doomed;  // two presets; the second is selected
};

TEST_F (PresetDelete, OkMovesThePresetToTheTrashAndTheBrowserDropsItAfterTheDeferredRebuild)
{
    auto& browser = panel().presetBrowser;
    ASSERT_EQ (menuTexts (browser.getMenu()).joinIntoString ("|"), "Doomed|Keep|Open presets folder");

    auto* question = askToDelete();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (*question), "Are you sure you want to delete Doomed?");
    ASSERT_TRUE (answerAlert (*question, "OK"));

    EXPECT_FALSE (doomed.exists());
    EXPECT_TRUE (keep.existsAsFile());
    EXPECT_EQ (filesUnder (trashFolder()).joinIntoString ("|"), "Doomed.qxp");
    EXPECT_TRUE (quenzil::PresetFile::hasMarker (trashFolder().getChildFile ("Doomed.qxp"), quenzil::PresetFile::loadMarker));

    // The selection goes at once; the menu still lists the file until the rebuild.
    EXPECT_EQ (browser.getCurrentPresetPath(), juce::String());
    EXPECT_TRUE (menuTexts (browser.getMenu()).contains ("Doomed"));
    EXPECT_TRUE (pumpUntil ([&] { return ! menuTexts (browser.getMenu()).contains ("Doomed"); }));
    EXPECT_EQ (menuTexts (browser.getMenu()).joinIntoString ("|"), "Keep|Open presets folder");

    EXPECT_EQ (processor().getPresetName(), doomed.getFullPathName());
    EXPECT_TRUE (openAlertWindows().isEmpty());
}

TEST_F (PresetDelete, CancelKeepsThePreset)
{
    auto* question = askToDelete();
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (answerAlert (*question, "Cancel"));

    EXPECT_TRUE (doomed.existsAsFile());
    EXPECT_TRUE (filesUnder (trashFolder()).isEmpty());
    EXPECT_EQ (panel().presetBrowser.getCurrentPresetPath(), doomed.getFullPathName());
    EXPECT_FALSE (panel().presetBrowser.isTimerRunning());
}

TEST_F (PresetDelete, TheQuestionTakesTheKeyboardEscapeCancelsAndReturnConfirms)
{
    for (const auto& [key, confirms] : { std::pair { juce::KeyPress::escapeKey, false },
                                         std::pair { juce::KeyPress::returnKey, true } })
    {
        auto* question = askToDelete();
        ASSERT_NE (question, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return question->hasKeyboardFocus (true); }));

        juce::Component::SafePointer<juce::AlertWindow> safeQuestion (question);
        question->getPeer()->handleKeyPress (juce::KeyPress (key));
        ASSERT_TRUE (pumpUntil ([&] { return safeQuestion == nullptr; }));
        EXPECT_EQ (doomed.existsAsFile(), ! confirms);
    }

    EXPECT_EQ (filesUnder (trashFolder()).joinIntoString ("|"), "Doomed.qxp");
}

TEST_F (PresetDelete, WithoutATrashFolderTheFailureIsShownAndThePresetStays)
{
    ASSERT_TRUE (homeFolder().getChildFile (".local").deleteRecursively());

    auto* question = askToDelete();
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (answerAlert (*question, "OK"));

    auto* failure = waitForAlertWindow (zarvex::texts::deletePresetFailedTitle);
    ASSERT_NE (failure, nullptr);
    EXPECT_EQ (messageOf (*failure), zarvex::texts::deletePresetFailedText);

    EXPECT_TRUE (doomed.existsAsFile());
    EXPECT_EQ (panel().presetBrowser.getCurrentPresetPath(), doomed.getFullPathName());
    EXPECT_FALSE (panel().presetBrowser.isTimerRunning());

    EXPECT_TRUE (answerAlert (*failure, "OK"));
}

TEST_F (PresetDelete, TheOlderTrashFolderIsUsedWhenItExists)
{
    const auto oldTrash = homeFolder().getChildFile (".Trash");
    ASSERT_TRUE (oldTrash.createDirectory());

    auto* question = askToDelete();
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (answerAlert (*question, "OK"));

    EXPECT_FALSE (doomed.exists());
    EXPECT_EQ (filesUnder (oldTrash).joinIntoString ("|"), "Doomed.qxp");
}

//==============================================================================
enum class MadeCurrent
{
    byTheHostsState,   // the host restores a state that names it
    bySaving           // saved through the dialog
};

struct LargeLibraryCase
{
    const char* name;
    MadeCurrent how;
};

void PrintTo (const LargeLibraryCase& testCase, std::ostream* os) { *os << testCase.name; }

/** The preset in use in the user folder, with 520 folders of one preset each sorting
    before it: more folders than the browser scans. */
class PresetInUseInALargeLibrary : public PresetActions,
                                   public ::testing::WithParamInterface<LargeLibraryCase> {};

TEST_P (PresetInUseInALargeLibrary, IsWhatDeleteAndTheArrowsActOn)
{
    for (int i = 0; i < 520; ++i)
        plantPreset ("f" + juce::String (i).paddedLeft ('0', 3) + "/p.qxp");

    const auto first = presetFolder().getChildFile ("f000/p.qxp");
    const auto mine = presetFolder().getChildFile ("User/Mine.qxp");
    auto& browser = panel().presetBrowser;

    if (GetParam().how == MadeCurrent::byTheHostsState)
    {
        ASSERT_TRUE (processor().savePresetFile (mine).wasOk());
        juce::MemoryBlock state;
        processor().getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("Preset", mine.getFullPathName());
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        processor().setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (pumpUntil ([&] { return browser.getLabelText() == "Mine"; }));
    }
    else
    {
        fakeDialog (mine.getFullPathName());
        saveThroughDialog();
        ASSERT_TRUE (mine.existsAsFile());
        ASSERT_EQ (browser.getLabelText(), "Mine");
    }

    ASSERT_EQ (processor().getPresetName(), mine.getFullPathName());
    EXPECT_EQ (browser.getCurrentPresetPath(), mine.getFullPathName());
    EXPECT_TRUE (menuTexts (browser.getMenu()).contains ("User/Mine"));

    // The arrows step from it: it is the menu's last preset, so the next is the first.
    click (panel().nextPresetButton);
    ASSERT_TRUE (pumpUntil ([&] { return processor().getPresetName() != mine.getFullPathName(); }));
    EXPECT_EQ (processor().getPresetName(), first.getFullPathName());
    EXPECT_EQ (browser.getLabelText(), "p");

    click (panel().prevPresetButton);
    ASSERT_TRUE (pumpUntil ([&] { return processor().getPresetName() == mine.getFullPathName(); }));
    EXPECT_EQ (browser.getLabelText(), "Mine");

    // Delete asks about it and moves it to the trash.
    trashFolder().createDirectory();
    click (panel().deletePresetButton);
    auto* question = waitForAlertWindow (zarvex::texts::deletePresetTitle);
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (*question), "Are you sure you want to delete Mine?");
    ASSERT_TRUE (answerAlert (*question, "OK"));

    EXPECT_FALSE (mine.exists());
    EXPECT_EQ (filesUnder (trashFolder()).joinIntoString ("|"), "Mine.qxp");
    EXPECT_TRUE (pumpUntil ([&] { return ! menuTexts (browser.getMenu()).contains ("User/Mine"); }));
}

const LargeLibraryCase largeLibraryCases[] = {
    { "NamedByTheHostsState", MadeCurrent::byTheHostsState },
    { "JustSaved", MadeCurrent::bySaving },
};

INSTANTIATE_TEST_SUITE_P (Current, PresetInUseInALargeLibrary, ::testing::ValuesIn (largeLibraryCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
enum class WithoutFile
{
    initWithPresetsListed,  // "Init", with the browser's menu built over the planted presets
    nameWithoutFile,        // a host restored a preset path that names no file
    shownPresetGone         // the chosen preset's file was deleted behind the editor's back
};

struct WithoutFileCase
{
    const char* name;
    WithoutFile label;
};

void PrintTo (const WithoutFileCase& testCase, std::ostream* os) { *os << testCase.name; }

class DeleteWithoutAShownPresetFile : public PresetDelete,
                                      public ::testing::WithParamInterface<WithoutFileCase> {};

TEST_P (DeleteWithoutAShownPresetFile, AsksNothingAndMovesNothing)
{
    switch (GetParam().label)
    {
        case WithoutFile::initWithPresetsListed:
            fixture.closeEditor();
            processor().setPresetName ("Init");
            openEditor();
            panel().presetBrowser.rebuildMenu (false);
            ASSERT_EQ (panel().presetBrowser.getLabelText(), "Init");
            break;

        case WithoutFile::nameWithoutFile:
            processor().setPresetName (presetFolder().getChildFile ("Elsewhere/Gone.qxp").getFullPathName());
            ASSERT_TRUE (pumpUntil ([&] { return panel().presetBrowser.getLabelText() == "Gone"; }));
            break;

        case WithoutFile::shownPresetGone:
            ASSERT_TRUE (doomed.deleteFile());
            break;
    }

    const auto filesBefore = filesUnder (presetFolder());
    click (panel().deletePresetButton);
    EXPECT_TRUE (openAlertWindows().isEmpty());
    pumpPending();
    EXPECT_TRUE (openAlertWindows().isEmpty());

    EXPECT_EQ (filesUnder (presetFolder()).joinIntoString ("|"), filesBefore.joinIntoString ("|"));
    EXPECT_TRUE (filesUnder (trashFolder()).isEmpty());
}

const WithoutFileCase withoutFileCases[] = {
    { "InitWithPresetsListed", WithoutFile::initWithPresetsListed },
    { "NameWithoutFile", WithoutFile::nameWithoutFile },
    { "ShownPresetGone", WithoutFile::shownPresetGone },
};

INSTANTIATE_TEST_SUITE_P (Labels, DeleteWithoutAShownPresetFile, ::testing::ValuesIn (withoutFileCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
enum class Meanwhile
{
    saveMakesAnotherCurrent,   // a save dialog opened before Delete ends with a new preset
    hostRestoresAnother,       // the host restores a state whose preset is Keep
    namedFileGone              // the preset the question names is deleted behind its back
};

struct MeanwhileCase
{
    const char* name;
    Meanwhile meanwhile;
};

void PrintTo (const MeanwhileCase& testCase, std::ostream* os) { *os << testCase.name; }

class DeleteWhileTheQuestionIsOpen : public PresetDelete,
                                     public ::testing::WithParamInterface<MeanwhileCase> {};

TEST_P (DeleteWhileTheQuestionIsOpen, OkTrashesOnlyThePresetTheQuestionNamed)
{
    auto& browser = panel().presetBrowser;
    const auto newPreset = presetFolder().getChildFile ("User/MyNew.qxp");
    std::optional<HeldDialog> saveDialog;

    if (GetParam().meanwhile == Meanwhile::saveMakesAnotherCurrent)
    {
        saveDialog.emplace (fixture.dataFolder.getFolder(), newPreset.getFullPathName());
        click (panel().savePresetButton);
        ASSERT_TRUE (saveDialog->waitUntilOpen());
    }

    auto* question = askToDelete();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (*question), "Are you sure you want to delete Doomed?");

    juce::File current = doomed;

    switch (GetParam().meanwhile)
    {
        case Meanwhile::saveMakesAnotherCurrent:
            saveDialog->answer();
            ASSERT_TRUE (pumpUntil ([&] { return processor().getPresetName() == newPreset.getFullPathName(); }));
            current = newPreset;
            break;

        case Meanwhile::hostRestoresAnother:
        {
            juce::MemoryBlock state;
            processor().getStateInformation (state);
            auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            ASSERT_NE (xml, nullptr);
            xml->setAttribute ("Preset", keep.getFullPathName());
            juce::AudioProcessor::copyXmlToBinary (*xml, state);
            processor().setStateInformation (state.getData(), (int) state.getSize());
            ASSERT_TRUE (pumpUntil ([&] { return browser.getLabelText() == "Keep"; }));
            current = keep;
            break;
        }

        case Meanwhile::namedFileGone:
            ASSERT_TRUE (doomed.deleteFile());
            break;
    }

    ASSERT_EQ (browser.getCurrentPresetPath(), current.getFullPathName());
    ASSERT_TRUE (answerAlert (*question, "OK"));

    const bool doomedWasThere = GetParam().meanwhile != Meanwhile::namedFileGone;
    EXPECT_EQ (filesUnder (trashFolder()).joinIntoString ("|"), doomedWasThere ? "Doomed.qxp" : "");
    EXPECT_FALSE (doomed.exists());
    EXPECT_TRUE (keep.existsAsFile());

    // The preset shown meanwhile stays shown and chosen, and the menu no longer lists the
    // one that went.
    if (current != doomed)
    {
        EXPECT_TRUE (current.existsAsFile());
        EXPECT_EQ (browser.getLabelText(), current.getFileNameWithoutExtension());
        EXPECT_EQ (browser.getCurrentPresetPath(), current.getFullPathName());
        EXPECT_EQ (processor().getPresetName(), current.getFullPathName());
        EXPECT_FALSE (menuTexts (browser.getMenu()).contains ("Doomed"));
    }

    EXPECT_TRUE (openAlertWindows().isEmpty());
}

const MeanwhileCase meanwhileCases[] = {
    { "SaveMakesAnotherPresetCurrent", Meanwhile::saveMakesAnotherCurrent },
    { "HostRestoresAnotherPreset", Meanwhile::hostRestoresAnother },
    { "NamedFileGone", Meanwhile::namedFileGone },
};

INSTANTIATE_TEST_SUITE_P (Meanwhile, DeleteWhileTheQuestionIsOpen, ::testing::ValuesIn (meanwhileCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (PresetDelete, WhileTheQuestionIsOpenThePanelIgnoresTheMouse)
{
    auto* question = askToDelete();
    ASSERT_NE (question, nullptr);

    // Neither a second question nor a randomizer run.
    const auto settingsBefore = processor().createSettingsXml();
    click (panel().deletePresetButton);
    click (panel().randomizeButton);
    pumpPending();
    EXPECT_EQ (openAlertWindows().size(), 1);
    EXPECT_TRUE (processor().createSettingsXml()->isEquivalentTo (settingsBefore.get(), false));

    // Answered, the panel takes the mouse again.
    ASSERT_TRUE (answerAlert (*question, "Cancel"));
    const auto knobValues = [this]
    {
        std::vector<float> values;

        for (auto* knob : panel().knobs)
            values.push_back (knob->parameter->getValue());

        return values;
    };
    const auto before = knobValues();
    click (panel().randomizeButton);
    EXPECT_TRUE (pumpUntil ([&] { return knobValues() != before; }));
}

//==============================================================================
enum class BoxKind
{
    deleteQuestion,
    replaceQuestion,
    saveFailure,
    deleteFailure
};

struct BoxCase
{
    const char* name;
    BoxKind kind;
    const char* title;
};

void PrintTo (const BoxCase& testCase, std::ostream* os) { *os << testCase.name; }

class PanelBox : public PresetDelete,
                 public ::testing::WithParamInterface<BoxCase> {};

TEST_P (PanelBox, GoesWhenTheHostClosesTheEditorAndItsAnswerNeverComes)
{
    const auto old = presetFolder().getChildFile ("User/Old.qxp");
    ASSERT_TRUE (old.getParentDirectory().createDirectory());
    ASSERT_TRUE (old.replaceWithText ("<old/>"));
    const auto blocker = fixture.dataFolder.getFolder().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    switch (GetParam().kind)
    {
        case BoxKind::deleteQuestion:
            click (panel().deletePresetButton);
            break;

        case BoxKind::replaceQuestion:
            fakeDialog (old.withFileExtension ({}).getFullPathName());
            saveThroughDialog();
            break;

        case BoxKind::saveFailure:
            fakeDialog (blocker.getChildFile ("Lost.qxp").getFullPathName());
            saveThroughDialog();
            break;

        case BoxKind::deleteFailure:
        {
            ASSERT_TRUE (homeFolder().getChildFile (".local").deleteRecursively());
            auto* question = askToDelete();
            ASSERT_NE (question, nullptr);
            ASSERT_TRUE (answerAlert (*question, "OK"));
            break;
        }
    }

    ASSERT_NE (waitForAlertWindow (GetParam().title), nullptr);
    ASSERT_EQ (openAlertWindows().size(), 1);
    const auto filesBefore = filesUnder (presetFolder());
    const auto presetBefore = processor().getPresetName();

    // Gone with the editor, before anything else runs.
    fixture.closeEditor();
    EXPECT_TRUE (openAlertWindows().isEmpty());

    // A new editor of the same instance gets no answer either.
    pumpPending();
    openEditor();
    pumpPending();
    EXPECT_TRUE (openAlertWindows().isEmpty());
    EXPECT_EQ (filesUnder (presetFolder()).joinIntoString ("|"), filesBefore.joinIntoString ("|"));
    EXPECT_EQ (old.loadFileAsString(), "<old/>");
    EXPECT_EQ (processor().getPresetName(), presetBefore);
    EXPECT_EQ (panel().presetBrowser.getCurrentPresetPath(), doomed.getFullPathName());
    EXPECT_FALSE (panel().presetBrowser.isTimerRunning());
}

const BoxCase boxCases[] = {
    { "DeleteQuestion", BoxKind::deleteQuestion, zarvex::texts::deletePresetTitle },
    { "ReplaceQuestion", BoxKind::replaceQuestion, zarvex::texts::replacePresetTitle },
    { "SaveFailure", BoxKind::saveFailure, zarvex::texts::savePresetFailedTitle },
    { "DeleteFailure", BoxKind::deleteFailure, zarvex::texts::deletePresetFailedTitle },
};

INSTANTIATE_TEST_SUITE_P (Boxes, PanelBox, ::testing::ValuesIn (boxCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace

//==============================================================================
// Without a desktop file dialog (no zenity and no kdialog in PATH) the panel shows a save
// window of its own.
namespace
{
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

    JUCE_DECLARE_NON_COPYABLE (ScopedPathWithoutFileDialogs)
};

/** The top-level windows now showing with this title. */
juce::Array<juce::Component*> windowsTitled (const juce::String& title)
{
    juce::Array<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == title && c->isVisible())
            found.add (c);

    return found;
}

class SaveWindow : public PresetActions
{
protected:
    static juce::String title() { return zarvex::texts::savePresetDialogTitle; }

    /** Clicks Save and returns the save window once it shows. */
    juce::Component* openSaveWindow()
    {
        click (panel().savePresetButton);
        pumpUntil ([] { return windowsTitled (title()).size() == 1; });
        const auto windows = windowsTitled (title());
        return windows.size() == 1 ? windows.getFirst() : nullptr;
    }

    /** The text editor of the window that has the keyboard focus, once it has it. */
    static juce::TextEditor* focusedNameBox (juce::Component& window)
    {
        juce::TextEditor* nameBox = nullptr;

        pumpUntil ([&]
        {
            nameBox = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
            return nameBox != nullptr && window.isParentOf (nameBox);
        });

        return nameBox;
    }

    /** Types a name into the focused name box as a user would, then Return. */
    static void typeNameAndReturn (juce::Component& window, const juce::String& name)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);

        for (auto c : name)
            peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));

        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    }

    juce::File userFolder() const { return presetFolder().getChildFile ("User"); }

    ScopedPathWithoutFileDialogs path;   // neither zenity nor kdialog
};

TEST_F (SaveWindow, ShowsNothingModalAndSavesTheTypedNameOnReturnWhileTheEditorIsOpen)
{
    auto* window = openSaveWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << "the panel and the host stay usable";
    EXPECT_EQ (window->getParentComponent(), nullptr);

    // It opens in the user folder, made for it, with no name proposed for "Init".
    EXPECT_TRUE (userFolder().isDirectory());
    auto* nameBox = focusedNameBox (*window);
    ASSERT_NE (nameBox, nullptr);
    EXPECT_EQ (nameBox->getText(), "");

    typeNameAndReturn (*window, "Fresh");

    const auto saved = userFolder().getChildFile ("Fresh.qxp");
    ASSERT_TRUE (pumpUntil ([&] { return saved.existsAsFile(); }));
    EXPECT_TRUE (quenzil::PresetFile::hasMarker (saved, quenzil::PresetFile::loadMarker));
    EXPECT_TRUE (pumpUntil ([] { return windowsTitled (title()).isEmpty(); }));
    EXPECT_EQ (panel().presetBrowser.getLabelText(), "Fresh");
    EXPECT_EQ (panel().presetBrowser.getCurrentPresetPath(), saved.getFullPathName());
    EXPECT_EQ (processor().getPresetName(), saved.getFullPathName());
    EXPECT_EQ (presetNameInState(), saved.getFullPathName());
    EXPECT_TRUE (openAlertWindows().isEmpty());
}

TEST_F (SaveWindow, ProposesTheCurrentPresetInItsFolder)
{
    const auto current = plantPreset ("Mine/Bright.qxp");
    select (current);

    auto* window = openSaveWindow();
    ASSERT_NE (window, nullptr);
    auto* nameBox = focusedNameBox (*window);
    ASSERT_NE (nameBox, nullptr);
    EXPECT_EQ (nameBox->getText(), "Bright.qxp");
    EXPECT_FALSE (userFolder().exists());

    // Return saves over it: the file the window proposed is the preset's own, and the
    // panel asks before replacing it.
    typeNameAndReturn (*window, {});
    auto* question = waitForAlertWindow (zarvex::texts::replacePresetTitle);
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (*question), "A preset named \"Bright\" already exists. Replace it?");
    EXPECT_TRUE (windowsTitled (title()).isEmpty());
    ASSERT_TRUE (answerAlert (*question, "OK"));
    EXPECT_EQ (processor().getPresetName(), current.getFullPathName());
}

struct ReplaceCase
{
    const char* name;
    const char* typed;      // in the user folder, where Old.qxp exists
    const char* answer;     // to the question
    bool replaced;
};

void PrintTo (const ReplaceCase& testCase, std::ostream* os) { *os << testCase.name; }

class SaveWindowOverAnExistingPreset : public SaveWindow,
                                       public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P (SaveWindowOverAnExistingPreset, AsksBeforeReplacingIt)
{
    const auto old = userFolder().getChildFile ("Old.qxp");
    ASSERT_TRUE (userFolder().createDirectory());
    ASSERT_TRUE (old.replaceWithText ("<old/>"));
    const auto before = processor().getPresetName();

    auto* window = openSaveWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_NE (focusedNameBox (*window), nullptr);
    typeNameAndReturn (*window, GetParam().typed);

    auto* question = waitForAlertWindow (zarvex::texts::replacePresetTitle);
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    ASSERT_TRUE (answerAlert (*question, GetParam().answer));

    EXPECT_EQ (filesUnder (userFolder()).joinIntoString ("|"), "Old.qxp");
    EXPECT_EQ (quenzil::PresetFile::hasMarker (old, quenzil::PresetFile::loadMarker), GetParam().replaced);
    EXPECT_EQ (processor().getPresetName(), GetParam().replaced ? old.getFullPathName() : before);
    EXPECT_TRUE (windowsTitled (title()).isEmpty());
}

const ReplaceCase replaceCases[] = {
    { "TypedWithoutExtensionOk", "Old", "OK", true },
    { "TypedWithoutExtensionCancel", "Old", "Cancel", false },
    { "TypedWithExtensionOk", "Old.qxp", "OK", true },
    { "TypedWithExtensionCancel", "Old.qxp", "Cancel", false },
};

INSTANTIATE_TEST_SUITE_P (Names, SaveWindowOverAnExistingPreset, ::testing::ValuesIn (replaceCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (SaveWindow, EscapeCancelsAndASecondSaveReplacesTheWindow)
{
    ASSERT_NE (openSaveWindow(), nullptr);
    auto* window = openSaveWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (windowsTitled (title()).size(), 1);

    ASSERT_NE (focusedNameBox (*window), nullptr);
    typeNameAndReturn (*window, {}); // no name: nothing to save to
    pumpPending();
    ASSERT_EQ (windowsTitled (title()).size(), 1);

    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([] { return windowsTitled (title()).isEmpty(); }));
    EXPECT_FALSE (userFolder().exists()) << "the folder made for the window goes again";
    EXPECT_EQ (processor().getPresetName(), "Init");
}

enum class EditorClose
{
    deleted,            // the host deletes the editor
    asTheVst2Client     // as JUCE's VST2 client closes it: put off while a component is modal
};

struct EditorCloseCase
{
    const char* name;
    EditorClose close;
};

void PrintTo (const EditorCloseCase& testCase, std::ostream* os) { *os << testCase.name; }

class SaveWindowWhenTheEditorCloses : public SaveWindow,
                                      public ::testing::WithParamInterface<EditorCloseCase> {};

TEST_P (SaveWindowWhenTheEditorCloses, GoesWithTheEditorAndSavesNothing)
{
    const auto filesBefore = filesUnder (presetFolder());
    ASSERT_NE (openSaveWindow(), nullptr);

    if (GetParam().close == EditorClose::asTheVst2Client)
    {
        // JUCE's VST2 client ends a modal component's state and keeps the editor until
        // the host opens it again or deletes the instance.
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        else
            fixture.closeEditor();
    }
    else
    {
        fixture.closeEditor();
    }

    // No top-level window is left but the host's own, and nothing is modal.
    EXPECT_TRUE (fixture.editor == nullptr) << "the editor went when the host closed it";
    EXPECT_TRUE (windowsTitled (title()).isEmpty());
    ASSERT_EQ (juce::Desktop::getInstance().getNumComponents(), 1);
    EXPECT_EQ (juce::Desktop::getInstance().getComponent (0), host.get());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

    // Nothing answers later, nothing was written, and the folder made for the window went.
    pumpPending();
    EXPECT_FALSE (userFolder().exists());
    EXPECT_EQ (filesUnder (presetFolder()).joinIntoString ("|"), filesBefore.joinIntoString ("|"));
    EXPECT_EQ (processor().getPresetName(), "Init");

    openEditor();
    pumpPending();
    EXPECT_TRUE (windowsTitled (title()).isEmpty());
}

const EditorCloseCase editorCloseCases[] = {
    { "Deleted", EditorClose::deleted },
    { "AsTheVst2ClientClosesIt", EditorClose::asTheVst2Client },
};

INSTANTIATE_TEST_SUITE_P (Closes, SaveWindowWhenTheEditorCloses, ::testing::ValuesIn (editorCloseCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
