// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "TestCaseNames.h"
#include "TestEnvironment.h"
#include "core/ZarvexAudioProcessor.h"
#include "core/settings/DataFolders.h"
#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"

#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

namespace
{
using zarvex::test::ScopedDataFolder;

/** Sets or removes one environment variable for its lifetime (the data folder in
    force restores the originals at its own end). */
void setVariable (const char* name, const char* value)
{
    // A null value removes the variable, so a case can model an unset variable as well as an empty
    // one; the third argument 1 makes setenv replace any value already set.
    if (value == nullptr)
        unsetenv (name);
    else
        setenv (name, value, 1);
}

// Collects the element's attribute names in their stored order, so a test can check both which
// attributes a settings file holds and the order loading left them in.
juce::StringArray attributeNames (const juce::XmlElement& xml)
{
    juce::StringArray names;

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.add (xml.getAttributeName (i));

    return names;
}

//==============================================================================
struct DataRootCase
{
    // Passed as the first argument of dataRootPath; an empty or blank string stands for a variable
    // that gives nothing usable.
    const char* xdg;
    const char* home;
    // The account's own home folder, tried only after neither XDG_DATA_HOME nor HOME names an
    // absolute folder.
    const char* accountHome;
    const char* expected; // null: the system's temporary folder + "/Brindlewax"
};

class SettingsDataRootTest : public ::testing::TestWithParam<DataRootCase> {};

TEST_P (SettingsDataRootTest, FollowsTheFirstAbsoluteFolder)
{
    const auto& c = GetParam();
    // A null expectation is resolved at run time because the temporary folder differs from machine
    // to machine; the last two cases, with no absolute folder anywhere, expect that folder with
    // "/Brindlewax" appended.
    const auto expected = c.expected != nullptr
                              ? juce::String (c.expected)
                              : juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName() + "/Brindlewax";

    // The cases pin the order. XDG_DATA_HOME counts only when it starts with '/', so
    // "relative/data" and " /data" fall through to HOME + "/.local/share". HOME must start with
    // '/' in the same way before the account home is tried. Blanks inside an absolute path are
    // kept, as "/data/my files" shows.
    EXPECT_EQ (quenzil::DataFolders::dataRootPath (c.xdg, c.home, c.accountHome, "Brindlewax"), expected);
}

std::string dataRootCaseName (const ::testing::TestParamInfo<DataRootCase>& info)
{
    // One name per entry of the Values list below, in the same order. info.index indexes this
    // array directly, so a case added there without a name here reads past its end.
    static const char* const names[] = { "XdgAbsolute", "XdgWithBlankInside", "XdgEmpty", "XdgBlank",
                                         "XdgRelative", "XdgLeadingBlank", "HomeEmpty", "HomeBlank",
                                         "HomeRelative", "HomeLeadingBlank", "NothingAbsolute", "AccountRelative" };
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P (
    Settings, SettingsDataRootTest,
    ::testing::Values (
        DataRootCase { "/data", "/home/u", "/acct", "/data/Brindlewax" },
        DataRootCase { "/data/my files", "/home/u", "/acct", "/data/my files/Brindlewax" },
        DataRootCase { "", "/home/u", "/acct", "/home/u/.local/share/Brindlewax" },
        DataRootCase { "   ", "/home/u", "/acct", "/home/u/.local/share/Brindlewax" },
        DataRootCase { "relative/data", "/home/u", "/acct", "/home/u/.local/share/Brindlewax" },
        DataRootCase { " /data", "/home/u", "/acct", "/home/u/.local/share/Brindlewax" },
        DataRootCase { "", "", "/acct", "/acct/.local/share/Brindlewax" },
        DataRootCase { "", "   ", "/acct", "/acct/.local/share/Brindlewax" },
        DataRootCase { "", "home/u", "/acct", "/acct/.local/share/Brindlewax" },
        DataRootCase { "  ", " /home/u", "/acct", "/acct/.local/share/Brindlewax" },
        DataRootCase { "", "", "", nullptr },
        DataRootCase { "", "", "acct", nullptr }),
    dataRootCaseName);

TEST (SettingsDataRoot, BlankHomeFallsThroughToTheAccountsHome)
{
    ScopedDataFolder data;
    const auto account = quenzil::DataFolders::getAccountHome();
    // The expected path is built from the account home, so that home must itself be absolute for
    // the comparison to mean anything.
    ASSERT_TRUE (account.startsWithChar ('/'));

    // nullptr unsets HOME, and the other three give it an empty, blank or relative value; all four
    // must land on the account home.
    for (const char* home : { (const char*) nullptr, "", "  ", "relative" })
    {
        setVariable ("XDG_DATA_HOME", nullptr);
        setVariable ("HOME", home);
        EXPECT_EQ (quenzil::DataFolders::dataRootPathFromEnvironment ("Brindlewax"),
                   account + "/.local/share/Brindlewax")
            << "HOME=" << (home != nullptr ? home : "(unset)");
    }
}

TEST (SettingsDataRoot, EnvironmentVariablesAreRead)
{
    ScopedDataFolder data;
    const auto folder = data.getFolder().getFullPathName();

    // setenv copies the string, so the temporary juce::String may go away right after the call.
    setVariable ("XDG_DATA_HOME", (folder + "/xdg").toRawUTF8());
    EXPECT_EQ (quenzil::DataFolders::dataRootPathFromEnvironment ("Brindlewax"), folder + "/xdg/Brindlewax");

    // A lone blank is not absolute, so this half checks that HOME is read when XDG_DATA_HOME is
    // set but unusable.
    setVariable ("XDG_DATA_HOME", " ");
    setVariable ("HOME", (folder + "/home").toRawUTF8());
    EXPECT_EQ (quenzil::DataFolders::dataRootPathFromEnvironment ("Brindlewax"),
               folder + "/home/.local/share/Brindlewax");
}

//==============================================================================
TEST (SettingsFolders, AreCreatedUnderTheDataRoot)
{
    // Starts without the Brindlewax root, so the existence checks below show only what the store
    // itself creates.
    ScopedDataFolder data { ScopedDataFolder::Contents::empty };
    const auto root = data.getDataRoot().getChildFile ("Brindlewax");
    SettingsStore store ("Zarvex", "Brindlewax");

    // Constructing the store creates nothing; the folders exist only after their getters have been
    // called in the loop below, which is when its isDirectory checks run.
    EXPECT_FALSE (root.exists());

    struct Folder { juce::File actual; juce::File expected; };

    // Each getter is checked against a fixed layout under the root: Presets/<product>, Settings,
    // Temp and Temp/News.
    for (const auto& f : { Folder { store.getDataRoot(), root },
                           Folder { store.getPresetFolder(), root.getChildFile ("Presets/Zarvex") },
                           Folder { store.getSettingsFolder(), root.getChildFile ("Settings") },
                           Folder { store.getTempFolder(), root.getChildFile ("Temp") },
                           Folder { store.getNewsFolder(), root.getChildFile ("Temp/News") } })
    {
        EXPECT_EQ (f.actual, f.expected);
        EXPECT_TRUE (f.expected.isDirectory()) << f.expected.getFullPathName();
    }

    // The product's file takes the product name and the maker-wide file the maker name, both with
    // .qxs in the shared Settings folder; the news file takes .qxn under Temp/News.
    EXPECT_EQ (juce::File (store.getProductSettingsFile()), root.getChildFile ("Settings/Zarvex.qxs"));
    EXPECT_EQ (juce::File (store.getGlobalSettingsFile()), root.getChildFile ("Settings/Brindlewax.qxs"));
    EXPECT_EQ (juce::File (store.getNewsFile()), root.getChildFile ("Temp/News/Zarvex.qxn"));

    // Files are created on load, not when their path is asked for.
    EXPECT_FALSE (juce::File (store.getProductSettingsFile()).exists());
}

TEST (SettingsFolders, NamesLoseTheirBlanks)
{
    ScopedDataFolder data;
    // Blanks are removed from both names, and folders are built from the stripped names, so "Zar
    // vex" ends up in Presets/Zarvex.
    SettingsStore store ("Zar vex", "Brindle wax");

    EXPECT_EQ (store.getProductName(), "Zarvex");
    EXPECT_EQ (store.getMakerName(), "Brindlewax");
    EXPECT_EQ (store.getPresetFolder(), data.getDataRoot().getChildFile ("Brindlewax/Presets/Zarvex"));
}

TEST (SettingsFolders, ASymbolicLinkedDataRootIsFollowed)
{
    ScopedDataFolder data { ScopedDataFolder::Contents::empty };
    const auto target = data.getFolder().getChildFile ("elsewhere");
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (data.getDataRoot().createDirectory());
    // The link sits at <data root>/Brindlewax and points at "elsewhere", so the store's usual root
    // path is a link, not a folder.
    ASSERT_TRUE (target.createSymbolicLink (data.getDataRoot().getChildFile ("Brindlewax"), false));

    SettingsStore store ("Zarvex", "Brindlewax");
    // getDataRoot answers with the link's target, and every derived folder is built from that
    // target rather than from the link path.
    EXPECT_EQ (store.getDataRoot(), target);
    EXPECT_EQ (store.getSettingsFolder(), target.getChildFile ("Settings"));
    EXPECT_EQ (store.getNewsFolder(), target.getChildFile ("Temp/News"));
    EXPECT_EQ (store.getPresetFolder(), target.getChildFile ("Presets/Zarvex"));
    // A saved value goes through the link too; the loop and the file check after it show that the
    // folders and the product file were made inside the target.
    EXPECT_TRUE (store.changeInt ("Key", 1));

    for (const char* folder : { "Settings", "Temp/News", "Presets/Zarvex" })
        EXPECT_TRUE (target.getChildFile (folder).isDirectory()) << folder;

    EXPECT_TRUE (target.getChildFile ("Settings/Zarvex.qxs").existsAsFile());
}

TEST (SettingsFolders, APlainFileInTheWayIsLeftAlone)
{
    ScopedDataFolder data;
    // A plain file takes the path the Temp folder should have.
    const auto blocker = data.getDataRoot().getChildFile ("Brindlewax/Temp");
    ASSERT_TRUE (blocker.create());
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    SettingsStore store ("Zarvex", "Brindlewax");
    // The store still reports the path but neither overwrites nor deletes the file, and so cannot
    // create Temp/News beneath it.
    EXPECT_EQ (store.getTempFolder(), blocker);
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
    EXPECT_FALSE (store.getNewsFolder().isDirectory());
}

//==============================================================================
TEST (SettingsStoreFiles, ValuesAreWrittenAndReadBackByAnotherStore)
{
    ScopedDataFolder data;

    {
        // The writer lives only inside this block, so the reader below can see only what reached
        // the files, never anything held in the writer's memory.
        SettingsStore writer ("Zarvex", "Brindlewax");
        // Each change call sets the value and saves its file, and returns true only when the save
        // succeeded.
        EXPECT_TRUE (writer.changeDouble (SettingsKeys::interfaceScale, 1.25));
        EXPECT_TRUE (writer.changeString (SettingsKeys::newestProductNotification, "entry 7"));
        EXPECT_TRUE (writer.changeInt ("Count", -3));
        EXPECT_TRUE (writer.changeGlobalInt (SettingsKeys::swapMouseButtons, 1));
        EXPECT_TRUE (writer.changeGlobalString (SettingsKeys::newestGeneralNotification, "g-12"));
        EXPECT_TRUE (writer.changeGlobalDouble ("Ratio", 0.5));
    }

    SettingsStore reader ("Zarvex", "Brindlewax");
    EXPECT_DOUBLE_EQ (reader.getDouble (SettingsKeys::interfaceScale, 1.0), 1.25);
    EXPECT_EQ (reader.getString (SettingsKeys::newestProductNotification), "entry 7");
    EXPECT_EQ (reader.getInt ("Count", 0), -3);
    // The global int 1 reads back as the bool true.
    EXPECT_TRUE (reader.getGlobalBool (SettingsKeys::swapMouseButtons, false));
    EXPECT_EQ (reader.getGlobalString (SettingsKeys::newestGeneralNotification), "g-12");
    EXPECT_DOUBLE_EQ (reader.getGlobalDouble ("Ratio", 0.0), 0.5);

    // Product values live in the product file only, maker-wide ones in the maker's file.
    EXPECT_EQ (reader.getGlobalString (SettingsKeys::newestProductNotification, "none"), "none");
    EXPECT_EQ (reader.getString (SettingsKeys::newestGeneralNotification, "none"), "none");

    const auto product = juce::parseXML (juce::File (reader.getProductSettingsFile()));
    const auto maker = juce::parseXML (juce::File (reader.getGlobalSettingsFile()));
    ASSERT_NE (product, nullptr);
    ASSERT_NE (maker, nullptr);
    // The product file's root tag keeps the product name's case, while the maker file's tag is
    // upper-cased.
    EXPECT_EQ (product->getTagName(), "Zarvex_GLOBAL_SETTINGS");
    EXPECT_EQ (maker->getTagName(), "BRINDLEWAX_GLOBAL_SETTINGS");
    // Values are stored as decimal text in attributes of the root element.
    EXPECT_EQ (maker->getStringAttribute (SettingsKeys::swapMouseButtons), "1");
}

TEST (SettingsStoreFiles, MissingValuesGiveTheirDefaults)
{
    // Nothing exists yet, so every getter below must fall back to its default.
    ScopedDataFolder data { ScopedDataFolder::Contents::empty };
    SettingsStore store ("Zarvex", "Brindlewax");

    EXPECT_EQ (store.getString ("Nothing", "fallback"), "fallback");
    EXPECT_TRUE (store.getBool ("Nothing", true));
    EXPECT_EQ (store.getInt ("Nothing", 42), 42);
    EXPECT_DOUBLE_EQ (store.getGlobalDouble ("Nothing", 0.25), 0.25);
    EXPECT_TRUE (store.getGlobalBool (SettingsKeys::notifications, true));

    // The first load leaves both files behind, empty.
    EXPECT_TRUE (juce::File (store.getProductSettingsFile()).existsAsFile());
    // Asking a global getter loaded the maker's file, and that load left a file behind as well.
    EXPECT_TRUE (juce::File (store.getGlobalSettingsFile()).existsAsFile());
    // Zero bytes: a load that finds no file creates an empty one rather than writing XML into it.
    EXPECT_EQ (juce::File (store.getProductSettingsFile()).getSize(), 0);
}

TEST (SettingsStoreFiles, ChangesOfTwoStoresBothSurvive)
{
    ScopedDataFolder data;
    SettingsStore first ("Zarvex", "Brindlewax");
    SettingsStore second ("Zarvex", "Brindlewax");

    // Both have read the file before either changes it.
    EXPECT_FALSE (first.getGlobalBool (SettingsKeys::acceleratedDrawing, false));
    // Both caches are filled here, before either store saves anything.
    EXPECT_FALSE (second.getGlobalBool (SettingsKeys::swapMouseButtons, false));

    ASSERT_TRUE (first.changeGlobalInt (SettingsKeys::acceleratedDrawing, 1));
    // The second store's cache never held acceleratedDrawing, yet it is found after the reload
    // below, so a change must write the file's current contents plus its own key, not its stale
    // cache alone.
    ASSERT_TRUE (second.changeGlobalInt (SettingsKeys::swapMouseButtons, 1));

    // A store answers from its cache until it reloads.
    EXPECT_FALSE (first.getGlobalBool (SettingsKeys::swapMouseButtons, false));
    // Only an explicit reload brings in what the other store saved.
    first.loadGlobalSettings();
    EXPECT_TRUE (first.getGlobalBool (SettingsKeys::swapMouseButtons, false));
    EXPECT_TRUE (first.getGlobalBool (SettingsKeys::acceleratedDrawing, false));
}

TEST (SettingsStoreFiles, LoadSortsAttributesAndDropsChildren)
{
    ScopedDataFolder data;
    SettingsStore store ("Zarvex", "Brindlewax");
    const juce::File file (store.getProductSettingsFile());
    // A foreign root tag, attributes out of order and a child element, written behind the store's
    // back.
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<Other b=\"2\" A=\"1\" c=\"3\"><child x=\"1\"/></Other>\n"));

