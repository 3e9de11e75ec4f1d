// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "TestEnvironment.h"
#include "ui/toolkit/EmbeddedArt.h"
#include "ui/toolkit/NotificationWindow.h"

#include <gtest/gtest.h>

using namespace zarvex::test;
using quenzil::NotificationWindow;

namespace
{
/** The window as the panel has it: width 300, covering a 1000 x 330 panel, hanging from
    the notifications button at (913, 15). */
class NotificationWindowTest : public ::testing::Test
{
protected:
    NotificationWindowTest()
    {
        panel.addChildComponent (window);
        window.setBounds (0, 0, 1000, 330);
        window.setAnchor (913, 15);
    }

    // Adds count entries whose title and text carry their index, each with the link "#" (which the
    // InertLink cases show launches nothing) and the type "general"; a count of 0 adds nothing.
    void addRows (int count)
    {
        for (int i = 0; i < count; ++i)
            window.addEntry ("Title " + juce::String (i), "Text " + juce::String (i), "#", "general");
    }

    // Shows the window and pumps messages until it is visible and its fade has reached full alpha,
    // so pixel and click checks see the settled window. An ASSERT failing here returns only from
    // this helper, and the calling test goes on.
    void showAndWait (int clicksToClose)
    {
        window.show (clicksToClose);
        ASSERT_TRUE (pumpUntil ([&] { return window.isVisible() && window.getAlpha() == 1.0f; }));
    }

    // Dereferences the list's entry without a check, so callers ask only for rows they have added.
    quenzil::NotificationList::NotificationEntry& row (int index)
    {
        return *window.getList().getEntry (index);
    }

    /** The middle of a row, in the panel's coordinates. */
    juce::Point<int> rowCentre (int index)
    {
        // Converts the row's local centre into panel coordinates so that panel.click lands on that
        // row. With the view unscrolled, row 0's centre (141, 32) sits at panel (617 + 141, 43 +
        // 32) = (758, 75).
        return panel.getLocalPoint (&row (index), row (index).getLocalBounds().getCentre());
    }

    // Returns the argument list of each finished run of the fake opener; the tests read element 1
    // as the link it was given.
    juce::Array<juce::StringArray> waitForRuns (int count) { return waitForCompleteRuns (opener, count); }

