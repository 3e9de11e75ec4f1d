// SPDX-License-Identifier: GPL-3.0-or-later
// The top bar: logo and title with the links menu, the preset group, and the bell,
// options and bypass buttons.
#include "ZarvexPluginWindow.h"

#include "core/ZarvexAudioProcessor.h"
#include "ui/InterfaceTexts.h"
#include "ui/toolkit/DesktopLauncher.h"
#include "ui/toolkit/EmbeddedArt.h"

namespace
{
// Height of both the title label and the title button, so each spans the whole bar.
constexpr int topBarHeight = 46;
// Each button's bounds are its picture size divided by this; a 64 by 40 picture gives a 32 by 20
// button.
constexpr int buttonScale = 2;                        // top-bar pictures are stored at twice their size
constexpr juce::uint32 titleColour = 0xff252527;      // title text and logo
constexpr juce::uint32 linkIconColour = 0xff202020;   // icons of the links menu
constexpr int linksMenuItemHeight = 24;

// The preset group and the right-hand group share these colours, so both boxes look alike.
void colourBox (quenzil::QuenzilTopBox& box)
{
    box.fillColour = juce::Colour (0xff232323);
    box.edgeColour = juce::Colour (0xff333535).withAlpha (0.7f);   // the taller outline, showing along the bottom
    box.outlineColour = juce::Colour (0xff0a0a0b);
}
} // namespace

// The picture is loaded at x and y, then the bounds are set to half the picture's size. This keeps
// the drawn picture and the clickable area the same size.
void ZarvexPluginWindow::initTopBarButton (quenzil::QuenzilButton& button, const juce::Image& normal,
                                           const juce::Image& down, int x, int y, const juce::String& title)
{
    addAndMakeVisible (button);
    button.initImageButton (normal, down, x, y, this);
    button.scale = buttonScale;
    button.setBounds (x, y, button.imageWidth / buttonScale, button.imageHeight / buttonScale);
    button.setTitle (title);
}

