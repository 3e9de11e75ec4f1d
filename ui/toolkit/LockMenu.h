// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quenzil
{
/** The parameter-lock items that knobs and switches offer in their context menus, and
    the action messages through which they tell their owner about a lock request. */
namespace lockmenu
{
enum ItemId
{
    lockItem = 1,      // "Lock": lock this control
    unlockItem = 2,    // "Unlock": unlock this control
    lockAllItem = 3,   // "Lock All": the owner locks every control
    unlockAllItem = 4  // "Unlock All": the owner unlocks every lockable control
};

inline constexpr const char* updateMessage = "LockParameterUpdate";   // this control's lock changed
inline constexpr const char* lockAllMessage = "LockParameterAll";     // lock every control
inline constexpr const char* unlockAllMessage = "unLockParameterAll"; // unlock every lockable control

/** Adds "Unlock" with the closed-lock icon (when locked) or "Lock" with the open-lock
    icon, a separator, "Lock All" and "Unlock All". The icons' black becomes iconColour;
    the texts pass through juce::translate. */
void addItems (juce::PopupMenu& menu, bool locked, juce::Colour iconColour);
} // namespace lockmenu
} // namespace quenzil