    // Loading sorts the attributes, so b, A, c become A, b, c, and drops the child element.
    auto* xml = store.loadProductSettings (true);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (attributeNames (*xml), juce::StringArray ({ "A", "b", "c" }));

    // setInt changes memory only; saveProductSettings then writes it.
    store.setInt ("a0", 5);
    EXPECT_TRUE (store.saveProductSettings());

    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "Other"); // a foreign root tag is kept
    // a0 follows the sorted attributes instead of going before b, so sorting happens on load, not
    // on save.
    EXPECT_EQ (attributeNames (*saved), juce::StringArray ({ "A", "b", "c", "a0" }));
    EXPECT_EQ (saved->getNumChildElements(), 0);
}

TEST (SettingsStoreFiles, ADeletedFileIsRecreatedEmpty)
{
    ScopedDataFolder data;
    SettingsStore store ("Zarvex", "Brindlewax");
    ASSERT_TRUE (store.changeString ("Old", "value"));
    // Deleting the file leaves "Old" in the store's cache for now.
    ASSERT_TRUE (juce::File (store.getProductSettingsFile()).deleteFile());

    // The reload finds no file, so the cache empties and an empty file is created again.
    store.loadProductSettings();
    EXPECT_EQ (store.getString ("Old", "gone"), "gone");
    EXPECT_TRUE (juce::File (store.getProductSettingsFile()).existsAsFile());

    // The save writes only "New"; "Old" does not come back from anywhere.
    ASSERT_TRUE (store.changeString ("New", "x"));
    const auto saved = juce::parseXML (juce::File (store.getProductSettingsFile()));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (attributeNames (*saved), juce::StringArray ({ "New" }));
}

