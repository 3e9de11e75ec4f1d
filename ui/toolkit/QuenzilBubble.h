// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quenzil
{
/** A rounded speech bubble with one centred line of text. It starts transparent and
    hidden; the owner adds it, places it and fades it in. A press on the visible bubble
    fades it out and sends a change message; a press on a transparent one does nothing.

    Colours come from the look-and-feel: BubbleComponent::backgroundColourId and
    outlineColourId for the box, TooltipWindow::textColourId for the text. */
class QuenzilBubble : public juce::Component,
                      public juce::ChangeBroadcaster
{
public:
    QuenzilBubble();
    ~QuenzilBubble() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Stores the text and repaints. */
    void setBubbleText (const juce::String& newText);

    /** Stores the font and repaints when it differs from the current one. */
    void setBubbleFont (const juce::Font& newFont);

    const juce::String& getBubbleText() const noexcept { return text; }
    const juce::Font& getBubbleFont() const noexcept { return font; }

private:
    juce::Font font;                  // font of the text
    juce::String text;                // the one line shown
    juce::ComponentAnimator animator; // runs the bubble's own fade-out

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenzilBubble)
};
} // namespace quenzil
