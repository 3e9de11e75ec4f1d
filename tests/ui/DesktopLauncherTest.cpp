// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiTestSupport.h"

#include "TestEnvironment.h"
#include "ui/toolkit/DesktopLauncher.h"

#include <gtest/gtest.h>

using quenzil::DesktopLauncher;

namespace
{
// Tests for DesktopLauncher: a table-driven check of which web addresses isOpenableWebAddress
// accepts, then fixture tests that launch addresses and folders. The fixture puts a fake program
// named xdg-open in a scoped folder. It records the argument list of each run, so each test can
// wait for those runs and check exactly what was passed.
struct AddressCase
{
    const char* name;
    const char* address;
    bool openable;
};

class WebAddressCheck : public ::testing::TestWithParam<AddressCase> {};

TEST_P (WebAddressCheck, AcceptsOnlyPlainWebAddresses)
{
    // Each table row runs as its own test, and the accepted-or-refused result must match the row's
    // flag exactly.
    EXPECT_EQ (DesktopLauncher::isOpenableWebAddress (GetParam().address), GetParam().openable);
}

// The rows check that the scheme is matched in any letter case and that a host is required. Other
// schemes are refused. Quotes, backslashes, blanks, newlines and shell substitutions are refused
// even after a valid scheme.
const AddressCase addressCases[] = {
    { "Https", "https://www.brindlewax.com/zarvex", true },
    { "HttpWithQueryAndPercent", "http://example.com/a?b=c&d=%24x", true },
    { "Empty", "", false },
    { "Hash", "#", false },
    { "NoHost", "https://", false },
    { "NoHostButPath", "https:///etc/passwd", false },
    { "FileScheme", "file:///etc/passwd", false },
    { "Javascript", "javascript:alert(1)", false },
    { "UpperCaseScheme", "HTTPS://example.com", true },
    { "MixedCaseScheme", "hTtP://example.com/a", true },
    { "UpperCaseSchemeNoHost", "HTTPS://", false },
    { "UpperCaseSchemeNoHostButPath", "HTTP:///etc/passwd", false },
    { "UpperCaseSchemeCommandSubstitution", "HTTPS://x/$(id)", false },
    { "UpperCaseFileScheme", "FILE:///etc/passwd", false },
    { "SchemeWithoutSlashes", "HTTPS:example.com", false },
    { "CommandSubstitution", "https://x/$(touch /tmp/owned)", false },
    { "Backquotes", "https://x/`id`", false },
    { "DoubleQuote", "https://x/\"; id; \"", false },
    { "SingleQuote", "https://x/'", false },
    { "Backslash", "https://x/\\", false },
    { "Blank", "https://x/a b", false },
    { "NewLine", "https://x/\nrm", false },
    { "LeadingBlank", " https://x/", false },
};

// The generator names each test after the row's name field, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Addresses, WebAddressCheck, ::testing::ValuesIn (addressCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

class DesktopLauncherRun : public ::testing::Test
{
protected:
    zarvex::test::ScopedDataFolder folder;
    // Members are built in declaration order, so folder exists before opener uses its path.
    zarvex::test::ScopedFakeProgram opener { "xdg-open", folder.getFolder() };

    // Pumps until at least count runs are recorded, then returns all of them, which may be more
    // than count; callers check the size themselves.
    juce::Array<juce::StringArray> waitForRuns (int count)
    {
        zarvex::test::pumpUntil ([&] { return opener.getRuns().size() >= count; });
        return opener.getRuns();
    }
};

TEST_F (DesktopLauncherRun, GivesTheOpenerTheAddressAsOneArgument)
{
    ASSERT_TRUE (DesktopLauncher::openWebAddress ("https://www.brindlewax.com/a?b=1&c=2"));

    const auto runs = waitForRuns (1);
    ASSERT_EQ (runs.size(), 1);
    // Exactly two entries means the address reached the opener as one argument after entry 0; the
    // joined list is shown on failure.
    ASSERT_EQ (runs[0].size(), 2) << runs[0].joinIntoString ("|");
    EXPECT_EQ (runs[0][1], "https://www.brindlewax.com/a?b=1&c=2");
}

TEST_F (DesktopLauncherRun, WritesTheSchemeInLowerCaseAndLeavesTheRestAsItIs)
{
    ASSERT_TRUE (DesktopLauncher::openWebAddress ("HTTPS://Example.com/News?Id=A"));
    ASSERT_TRUE (DesktopLauncher::openWebAddress ("Http://example.com/B"));

    // The two openers run side by side and may record in either order.
    juce::StringArray opened;

    // Joining from index 1 skips entry 0 and keeps only the arguments.
    for (const auto& run : waitForRuns (2))
        opened.add (run.joinIntoString ("|", 1));

    opened.sort (false);
    EXPECT_EQ (opened, juce::StringArray ({ "http://example.com/B", "https://Example.com/News?Id=A" }));
}

TEST_F (DesktopLauncherRun, RefusedAddressStartsNothingAndRunsNothing)
{
    const auto marker = folder.getFolder().getChildFile ("owned");
    // If this address ever reached a shell, the substitution would create the marker file.
    const auto hostile = "https://x/$(touch " + marker.getFullPathName() + ")";

    EXPECT_FALSE (DesktopLauncher::openWebAddress (hostile));
    EXPECT_FALSE (DesktopLauncher::openWebAddress ("#"));

    // A run that was wrongly started would be seen after this harmless one.
    ASSERT_TRUE (DesktopLauncher::openWebAddress ("https://example.com/"));
    const auto runs = waitForRuns (1);
    ASSERT_EQ (runs.size(), 1);
    EXPECT_EQ (runs[0][1], "https://example.com/");
    // A missing marker shows the refused address never ran its substitution.
    EXPECT_FALSE (marker.exists());
}

TEST_F (DesktopLauncherRun, OpensAFolderWhoseNameAShellWouldRun)
{
    const auto marker = folder.getFolder().getChildFile ("owned");
    // The folder name holds quotes, a substitution and backquotes, which a shell would act on.
    const auto awkward = folder.getFolder().getChildFile ("a \"b\" $(touch " + marker.getFullPathName() + ") `id` 'c'");
    ASSERT_TRUE (awkward.createDirectory());

    ASSERT_TRUE (DesktopLauncher::openFolder (awkward));

    const auto runs = waitForRuns (1);
    ASSERT_EQ (runs.size(), 1);
    ASSERT_EQ (runs[0].size(), 2);
    // The path must arrive unchanged as one argument.
    EXPECT_EQ (runs[0][1], awkward.getFullPathName());
    EXPECT_FALSE (marker.exists());
}

TEST_F (DesktopLauncherRun, RefusesWhatIsNotAnExistingFolder)
{
    const auto file = folder.getFolder().getChildFile ("file.txt");
    file.replaceWithText ("x");

    EXPECT_FALSE (DesktopLauncher::openFolder (file));
    EXPECT_FALSE (DesktopLauncher::openFolder (folder.getFolder().getChildFile ("missing")));
    // A default File has no path, so it is refused as well.
    EXPECT_FALSE (DesktopLauncher::openFolder (juce::File()));
}
} // namespace