TEST (SettingsStoreFiles, AnUnwritableFileIsReported)
{
    ScopedDataFolder data;
    SettingsStore store ("Zarvex", "Brindlewax");
    const juce::File file (store.getProductSettingsFile());

    // A folder with content where the file should be: nothing can replace it.
    ASSERT_TRUE (file.getChildFile ("content").create());
    // The failed save is reported as false.
    EXPECT_FALSE (store.changeInt ("Key", 1));
    // The value stays in memory even though it could not be saved.
    EXPECT_EQ (store.getInt ("Key", 0), 1); // kept in memory all the same
    EXPECT_TRUE (file.getChildFile ("content").existsAsFile());
}

//==============================================================================
struct CorruptFileCase
{
    const char* name;
    std::string content;
};

// Opens depth "<a>" tags and closes none; at the depth used below that is 200000 tags, 600000
// characters.
std::string deeplyNested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    return text;
}

class SettingsCorruptFileTest : public ::testing::TestWithParam<CorruptFileCase> {};

TEST_P (SettingsCorruptFileTest, GivesDefaultsAndKeepsTheFileUntilTheNextSave)
{
    ScopedDataFolder data;
    SettingsStore store ("Zarvex", "Brindlewax");
    const juce::File file (store.getGlobalSettingsFile());
    const auto& content = GetParam().content;
    // Written with an explicit size, so bytes such as the NUL of the Binary case reach the file
    // unchanged.
    ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));

    // Even for unreadable content the load returns an element, never null.
    auto* xml = store.loadGlobalSettings();
    ASSERT_NE (xml, nullptr);
    // All three keys give their defaults whatever the file held.
    EXPECT_TRUE (store.getGlobalBool (SettingsKeys::notifications, true));
    EXPECT_FALSE (store.getGlobalBool (SettingsKeys::acceleratedDrawing, false));
    EXPECT_EQ (store.getGlobalString (SettingsKeys::newestGeneralNotification, "default"), "default");
    // The file keeps its original size, so loading does not rewrite a file it could not read.
    EXPECT_EQ (file.getSize(), (juce::int64) content.size());

    // The first change replaces the file with valid XML that holds the new value.
    ASSERT_TRUE (store.changeGlobalInt (SettingsKeys::notifications, 0));
    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute (SettingsKeys::notifications), "0");
}

