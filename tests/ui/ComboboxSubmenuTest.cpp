// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuOutline.h"
#include "PanelTestSupport.h"
#include "ToolkitTestSupport.h"

#include "TestEnvironment.h"
#include "core/settings/SettingsStore.h"
#include "ui/toolkit/ComboboxSubmenu.h"
#include "ui/toolkit/DesktopLauncher.h"
#include "ui/InterfaceTexts.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

using namespace zarvex::test;
using quenzil::ComboboxSubmenu;

namespace
{
juce::StringArray outline (const juce::PopupMenu& menu) { return menuOutlineWithIds (menu); }

juce::String outlineText (const juce::PopupMenu& menu) { return "\n" + outline (menu).joinIntoString ("\n"); }

juce::String lines (std::initializer_list<const char*> text) { return "\n" + joinedLines (text); }

/** A browser in a panel on the display, over the preset folder of a fresh data folder. */
class PresetBrowserTest : public ::testing::Test
{
protected:
    PresetBrowserTest()
    {
        panel.addAndMakeVisible (browser);
        browser.setBounds (322, 9, 202, 25);
        browser.addChangeListener (&changes);
    }

    ~PresetBrowserTest() override { browser.removeChangeListener (&changes); }

    static juce::File presetRoot() { return SettingsStore ("Zarvex", "Brindlewax").getPresetFolder(); }

    /** Creates a preset file (and its folders) under the preset folder. */
    juce::File plant (const juce::String& relativePath)
    {
        const auto file = presetRoot().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<preset/>");
        return file;
    }

    /** A symbolic link under the preset folder whose target is the text as given. */
    void link (const juce::String& relativePath, const juce::String& target)
    {
        const auto file = presetRoot().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        ASSERT_EQ (symlink (target.toRawUTF8(), file.getFullPathName().toRawUTF8()), 0) << relativePath;
    }

    juce::String path (const juce::String& relativePath) const
    {
        return presetRoot().getChildFile (relativePath).getFullPathName();
    }

    int deliveredChanges()
    {
        pumpPending();
        return changes.count;
    }

    juce::Array<juce::StringArray> waitForRuns (int count) { return waitForCompleteRuns (opener, count); }

