// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuenzilBubble.h"

namespace quenzil
{
QuenzilBubble::QuenzilBubble()
{
    setAlwaysOnTop (true);
    // Starting at zero alpha makes mouseDown ignore presses until the owner fades the bubble in.
    setAlpha (0.0f);
    setVisible (false);
}

QuenzilBubble::~QuenzilBubble() = default;

void QuenzilBubble::mouseDown (const juce::MouseEvent&)
{
    // A press on an already faded-out bubble sends no second change message.
    if (getAlpha() <= 0.0f)
        return;

    animator.fadeOut (this, 300);
    // Listeners hear at once, before the 300 ms fade has finished.
    sendChangeMessage();
}

void QuenzilBubble::paint (juce::Graphics& g)
{
    // Half-pixel inset keeps the 1-pixel outline fully inside the bounds.
    const juce::Rectangle<float> box (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);

    g.setColour (findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (box, 4.0f);

    g.setColour (findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    g.setFont (font);
    // The text colour is looked up through the parent components as well.
    g.setColour (findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}

void QuenzilBubble::setBubbleText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void QuenzilBubble::setBubbleFont (const juce::Font& newFont)
{
    // An equal font changes nothing, so no repaint is needed.
    if (newFont == font)
        return;

    font = newFont;
    repaint();
}
} // namespace quenzil
