// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuenzilTopBox.h"

namespace quenzil
{
QuenzilTopBox::QuenzilTopBox()
{
    // Clicks pass through both the box and its children, so the mouse reaches the controls it sits
    // behind.
    setInterceptsMouseClicks (false, false);
}

QuenzilTopBox::~QuenzilTopBox() = default;

void QuenzilTopBox::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto corner = (float) cornerSize;

    g.setColour (fillColour);
    // The fill stops short of the bottom so the edge line shows below it. For a 20 px tall box it
    // covers y 1 to 18.
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, corner);

    // The edge is one pixel taller than the outline drawn over it, so it shows only as a
    // line along the bottom.
    g.setColour (edgeColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, corner, 1.0f);

    g.setColour (outlineColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, corner, 1.0f);
}

//==============================================================================
QuenzilTopNotificationAmount::QuenzilTopNotificationAmount()
{
    setInterceptsMouseClicks (false, false);
}

QuenzilTopNotificationAmount::~QuenzilTopNotificationAmount() = default;

void QuenzilTopNotificationAmount::paint (juce::Graphics& g)
{
    // A count of zero or less paints nothing, so the button under the badge shows unchanged.
    if (count <= 0)
        return;

    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (badgeColour);
    // jmax keeps the size from going negative when the badge is less than 2 pixels wide or high.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2), (float) cornerSize);

    g.setFont (juce::Font (12.0f));
    g.setColour (textColour);
    // The number sits on one centred line, inset 2 px. drawFittedText squeezes or shortens text
    // that is too wide.
    g.drawFittedText (juce::String (count), 2, 2, juce::jmax (0, w - 4), juce::jmax (0, h - 4),
                      juce::Justification::centred, 1);
}
} // namespace quenzil

//==============================================================================
LineUp::LineUp()
{
    // The stroked line is kept as a cached image, so repaints of the bar can reuse it.
    setBufferedToImage (true);
}

LineUp::~LineUp() = default;

void LineUp::paint (juce::Graphics& g)
{
    juce::Path line;
    line.startNewSubPath (1.0f, 1.0f);
    // Both ends are inset one pixel. A 2 px wide component gives x 1 to 1, which is a vertical
    // line.
    line.lineTo ((float) getWidth() - 1.0f, (float) getHeight() - 1.0f);

    g.setColour (juce::Colour (0xff252527));
    g.strokePath (line, juce::PathStrokeType (1.25f));
}