    ScopedDataFolder folder;
    ScopedFakeProgram opener { "xdg-open", folder.getFolder() };
    DesktopHost panel { 1000, 330, DesktopHost::Focus::keyboard };
    ComboboxSubmenu browser;
    ChangeCounter changes;
};

//==============================================================================
TEST_F (PresetBrowserTest, ListsSubFoldersFirstThenPresetsInNaturalOrder)
{
    for (auto* name : { "b.qxp", "A.qxp", "a10.qxp", "a2.qxp", "Bass.qxp", "Bass-2.qxp", ".hidden.qxp",
                        "LEAD.QXP", "Pad.Qxp", "notes.txt", "qxp", "Pads/p2.qxp", "Pads/p10.qxp", "Pads/Soft/s1.qxp" })
        plant (name);

    presetRoot().getChildFile ("Empty").createDirectory();
    presetRoot().getChildFile ("Outer/Inner").createDirectory();

    browser.rebuildMenu (false);

    EXPECT_EQ (outlineText (browser.getMenu()), lines ({
        "[Empty] greyed",
        "[Outer]",
        "  [Inner] greyed",
        "[Pads]",
        "  [Soft]",
        "    1 s1",
        "  2 p2",
        "  3 p10",
        "4 .hidden",
        "5 A",
        "6 a2",
        "7 a10",
        "8 b",
        "9 Bass-2",
        "10 Bass",
        "---",
        "99999 Open presets folder" }));

    EXPECT_EQ (browser.getNextId(), 11);
    EXPECT_EQ (deliveredChanges(), 0);
}

TEST_F (PresetBrowserTest, EmptyFolderGivesOnlyTheFolderItem)
{
    browser.rebuildMenu (false);
    EXPECT_EQ (outlineText (browser.getMenu()), lines ({ "99999 Open presets folder" }));

    // Stepping finds no preset: the label is cleared and the listener still hears of it.
    browser.setPresetName ("Init", false);
    browser.nextPreset();
    EXPECT_EQ (browser.getCurrentId(), 1);
    EXPECT_EQ (browser.getCurrentPresetPath(), "");
    EXPECT_EQ (browser.getLabelText(), "");
    EXPECT_EQ (deliveredChanges(), 1);

    browser.previousPreset();
    EXPECT_EQ (browser.getCurrentPresetPath(), "");
    EXPECT_EQ (deliveredChanges(), 2);
}

//==============================================================================
struct NameCase
{
    const char* name;
    const char* text;       // ROOT stands for the preset folder
    const char* label;
    int currentId;
    bool menuBuilt;
};

class PresetName : public PresetBrowserTest,
                   public ::testing::WithParamInterface<NameCase> {};

TEST_P (PresetName, ShowsTheNameAndSelectsItsItem)
{
    for (auto* name : { "Pads/p1.qxp", "A.qxp", "a2.qxp", ".hidden.qxp" })
        plant (name);

    const auto text = juce::String (GetParam().text).replace ("ROOT", presetRoot().getFullPathName());
    browser.setPresetName (text, false);

    EXPECT_EQ (browser.getLabelText(), GetParam().label);
    EXPECT_EQ (browser.getCurrentId(), GetParam().currentId);
    EXPECT_EQ (browser.getMenu().getNumItems() > 0, GetParam().menuBuilt);

    if (GetParam().menuBuilt)
    {
        // Only the selected item is ticked.
        const auto menuText = outlineText (browser.getMenu());
        EXPECT_EQ (menuText.indexOf ("*"), menuText.lastIndexOf ("*"));

        if (GetParam().currentId > 0)
            EXPECT_TRUE (menuText.contains (juce::String (GetParam().currentId) + " " + GetParam().label + " *")) << menuText;
        else
            EXPECT_FALSE (menuText.contains ("*")) << menuText;
    }

    EXPECT_EQ (deliveredChanges(), 0);
}

const NameCase nameCases[] = {
    { "Init", "Init", "Init", 1, false },
    { "ExistingFile", "ROOT/a2.qxp", "a2", 4, true },
    { "FileInSubFolder", "ROOT/Pads/p1.qxp", "p1", 1, true },
    { "HiddenFile", "ROOT/.hidden.qxp", ".hidden", 2, true },
    { "MissingFileAboveTheFolder", "ROOT/../outside.txt", "outside", 0, false },
    { "MissingFile", "ROOT/Gone.qxp", "Gone", 0, false },
    { "PlainName", "My Preset", "My Preset", 0, false },
    { "LowerCaseInit", "init", "init", 0, false },
    { "Empty", "", "", 0, false },
};

INSTANTIATE_TEST_SUITE_P (Names, PresetName, ::testing::ValuesIn (nameCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (PresetBrowserTest, ExistingFileOutsideTheFolderShowsItsNameAndSelectsNothing)
{
    plant ("A.qxp");
    const auto outside = folder.getFolder().getChildFile ("Elsewhere.qxp");
    outside.replaceWithText ("<preset/>");

    browser.setPresetName ("Init", false);
    browser.setPresetName (outside.getFullPathName(), false);

    EXPECT_EQ (browser.getLabelText(), "Elsewhere");
    EXPECT_EQ (browser.getCurrentId(), 0);
    EXPECT_EQ (outlineText (browser.getMenu()), lines ({ "1 A", "---", "99999 Open presets folder" }));
}

//==============================================================================
TEST_F (PresetBrowserTest, LinksAreFollowedButNeverBackUpTheTree)
{
    plant ("Pads/p1.qxp");
    link ("Pads/loop", "..");
    link ("Pads/self", ".");
    link ("Pads/Deeper/up", "../..");

    const auto outside = folder.getFolder().getChildFile ("outside");
    outside.getChildFile ("sub").createDirectory();
    outside.getChildFile ("x.qxp").replaceWithText ("<preset/>");
    outside.getChildFile ("sub/y.qxp").replaceWithText ("<preset/>");
    ASSERT_EQ (symlink (presetRoot().getFullPathName().toRawUTF8(), outside.getChildFile ("back").getFullPathName().toRawUTF8()), 0);
    link ("Ext", outside.getFullPathName());

    browser.rebuildMenu (false);

    EXPECT_EQ (outlineText (browser.getMenu()), lines ({
        "[outside]",
        "  [sub]",
        "    1 y",
        "  2 x",
        "[Pads]",
        "  [Deeper] greyed",
        "  3 p1",
        "---",
        "99999 Open presets folder" }));
}

TEST_F (PresetBrowserTest, ScansSixteenFolderLevelsBelowTheRoot)
{
    juce::String relative;

    for (int level = 1; level <= 20; ++level)
    {
        relative += "d" + juce::String (level) + "/";
        plant (relative + "p" + juce::String (level) + ".qxp");
    }

    browser.rebuildMenu (false);

    juce::StringArray presets;

    for (juce::PopupMenu::MenuItemIterator it (browser.getMenu(), true); it.next();)
        if (it.getItem().itemID > 0 && it.getItem().itemID < ComboboxSubmenu::openFolderItemId)
            presets.add (it.getItem().text);

    EXPECT_EQ (presets.size(), 16);
    EXPECT_TRUE (presets.contains ("p16"));
    EXPECT_FALSE (presets.contains ("p17"));

    // The folders below are left out, and the menu's last entry says so.
    EXPECT_TRUE (outlineText (browser.getMenu()).endsWith ("\n---\n99999 Open presets folder\n100000 "
                                                           + juce::String (zarvex::texts::presetListCut) + " greyed"))
        << outlineText (browser.getMenu());
}

//==============================================================================
struct Step
{
    bool next;              // nextPreset, else previousPreset
    const char* expected;   // path relative to the preset folder, or "" for none
};

/** Steps the browser and checks after each step the path, the label and that exactly one
    more change message arrived. */
class PresetSteps : public PresetBrowserTest
{
protected:
    void walk (std::initializer_list<Step> steps)
    {
        int expectedChanges = deliveredChanges();

        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String (step.next ? "next to " : "previous to ") + step.expected);

            if (step.next)
                browser.nextPreset();
            else
                browser.previousPreset();

            const auto expectedPath = juce::String (step.expected).isEmpty() ? juce::String() : path (step.expected);
            EXPECT_EQ (browser.getCurrentPresetPath(), expectedPath);
            EXPECT_EQ (browser.getLabelText(), expectedPath.isEmpty() ? juce::String()
                                                                       : juce::File (expectedPath).getFileNameWithoutExtension());
            EXPECT_EQ (deliveredChanges(), ++expectedChanges);
        }
    }
};

TEST_F (PresetSteps, WrapAroundAtBothEnds)
{
    for (int i = 1; i <= 5; ++i)
        plant ("p" + juce::String (i) + ".qxp");

    browser.setPresetName (path ("p5.qxp"), false);
    ASSERT_EQ (browser.getCurrentId(), 5);

    walk ({ { true, "p1.qxp" }, { false, "p5.qxp" }, { false, "p4.qxp" }, { true, "p5.qxp" }, { true, "p1.qxp" } });
}

TEST_F (PresetSteps, FollowTheMenuThroughSubFolders)
{
    plant ("r1.qxp");
    plant ("A/a1.qxp");
    plant ("A/B/b1.qxp");
    plant ("C/c1.qxp");

    browser.setPresetName (path ("A/B/b1.qxp"), false);
    ASSERT_EQ (browser.getCurrentId(), 1);

    walk ({ { true, "A/a1.qxp" }, { true, "C/c1.qxp" }, { true, "r1.qxp" }, { true, "A/B/b1.qxp" },
            { false, "r1.qxp" }, { false, "C/c1.qxp" } });
}

TEST_F (PresetSteps, TickFollowsTheStep)
{
    plant ("p1.qxp");
    plant ("p2.qxp");
    browser.setPresetName (path ("p1.qxp"), false);

    browser.nextPreset();
    EXPECT_EQ (outlineText (browser.getMenu()), lines ({ "1 p1", "2 p2 *", "---", "99999 Open presets folder" }));
}

//==============================================================================
TEST_F (PresetBrowserTest, DeferredRebuildUnselectsAtOnceAndRescansOneSecondLater)
{
    plant ("p1.qxp");
    plant ("p2.qxp");
    browser.setPresetName (path ("p2.qxp"), false);
    const auto before = outlineText (browser.getMenu());

    plant ("p3.qxp");
    browser.rebuildMenu (true);
    browser.rebuildMenu (true);

    EXPECT_EQ (browser.getCurrentId(), -1);
    EXPECT_EQ (browser.getCurrentPresetPath(), "");
    EXPECT_EQ (outlineText (browser.getMenu()), before);
    EXPECT_EQ (browser.getLabelText(), "p2");

    ASSERT_TRUE (pumpUntil ([&] { return browser.getNextId() == 4; }));
    EXPECT_EQ (outlineText (browser.getMenu()), lines ({ "1 p1", "2 p2", "3 p3", "---", "99999 Open presets folder" }));
    EXPECT_EQ (browser.getCurrentId(), -1);
    EXPECT_EQ (deliveredChanges(), 0);
}

TEST_F (PresetSteps, AfterADeferredRebuildNextGoesThroughNothingFirst)
{
    for (int i = 1; i <= 3; ++i)
        plant ("p" + juce::String (i) + ".qxp");

    browser.setPresetName (path ("p2.qxp"), false);
    browser.rebuildMenu (true);

    walk ({ { true, "" }, { true, "p1.qxp" } });
}

TEST_F (PresetSteps, AfterADeferredRebuildPreviousGoesToTheLast)
{
    for (int i = 1; i <= 3; ++i)
        plant ("p" + juce::String (i) + ".qxp");

    browser.setPresetName (path ("p2.qxp"), false);
    browser.rebuildMenu (true);

    walk ({ { false, "p3.qxp" } });
}

//==============================================================================
struct FreshCase
{
    const char* name;
    const char* presetName;  // ROOT stands for the preset folder
    bool next;
    const char* expected;
};

class FreshBrowserStep : public PresetSteps,
                         public ::testing::WithParamInterface<FreshCase> {};

TEST_P (FreshBrowserStep, BuildsTheMenuFirst)
{
    for (int i = 1; i <= 3; ++i)
        plant ("p" + juce::String (i) + ".qxp");

    browser.setPresetName (juce::String (GetParam().presetName).replace ("ROOT", presetRoot().getFullPathName()), false);
    ASSERT_EQ (browser.getMenu().getNumItems(), 0);

    walk ({ { GetParam().next, GetParam().expected } });
}

const FreshCase freshCases[] = {
    // "Init" counts as the first item.
    { "InitThenNext", "Init", true, "p2.qxp" },
    { "InitThenPrevious", "Init", false, "p3.qxp" },
    { "GoneFileThenNext", "ROOT/gone.qxp", true, "p1.qxp" },
    { "GoneFileThenPrevious", "ROOT/gone.qxp", false, "p3.qxp" },
};

INSTANTIATE_TEST_SUITE_P (Fresh, FreshBrowserStep, ::testing::ValuesIn (freshCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (PresetBrowserTest, FirstClickOnAFreshBrowserBuildsAndOpensTheMenu)
{
    plant ("p1.qxp");
    browser.setPresetName ("Init", false);
    ASSERT_EQ (browser.getMenu().getNumItems(), 0);

    panel.click (browser, { 100, 12 });

    EXPECT_EQ (outlineText (browser.getMenu()), lines ({ "1 p1 *", "---", "99999 Open presets folder" }));
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    EXPECT_NE (findOpenMenu(), &browser);

    pressKeyInOpenMenu (juce::KeyPress::escapeKey);
    EXPECT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
    EXPECT_EQ (deliveredChanges(), 0);
    EXPECT_EQ (browser.getLabelText(), "Init");
}

TEST_F (PresetBrowserTest, ChoosingAPresetInTheMenuSelectsItAndTellsTheListener)
{
    plant ("p1.qxp");
    plant ("p2.qxp");
    browser.setPresetName ("Init", false);

    panel.click (browser, { 100, 12 });
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    pressKeyInOpenMenu (juce::KeyPress::downKey);
    pressKeyInOpenMenu (juce::KeyPress::downKey);
    pressKeyInOpenMenu (juce::KeyPress::returnKey);

    ASSERT_TRUE (pumpUntil ([&] { return changes.count == 1; }));
    EXPECT_EQ (browser.getCurrentId(), 2);
    EXPECT_EQ (browser.getCurrentPresetPath(), path ("p2.qxp"));
    EXPECT_EQ (browser.getLabelText(), "p2");
    EXPECT_EQ (outlineText (browser.getMenu()), lines ({ "1 p1", "2 p2 *", "---", "99999 Open presets folder" }));
    EXPECT_EQ (deliveredChanges(), 1);
}

TEST_F (PresetBrowserTest, DismissedMenuChangesNothing)
{
    plant ("p1.qxp");
    browser.setPresetName (path ("p1.qxp"), false);

    panel.click (browser, { 100, 12 });
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    pressKeyInOpenMenu (juce::KeyPress::escapeKey);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));

    EXPECT_EQ (browser.getCurrentId(), 1);
    EXPECT_EQ (browser.getLabelText(), "p1");
    EXPECT_EQ (deliveredChanges(), 0);
}

TEST_F (PresetBrowserTest, MenuOfADeletedBrowserDoesNothing)
{
    plant ("p1.qxp");
    auto doomed = std::make_unique<ComboboxSubmenu>();
    panel.addAndMakeVisible (*doomed);
    doomed->setBounds (10, 40, 202, 25);
    ChangeCounter doomedChanges;
    doomed->addChangeListener (&doomedChanges);

    panel.click (*doomed, { 100, 12 });
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    pressKeyInOpenMenu (juce::KeyPress::upKey); // "Open presets folder"
    doomed.reset();
    pressKeyInOpenMenu (juce::KeyPress::returnKey);
    pumpPending();

    // The static callback itself ignores a browser that is gone.
    ComboboxSubmenu::presetMenuCallback (ComboboxSubmenu::openFolderItemId, nullptr);
    ComboboxSubmenu::presetMenuCallback (1, nullptr);

    // Any run wrongly started above would show up beside this one.
    ASSERT_TRUE (quenzil::DesktopLauncher::openWebAddress ("https://example.com/"));
    const auto runs = waitForRuns (1);
    ASSERT_EQ (runs.size(), 1);
    EXPECT_EQ (runs[0][1], "https://example.com/");
    EXPECT_EQ (doomedChanges.count, 0);
}

//==============================================================================
TEST (PresetBrowserFolder, OpensAFolderWhosePathAShellWouldRunAsOneArgument)
{
    ScopedDataFolder folder;
    ScopedFakeProgram opener { "xdg-open", folder.getFolder() };
    const auto marker = folder.getFolder().getChildFile ("owned");
    const auto dataHome = folder.getFolder().getChildFile ("data $(touch " + marker.getFullPathName() + ") 'q' \"dq\" `id`");
    ScopedEnvironmentVariable xdg ("XDG_DATA_HOME", dataHome.getFullPathName());

    const auto root = SettingsStore ("Zarvex", "Brindlewax").getPresetFolder();
    ASSERT_TRUE (root.getFullPathName().startsWith (dataHome.getFullPathName())) << root.getFullPathName();
    root.getChildFile ("p1.qxp").replaceWithText ("<preset/>");

    DesktopHost panel { 1000, 330, DesktopHost::Focus::keyboard };
    ComboboxSubmenu browser;
    ChangeCounter changes;
    panel.addAndMakeVisible (browser);
    browser.setBounds (322, 9, 202, 25);
    browser.addChangeListener (&changes);
    browser.setPresetName (root.getChildFile ("p1.qxp").getFullPathName(), false);

    panel.click (browser, { 100, 12 });
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    pressKeyInOpenMenu (juce::KeyPress::upKey);
    pressKeyInOpenMenu (juce::KeyPress::returnKey);

    const auto runs = waitForCompleteRuns (opener, 1);
    ASSERT_EQ (runs.size(), 1);
    ASSERT_EQ (runs[0].size(), 2) << runs[0].joinIntoString ("|");
    EXPECT_EQ (runs[0][1], root.getFullPathName());
    EXPECT_FALSE (marker.exists());

    // The folder item selects nothing and tells nobody.
    pumpPending();
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (browser.getCurrentId(), 1);
    EXPECT_EQ (browser.getLabelText(), "p1");
    browser.removeChangeListener (&changes);
}

TEST (PresetBrowserLook, ShowsTheNameInALightCentredLabelUnderAPointingHand)
{
    ScopedDataFolder folder;
    ComboboxSubmenu browser;
    browser.setSize (202, 25);

    auto* label = dynamic_cast<juce::Label*> (browser.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 0, 202, 25));
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xffd2d2d2));
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label->getFont().getHeight(), 14.0f);
    EXPECT_FALSE (label->getFont().isBold());
    EXPECT_EQ (browser.getMouseCursor(), juce::MouseCursor::PointingHandCursor);

    bool clicksForSelf = true, clicksForChildren = true;
    label->getInterceptsMouseClicks (clicksForSelf, clicksForChildren);
    EXPECT_FALSE (clicksForSelf);
    EXPECT_FALSE (clicksForChildren);
}
} // namespace

