// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationWindow.h"

namespace quenzil
{
namespace
{
constexpr int fadeMs = 35;                 // fade in and out
constexpr int scrollBarThickness = 12;
const juce::Colour boxColour (0xffd2d2d2); // light grey of the box
} // namespace

NotificationWindow::NotificationWindow (int width)
    : boxWidth (width)
{
    viewport.setViewedComponent (&list, false);
    setAlwaysOnTop (true);
}

NotificationWindow::~NotificationWindow()
{
    // The list goes before the viewport that shows it.
    viewport.setViewedComponent (nullptr, false);
}

void NotificationWindow::setAnchor (int x, int y)
{
    anchorX = x;
    anchorY = y;
    resized();
}

void NotificationWindow::clearEntries()
{
    list.clearEntries();
}

void NotificationWindow::addEntry (const juce::String& title, const juce::String& text,
                                   const juce::String& link, const juce::String& type)
{
    list.addEntry (title, text, link, type);
}

void NotificationWindow::show (int clicksToCloseWindow)
{
    const auto rows = list.getNumEntries();

    // Room for whole rows without their bottom 6 pixels; from the third row on the list
    // scrolls.
    if (rows > 2)
    {
        boxHeight = 130;
        widthAdjustment = 0;
        viewport.setScrollBarsShown (true, false);
    }
    else
    {
        boxHeight = rows == 2 ? 130 : 66;
        widthAdjustment = -10;
        viewport.setScrollBarsShown (false, false);
    }

    resized();
    repaint();

    animator.fadeIn (this, fadeMs);

    clicksToClose = clicksToCloseWindow;
    clickCount = 0;
}

void NotificationWindow::resized()
{
    boxX = anchorX - boxWidth;
    boxY = anchorY + 24;
    layoutList();
}

void NotificationWindow::layoutList()
{
    addAndMakeVisible (viewport);
    viewport.setBounds (boxX + 4, boxY + 4, boxWidth - 6, boxHeight - 8);
    viewport.setScrollBarThickness (scrollBarThickness);
    list.setSize (boxWidth - 18, NotificationList::NotificationEntry::rowHeight * list.getNumEntries());
    viewport.setViewPosition (0, 0);
}

juce::Rectangle<float> NotificationWindow::getBoxArea() const noexcept
{
    return { (float) boxX + 0.5f, (float) boxY + 0.5f,
             (float) (boxWidth + widthAdjustment - 1), (float) (boxHeight - 1) };
}

void NotificationWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.45f));

    const auto box = getBoxArea();

    g.setColour (boxColour.withAlpha (0.95f));
    g.fillRoundedRectangle (box, 7.0f);

    g.setColour (boxColour.darker (0.4f).withAlpha (0.45f));
    g.drawRoundedRectangle (box, 7.0f, 1.0f);
}

void NotificationWindow::mouseDown (const juce::MouseEvent&)
{
    // Only presses on the window itself arrive here (the dimmed panel and the box's
    // border); presses on the rows and the scroll bar stay in the viewport.
    ++clickCount;

    if (clickCount >= clicksToClose && getAlpha() > 0.0f)
        animator.fadeOut (this, fadeMs);
}
} // namespace quenzil
