// SPDX-License-Identifier: GPL-3.0-or-later
#include "LockMenu.h"

#include "EmbeddedArt.h"

namespace quenzil::lockmenu
{
void addItems (juce::PopupMenu& menu, bool locked, juce::Colour iconColour)
{
    juce::PopupMenu::Item item;

    // The one per-control item depends on the current state, and its ID tells the owner which
    // action was picked.
    if (locked)
    {
        item.itemID = unlockItem;
        item.text = juce::translate ("Unlock");
        // The closed lock marks the control as locked now, beside the action that would unlock it.
        item.image = EmbeddedArt::loadIcon ("lock-solid.svg", iconColour);
    }
    else
    {
        item.itemID = lockItem;
        item.text = juce::translate ("Lock");
        item.image = EmbeddedArt::loadIcon ("unlock-solid.svg", iconColour);
    }

    // PopupMenu::Item holds its icon in a unique_ptr, so it can only be moved in.
    menu.addItem (std::move (item));
    menu.addSeparator();
    // The two group items are offered in both states.
    menu.addItem (lockAllItem, juce::translate ("Lock All"));
    menu.addItem (unlockAllItem, juce::translate ("Unlock All"));
}
} // namespace quenzil::lockmenu