namespace
{
/** Creates empty files quickly (no JUCE stream per file). */
void createEmptyFiles (const juce::File& folder, const juce::String& prefix, int count)
{
    folder.createDirectory();

    for (int i = 0; i < count; ++i)
    {
        const auto fd = ::open (folder.getChildFile (prefix + juce::String (i).paddedLeft ('0', 5) + ".qxp")
                                    .getFullPathName().toRawUTF8(),
                                O_CREAT | O_WRONLY, 0644);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }
}

/** What a menu holds, counted through all its sub-menus. */
struct MenuCounts
{
    explicit MenuCounts (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();

            if (item.subMenu != nullptr)
                subMenus.add (item.text);
            else if (item.itemID == ComboboxSubmenu::openFolderItemId)
                ++folderItems;
            else if (item.itemID == ComboboxSubmenu::listCutItemId)
                cutNotes.add (item.text + (item.isEnabled ? "" : " greyed"));
            else if (item.itemID > 0)
                presets.add (item.text);
        }

        // The note, when there is one, is the main menu's last entry.
        const auto* last = lastItemOf (menu);
        cutNoteIsLast = last != nullptr && last->itemID == ComboboxSubmenu::listCutItemId;
    }

    static const juce::PopupMenu::Item* lastItemOf (const juce::PopupMenu& menu)
    {
        const juce::PopupMenu::Item* last = nullptr;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            last = &it.getItem();

        return last;
    }

