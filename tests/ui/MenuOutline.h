// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace zarvex::test
{
/** The menu as text, one line per entry: "[Sub-menu]" with its entries indented below,
    the item's text (after its id when asked) with " *" when ticked and the disabled mark
    when greyed, "---" for a separator. */
inline juce::StringArray menuOutline (const juce::PopupMenu& menu, bool withIds, const juce::String& disabledMark,
                                      const juce::String& indent = {})
{
    juce::StringArray lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const juce::String disabled (item.isEnabled ? "" : disabledMark);

        if (item.isSeparator)
            lines.add (indent + "---");
        else if (item.subMenu != nullptr)
        {
            lines.add (indent + "[" + item.text + "]" + disabled);
            lines.addArray (menuOutline (*item.subMenu, withIds, disabledMark, indent + "  "));
        }
        else
            lines.add (indent + (withIds ? juce::String (item.itemID) + " " : juce::String()) + item.text
                       + (item.isTicked ? " *" : "") + disabled);
    }

    return lines;
}

/** "id name" lines, " greyed" after a disabled entry: how the preset menus are compared. */
inline juce::StringArray menuOutlineWithIds (const juce::PopupMenu& menu)
{
    return menuOutline (menu, true, " greyed");
}

/** Lines joined as menuOutlineWithIds (...).joinIntoString ("\n") gives them. */
inline juce::String joinedLines (std::initializer_list<const char*> text)
{
    juce::StringArray all;

    for (auto* line : text)
        all.add (line);

    return all.joinIntoString ("\n");
}
} // namespace zarvex::test
