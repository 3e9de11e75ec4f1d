// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/settings/SettingsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quenzil
{
/** The preset browser of the top bar: a box showing the current preset's name that opens
    a menu of every preset file under the product's preset folder (each sub-folder a
    sub-menu, each ".qxp" file an item, then "Open presets folder"), and steps to the
    previous or next preset in menu order.

    Preset items are numbered 1, 2, 3... from the top of the menu down, depth first; the
    folder item always has the id 99999. When the user picks a preset, by the menu or by
    stepping, the browser shows it and sends a change message; the listener then loads
    getCurrentPresetPath(), which is always the file the label names. A pick of a file
    that has gone meanwhile changes nothing but the menu. The browser only lists paths;
    it never opens a preset. */
class ComboboxSubmenu : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::Timer
{
public:
    ComboboxSubmenu();
    ~ComboboxSubmenu() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void resized() override;

    /** Runs a deferred rebuild. */
    void timerCallback() override;

    /** Installs the look-and-feel on the label and the menu. */
    void setMenuLookAndFeel (juce::LookAndFeel* newLookAndFeel);

    /** Shows a preset name or the full path of a preset file and selects its item.
        "Init" selects id 1 without scanning; an existing file rebuilds the menu and
        selects the item with that path; anything else only shows its last path
        component. With rescan the menu is rebuilt first. Sends no change message. */
    void setPresetName (const juce::String& nameOrPath, bool rescan);

    /** Rebuilds the menu from the preset folder now or, deferred, one second after the
        last deferred request; a deferred rebuild unselects the current item at once. */
    void rebuildMenu (bool deferred);

    /** Select the next or previous item in menu order, wrapping at both ends, and send a
        change message. */
    void nextPreset();
    void previousPreset();

    /** Full path of the current item's preset file; empty when no item is current. */
    juce::String getCurrentPresetPath() const;

    /** Receives a menu result for the menu as the browser holds it now; does nothing once
        the browser is gone (null). */
    static void presetMenuCallback (int result, ComboboxSubmenu* browser);

    // What the browser holds now, for its owner's checks and for tests.
    const juce::PopupMenu& getMenu() const noexcept { return menu; }
    int getCurrentId() const noexcept { return currentId; }
    int getNextId() const noexcept { return nextId; }
    juce::String getLabelText() const { return label.getText(); }

    static constexpr int openFolderItemId = 99999;          // "Open presets folder"
    static constexpr int listCutItemId = openFolderItemId + 1; // the greyed last entry saying that the list is cut
    static constexpr int maxFolderDepth = 16;               // deepest sub-folder level scanned below the root

    // Bounds of one scan of the preset tree, which folder links can make as large as the
    // whole file system; what lies beyond them is left out of the menu, and the menu's
    // greyed last entry says so. The preset in use and the user folder (with its
    // presets first in the count) are listed whatever the bounds.
    static constexpr int maxScannedFolders = 500;           // folders listed, the root included
    static constexpr int maxListedPresets = 5000;           // preset items
    static constexpr int maxReadEntriesPerFolder = 100000;  // entries read in one folder
    static constexpr int maxReadEntries = 1000000;          // entries read in all

    static_assert (maxListedPresets < openFolderItemId, "a preset id must never be the folder item's");

private:
    /** Receives the result of a menu opened by a click, with the paths that menu showed:
        a rebuild while it was open must not change what its items stand for. */
    static void shownMenuCallback (int result, ComboboxSubmenu* browser, juce::StringArray shownPaths);

    /** Rebuilds the menu; the current item stays current by its path (its id may change),
        or none is current when its file is no longer listed. */
    void buildMenu();

    /** Clears and refills the menu items and their paths from the preset folder, without
        ticks; the current id is left alone. The presets named by keptPaths (full paths)
        are listed whatever the scan's bounds, when their files lie in the preset tree. */
    void rebuildItems (const juce::StringArray& keptPaths);

    /** Ticks the current item and no other. */
    void tickCurrentItem();

    /** Id of the first item with exactly this path; 0 when there is none. */
    int idOf (const juce::String& path) const;

    /** Path of item n; empty for an id without an item. */
    juce::String pathOf (int id) const;

    /** Selects an item as a menu choice or a step does. A path that no longer names a
        listed file changes nothing but the menu, which is rebuilt; an empty path (no
        item) clears the label. The listener hears of every selection made. */
    void choose (int id, const juce::String& path);

    /** Builds the menu if it has never been built, so that a first click or step on a
        fresh browser finds the presets. */
    void buildMenuIfNeverBuilt();

    /** Shows the preset folder in the file manager (no shell is involved). */
    void openPresetFolder();

    juce::Label label;               // shows the preset name; clicks pass through to the browser
    juce::PopupMenu menu;            // the preset menu, filled only by a rebuild
    juce::StringArray presetPaths;   // full path of item n at index n - 1
    int nextId = 1;                  // id the next preset item receives
    int currentId = 0;               // id of the current item; outside 1 .. nextId - 1 for none, -1 while a deferred rebuild waits
    SettingsStore settings;          // names the product, to find its preset folder
    bool menuBuilt = false;          // true once the menu has been built

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};
} // namespace quenzil