    /** The greyed note that says the menu does not list every preset, as the only one and
        the menu's last entry. */
    bool saysTheListIsCut() const
    {
        return cutNotes == juce::StringArray (juce::String (zarvex::texts::presetListCut) + " greyed") && cutNoteIsLast;
    }

    juce::StringArray subMenus;   // names of every sub-menu
    juce::StringArray presets;    // texts of every preset item
    int folderItems = 0;          // "Open presets folder" items
    juce::StringArray cutNotes;   // the notes that the list is cut, " greyed" after a disabled one
    bool cutNoteIsLast = false;   // the main menu ends with the note
};

TEST_F (PresetBrowserTest, ManyLinksToOneFolderListItOnceAndThePresetsStopAtTheBound)
{
    // Ten links to one folder of 6000 presets, and two presets of the root's own.
    const auto many = folder.getFolder().getChildFile ("many");
    createEmptyFiles (many, "m", 6000);

    for (int i = 0; i < 10; ++i)
        link ("L" + juce::String (i), many.getFullPathName());

    plant ("r1.qxp");
    plant ("r2.qxp");

    browser.rebuildMenu (false);
    const MenuCounts counts (browser.getMenu());

    // The root's own presets are found first, then the folder's until the bound.
    EXPECT_EQ (counts.subMenus, juce::StringArray ({ "many" }));
    EXPECT_EQ (counts.presets.size(), ComboboxSubmenu::maxListedPresets);
    EXPECT_TRUE (counts.presets.contains ("r1"));
    EXPECT_TRUE (counts.presets.contains ("r2"));
    EXPECT_TRUE (counts.presets.contains ("m04997"));
    EXPECT_FALSE (counts.presets.contains ("m04998"));
    EXPECT_EQ (counts.folderItems, 1);
    EXPECT_TRUE (counts.saysTheListIsCut());
    EXPECT_EQ (browser.getNextId(), ComboboxSubmenu::maxListedPresets + 1);

    // Stepping back from nothing lands on the last preset, the root's own last one.
    browser.previousPreset();
    EXPECT_EQ (browser.getCurrentPresetPath(), path ("r2.qxp"));
    EXPECT_EQ (deliveredChanges(), 1);
    EXPECT_TRUE (opener.getRuns().isEmpty());
}

