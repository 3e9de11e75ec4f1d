// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The top bar's small drawing pieces: the box behind a group of controls, the unread-news
// badge and the separator line. None has children or reads the processor; the owner sets
// their members, places them and repaints.

namespace quenzil
{
/** The rounded, outlined box behind a group of top-bar controls. Clicks pass through to
    the controls below it. */
class QuenzilTopBox : public juce::Component
{
public:
    QuenzilTopBox();
    ~QuenzilTopBox() override;

    void paint (juce::Graphics& g) override;

    int cornerSize = 3;                                                  // corner size of all three shapes
    juce::Colour fillColour { 0xff1f2020 };                              // inside of the box
    juce::Colour outlineColour { 0xff000000 };                           // outline around the fill
    juce::Colour edgeColour { juce::Colour (0xff232526).darker (0.1f) }; // line one pixel below the outline

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenzilTopBox)
};

/** The red badge with the number of unread news entries; draws nothing while the count
    is 0 or less. Clicks pass through to the button below it. */
class QuenzilTopNotificationAmount : public juce::Component
{
public:
    QuenzilTopNotificationAmount();
    ~QuenzilTopNotificationAmount() override;

    void paint (juce::Graphics& g) override;

    int cornerSize = 1;                                                  // corner size of the badge
    int count = 0;                                                       // number shown; nothing drawn at 0 or less
    juce::Colour badgeColour { 0xffe74f47 };                             // badge fill
    juce::Colour textColour { juce::Colours::white.darker (0.05f) };     // the number

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenzilTopNotificationAmount)
};
} // namespace quenzil

/** A thin separator line from the top-left to the bottom-right corner (a vertical line
    when the component is 2 pixels wide). Drawn into a cached image of itself. */
class LineUp : public juce::Component
{
public:
    LineUp();
    ~LineUp() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LineUp)
};
