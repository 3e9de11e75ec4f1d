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
    getCurrentPresetPath(). The browser only lists paths; it never opens a preset. */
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

    /** Receives the menu's result; does nothing once the browser is gone (null). */
    static void presetMenuCallback (int result, ComboboxSubmenu* browser);

    // What the browser holds now, for its owner's checks and for tests.
    const juce::PopupMenu& getMenu() const noexcept { return menu; }
    int getCurrentId() const noexcept { return currentId; }
    int getNextId() const noexcept { return nextId; }
    juce::String getLabelText() const { return label.getText(); }

    static constexpr int openFolderItemId = 99999; // "Open presets folder"
    static constexpr int maxFolderDepth = 16;      // deepest sub-folder level scanned below the root

private:
    /** Clears and refills the menu. With a path to select, the first item with exactly
        that path becomes current (0 when there is none); otherwise the current id stays. */
    void buildMenu (const juce::String& pathToSelect = {});

    /** Adds the sub-folders of a folder to the target menu, each as a sub-menu holding its
        own sub-folders and then its presets. Folders already on the path from the root
        (reached again through a link) and folders deeper than maxFolderDepth are skipped. */
    void addFolderToMenu (const juce::File& folder, juce::PopupMenu& target,
                          juce::StringArray& foldersOnPath, const juce::String& pathToSelect);

    /** Adds the ".qxp" files (lower-case extension) directly inside a folder as items, in
        name order, while ids below the folder item's remain. */
    void addPresetsToMenu (const juce::File& folder, juce::PopupMenu& target, const juce::String& pathToSelect);

    /** Sorts files and folders by their whole names, naturally and ignoring case. */
    static void sortPresetFiles (juce::Array<juce::File>& files);

    /** Steps to item n as a menu choice would (folder item: shows the folder). */
    void selectSteppedItem (int n);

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
    int foundId = 0;                 // during a build: id of the first item with the path to select

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};
} // namespace quenzil