TEST_F (PresetBrowserTest, FoldersReachedByTwoLinksEachAreListedOnce)
{
    // A chain of folders, each holding one preset and two links to the next: every level
    // doubles the ways down, so a scan that goes every way lists each folder 2^level times.
    const auto chain = folder.getFolder().getChildFile ("chain");
    const int folders = 17;

    for (int i = 1; i <= folders; ++i)
    {
        const auto f = chain.getChildFile ("f" + juce::String (i));
        f.createDirectory();
        f.getChildFile ("p" + juce::String (i) + ".qxp").replaceWithText ("<preset/>");
    }

    for (int i = 0; i < folders; ++i)
    {
        const auto from = i == 0 ? presetRoot() : chain.getChildFile ("f" + juce::String (i));
        const auto to = chain.getChildFile ("f" + juce::String (i + 1)).getFullPathName();

        for (auto* name : { "a", "b" })
            ASSERT_EQ (symlink (to.toRawUTF8(), from.getChildFile (name).getFullPathName().toRawUTF8()), 0);
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    browser.rebuildMenu (false);
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    // Sixteen levels below the root are scanned: f1 to f16, once each, one inside the other.
    const MenuCounts counts (browser.getMenu());
    juce::StringArray expectedFolders, expectedPresets;

    for (int i = 1; i <= ComboboxSubmenu::maxFolderDepth; ++i)
    {
        expectedFolders.add ("f" + juce::String (i));
        expectedPresets.add ("p" + juce::String (i));
    }

    auto presets = counts.presets;
    presets.sortNatural();
    EXPECT_EQ (counts.subMenus, expectedFolders);
    EXPECT_EQ (presets, expectedPresets);
    EXPECT_TRUE (counts.saysTheListIsCut()) << "f17 is left out";

    // Only a bound against hanging: the scan takes a few milliseconds.
    EXPECT_LT (elapsedMs, 60000.0);
}

TEST_F (PresetBrowserTest, ALinkToTheWholeFileSystemIsScannedWithinTheBounds)
{
    // Sorted first, the link would use up the bounds if it were followed before the
    // user's own folders.
    link ("0-everything", "/");
    const auto own = plant ("Pads/p1.qxp");
    plant ("r1.qxp");

    const auto started = juce::Time::getMillisecondCounterHiRes();

    // Opening an editor whose preset is a file selects it with a scan of its own.
    browser.setPresetName (own.getFullPathName(), false);

    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
    const MenuCounts counts (browser.getMenu());

    EXPECT_LT (counts.subMenus.size(), ComboboxSubmenu::maxScannedFolders);
    EXPECT_LE (counts.presets.size(), ComboboxSubmenu::maxListedPresets);
    EXPECT_TRUE (counts.subMenus.contains ("Pads"));
    EXPECT_TRUE (counts.presets.contains ("r1"));
    EXPECT_TRUE (counts.saysTheListIsCut());
    EXPECT_EQ (browser.getCurrentPresetPath(), own.getFullPathName());
    EXPECT_EQ (browser.getLabelText(), "p1");

    // A click opens the menu at once, and the menu comes back.
    panel.click (browser, { 100, 12 });
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    pressKeyInOpenMenu (juce::KeyPress::escapeKey);
    EXPECT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));

    // Only a bound against hanging.
    EXPECT_LT (elapsedMs, 60000.0);
}

TEST_F (PresetBrowserTest, MoreFoldersThanTheBoundAreLeftOutBeyondIt)
{
    for (int i = 0; i < ComboboxSubmenu::maxScannedFolders + 100; ++i)
        presetRoot().getChildFile ("d" + juce::String (i).paddedLeft ('0', 4)).createDirectory();

    plant ("r1.qxp");
    browser.rebuildMenu (false);
    const MenuCounts counts (browser.getMenu());

    // The preset folder itself is the first folder scanned.
    EXPECT_EQ (counts.subMenus.size(), ComboboxSubmenu::maxScannedFolders - 1);
    EXPECT_EQ (counts.subMenus[0], "d0000");
    EXPECT_EQ (counts.subMenus[counts.subMenus.size() - 1], "d0498");
    EXPECT_EQ (counts.presets, juce::StringArray ({ "r1" }));
    EXPECT_TRUE (counts.saysTheListIsCut());
}

//==============================================================================
// The bounds never hide the preset in use or the user's own folder, files that are not
// presets never hide other folders' presets, and a cut list says so.

/** Creates empty files that are not presets, quickly. */
void createOtherFiles (const juce::File& folder, int count)
{
    folder.createDirectory();

    for (int i = 0; i < count; ++i)
    {
        const auto fd = ::open (folder.getChildFile ("other" + juce::String (i) + ".txt").getFullPathName().toRawUTF8(),
                                O_CREAT | O_WRONLY, 0644);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }
}