void ZarvexPluginWindow::initTopBar()
{
    // Emptied first so that a second build of the bar does not register the bypass button twice in
    // buttons.
    knobs.clear();
    buttons.clear();

    // The background of the whole panel; the panel shows the full picture once the
    // controls stand.
    addAndMakeVisible (background);
    background.setImage (topBarBackgroundImage);
    // Added before every control, so the controls lie above it. It passes mouse clicks through, so
    // presses on empty parts of the bar reach the window.
    background.setBounds (0, 0, getWidth(), getHeight());
    background.setInterceptsMouseClicks (false, false);

    logo = quenzil::EmbeddedArt::loadIcon ("brindlewax-logo.svg", juce::Colour (titleColour));

    // loadIcon can return null, and then the bar is built without a logo.
    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        // A 35-pixel square from y 5 to 40, centred in the 46-pixel bar.
        logo->setTransformToFit ({ 7.0f, 5.0f, 35.0f, 35.0f }, juce::RectanglePlacement::centred);
    }

    addAndMakeVisible (titleLabel);
    titleLabel.setName ("pluginName");
    titleLabel.setBounds (39, 0, 150, topBarHeight);
    titleLabel.setJustificationType (juce::Justification::left);
    titleLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setText (juce::String (QuenzilProcessor::productName).toUpperCase(), juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (titleColour));

    // Logo and the left part of the title open the links menu.
    addAndMakeVisible (titleButton);
    // The width is 150 + 35 = 185, which covers the logo and the left part of the title. The label
    // ignores clicks, so presses there reach this button.
    titleButton.setBounds (0, 0, titleLabel.getWidth() + 35, topBarHeight);
    titleButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    titleButton.onClick = [this] { showLinksMenu(); };

    // The preset group.
    addAndMakeVisible (presetBox);
    // The box spans x 299 to 621. The buttons and the browser below are placed inside it by
    // absolute coordinates.
    presetBox.setBounds (299, 8, 322, 29);
    colourBox (presetBox);
    presetBox.repaint();

    // The previous and next buttons share x 301 and are stacked at y 9 and y 23. The browser then
    // starts at the right edge of the next button.
    initTopBarButton (prevPresetButton, prevOffImage, prevOnImage, 301, 9, "Prev Preset");
    prevPresetButton.onClick = [this] { presetBrowser.previousPreset(); };

    initTopBarButton (nextPresetButton, nextOffImage, nextOnImage, 301, 23, "Next Preset");
    nextPresetButton.onClick = [this] { presetBrowser.nextPreset(); };

    int x = nextPresetButton.getX() + nextPresetButton.getWidth();
    addAndMakeVisible (presetBrowser);
    presetBrowser.setBounds (x, 9, 202, 25);
    presetBrowser.addChangeListener (this);
    // The processor's preset name is read once here and kept in presetNameShown for comparison
    // later.
    presetNameShown = processor.getPresetName();
    presetBrowser.setPresetName (presetNameShown, false);
    presetBrowser.setTitle ("Preset Box");
    presetBrowser.setMenuLookAndFeel (processor.lookAndFeel.get());

    // The save, delete and randomize buttons follow the browser with a 1-pixel gap, 32 pixels
    // apart.
    x += presetBrowser.getWidth() + 1;
    initTopBarButton (savePresetButton, saveOffImage, saveOnImage, x, 9, "Save Preset");
    savePresetButton.onClick = [this] { onSavePresetClicked(); };

    initTopBarButton (deletePresetButton, deleteOffImage, deleteOnImage, x + 32, 9, "Delete Preset");
    deletePresetButton.onClick = [this] { onDeletePresetClicked(); };

    initTopBarButton (randomizeButton, randomOffImage, randomOnImage, x + 64, 9, "Randomizer");
    randomizeButton.onClick = [this] { onRandomizeClicked(); };

    // Bell, options and bypass.
    addAndMakeVisible (rightBox);
    // The box spans x 889 to 981 and holds the bell, options and bypass buttons at x 894, 924 and
    // 954, 30 pixels apart.
    rightBox.setBounds (889, 8, 92, 29);
    colourBox (rightBox);
    rightBox.repaint();

    // The bell toggles at once; the refresh then keeps it on while the news window shows.
    addAndMakeVisible (notificationsButton);
    // The bell is set up by hand rather than through initTopBarButton, because it also needs click
    // toggling. Its bounds use the same halving.
    notificationsButton.initImageButton (bellOffImage, bellOnImage, 894, 12, this);
    notificationsButton.setClickingTogglesState (true);
    notificationsButton.scale = buttonScale;
    notificationsButton.setBounds (894, 12, notificationsButton.imageWidth / buttonScale,
                                   notificationsButton.imageHeight / buttonScale);
    notificationsButton.setTitle ("Notifications");
    notificationsButton.onClick = [this] { onNotificationsClicked(); };

    addAndMakeVisible (unreadBadge);
    // The badge sits 12 pixels right of and 3 pixels above the bell's corner. setSize then changes
    // only its size to 11 by 16 and keeps that position.
    unreadBadge.setBounds (notificationsButton.getX() + 12, notificationsButton.getY() - 3, 10, 20);
    // The unread count is taken once, when the bar is built.
    const int unread = processor.notifications.getNumUnread();
    unreadBadge.setSize (11, 16);
    unreadBadge.count = unread;
    unreadBadge.repaint();

    notificationWindow.setAnchor (notificationsButton.getX() + 19, notificationsButton.getY() + 3);

    initTopBarButton (optionsButton, moreOffImage, moreOnImage, 924, 12, "Options");
    optionsButton.onClick = [this] { showOptionsMenu(); };

    // The bypass button shows the running effect as its normal picture; it is locked so
    // that neither the randomizer nor the lock commands can switch the effect off.
    buttons.add (&bypassButton);
    addAndMakeVisible (bypassButton);
    bypassButton.initParameterButton (processor.dspBypassParam, bypassOnImage, bypassOffImage, 954, 12);
    bypassButton.addListeners (this, nullptr);
    bypassButton.lockable = false;
    bypassButton.locked = true;
    bypassButton.lockIcon.setVisible (false);
    bypassButton.scale = buttonScale;
    // The button is sized to half its picture, like the other top-bar buttons.
    bypassButton.setSize (bypassButton.imageWidth / buttonScale, bypassButton.imageHeight / buttonScale);
    bypassButton.setTitle ("Bypass");

    // The links menu.
    struct Link
    {
        const char* text;     // menu text, translated
        const char* icon;     // embedded SVG
        const char* address;  // page opened
    };

    // The first entry's text is shown as it stands; the loop translates only the entries after it.
    const Link links[] = {
        { zarvex::texts::makerAddressText, "brindlewax-logo.svg", zarvex::texts::makerHomePage },
        { "Join our Discord server", "discord.svg", zarvex::texts::makerDiscordInvitation },
        { "Follow us on Instagram", "instagram.svg", zarvex::texts::makerInstagramPage },
        { "Follow us on Twitter", "twitter.svg", zarvex::texts::makerTwitterPage },
        { "Follow us on Facebook", "facebook.svg", zarvex::texts::makerFacebookPage },
        { "Watch us on Youtube", "youtube.svg", zarvex::texts::makerYoutubeChannel },
    };

    // Emptied so that rebuilding the bar does not repeat the menu items.
    linksMenu.clear();

    for (size_t i = 0; i < std::size (links); ++i)
    {
        // The address is copied into a String so that the action lambda holds its own copy.
        const juce::String address (links[i].address);
        juce::PopupMenu::Item item (i == 0 ? juce::String (links[i].text) : juce::translate (links[i].text));
        item.setImage (quenzil::EmbeddedArt::loadIcon (links[i].icon, juce::Colour (linkIconColour)));
        item.setAction ([address] { quenzil::DesktopLauncher::openWebAddress (address); });
        linksMenu.addItem (std::move (item));

        // The separator sets the maker's page apart from the social links below it.
        if (i == 0)
            linksMenu.addSeparator();
    }
}

void ZarvexPluginWindow::showLinksMenu()
{
    // The menu opens without blocking, placed against the title button, with 24-pixel rows.
    linksMenu.showMenuAsync (juce::PopupMenu::Options()
                                 .withTargetComponent (&titleButton)
                                 .withStandardItemHeight (linksMenuItemHeight));
}
