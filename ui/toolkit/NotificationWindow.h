// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NotificationList.h"

namespace quenzil
{
/** The news window: covers its parent, dims it, and shows the news rows in a small
    rounded box that hangs from an anchor point (below the notifications button). It
    fades in when shown and fades out after a chosen number of presses outside the rows.

    Lay it out once (setAnchor or show) before adding rows: a row takes the list's width
    at the moment it is added. */
class NotificationWindow : public juce::Component
{
public:
    explicit NotificationWindow (int boxWidth);
    ~NotificationWindow() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The point the box hangs from: its top-right corner is 24 pixels below it. */
    void setAnchor (int x, int y);

    /** Deletes every row. */
    void clearEntries();

    /** Appends a row: title, text, link and type of one news entry. */
    void addEntry (const juce::String& title, const juce::String& text,
                   const juce::String& link, const juce::String& type);

    /** Sizes the box for the rows, lays it out and fades the window in; the given number
        of presses outside the rows closes it again. */
    void show (int clicksToCloseWindow);

    /** The box as painted, in window coordinates. */
    juce::Rectangle<float> getBoxArea() const noexcept;

    juce::Viewport& getViewport() noexcept { return viewport; }
    NotificationList& getList() noexcept { return list; }

private:
    /** Places the viewport inside the box and sizes the list to its rows. */
    void layoutList();

    juce::ComponentAnimator animator;  // runs the window's fades
    juce::Viewport viewport;           // scrolling view of the list
    NotificationList list;             // the rows; shown by the viewport, owned here
    int boxWidth = 300;                // width of the box
    int boxHeight = 72;                // height of the box; set for the rows by show
    int widthAdjustment = 0;           // added to the painted box width: -10 without a scroll bar
    int boxX = 1, boxY = 1;            // top-left corner of the box
    int clickCount = 0;                // presses outside the rows since the last show
    int clicksToClose = 1;             // presses after which the window fades out
    int anchorX = 0, anchorY = 0;      // the point the box hangs from

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationWindow)
};
} // namespace quenzil