/** Where the preset in use lies in a library past the bounds. */
enum class Library
{
    manyFolders,        // 520 folders of one preset each before it
    manyPresets,        // one folder of 6,000 presets before it
    deepFolder          // twenty folder levels below the root
};

struct InUseCase
{
    const char* name;
    Library library;
    const char* inUse;    // relative to the preset folder
    bool rescan;          // told as a save does (rescan), or as a host's state does
    bool listCut;         // other presets or folders are left out
};

void PrintTo (const InUseCase& c, std::ostream* os) { *os << c.name; }

class PresetInUsePastTheBounds : public PresetSteps,
                                 public ::testing::WithParamInterface<InUseCase>
{
protected:
    void plantLibrary (Library library)
    {
        switch (library)
        {
            case Library::manyFolders:
                for (int i = 0; i < 520; ++i)
                    createEmptyFiles (presetRoot().getChildFile ("f" + juce::String (i).paddedLeft ('0', 3)), "p", 1);
                break;

            case Library::manyPresets:
                createEmptyFiles (presetRoot().getChildFile ("Big"), "m", 6000);
                break;

            case Library::deepFolder:
                plant ("r1.qxp");
                plant ("r2.qxp");
                break;
        }
    }
};

TEST_P (PresetInUsePastTheBounds, IsListedSelectedAndSteppedFrom)
{
    const auto& c = GetParam();
    plantLibrary (c.library);
    const auto inUse = plant (c.inUse);

    browser.setPresetName (inUse.getFullPathName(), c.rescan);

    // Shown, listed, ticked and the current item: what Delete and the arrows act on.
    const MenuCounts counts (browser.getMenu());
    EXPECT_EQ (browser.getLabelText(), inUse.getFileNameWithoutExtension());
    ASSERT_EQ (browser.getCurrentPresetPath(), inUse.getFullPathName());
    EXPECT_TRUE (outlineText (browser.getMenu()).contains (juce::String (browser.getCurrentId()) + " "
                                                           + inUse.getFileNameWithoutExtension() + " *"));
    EXPECT_EQ (counts.saysTheListIsCut(), c.listCut);
    EXPECT_TRUE (counts.cutNotes.isEmpty() || counts.saysTheListIsCut());
    EXPECT_LE (counts.presets.size(), ComboboxSubmenu::maxListedPresets + 1);

    // The arrows step from it to its neighbours in the menu, and back.
    const auto inUseId = browser.getCurrentId();
    const auto before = inUseId > 1 ? inUseId - 1 : browser.getNextId() - 1;
    const auto after = inUseId + 1 < browser.getNextId() ? inUseId + 1 : 1;

    browser.nextPreset();
    EXPECT_EQ (browser.getCurrentId(), after);
    EXPECT_NE (browser.getCurrentPresetPath(), inUse.getFullPathName());
    EXPECT_EQ (deliveredChanges(), 1);

    browser.previousPreset();
    EXPECT_EQ (browser.getCurrentPresetPath(), inUse.getFullPathName());
    EXPECT_EQ (deliveredChanges(), 2);

    browser.previousPreset();
    EXPECT_EQ (browser.getCurrentId(), before);
    EXPECT_NE (browser.getCurrentPresetPath(), inUse.getFullPathName());
    EXPECT_EQ (deliveredChanges(), 3);

    browser.nextPreset();
    EXPECT_EQ (browser.getCurrentPresetPath(), inUse.getFullPathName());
    EXPECT_EQ (browser.getLabelText(), inUse.getFileNameWithoutExtension());
    EXPECT_EQ (deliveredChanges(), 4);
}

const InUseCase inUseCases[] = {
    { "UserPresetAfter520FoldersNamedByTheHost", Library::manyFolders, "User/Mine.qxp", false, true },
    { "UserPresetAfter520FoldersJustSaved", Library::manyFolders, "User/Mine.qxp", true, true },
    { "OtherFolderAfter520Folders", Library::manyFolders, "zz/Mine.qxp", false, true },
    { "PresetAfter6000Presets", Library::manyPresets, "Big/m99999.qxp", false, true },
    { "PresetInTheRootBeside6000Presets", Library::manyPresets, "Mine.qxp", true, true },
    { "PresetTwentyLevelsDown", Library::deepFolder, "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/Mine.qxp", false, false },
};

