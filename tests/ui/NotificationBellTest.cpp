// SPDX-License-Identifier: GPL-3.0-or-later
// The bell of a real editor over a planted, fresh news cache (so the service reads it at
// once and never goes to the network): the rows in the service's order, the window's box
// for one to three rows, row clicks through the fake opener, the badge, the seen marks,
// and the bell's own entries for "nothing new" and "switched off".
#include "TopBarTestSupport.h"

#include "core/settings/SettingsKeys.h"
#include "ui/InterfaceTexts.h"
#include "ui/toolkit/DesktopLauncher.h"
#include "ui/toolkit/EmbeddedArt.h"

#include <gtest/gtest.h>

using namespace zarvex::test;

namespace
{
struct NewsItem
{
    const char* title;
    const char* text;
    const char* link;
    const char* type;
};

/** General news g3 (newest) to g1, then one product entry. */
const NewsItem fourItems[] = {
    { "Summer sale", "Everything half price.", "https://www.brindlewax.com/sale", "g3" },
    { "New website", "Have a look around.", "https://www.brindlewax.com/", "g2" },
    { "Hello", "Welcome to the news.", "#", "g1" },
    { "Zarvex 1.3.2", "A new version is ready.", "https://www.brindlewax.com/zarvex", "zarvex-1.3.2[prod]" },
};

class NotificationBell : public TopBarTest
{
protected:
    NotificationBell() : TopBarTest (DesktopHost::Focus::none) {}

    /** Maker-wide settings with the news switch and the newest general entry seen; the
        service address is a closed loopback port in case anything tried to fetch. */
    void writeMakerSettings (bool newsOn, const juce::String& lastSeenGeneral)
    {
        const auto file = juce::File (SettingsStore ("Zarvex", "Brindlewax").getGlobalSettingsFile());
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRINDLEWAX_GLOBAL_SETTINGS "
                                           + juce::String (SettingsKeys::notifications) + "=\"" + (newsOn ? "1" : "0") + "\" "
                                           + SettingsKeys::newestGeneralNotification + "=\"" + lastSeenGeneral + "\" "
                                           + SettingsKeys::newsServiceAddress + "=\"http://127.0.0.1:9/\"/>\n"));
    }

    /** A news cache written just now, so the service parses it instead of fetching. */
    void plantNewsCache (const juce::Array<NewsItem>& items)
    {
        juce::XmlElement root ("BrindlewaxNewsFeed");

        for (const auto& item : items)
        {
            auto* entry = root.createNewChildElement ("item");
            entry->setAttribute ("head", item.title);
            entry->setAttribute ("message", item.text);
            entry->setAttribute ("url", item.link);
            entry->setAttribute ("cat", item.type);
        }

        const juce::File cache (SettingsStore ("Zarvex", "Brindlewax").getNewsFile());
        ASSERT_TRUE (cache.replaceWithText (root.toString()));
        ASSERT_TRUE (cache.setLastModificationTime (juce::Time::getCurrentTime()));
    }

    /** Plants settings and cache, then opens the editor. */
    ZarvexPluginWindow& openWithNews (const juce::Array<NewsItem>& items, const juce::String& lastSeenGeneral = "g2")
    {
        writeMakerSettings (true, lastSeenGeneral);
        plantNewsCache (items);
        auto& p = openEditor();
        EXPECT_EQ (processor().notifications.getNumEntries(), items.size());
        EXPECT_FALSE (processor().notifications.isThreadRunning());
        return p;
    }

    /** Clicks the bell and waits until the window has faded in. */
    void ringBell()
    {
        click (panel().notificationsButton);
        ASSERT_TRUE (pumpUntil ([this] { return window().isVisible() && window().getAlpha() == 1.0f; }));
    }

    quenzil::NotificationWindow& window() { return panel().notificationWindow; }

    /** The rows as "title|text|link" lines. */
    juce::StringArray rows()
    {
        juce::StringArray lines;
        auto& list = window().getList();

        for (int i = 0; i < list.getNumEntries(); ++i)
        {
            auto* row = list.getEntry (i);
            lines.add (row->getContent().getText().trimEnd().replace ("\n", "|") + "|" + row->getLink());
        }

        return lines;
    }

    quenzil::NotificationList::NotificationEntry& row (int index) { return *window().getList().getEntry (index); }

    static juce::String storedGeneralSeen()
    {
        SettingsStore store ("Zarvex", "Brindlewax");
        store.loadGlobalSettings();
        return store.getGlobalString (SettingsKeys::newestGeneralNotification, "(none)");
    }

    static juce::String storedProductSeen()
    {
        SettingsStore store ("Zarvex", "Brindlewax");
        store.loadProductSettings();
        return store.getString (SettingsKeys::newestProductNotification, "(none)");
    }
};