    // Declaration order matters. The folder is built before the opener that is placed in it, and
    // members are destroyed in reverse, so the window goes before the panel that holds it.
    ScopedDataFolder folder;
    ScopedFakeProgram opener { "xdg-open", folder.getFolder() };
    DesktopHost panel { 1000, 330 };
    // A width of 300 gives the box its 289 or 299 painted width and the 294-wide viewport seen in
    // the box cases.
    NotificationWindow window { 300 };
};

//==============================================================================
struct BoxCase
{
    const char* name;
    int rows;
    // The painted box area is in floats, and the viewport height is in integer pixels, 7 less than
    // the painted height (65 against 58, 129 against 122).
    float paintedWidth, paintedHeight;
    int viewportHeight;
    bool scrollBar;
};

class NotificationBox : public NotificationWindowTest,
                        public ::testing::WithParamInterface<BoxCase> {};

// The box's left edge is the anchor minus the width plus half a pixel: 913 − 300 + 0.5 = 613.5. It
// grows with one and two rows, then stops at 129 high from the third row, where the scroll bar
// appears and the box widens by 10.
TEST_P (NotificationBox, FitsWholeRowsAndScrollsFromTheThird)
{
    const auto& expected = GetParam();
    addRows (expected.rows);
    showAndWait (1);

    EXPECT_EQ (window.getBoxArea(), juce::Rectangle<float> (613.5f, 39.5f, expected.paintedWidth, expected.paintedHeight));
    // The viewport sits 3.5 pixels inside the painted box on the left (613.5 to 617) and the top
    // (39.5 to 43), and it is 294 wide with or without the scroll bar.
    EXPECT_EQ (window.getViewport().getBounds(), juce::Rectangle<int> (617, 43, 294, expected.viewportHeight));
    EXPECT_EQ (window.getViewport().getScrollBarThickness(), 12);
    EXPECT_EQ (window.getViewport().getVerticalScrollBar().isVisible(), expected.scrollBar);
    EXPECT_FALSE (window.getViewport().getHorizontalScrollBar().isVisible());
    // The list is 282 wide, which is 294 less the 12-pixel bar, even when no bar shows. Its height
    // is 64 per row, so with no rows it is 0 high inside a 58-high viewport.
    EXPECT_EQ (window.getList().getBounds(), juce::Rectangle<int> (0, 0, 282, 64 * expected.rows));

    // Pixels below the viewport: the box ends 10 pixels short of the viewport's right
    // edge without a scroll bar and reaches it with one; beyond the box the panel is dimmed.
    const auto image = snapshotOf (window);
    // Two pixels above the box's bottom, which is below the viewport. For a 65-high box, y = 39 +
    // 65 − 2 = 102, while the viewport ends at 43 + 58 = 101. For 129, y = 166 against 165.
    const auto y = 39 + (int) expected.paintedHeight - 2;
    const auto light = [&] (int x) { return image.getPixelAt (x, y).getPerceivedBrightness() > 0.6f; };
    const auto dimmed = [&] (int x) { return coloursNear (image.getPixelAt (x, y), juce::Colours::black.withAlpha (0.45f), 2); };

    // Checks x = 633, just inside the box, and x = 892, 10 pixels before the narrow box's right
    // edge at 613 + 289 = 902.
    EXPECT_TRUE (light (613 + 20));
    EXPECT_TRUE (light (613 + 289 - 10));
    // At x = 907 the narrow box has ended (902) but the wide one has not (912), so this pixel
    // tells the two widths apart.
    EXPECT_EQ (light (613 + 289 + 5), expected.scrollBar);
    EXPECT_EQ (dimmed (613 + 289 + 5), ! expected.scrollBar);
    EXPECT_TRUE (dimmed (613 + 299 + 5));
    EXPECT_TRUE (dimmed (600));
    // A far corner of the panel carries the same 45% black shade, so the dimming covers the whole
    // panel, not just a band around the box.
    EXPECT_TRUE (coloursNear (image.getPixelAt (10, 10), juce::Colours::black.withAlpha (0.45f), 2));
}

const BoxCase boxCases[] = {
    { "NoRow", 0, 289.0f, 65.0f, 58, false },
    { "OneRow", 1, 289.0f, 65.0f, 58, false },
    { "TwoRows", 2, 289.0f, 129.0f, 122, false },
    { "ThreeRows", 3, 299.0f, 129.0f, 122, true },
    { "FiveRows", 5, 299.0f, 129.0f, 122, true },
};

// The name generator turns each case's name into the test name, such as
// Rows/NotificationBox.ThreeRows/...
INSTANTIATE_TEST_SUITE_P (Rows, NotificationBox, ::testing::ValuesIn (boxCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The scroll position is checked straight after the second show, with no pumping, so the reset to
// the top happens inside show itself.
TEST_F (NotificationWindowTest, ShowingAgainScrollsBackToTheFirstRow)
{
    addRows (5);
    showAndWait (1);
    window.getViewport().setViewPosition (0, 100);
    ASSERT_EQ (window.getViewport().getViewPositionY(), 100);

    window.show (1);
    EXPECT_EQ (window.getViewport().getViewPositionY(), 0);
}

TEST_F (NotificationWindowTest, OnlyTheBottomRowHasNoSeparator)
{
    addRows (3);
    showAndWait (1);

    EXPECT_FALSE (row (0).isLast());
    EXPECT_FALSE (row (1).isLast());
    EXPECT_TRUE (row (2).isLast());

    // A one-pixel line centred on y = 61 (so half on each of the rows 60 and 61) under
    // every row but the last.
    for (int y : { 60, 61 })
    {
        for (int i = 0; i < 3; ++i)
        {
            const auto pixel = snapshotOf (row (i)).getPixelAt (140, y);
            // A one-pixel line centred between two pixel rows covers each by half, so alpha above
            // 0x60 marks the line. Rows 0 and 1 have it on both y = 60 and y = 61, and row 2 has
            // neither.
            EXPECT_EQ (pixel.getAlpha() > 0x60, i < 2) << "row " << i << ", y " << y;

            if (i < 2)
            {
                // The colour is compared at full alpha, so the half coverage does not hide a wrong
                // hue.
                EXPECT_TRUE (coloursNear (pixel.withAlpha ((juce::uint8) 0xff), juce::Colour (0xff202020), 2));
            }
        }
    }

    // Fully clear pixels just above and below show the line is no thicker than those two
    // half-covered pixel rows.
    EXPECT_EQ (snapshotOf (row (0)).getPixelAt (140, 59).getAlpha(), 0);
    EXPECT_EQ (snapshotOf (row (0)).getPixelAt (140, 62).getAlpha(), 0);

    // Each row sits 64 pixels below the one before, as wide as the list.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (row (i).getBounds(), juce::Rectangle<int> (0, 64 * i, 282, 64));
}

// Clearing removes the entries and their child components at once, with no pumping. A single row
// added afterwards is last, and the viewport returns to the 58 height of the one-row box.
TEST_F (NotificationWindowTest, ClearingRemovesEveryRow)
{
    addRows (3);
    window.clearEntries();
    EXPECT_EQ (window.getList().getNumEntries(), 0);
    EXPECT_EQ (window.getList().getNumChildComponents(), 0);

    addRows (1);
    showAndWait (1);
    EXPECT_TRUE (row (0).isLast());
    EXPECT_EQ (window.getViewport().getBounds().getHeight(), 58);
}

TEST_F (NotificationWindowTest, HoverPaintsTheHighlightBehindTheText)
{
    addRows (2);
    showAndWait (1);
    auto& first = row (0);
    // The expected highlight is the row's popup-menu highlight colour, brightened by 0.08 and set
    // to 95% alpha. It is compared within a tolerance of 3.
    const auto highlight = first.findColour (juce::PopupMenu::highlightedBackgroundColourId).brighter (0.08f).withAlpha (0.95f);

    panel.moveMouse (first, { 150, 30 });
    ASSERT_TRUE (first.isHovered());

    const auto image = snapshotOf (first);
    // The highlight reaches the left edge (x = 3) and down to y = 57. It stops at y = 58, so it
    // never covers the separator at 60–61.
    EXPECT_TRUE (coloursNear (image.getPixelAt (3, 30), highlight, 3));
    EXPECT_TRUE (coloursNear (image.getPixelAt (140, 57), highlight, 3));
    EXPECT_EQ (image.getPixelAt (140, 58).getAlpha(), 0);

    // Moving the mouse onto the panel corner ends the hover, and the highlight is gone from the
    // next snapshot without any pumping.
    panel.moveMouse (panel, { 10, 10 });
    EXPECT_FALSE (first.isHovered());
    EXPECT_EQ (snapshotOf (first).getPixelAt (3, 30).getAlpha(), 0);
}

//==============================================================================
struct IconCase
{
    const char* name;
    const char* type;
    const char* icon;
};

class NotificationIcon : public NotificationWindowTest,
                         public ::testing::WithParamInterface<IconCase>
{
protected:
    /** A drawable drawn as the row draws it: fitted into (5, 5, 15, 15). */
    static juce::Image render (const juce::Drawable& drawable)
    {
        // A cleared 25 × 25 ARGB image holds the 15-pixel icon box at (5, 5) with margin. The
        // drawable is drawn through its own transform at opacity 1.
        juce::Image image (juce::Image::ARGB, 25, 25, true);
        juce::Graphics g (image);
        drawable.draw (g, 1.0f);
        return image;
    }

    static juce::Image renderEmbedded (const char* fileName)
    {
        // The embedded icon is tinted 0xff202020 and fitted centred into the same box that the row
        // is expected to use, so a correctly chosen icon matches pixel for pixel.
        auto expected = quenzil::EmbeddedArt::loadIcon (fileName, juce::Colour (0xff202020));
        expected->setTransformToFit ({ 5.0f, 5.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred);
        return render (*expected);
    }

    // Exact equality of every pixel over a's size; both images come from render, so both are 25 ×
    // 25.
    static bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
};

TEST_P (NotificationIcon, IsChosenByTheEntryType)
{
    // addRows (0) adds nothing, so the entry under test is row 0.
    addRows (0);
    window.addEntry ("Title", "Text", "#", GetParam().type);
    const auto* icon = row (0).getIcon();
    ASSERT_NE (icon, nullptr);
    EXPECT_EQ (icon->getParentComponent(), &row (0));
    EXPECT_TRUE (icon->isVisible());

    const auto drawn = render (*icon);

    // The drawn icon must match exactly one of the three candidates, the expected one, and differ
    // from the other two.
    for (const char* candidate : { "download.svg", "meh-blank.svg", "newspaper.svg" })
        EXPECT_EQ (samePixels (drawn, renderEmbedded (candidate)), juce::String (candidate) == GetParam().icon) << candidate;
}

// A "[prod]" marker anywhere wins, even after "[none]". "[none]" inside other text still counts.
// Both markers are case-sensitive, and anything else, the empty type included, gets the newspaper.
const IconCase iconCases[] = {
    { "ProductNews", "zarvex-1.3.2[prod]", "download.svg" },
    { "ProductMarkerAlone", "[prod]", "download.svg" },
    { "NothingNew", "[none]", "meh-blank.svg" },
    { "NothingNewInside", "bell[none]off", "meh-blank.svg" },
    { "ProductBeforeNothingNew", "[none][prod]", "download.svg" },
    { "GeneralNews", "2024-06-sale", "newspaper.svg" },
    { "Empty", "", "newspaper.svg" },
    { "UpperCaseProduct", "[PROD]", "newspaper.svg" },
    { "UpperCaseNone", "[NONE]", "newspaper.svg" },
    { "NoBrackets", "prod none", "newspaper.svg" },
};

INSTANTIATE_TEST_SUITE_P (Types, NotificationIcon, ::testing::ValuesIn (iconCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (NotificationWindowTest, RowHoldsTitleAndTextAsTwoLines)
{
    window.addEntry ("Zarvex 1.3.2", "A new version is ready.", "#", "[prod]");
    const auto& content = row (0).getContent();

    // Title and text each end with a newline, giving two attributes: the bold title, then the
    // plain text in 0xff202020. Both are 14 pixels high and wrapped by word.
    EXPECT_EQ (content.getText(), "Zarvex 1.3.2\nA new version is ready.\n");
    ASSERT_EQ (content.getNumAttributes(), 2);
    EXPECT_TRUE (content.getAttribute (0).font.isBold());
    EXPECT_FALSE (content.getAttribute (1).font.isBold());
    EXPECT_EQ (content.getAttribute (0).font.getHeight(), 14.0f);
    EXPECT_EQ (content.getAttribute (1).font.getHeight(), 14.0f);
    EXPECT_EQ (content.getAttribute (1).colour, juce::Colour (0xff202020));
    EXPECT_EQ (content.getWordWrap(), juce::AttributedString::byWord);
}

//==============================================================================
TEST_F (NotificationWindowTest, RowClickOpensExactlyItsLinkAndKeepsTheWindowOpen)
{
    // The first link holds a query with "&", and the click on the second row must hand over its
    // link unchanged as the opener's single argument after element 0.
    window.addEntry ("First", "Text", "https://www.brindlewax.com/zarvex?from=1&to=2", "[prod]");
    window.addEntry ("Second", "Text", "https://www.brindlewax.com/sale", "2024-06-sale");
    showAndWait (1);

    // Rows with a launchable link show the pointing hand.
    EXPECT_EQ (row (0).getMouseCursor(), juce::MouseCursor::PointingHandCursor);
    panel.click (rowCentre (1));

    // Waiting for one finished run and then finding exactly one proves the click started no second
    // run.
    const auto runs = waitForRuns (1);
    ASSERT_EQ (runs.size(), 1);
    ASSERT_EQ (runs[0].size(), 2) << runs[0].joinIntoString ("|");
    EXPECT_EQ (runs[0][1], "https://www.brindlewax.com/sale");

    EXPECT_TRUE (window.isVisible());

    // The click on the row did not count towards closing: one press outside still closes.
    panel.click ({ 100, 200 });
    EXPECT_FALSE (window.isVisible());
}

struct InertLinkCase
{
    const char* name;
    const char* link;
};

class InertLink : public NotificationWindowTest,
                  public ::testing::WithParamInterface<InertLinkCase> {};

TEST_P (InertLink, ShowsTheNormalCursorAndLaunchesNothing)
{
    // The marker path is put into each link, so the marker file exists afterwards only if the
    // link's embedded touch command was run.
    const auto marker = folder.getFolder().getChildFile ("owned");
    const auto link = juce::String (GetParam().link).replace ("MARKER", marker.getFullPathName());

    window.addEntry ("Inert", "Text", link, "general");
    window.addEntry ("Harmless", "Text", "https://example.com/", "general");
    showAndWait (1);

    // An inert link gives its row the normal cursor.
    EXPECT_EQ (row (0).getMouseCursor(), juce::MouseCursor::NormalCursor);
    panel.click (rowCentre (0));

    // A run wrongly started by the first click would show up beside this one.
    panel.click (rowCentre (1));
    const auto runs = waitForRuns (1);
    ASSERT_EQ (runs.size(), 1);
    EXPECT_EQ (runs[0][1], "https://example.com/");
    EXPECT_FALSE (marker.exists());
    EXPECT_TRUE (window.isVisible());
}

// The cases cover no link ("#" and the empty string), shell syntax inside an https link, a file
// address, and a bare program path.
const InertLinkCase inertLinks[] = {
    { "Hash", "#" },
    { "Empty", "" },
    { "CommandSubstitution", "https://x/$(touch MARKER)" },
    { "Backquotes", "https://x/`touch MARKER`" },
    { "QuoteBreakout", "https://x/\"; touch MARKER; \"" },
    { "FileAddress", "file://MARKER" },
    { "ExecutablePath", "/usr/bin/touch" },
};

INSTANTIATE_TEST_SUITE_P (Links, InertLink, ::testing::ValuesIn (inertLinks),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (NotificationWindowTest, OnePressOutsideClosesAWindowShownForOne)
{
    addRows (1);
    showAndWait (1);

    // Position (100, 200) lies left of the box, on the dimmed panel.
    panel.click ({ 100, 200 });
    EXPECT_FALSE (window.isVisible());
}

TEST_F (NotificationWindowTest, ThreePressesOutsideCloseAWindowShownForThree)
{
    addRows (3);
    showAndWait (3);

    panel.click ({ 100, 200 });
    EXPECT_TRUE (window.isVisible());

    // Presses on a row and on the scroll bar do not count.
    panel.click (rowCentre (0));
    panel.click ({ 905, 100 });
    EXPECT_TRUE (window.isVisible());

    // The box's border outside the viewport counts like the dimmed panel.
    panel.click ({ 615, 100 });
    EXPECT_TRUE (window.isVisible());

    // Position (950, 300) is right of the box's 912 edge. It is the third counted press after
    // (100, 200) and the border press, so the window closes.
    panel.click ({ 950, 300 });
    EXPECT_FALSE (window.isVisible());

    // Shown again, the count starts afresh.
    showAndWait (3);
    panel.click ({ 100, 200 });
    panel.click ({ 100, 200 });
    EXPECT_TRUE (window.isVisible());
    panel.click ({ 100, 200 });
    EXPECT_FALSE (window.isVisible());
}

TEST_F (NotificationWindowTest, PressWhileStillTransparentCountsButDoesNotClose)
{
    addRows (1);
    window.show (1);
    // Straight after show, before any pumping, alpha is still 0. A press at that moment leaves the
    // window open, even though one press would close it.
    ASSERT_EQ (window.getAlpha(), 0.0f);
    panel.click ({ 100, 200 });
    EXPECT_TRUE (window.isVisible());

    // Once the fade has begun, the next outside press closes it.
    ASSERT_TRUE (pumpUntil ([&] { return window.getAlpha() > 0.0f; }));
    panel.click ({ 100, 200 });
    EXPECT_FALSE (window.isVisible());
}

TEST_F (NotificationWindowTest, StaysAboveItsSiblingsAndFadesIn)
{
    // The window is always on top from construction and stays hidden until the first show. Its
    // alpha is below 1 right after show and reaches 1 only through the pumped fade.
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_FALSE (window.isVisible());

    window.show (1);
    EXPECT_TRUE (window.isVisible());
    EXPECT_LT (window.getAlpha(), 1.0f);
    EXPECT_TRUE (pumpUntil ([&] { return window.getAlpha() == 1.0f; }));
}
} // namespace
