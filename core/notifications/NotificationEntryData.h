// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace quenzil
{
/** One news entry as the notification window shows it. The type picks the entry's icon
    and is also its identity when counting what the user has not seen yet. */
struct NotificationEntryData
{
    juce::String title;  // shown in bold
    juce::String text;   // shown below the title
    juce::String link;   // opened on click; "#" means none
    juce::String type;   // identity and icon selector

    bool operator== (const NotificationEntryData& other) const
    {
        return title == other.title && text == other.text && link == other.link && type == other.type;
    }

    bool operator!= (const NotificationEntryData& other) const { return ! operator== (other); }
};
} // namespace quenzil