INSTANTIATE_TEST_SUITE_P (
    Settings, SettingsCorruptFileTest,
    ::testing::Values (
        CorruptFileCase { "Empty", "" },
        CorruptFileCase { "Text", "just some words" },
        CorruptFileCase { "Binary", std::string ("\0\x01\xff\xfe<\x80\x90>", 8) },
        CorruptFileCase { "UnclosedQuote", "<BRINDLEWAX_GLOBAL_SETTINGS QX-pn1=\"0" },
        CorruptFileCase { "MissingEquals", "<BRINDLEWAX_GLOBAL_SETTINGS QX-pn1 \"0\"/>" },
        CorruptFileCase { "ExternalEntity",
                          "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"/etc/passwd\">\n"
                          "<BRINDLEWAX_GLOBAL_SETTINGS QX-pn1=\"&x;\" QX-AccelerateGUI=\"1\"/>" },
        CorruptFileCase { "SelfReferencingEntity",
                          "<!DOCTYPE r [<!ENTITY x \"&x;&x;\">]>\n"
                          "<BRINDLEWAX_GLOBAL_SETTINGS QX-pnG=\"&x;\" QX-AccelerateGUI=\"1\"/>" },
        CorruptFileCase { "DeeplyNested", deeplyNested (200000) }),
    [] (const auto& param) { return std::string (param.param.name); });

