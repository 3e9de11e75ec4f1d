// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "QuenzilBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The about box: covers its parent, dims it and shows a centred light box with the
    maker's logo, the product name, the version line, three pairs of information lines and
    the maker's rights notice. A chosen number of clicks anywhere but on the logo band and
    the speech bubble closes it.

    Clicking the logo band again and again plays a small game: the fourth click fades in a
    speech bubble, and later counts change its text. Reopening starts the game afresh.

    Texts are drawn by labels, so their fonts and colours come from the look-and-feel. */
class AboutWindow : public juce::Component
{
public:
    AboutWindow();
    ~AboutWindow() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Centres and lays out the box and fades the window in; the given number of clicks
        outside the logo band and the bubble closes it. */
    void show (int clicksToCloseWindow);

    /** Recreates the logo and places every label and the bubble inside the box. */
    void updateLayout();

    // For the owner's checks and for tests.
    juce::Rectangle<int> getBoxBounds() const noexcept { return { boxX, boxY, boxWidth, boxHeight }; }
    const quenzil::QuenzilBubble& getBubble() const noexcept { return bubble; }
    const juce::Drawable* getLogo() const noexcept { return logo.get(); }
    int getLogoClicks() const noexcept { return logoClicks; }

private:
    /** True when a point in window coordinates lies on the band around the logo. */
    bool isOnLogoBand (juce::Point<int> position) const noexcept;

    /** Acts on the new count of clicks on the logo band. */
    void logoClicked();

    std::unique_ptr<juce::Drawable> logo;  // the maker's logo, recreated by every layout
    juce::Label nameLabel;                 // product name
    juce::Label versionLabel;              // version line
    juce::Label infoLabels[6];             // three pairs of information lines, top to bottom
    juce::Label noticeLabel;               // the maker's rights notice
    quenzil::QuenzilBubble bubble;         // the speech bubble of the logo game
    juce::ComponentAnimator bubbleAnimator; // fades the bubble
    juce::ComponentAnimator windowAnimator; // fades the window
    int boxWidth = 240, boxHeight = 319;   // size of the box
    int boxX = 1, boxY = 1;                // top-left corner of the box in the window
    int outsideClicks = 0;                 // clicks counted toward closing since the last show
    int clicksToClose = 1;                 // clicks that close the window
    int logoClicks = 0;                    // clicks on the logo band since the last show

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