//==============================================================================
TEST_F (NotificationBell, ShowsTheCachedNewsInOrderClearsTheBadgeAndStoresWhatWasSeen)
{
    auto& p = openWithNews ({ fourItems[0], fourItems[1], fourItems[2], fourItems[3] });

    // g3 and the product entry are new.
    EXPECT_EQ (p.unreadBadge.count, 2);
    EXPECT_EQ (p.unreadBadge.getBounds(), juce::Rectangle<int> (906, 9, 11, 16));

    ringBell();

    EXPECT_EQ (rows().joinIntoString ("\n"),
               "Summer sale|Everything half price.|https://www.brindlewax.com/sale\n"
               "New website|Have a look around.|https://www.brindlewax.com/\n"
               "Hello|Welcome to the news.|#\n"
               "Zarvex 1.3.2|A new version is ready.|https://www.brindlewax.com/zarvex");

    EXPECT_EQ (p.unreadBadge.count, 0);
    EXPECT_EQ (p.unreadBadge.getBounds(), juce::Rectangle<int> (906, 9, 11, 16));
    EXPECT_EQ (processor().notifications.getNumUnread(), 0);
    EXPECT_EQ (storedGeneralSeen(), "g3");
    EXPECT_EQ (storedProductSeen(), "zarvex-1.3.2[prod]");

    // One press outside closes it; the next ring fills it afresh, not on top.
    clickPanelAt ({ 100, 200 });
    EXPECT_FALSE (window().isVisible());

    ringBell();
    EXPECT_EQ (rows().size(), 4);
    EXPECT_EQ (window().getViewport().getViewPositionY(), 0);
}

//==============================================================================
struct BoxCase
{
    const char* name;
    int rows;
    float paintedWidth, paintedHeight;
    int viewportHeight;
    bool scrollBar;
};

void PrintTo (const BoxCase& testCase, std::ostream* os) { *os << testCase.name; }

class BellWindowBox : public NotificationBell,
                      public ::testing::WithParamInterface<BoxCase> {};

TEST_P (BellWindowBox, HangsBelowTheBellSizedForItsRows)
{
    const auto& expected = GetParam();
    openWithNews (juce::Array<NewsItem> (fourItems, expected.rows));
    ringBell();

    ASSERT_EQ (window().getList().getNumEntries(), expected.rows);
    EXPECT_EQ (window().getBounds(), juce::Rectangle<int> (0, 0, 1000, 330));
    EXPECT_EQ (window().getBoxArea(), juce::Rectangle<float> (613.5f, 39.5f, expected.paintedWidth, expected.paintedHeight));
    EXPECT_EQ (window().getViewport().getBounds(), juce::Rectangle<int> (617, 43, 294, expected.viewportHeight));
    EXPECT_EQ (window().getViewport().getVerticalScrollBar().isVisible(), expected.scrollBar);
    EXPECT_EQ (window().getViewport().getScrollBarThickness(), 12);

    for (int i = 0; i < expected.rows; ++i)
        EXPECT_EQ (row (i).getBounds(), juce::Rectangle<int> (0, 64 * i, 282, 64)) << "row " << i;

    // The window lies over the whole panel, the top bar and the bell included.
    EXPECT_EQ (panel().getChildren().getLast(), &window());
}

const BoxCase boxCases[] = {
    { "OneRow", 1, 289.0f, 65.0f, 58, false },
    { "TwoRows", 2, 289.0f, 129.0f, 122, false },
    { "ThreeRows", 3, 299.0f, 129.0f, 122, true },
};

