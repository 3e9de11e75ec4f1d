// SPDX-License-Identifier: GPL-3.0-or-later
// The top bar of a real editor driven with JUCE mouse and key events: the title's click
// area and the links menu (each entry opening its page through the fake opener), the
// bypass button and the NR lamp following "DSP Bypass", and the momentary buttons.
#include "TopBarTestSupport.h"

#include "ui/InterfaceTexts.h"
#include "ui/toolkit/DesktopLauncher.h"

#include <gtest/gtest.h>

using namespace zarvex::test;

namespace
{
class TopBar : public TopBarTest
{
protected:
    TopBar() { openEditor(); }

    /** Clicks the title at a point and waits for the links menu; null if none opens. */
    juce::Component* openLinksMenuAt (juce::Point<int> position)
    {
        clickPanelAt (position);
        pumpUntil ([] { return findOpenMenu() != nullptr; });
        return findOpenMenu();
    }

    static void closeMenu()
    {
        pressKeyInOpenMenu (juce::KeyPress::escapeKey);
        pumpUntil ([] { return findOpenMenu() == nullptr; });
    }
};

//==============================================================================
TEST_F (TopBar, TitleOpensTheLinksMenuBelowItUpToX184)
{
    // The logo, the left and right ends of the title button, its top and bottom rows.
    for (const auto point : { juce::Point<int> (20, 20), juce::Point<int> (0, 0), juce::Point<int> (184, 45),
                              juce::Point<int> (120, 23) })
    {
        SCOPED_TRACE (point.toString());
        auto* menu = openLinksMenuAt (point);
        ASSERT_NE (menu, nullptr);
        EXPECT_GE (menu->getScreenY(), panel().titleButton.getScreenBounds().getBottom());
        closeMenu();
    }

    // The title text beyond the button, and just below the top bar.
    for (const auto point : { juce::Point<int> (185, 20), juce::Point<int> (188, 23), juce::Point<int> (50, 46) })
    {
        clickPanelAt (point);
        pumpPending();
        EXPECT_EQ (findOpenMenu(), nullptr) << point.toString();
        closeMenu();
    }

    EXPECT_EQ (panel().titleButton.getMouseCursor(), juce::MouseCursor::PointingHandCursor);
}

TEST_F (TopBar, LinksMenuListsTheMakersPagesAndEachEntryOpensExactlyItsAddress)
{
    juce::StringArray entries;

    for (juce::PopupMenu::MenuItemIterator it (panel().linksMenu); it.next();)
    {
        const auto& item = it.getItem();
        entries.add (item.isSeparator ? "---" : item.text);

        if (! item.isSeparator)
        {
            EXPECT_NE (item.image, nullptr) << item.text;
        }
    }

    EXPECT_EQ (entries.joinIntoString ("|"), juce::String (zarvex::texts::makerAddressText)
                                                 + "|---|Join our Discord server|Follow us on Instagram"
                                                   "|Follow us on Twitter|Follow us on Facebook|Watch us on Youtube");

    const char* addresses[] = { zarvex::texts::makerHomePage, zarvex::texts::makerDiscordInvitation,
                                zarvex::texts::makerInstagramPage, zarvex::texts::makerTwitterPage,
                                zarvex::texts::makerFacebookPage, zarvex::texts::makerYoutubeChannel };

    // Each entry chosen with the keyboard: the first down key highlights the first entry,
    // and the separator is skipped.
    for (int entry = 0; entry < (int) std::size (addresses); ++entry)
    {
        SCOPED_TRACE (entry);
        ASSERT_NE (openLinksMenuAt ({ 100, 20 }), nullptr);

        for (int step = 0; step <= entry; ++step)
            pressKeyInOpenMenu (juce::KeyPress::downKey);

        pressKeyInOpenMenu (juce::KeyPress::returnKey);

        const auto runs = waitForOpenerRuns (entry + 1);
        ASSERT_EQ (runs.size(), entry + 1);
        ASSERT_EQ (runs[entry].size(), 2) << runs[entry].joinIntoString ("|");
        EXPECT_EQ (runs[entry][1], juce::String (addresses[entry]));
    }

    // Every address is one the launcher accepts, so none of them is silently dropped.
    for (auto* address : addresses)
        EXPECT_TRUE (quenzil::DesktopLauncher::isOpenableWebAddress (address)) << address;
}

TEST_F (TopBar, LogoTitleAndBoxesAsBuilt)
{
    auto& p = panel();

    // The logo fills the square (7, 5, 35, 35) along one side, centred along the other.
    ASSERT_NE (p.logo, nullptr);
    EXPECT_EQ (p.logo->getParentComponent(), &p);
    const auto logoArea = p.logo->getBoundsInParent().toFloat();
    EXPECT_NEAR (logoArea.getCentreX(), 24.5f, 1.0f);
    EXPECT_NEAR (logoArea.getCentreY(), 22.5f, 1.0f);
    EXPECT_NEAR (juce::jmax (logoArea.getWidth(), logoArea.getHeight()), 35.0f, 1.0f);

    EXPECT_EQ (p.titleLabel.getText(), "ZARVEX");
    EXPECT_EQ (p.titleLabel.getName(), "pluginName");
    EXPECT_EQ (p.titleLabel.getJustificationType(), juce::Justification (juce::Justification::left));
    EXPECT_EQ (p.titleLabel.findColour (juce::Label::textColourId), juce::Colour (0xff252527));

    for (auto* box : { &p.presetBox, &p.rightBox })
    {
        EXPECT_EQ (box->fillColour, juce::Colour (0xff232323));
        EXPECT_EQ (box->edgeColour, juce::Colour (0xb2333535));
        EXPECT_EQ (box->outlineColour, juce::Colour (0xff0a0a0b));
    }

    // The title button lies above logo and title; the boxes below their buttons.
    const auto& children = p.getChildren();
    EXPECT_GT (children.indexOf (&p.titleButton), children.indexOf (&p.titleLabel));
    EXPECT_GT (children.indexOf (&p.titleButton), children.indexOf (p.logo.get()));
    EXPECT_LT (children.indexOf (&p.presetBox), children.indexOf (&p.prevPresetButton));
    EXPECT_LT (children.indexOf (&p.rightBox), children.indexOf (&p.notificationsButton));
}

//==============================================================================
TEST_F (TopBar, BypassButtonAndNrLampFollowDspBypass)
{
    auto& p = panel();
    auto& bypass = *processor().dspBypassParam;
    ASSERT_LT (bypass.getValue(), 0.5f);

    const auto showsBypassed = [&] (bool bypassed)
    {
        return p.bypassButton.getToggleState() == bypassed && p.nrLamp.getToggleState() == bypassed
            && p.bypassButton.getCurrentImage() == (bypassed ? p.bypassOffImage : p.bypassOnImage)
            && p.lampShadows[0].isVisible() == bypassed;
    };

    EXPECT_TRUE (showsBypassed (false));

    // From the host: the refresh timer follows.
    bypass.setValueNotifyingHost (1.0f);
    EXPECT_TRUE (pumpUntil ([&] { return showsBypassed (true); }));

    bypass.setValueNotifyingHost (0.0f);
    EXPECT_TRUE (pumpUntil ([&] { return showsBypassed (false); }));

    // From the button: it writes the parameter, which the lamp then shows.
    click (p.bypassButton);
    EXPECT_TRUE (pumpUntil ([&] { return bypass.getValue() > 0.5f && showsBypassed (true); }));

    click (p.bypassButton);
    EXPECT_TRUE (pumpUntil ([&] { return bypass.getValue() < 0.5f && showsBypassed (false); }));
}

//==============================================================================
struct MomentaryCase
{
    const char* name;
    quenzil::QuenzilButton ZarvexPluginWindow::* button;
};

void PrintTo (const MomentaryCase& testCase, std::ostream* os) { *os << testCase.name; }

class MomentaryTopBarButton : public TopBar,
                              public ::testing::WithParamInterface<MomentaryCase> {};

TEST_P (MomentaryTopBarButton, ShowsItsOnPictureUntil80msAfterTheRelease)
{
    // The save dialog is answered by a fake that cancels at once; a delete question or
    // the options menu that the click opens is closed afterwards.
    ScopedFakeProgram dialog ("zenity", fixture.dataFolder.getFolder().getChildFile ("dialog"), {}, 1);

    auto& button = panel().*(GetParam().button);
    EXPECT_FALSE (button.getClickingTogglesState());
    EXPECT_EQ (button.getCurrentImage(), button.getNormalImage());

    click (button);

    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getCurrentImage(), button.getDownImage());
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.getTimerInterval(), quenzil::QuenzilButton::flashMilliseconds);
    EXPECT_EQ (quenzil::QuenzilButton::flashMilliseconds, 80);

    EXPECT_TRUE (pumpUntil ([&] { return ! button.getToggleState(); }));
    EXPECT_EQ (button.getCurrentImage(), button.getNormalImage());

    juce::PopupMenu::dismissAllActiveMenus();
    dismissAlertWindows();
    pumpUntil (noChildProcessLeft);
}