//==============================================================================
struct BoolCase
{
    // A null text means the attribute is left missing.
    const char* stored; // null: missing
    bool defaultValue;
    bool expected;
};

TEST (SettingsStoreValues, OnOffTexts)
{
    ScopedDataFolder data;

    // Texts read as on: "1", "yes", "true", "Y" and " T" with its leading blank. Texts read as
    // off: "0", "no", "false" and an empty string, even when the default is on. Only a missing
    // attribute gives the default.
    for (const auto& c : { BoolCase { "1", false, true }, BoolCase { "yes", false, true }, BoolCase { "true", false, true },
                           BoolCase { "Y", false, true }, BoolCase { " T", false, true }, BoolCase { "0", true, false },
                           BoolCase { "no", true, false }, BoolCase { "false", true, false }, BoolCase { "", true, false },
                           BoolCase { nullptr, true, true }, BoolCase { nullptr, false, false } })
    {
        // A fresh store for each case.
        SettingsStore store ("Zarvex", "Brindlewax");
        // Removing the attribute first makes the missing cases truly missing, whatever the loaded
        // file held.
        store.loadGlobalSettings()->removeAttribute ("QX-Test");

        if (c.stored != nullptr)
            store.setGlobalString ("QX-Test", c.stored);

        EXPECT_EQ (store.getGlobalBool ("QX-Test", c.defaultValue), c.expected)
            << (c.stored != nullptr ? c.stored : "(missing)");
    }
}