INSTANTIATE_TEST_SUITE_P (Libraries, PresetInUsePastTheBounds, ::testing::ValuesIn (inUseCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (PresetBrowserTest, TheUserFolderIsListedWithItsPresetsFirstWhateverTheBounds)
{
    // 520 folders sort before it, and one of them holds more presets than the bound.
    for (int i = 0; i < 520; ++i)
        presetRoot().getChildFile ("f" + juce::String (i).paddedLeft ('0', 3)).createDirectory();

    createEmptyFiles (presetRoot().getChildFile ("f000"), "m", 6000);
    plant ("User/Bright.qxp");
    plant ("User/Dark.qxp");
    plant ("User/Drums/Kick.qxp");

    browser.rebuildMenu (false);
    const MenuCounts counts (browser.getMenu());

    EXPECT_TRUE (counts.subMenus.contains ("User"));
    EXPECT_TRUE (counts.subMenus.contains ("Drums"));
    EXPECT_TRUE (counts.presets.contains ("Bright"));
    EXPECT_TRUE (counts.presets.contains ("Dark"));
    EXPECT_TRUE (counts.presets.contains ("Kick"));
    EXPECT_EQ (counts.presets.size(), ComboboxSubmenu::maxListedPresets);
    EXPECT_TRUE (counts.saysTheListIsCut());

    // The user folder keeps its place in name order, after the folders listed before it.
    EXPECT_EQ (counts.subMenus[counts.subMenus.size() - 2], "User");
}

TEST_F (PresetBrowserTest, OtherFilesDoNotHideThePresetsOfOtherFolders)
{
    // Sorted first, a folder of more other files than one folder may have read.
    createOtherFiles (presetRoot().getChildFile ("0-other"), ComboboxSubmenu::maxReadEntriesPerFolder + 20000);
    plant ("0-other/Lost.qxp");
    plant ("A/a1.qxp");
    plant ("B/b1.qxp");
    plant ("B/C/c1.qxp");
    plant ("r1.qxp");

    browser.rebuildMenu (false);
    const MenuCounts counts (browser.getMenu());

    for (auto* name : { "a1", "b1", "c1", "r1" })
        EXPECT_TRUE (counts.presets.contains (name)) << name;

    // What the folder's own share left unread may include its own preset: the menu says
    // that presets may be missing.
    EXPECT_TRUE (counts.saysTheListIsCut());
}

TEST_F (PresetBrowserTest, APresetPastTheBoundsSaysSoInAGreyedLastEntry)
{
    createEmptyFiles (presetRoot().getChildFile ("A"), "a", 3000);
    createEmptyFiles (presetRoot().getChildFile ("B"), "b", 3020);

    browser.rebuildMenu (false);
    const MenuCounts counts (browser.getMenu());

    EXPECT_EQ (counts.presets.size(), ComboboxSubmenu::maxListedPresets);
    EXPECT_TRUE (counts.saysTheListIsCut());
    EXPECT_TRUE (outlineText (browser.getMenu()).endsWith ("\n---\n99999 Open presets folder\n100000 "
                                                           + juce::String (zarvex::texts::presetListCut) + " greyed"));

    // One preset fewer than the bound: all listed, and nothing said.
    ASSERT_TRUE (presetRoot().getChildFile ("B").deleteRecursively());
    createEmptyFiles (presetRoot().getChildFile ("B"), "b", ComboboxSubmenu::maxListedPresets - 3000);
    browser.rebuildMenu (false);
    const MenuCounts all (browser.getMenu());

    EXPECT_EQ (all.presets.size(), ComboboxSubmenu::maxListedPresets);
    EXPECT_TRUE (all.cutNotes.isEmpty());
    EXPECT_TRUE (outlineText (browser.getMenu()).endsWith ("\n---\n99999 Open presets folder"));
}

TEST_F (PresetBrowserTest, TheGreyedEntryCannotBeChosen)
{
    createEmptyFiles (presetRoot().getChildFile ("A"), "a", ComboboxSubmenu::maxListedPresets + 1);
    browser.rebuildMenu (false);
    ASSERT_TRUE (MenuCounts (browser.getMenu()).saysTheListIsCut());

    // Upwards from the top, the keys reach the last item that can be chosen: the folder item.
    panel.click (browser, { 100, 12 });
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    pressKeyInOpenMenu (juce::KeyPress::upKey);
    pressKeyInOpenMenu (juce::KeyPress::returnKey);

    const auto runs = waitForRuns (1);
    ASSERT_EQ (runs.size(), 1);
    EXPECT_EQ (runs[0][1], presetRoot().getFullPathName());

    // The static callback, handed the note's id, selects nothing.
    ComboboxSubmenu::presetMenuCallback (ComboboxSubmenu::listCutItemId, &browser);
    EXPECT_EQ (browser.getCurrentId(), 0);
    EXPECT_EQ (deliveredChanges(), 0);
}

//==============================================================================
struct VanishedCase
{
    const char* name;
    const char* current;    // preset current before the step
    bool next;              // nextPreset, else previousPreset
    const char* afterwards; // the preset a second step in the same direction selects
};

class StepOverAVanishedPreset : public PresetSteps,
                                public ::testing::WithParamInterface<VanishedCase> {};

TEST_P (StepOverAVanishedPreset, ChangesNothingButTheMenuAndTheNextStepGoesOn)
{
    for (auto* name : { "A.qxp", "B.qxp", "C.qxp" })
        plant (name);

    browser.setPresetName (path (GetParam().current), false);
    ASSERT_TRUE (presetRoot().getChildFile ("B.qxp").deleteFile());
    const auto label = browser.getLabelText();

    if (GetParam().next)
        browser.nextPreset();
    else
        browser.previousPreset();

    EXPECT_EQ (browser.getLabelText(), label);
    EXPECT_EQ (browser.getCurrentPresetPath(), path (GetParam().current));
    EXPECT_EQ (deliveredChanges(), 0);
    EXPECT_EQ (outlineText (browser.getMenu()).replace (" *", ""), lines ({ "1 A", "2 C", "---", "99999 Open presets folder" }));
    EXPECT_TRUE (outlineText (browser.getMenu()).contains (label + " *"));

    walk ({ { GetParam().next, GetParam().afterwards } });
}

const VanishedCase vanishedCases[] = {
    { "Next", "A.qxp", true, "C.qxp" },
    { "Previous", "C.qxp", false, "A.qxp" },
};

INSTANTIATE_TEST_SUITE_P (Steps, StepOverAVanishedPreset, ::testing::ValuesIn (vanishedCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

struct StaleMenuCase
{
    const char* name;
    int downKeys;           // presses of the down key in the menu: item n of the menu as shown
    const char* expected;   // preset selected afterwards, "" for none
    int changes;            // change messages delivered
};

class ChoiceInAMenuRebuiltWhileOpen : public PresetBrowserTest,
                                      public ::testing::WithParamInterface<StaleMenuCase> {};

TEST_P (ChoiceInAMenuRebuiltWhileOpen, SelectsTheFileTheItemShowed)
{
    for (auto* name : { "A.qxp", "B.qxp", "C.qxp", "D.qxp" })
        plant (name);

    // B is deleted as the panel does it: the file goes, the rebuild waits a second.
    browser.setPresetName (path ("B.qxp"), false);
    ASSERT_TRUE (presetRoot().getChildFile ("B.qxp").deleteFile());
    browser.rebuildMenu (true);

    panel.click (browser, { 100, 12 });
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));

    // The rebuild runs while the menu still shows A, B, C and D.
    ASSERT_TRUE (pumpUntil ([&] { return browser.getNextId() == 4; }));
    ASSERT_NE (findOpenMenu(), nullptr);

    for (int i = 0; i < GetParam().downKeys; ++i)
        pressKeyInOpenMenu (juce::KeyPress::downKey);

    pressKeyInOpenMenu (juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
    pumpPending();

    const auto expected = juce::String (GetParam().expected);
    EXPECT_EQ (browser.getCurrentPresetPath(), expected.isEmpty() ? juce::String() : path (expected));
    EXPECT_EQ (deliveredChanges(), GetParam().changes);

    if (expected.isNotEmpty())
    {
        EXPECT_EQ (browser.getLabelText(), juce::File (path (expected)).getFileNameWithoutExtension());
    }

    EXPECT_EQ (outlineText (browser.getMenu()).replace (" *", ""), lines ({ "1 A", "2 C", "3 D", "---", "99999 Open presets folder" }));
}

const StaleMenuCase staleMenuCases[] = {
    { "ItemAfterTheDeletedOne", 3, "C.qxp", 1 },
    { "LastItem", 4, "D.qxp", 1 },
    { "TheDeletedItem", 2, "", 0 },
};

INSTANTIATE_TEST_SUITE_P (Choices, ChoiceInAMenuRebuiltWhileOpen, ::testing::ValuesIn (staleMenuCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
/** The browser on a real panel over a real processor: what the label shows, what the
    processor loaded and the preset name the host would store must name one file. */
class PresetChoiceOnThePanel : public ::testing::Test
{
protected:
    PresetChoiceOnThePanel()
    {
        fixture.makeProcessor();
    }

    ~PresetChoiceOnThePanel() override { fixture.closeEditor(); }

    ZarvexAudioProcessor& processor() { return *fixture.processor; }
    ZarvexPluginWindow& openPanel()
    {
        host.addAndMakeVisible (fixture.openEditor());
        return fixture.panel();
    }

    /** A preset of the processor's present settings with Mix at the given value. */
    juce::File writePreset (const juce::String& name, float mix)
    {
        auto xml = processor().createSettingsXml();
        xml->setAttribute ("Mix", (double) mix);
        const auto file = SettingsStore ("Zarvex", "Brindlewax").getPresetFolder().getChildFile (name);
        EXPECT_TRUE (xml->writeTo (file, {}));
        return file;
    }

    /** The label, the loaded Mix and the stored preset name all stand for one preset. */
    void expectCurrent (const juce::File& preset, float mix)
    {
        pumpPending();
        EXPECT_EQ (fixture.panel().presetBrowser.getLabelText(), preset.getFileNameWithoutExtension());
        EXPECT_EQ (fixture.panel().presetBrowser.getCurrentPresetPath(), preset.getFullPathName());
        EXPECT_NEAR (processor().mixParam->getValue(), mix, 1.0e-6f);
        EXPECT_EQ (processor().getPresetName(), preset.getFullPathName());

        // What the host stores with its project.
        juce::MemoryBlock state;
        processor().getStateInformation (state);
        const auto stored = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getStringAttribute ("Preset"), preset.getFullPathName());
    }

    DesktopHost host { 1000, 330, DesktopHost::Focus::keyboard };  // the host's window
    PanelFixture fixture;                                          // processor, editor, data folder
};

TEST_F (PresetChoiceOnThePanel, NextOverAPresetDeletedOnDiskKeepsTheCurrentOneThenGoesOn)
{
    const auto a = writePreset ("A.qxp", 0.2f);
    const auto b = writePreset ("B.qxp", 0.4f);
    const auto c = writePreset ("C.qxp", 0.6f);
    processor().loadPresetFile (a.getFullPathName());

    auto& p = openPanel();
    ASSERT_TRUE (b.deleteFile());

    host.click (p.nextPresetButton, p.nextPresetButton.getLocalBounds().getCentre());
    expectCurrent (a, 0.2f);

    host.click (p.nextPresetButton, p.nextPresetButton.getLocalBounds().getCentre());
    expectCurrent (c, 0.6f);
}

TEST_F (PresetChoiceOnThePanel, APresetDeletedBetweenTheStepAndItsLoadChangesNothing)
{
    const auto a = writePreset ("A.qxp", 0.2f);
    const auto b = writePreset ("B.qxp", 0.4f);
    processor().loadPresetFile (a.getFullPathName());
    auto& p = openPanel();

    // The step names B at once; the panel loads it on the change message that follows.
    p.presetBrowser.nextPreset();
    ASSERT_EQ (p.presetBrowser.getCurrentPresetPath(), b.getFullPathName());
    ASSERT_TRUE (b.deleteFile());

    expectCurrent (a, 0.2f);
    EXPECT_EQ (outlineText (p.presetBrowser.getMenu()).replace (" *", ""), lines ({ "1 A", "---", "99999 Open presets folder" }));
}

TEST_F (PresetChoiceOnThePanel, ChoiceInAMenuOpenedBeforeTheRebuildAfterADeleteLoadsTheItemShown)
{
    juce::Array<juce::File> presets;

    for (int i = 0; i < 4; ++i)
        presets.add (writePreset (juce::String::charToString ((juce::juce_wchar) ('A' + i)) + ".qxp", 0.2f * (float) (i + 1)));

    processor().loadPresetFile (presets[1].getFullPathName());
    auto& p = openPanel();

    // B is deleted: the file goes, and the browser rebuilds a second later.
    ASSERT_TRUE (presets[1].deleteFile());
    p.presetBrowser.rebuildMenu (true);

    host.click (p.presetBrowser, { 100, 12 });
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    ASSERT_TRUE (pumpUntil ([&] { return p.presetBrowser.getNextId() == 4; }));

    // C, the third item of the menu as it is shown.
    for (int i = 0; i < 3; ++i)
        pressKeyInOpenMenu (juce::KeyPress::downKey);

    pressKeyInOpenMenu (juce::KeyPress::returnKey);
    ASSERT_TRUE (pumpUntil ([&] { return processor().getPresetName() != presets[1].getFullPathName(); }));
    expectCurrent (presets[2], 0.6f);
}
} // namespace
