// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quenzil
{
/** The rows of the notification window, one per news entry, stacked 64 pixels apart in
    the order they were added. The list is shown inside the window's viewport. */
class NotificationList : public juce::Component
{
public:
    /** One news entry: a type icon, a bold title over a plain text, and an optional link
        that a click opens in the default web browser. */
    class NotificationEntry : public juce::Component
    {
    public:
        NotificationEntry();
        ~NotificationEntry() override;

        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        /** Fills the row: the laid-out title and text, the link (with its cursor) and the
            icon chosen by the type. */
        void setContent (const juce::String& title, const juce::String& text,
                         const juce::String& link, const juce::String& type);

        /** The bottom row draws no separator line under itself. */
        void setLast (bool isLastRow);
        bool isLast() const noexcept { return last; }
        bool isHovered() const noexcept { return hovered; }

        const juce::String& getLink() const noexcept { return link; }
        const juce::AttributedString& getContent() const noexcept { return content; }
        const juce::Drawable* getIcon() const noexcept { return icon.get(); }

        /** True when a click opens the link: it is neither empty nor "#" and is a plain web
            address that can be handed to the browser safely. */
        bool hasOpenableLink() const;

        static constexpr int rowHeight = 64; // height of every row

    private:
        bool last = true;                       // true while this is the bottom row
        bool hovered = false;                   // true while the mouse is over the row
        juce::AttributedString content;         // title and text as laid-out text
        std::unique_ptr<juce::Drawable> icon;   // the type icon, a child of the row
        juce::String link;                      // address opened by a click; empty or "#" for none

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationEntry)
    };

    NotificationList();
    ~NotificationList() override;

    void paint (juce::Graphics& g) override;

    /** Appends a row at the bottom, as wide as the list is now, and grows the list to
        hold it. */
    void addEntry (const juce::String& title, const juce::String& text,
                   const juce::String& link, const juce::String& type);

    /** Deletes every row, the bottom one first. The list keeps its size. */
    void clearEntries();

    int getNumEntries() const noexcept { return entries.size(); }
    NotificationEntry* getEntry (int index) const noexcept { return entries[index]; }

private:
    juce::OwnedArray<NotificationEntry> entries; // the rows, top to bottom; also children

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationList)
};
} // namespace quenzil