TEST (SettingsStoreValues, NumbersThatAreNotFiniteCountAsMissing)
{
    ScopedDataFolder data;
    SettingsStore store ("Zarvex", "Brindlewax");

    // None of these is a finite double (1e400 is past the double range), so each gives the default
    // 0.75.
    for (const char* text : { "nan", "inf", "-inf", "1e400", "-1e400" })
    {
        store.setString ("Number", text);
        EXPECT_DOUBLE_EQ (store.getDouble ("Number", 0.75), 0.75) << text;
    }

    // Text that is no number at all reads as 0, not as the default, unlike the non-finite texts
    // above.
    store.setString ("Number", "abc");
    EXPECT_DOUBLE_EQ (store.getDouble ("Number", 0.75), 0.0);
    EXPECT_EQ (store.getInt ("Number", 9), 0);
}

//==============================================================================
// Numbers as a hand-edited or hostile settings file may hold them: exponents and integers
// too long for int arithmetic, and thousands of digits. They read as what they say, never
// as a number wrapped round to something small.
struct HostileNumberCase
{
    const char* name;
    std::string text;
    // When true, both double getters must return the fallback rather than expectedDouble.
    bool doubleCountsAsMissing; // not a finite double: the default
    double expectedDouble;      // otherwise
    // What both int getters must return for the same text.
    int expectedInt;
};