const MomentaryCase momentaryCases[] = {
    { "PrevPreset", &ZarvexPluginWindow::prevPresetButton },
    { "NextPreset", &ZarvexPluginWindow::nextPresetButton },
    { "SavePreset", &ZarvexPluginWindow::savePresetButton },
    { "DeletePreset", &ZarvexPluginWindow::deletePresetButton },
    { "Randomizer", &ZarvexPluginWindow::randomizeButton },
    { "Options", &ZarvexPluginWindow::optionsButton },
};

INSTANTIATE_TEST_SUITE_P (Buttons, MomentaryTopBarButton, ::testing::ValuesIn (momentaryCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (TopBar, BellTogglesAtOnceAndThenFollowsTheNotificationWindow)
{
    auto& p = panel();
    EXPECT_TRUE (p.notificationsButton.getClickingTogglesState());

    click (p.notificationsButton);
    EXPECT_TRUE (p.notificationsButton.getToggleState());
    EXPECT_EQ (p.notificationsButton.getCurrentImage(), p.bellOnImage);
    ASSERT_TRUE (pumpUntil ([&] { return p.notificationWindow.isVisible() && p.notificationWindow.getAlpha() == 1.0f; }));

    // No momentary flash: the refresh holds it on while the window shows...
    EXPECT_FALSE (p.notificationsButton.isTimerRunning());
    p.timerCallback (ZarvexPluginWindow::refreshTimerId);
    EXPECT_TRUE (p.notificationsButton.getToggleState());

    // ...and off once a press outside the list has closed it.
    clickPanelAt ({ 100, 200 });
    EXPECT_FALSE (p.notificationWindow.isVisible());
    EXPECT_TRUE (pumpUntil ([&] { return ! p.notificationsButton.getToggleState(); }));
    EXPECT_EQ (p.notificationsButton.getCurrentImage(), p.bellOffImage);
}
} // namespace