INSTANTIATE_TEST_SUITE_P (Rows, BellWindowBox, ::testing::ValuesIn (boxCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (NotificationBell, RowClickOpensExactlyItsLinkAndAHostileLinkNothing)
{
    const auto marker = fixture.dataFolder.getFolder().getChildFile ("owned");
    const auto hostile = "https://x/$(touch " + marker.getFullPathName() + ")";

    openWithNews ({ { "Hostile", "Runs a command?", hostile.toRawUTF8(), "g9" },
                    { "Backquotes", "Runs a command?", "https://x/`touch /tmp/x`", "g8" },
                    fourItems[3] });
    ringBell();

    // The service keeps no link a shell could act on; the rows show none.
    EXPECT_EQ (row (0).getLink(), "#");
    EXPECT_EQ (row (1).getLink(), "#");
    EXPECT_EQ (row (0).getMouseCursor(), juce::MouseCursor::NormalCursor);
    EXPECT_EQ (row (2).getMouseCursor(), juce::MouseCursor::PointingHandCursor);

    click (row (0));
    click (row (1));

    // A run wrongly started by either click would show up beside this one.
    window().getViewport().setViewPosition (0, 64);
    click (row (2));
    const auto runs = waitForOpenerRuns (1);
    ASSERT_EQ (runs.size(), 1);
    ASSERT_EQ (runs[0].size(), 2) << runs[0].joinIntoString ("|");
    EXPECT_EQ (runs[0][1], "https://www.brindlewax.com/zarvex");
    EXPECT_FALSE (marker.exists());

    // Row clicks leave the window open; one press outside the rows closes it.
    EXPECT_TRUE (window().isVisible());
    clickPanelAt ({ 950, 300 });
    EXPECT_FALSE (window().isVisible());
}

//==============================================================================
TEST_F (NotificationBell, WithoutNewsShowsTheNothingNewEntry)
{
    auto& p = openWithNews ({});
    ringBell();

    EXPECT_EQ (rows().joinIntoString ("\n"), juce::String (zarvex::texts::noNewsEntryTitle) + "|"
                                                 + zarvex::texts::noNewsEntryText + "|#");
    EXPECT_EQ (row (0).getMouseCursor(), juce::MouseCursor::NormalCursor);
    EXPECT_EQ (window().getBoxArea().getHeight(), 65.0f);

    click (row (0));
    EXPECT_EQ (p.unreadBadge.count, 0);

    // Nothing new was seen: the stored mark stays as it was.
    EXPECT_EQ (storedGeneralSeen(), "g2");
    EXPECT_TRUE (window().isVisible());

    // A run wrongly started by the click would show up before this one.
    ASSERT_TRUE (quenzil::DesktopLauncher::openWebAddress ("https://example.com/"));
    const auto runs = waitForOpenerRuns (1);
    ASSERT_EQ (runs.size(), 1);
    EXPECT_EQ (runs[0][1], "https://example.com/");
}

TEST_F (NotificationBell, SwitchedOffShowsItsEntryAndKeepsTheBadgeAndTheMarks)
{
    auto& p = openWithNews ({ fourItems[0], fourItems[1], fourItems[3] });
    ASSERT_EQ (p.unreadBadge.count, 2);

    // Switched off after the editor opened (from another instance's options menu): the
    // bell reads the switch when it is pressed.
    writeMakerSettings (false, "g2");
    ringBell();

    EXPECT_EQ (rows().joinIntoString ("\n"), juce::String (zarvex::texts::newsOffEntryTitle) + "|"
                                                 + zarvex::texts::newsOffEntryText + "|#");
    EXPECT_EQ (p.unreadBadge.count, 2);
    EXPECT_EQ (processor().notifications.getNumUnread(), 2);
    EXPECT_EQ (storedGeneralSeen(), "g2");
    EXPECT_EQ (storedProductSeen(), "(none)");

    // Switched on again, the same bell shows the news.
    writeMakerSettings (true, "g2");
    clickPanelAt ({ 100, 200 });
    ASSERT_FALSE (window().isVisible());
    ringBell();
    EXPECT_EQ (rows().size(), 3);
    EXPECT_EQ (p.unreadBadge.count, 0);
}

TEST_F (NotificationBell, FixedEntriesShowTheBlankFaceIcon)
{
    openWithNews ({});
    ringBell();

    const auto drawn = [] (const juce::Drawable& drawable)
    {
        juce::Image image (juce::Image::ARGB, 25, 25, true);
        juce::Graphics g (image);
        drawable.draw (g, 1.0f);
        return image;
    };

    auto expected = quenzil::EmbeddedArt::loadIcon ("meh-blank.svg", juce::Colour (0xff202020));
    ASSERT_NE (expected, nullptr);
    expected->setTransformToFit ({ 5.0f, 5.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred);
    ASSERT_NE (row (0).getIcon(), nullptr);

    const auto a = drawn (*row (0).getIcon());
    const auto b = drawn (*expected);
    int differing = 0;

    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
}
} // namespace