// gtest prints the parameter through this overload, and printing only the name keeps texts of
// thousands of digits out of the messages.
void PrintTo (const HostileNumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsHostileNumberTest : public ::testing::TestWithParam<HostileNumberCase> {};

TEST_P (SettingsHostileNumberTest, ReadAsWhatTheySay)
{
    ScopedDataFolder data;
    const auto& c = GetParam();
    const double fallback = 0.625;

    {
        SettingsStore writer ("Zarvex", "Brindlewax");
        // Both files get the same text through change calls, so the values are on disk when the
        // writer ends.
        ASSERT_TRUE (writer.changeString ("Number", c.text));
        ASSERT_TRUE (writer.changeGlobalString ("Number", c.text));
    }

    // Read back from the files, as a new instance does.
    SettingsStore store ("Zarvex", "Brindlewax");
    const double expectedDouble = c.doubleCountsAsMissing ? fallback : c.expectedDouble;

    // EXPECT_EQ rather than EXPECT_DOUBLE_EQ: the value must match exactly.
    EXPECT_EQ (store.getDouble ("Number", fallback), expectedDouble);
    EXPECT_EQ (store.getGlobalDouble ("Number", fallback), expectedDouble);
    // The cases below show how integer reading works: it takes the leading digits and stops at '.'
    // or 'e', so "2e4294967295" gives 2 and "0.75e…" gives 0, while too many digits clamp to
    // intMax or intMin.
    EXPECT_EQ (store.getInt ("Number", 7), c.expectedInt);
    EXPECT_EQ (store.getGlobalInt ("Number", 7), c.expectedInt);
}

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

// For example, "1.5e-4294967296" underflows to 0.0, which is finite, so it is returned instead of
// the fallback. "2147483648", one past the largest int, reads as the double 2147483648.0 but
// clamps to intMax as an int.
INSTANTIATE_TEST_SUITE_P (
    Settings, SettingsHostileNumberTest,
    ::testing::Values (
        HostileNumberCase { "ExponentOfTwoToTheThirtySecond", "0.75e4294967296", true, 0.0, 0 },
        HostileNumberCase { "ExponentThatWouldWrapNegative", "2e4294967295", true, 0.0, 2 },
        HostileNumberCase { "NegativeExponentOfTwoToTheThirtySecond", "1.5e-4294967296", false, 0.0, 1 },
        HostileNumberCase { "ExponentOfFourHundredDigits", "1e" + std::string (400, '9'), true, 0.0, 1 },
        HostileNumberCase { "NegativeExponentOfFourHundredDigits", "1e-" + std::string (400, '9'), false, 0.0, 1 },
        HostileNumberCase { "JustPastTheLargestInt", "2147483648", false, 2147483648.0, intMax },
        HostileNumberCase { "TwoToTheThirtySecondPlusOne", "4294967297", false, 4294967297.0, intMax },
        HostileNumberCase { "TwentyNegativeNines", "-99999999999999999999", false, -1e20, intMin },
        HostileNumberCase { "FiveThousandIntegerDigits", "1" + std::string (5000, '0'), true, 0.0, intMax },
        HostileNumberCase { "FiveThousandFractionDigits", "0.5" + std::string (5000, '0'), false, 0.5, 0 }),
    [] (const auto& c) { return std::string (c.param.name); });

//==============================================================================
struct UiScaleCase
{
    const char* stored; // null: missing
    double expected;
};

class SettingsUiTest : public ::testing::TestWithParam<UiScaleCase> {};

TEST_P (SettingsUiTest, InterfaceScaleIsLimited)
{
    ScopedDataFolder data;

    {
        SettingsStore store ("Zarvex", "Brindlewax");

        // With a null text nothing is written, so the processor finds the key missing.
        if (GetParam().stored != nullptr)
        {
            ASSERT_TRUE (store.changeString (SettingsKeys::interfaceScale, GetParam().stored));
        }
    }

    // The processor is built after the store has gone, so it reads the scale from the file.
    ZarvexAudioProcessor processor;
    // The expected values show the rule. A missing or non-finite scale gives 1.0, and any finite
    // one is clamped to [0.5, 2.0]: "3" gives 2.0, "0.1" and "-4" give 0.5, and so do "abc", which
    // reads as 0, and "1.5e-4294967296", which underflows to 0.
    EXPECT_DOUBLE_EQ (processor.interfaceScale, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Settings, SettingsUiTest,
    ::testing::Values (UiScaleCase { nullptr, 1.0 }, UiScaleCase { "1.5", 1.5 }, UiScaleCase { "3", 2.0 },
                       UiScaleCase { "0.1", 0.5 }, UiScaleCase { "-4", 0.5 }, UiScaleCase { "abc", 0.5 },
                       UiScaleCase { "nan", 1.0 }, UiScaleCase { "inf", 1.0 }, UiScaleCase { "-inf", 1.0 },
                       UiScaleCase { "1e400", 1.0 }, UiScaleCase { "0.75e4294967296", 1.0 },
                       UiScaleCase { "1.5e-4294967296", 0.5 }, UiScaleCase { "2e4294967295", 1.0 }),
    [] (const auto& c) { return c.param.stored == nullptr ? std::string ("Missing") : "Stored" + zarvex::test::caseName (c.param.stored); });

TEST (SettingsUi, InterfaceFlagsComeFromTheMakersFile)
{
    ScopedDataFolder data;

    {
        // Before anything has been written, both flags are off.
        ZarvexAudioProcessor processor;
        EXPECT_FALSE (processor.swapMouseButtons);
        EXPECT_FALSE (processor.acceleratedDrawing);
    }

    SettingsStore store ("Zarvex", "Brindlewax");
    ASSERT_TRUE (store.changeGlobalInt (SettingsKeys::swapMouseButtons, 1));
    // "yes" stored as text still reads as on, as in OnOffTexts.
    ASSERT_TRUE (store.changeGlobalString (SettingsKeys::acceleratedDrawing, "yes"));

    // A processor built after the change reads both flags from the maker's file.
    ZarvexAudioProcessor processor;
    EXPECT_TRUE (processor.swapMouseButtons);
    EXPECT_TRUE (processor.acceleratedDrawing);
    // The processor's own settings store runs with these product and maker names.
    EXPECT_EQ (processor.settings.getProductName(), "Zarvex");
    EXPECT_EQ (processor.settings.getMakerName(), "Brindlewax");
}
} // namespace
