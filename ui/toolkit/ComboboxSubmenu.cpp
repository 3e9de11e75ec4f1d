// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComboboxSubmenu.h"

#include "DesktopLauncher.h"
#include "core/ProductInfo.h"

#include <deque>
#include <dirent.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace quenzil
{
namespace
{
const juce::String initPresetName ("Init"); // the processor's name for its built-in preset
const juce::String presetExtension (".qxp");

/** The last component of a path or name, without its extension (as
    juce::File::getFileNameWithoutExtension, for texts that need not be absolute paths). */
juce::String lastComponentWithoutExtension (const juce::String& text)
{
    const auto start = text.lastIndexOfChar ('/') + 1;
    const auto dot = text.lastIndexOfChar ('.');

    return dot > start ? text.substring (start, dot) : text.substring (start);
}

/** Preset files carry the lower-case extension; Linux names are case-sensitive. */
bool isPresetFileName (const juce::String& name)
{
    return name.endsWith (presetExtension);
}

/** Sorts files and folders by their whole names, naturally and ignoring case. */
void sortPresetFiles (juce::Array<juce::File>& files)
{
    struct ByNaturalName
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural (b.getFileName(), false);
        }
    };

    // A merge sort: it stays within the array even for names the natural comparison
    // does not order consistently.
    ByNaturalName comparator;
    files.sort (comparator, true);
}

/** One folder of the preset tree as a scan found it. */
struct ScannedFolder
{
    juce::File folder;                                    // where its entries were listed (a link's target)
    std::vector<std::unique_ptr<ScannedFolder>> folders;  // its sub-folders, in name order
    juce::Array<juce::File> presets;                      // its preset files, in name order
};

/** One scan of the preset tree, breadth first, within the browser's bounds.

    Folder links are followed, but every real folder (told by device and inode) is
    listed once, at the first place the scan reaches it: a link back up the tree, or
    many links to one folder, add nothing. Going breadth first, the folders nearest the
    root are listed before the bounds run out, whatever a link deeper down leads to. */
class PresetTreeScan
{
public:
    using Folder = ScannedFolder;

    explicit PresetTreeScan (const juce::File& rootFolder)
    {
        root.folder = rootFolder;

        if (! claim (rootFolder))
            return;

        std::deque<std::pair<Folder*, int>> waiting { { &root, 0 } };

        while (! waiting.empty())
        {
            const auto [folder, depth] = waiting.front();
            waiting.pop_front();

            juce::Array<juce::File> subFolders;
            list (*folder, subFolders);

            if (depth >= ComboboxSubmenu::maxFolderDepth)
                continue;

            for (const auto& entry : subFolders)
            {
                if (foldersLeft == 0)
                    break;

                // The sub-menu shows the folder a link leads to, under that folder's name.
                const auto linked = entry.getLinkedTarget();
                const auto subFolder = linked.isDirectory() ? linked : entry;

                if (! claim (subFolder))
                    continue;

                folder->folders.push_back (std::make_unique<Folder>());
                folder->folders.back()->folder = subFolder;
                waiting.emplace_back (folder->folders.back().get(), depth + 1);
            }
        }
    }

    const Folder& getRoot() const noexcept { return root; }

private:
    /** Marks a folder as listed; false when it is no folder, was listed already, or no
        more folders may be listed. */
    bool claim (const juce::File& folder)
    {
        struct stat info {};

        if (foldersLeft == 0 || ::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
            return false;

        if (! visited.insert ({ info.st_dev, info.st_ino }).second)
            return false;

        --foldersLeft;
        return true;
    }

    /** Reads a folder's entries: its presets (as many as remain allowed) go into the
        folder, its sub-folders (links to folders included) into the list, both sorted. */
    void list (Folder& folder, juce::Array<juce::File>& subFolders)
    {
        if (entriesLeft == 0)
            return;

        auto* dir = ::opendir (folder.folder.getFullPathName().toRawUTF8());

        if (dir == nullptr)
            return;

        const auto prefix = juce::File::addTrailingSeparator (folder.folder.getFullPathName());
        juce::Array<juce::File> presets;

        while (entriesLeft > 0)
        {
            const auto* entry = ::readdir (dir);

            if (entry == nullptr)
                break;

            --entriesLeft;
            const auto name = juce::String::fromUTF8 (entry->d_name);

            if (name == "." || name == "..")
                continue;

            const auto path = prefix + name;
            bool isFolder = entry->d_type == DT_DIR;

            // Links and entries of unknown type need a look at what they lead to.
            if (entry->d_type != DT_DIR && entry->d_type != DT_REG)
            {
                struct stat info {};

                if (::stat (path.toRawUTF8(), &info) != 0)
                    continue;

                isFolder = S_ISDIR (info.st_mode);
            }

            if (isFolder)
                subFolders.add (juce::File (path));
            else if (isPresetFileName (name))
                presets.add (juce::File (path));
        }

        ::closedir (dir);

        sortPresetFiles (subFolders);
        sortPresetFiles (presets);

        for (const auto& preset : presets)
        {
            if (presetsLeft == 0)
                break;

            folder.presets.add (preset);
            --presetsLeft;
        }
    }

    Folder root;                                        // the preset folder and all found below it
    std::set<std::pair<dev_t, ino_t>> visited;          // folders listed or waiting to be
    int foldersLeft = ComboboxSubmenu::maxScannedFolders; // folders that may still be listed
    int presetsLeft = ComboboxSubmenu::maxListedPresets;  // presets that may still be listed
    int entriesLeft = ComboboxSubmenu::maxReadEntries;    // folder entries that may still be read
};

/** Adds a scanned folder's sub-folders, each a sub-menu holding its own sub-folders and
    then its presets, and then the folder's own presets. Items are numbered in menu
    order: item n has its path at index n - 1 of the paths. */
void addFolderToMenu (const ScannedFolder& folder, juce::PopupMenu& target, juce::StringArray& paths)
{
    for (const auto& subFolder : folder.folders)
    {
        juce::PopupMenu subMenu;
        addFolderToMenu (*subFolder, subMenu, paths);

        // An empty sub-menu is shown greyed.
        target.addSubMenu (subFolder->folder.getFileName(), std::move (subMenu), true);
    }

    for (const auto& preset : folder.presets)
    {
        paths.add (preset.getFullPathName());
        target.addItem (paths.size(), preset.getFileNameWithoutExtension(), true, false);
    }
}
} // namespace

ComboboxSubmenu::ComboboxSubmenu()
    : settings (zarvex::productInfo::productName, zarvex::productInfo::makerName)
{
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (14.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffd2d2d2));
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    menu.setLookAndFeel (&getLookAndFeel());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ComboboxSubmenu::~ComboboxSubmenu()
{
    label.setLookAndFeel (nullptr);
    menu.setLookAndFeel (nullptr);
}

void ComboboxSubmenu::setMenuLookAndFeel (juce::LookAndFeel* newLookAndFeel)
{
    label.setLookAndFeel (newLookAndFeel);
    menu.setLookAndFeel (newLookAndFeel);
}

void ComboboxSubmenu::lookAndFeelChanged()
{
    menu.setLookAndFeel (&getLookAndFeel());
}

void ComboboxSubmenu::resized()
{
    label.setBounds (getLocalBounds());
}

//==============================================================================
void ComboboxSubmenu::mouseDown (const juce::MouseEvent&)
{
    buildMenuIfNeverBuilt();

    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withMinimumWidth (getWidth())
                            .withMaximumNumColumns (2)
                            .withStandardItemHeight (24),
                        juce::ModalCallbackFunction::forComponent (shownMenuCallback, this, presetPaths));
}

void ComboboxSubmenu::presetMenuCallback (int result, ComboboxSubmenu* browser)
{
    if (browser != nullptr)
        shownMenuCallback (result, browser, browser->presetPaths);
}

void ComboboxSubmenu::shownMenuCallback (int result, ComboboxSubmenu* browser, juce::StringArray shownPaths)
{
    // The menu outlives a browser that is deleted while it is open.
    if (browser == nullptr || result == 0)
        return;

    if (result == openFolderItemId)
    {
        browser->openPresetFolder();
        return;
    }

    browser->choose (result, shownPaths[result - 1]);
}

//==============================================================================
void ComboboxSubmenu::setPresetName (const juce::String& nameOrPath, bool rescan)
{
    if (nameOrPath == initPresetName)
    {
        if (rescan)
            buildMenu();

        label.setText (initPresetName, juce::dontSendNotification);
        currentId = 1;
        tickCurrentItem();
        return;
    }

    if (juce::File::isAbsolutePath (nameOrPath) && juce::File (nameOrPath).existsAsFile())
    {
        // One build serves both the rescan and the selection of the file's item.
        label.setText (juce::File (nameOrPath).getFileNameWithoutExtension(), juce::dontSendNotification);
        rebuildItems();
        currentId = idOf (nameOrPath);
        tickCurrentItem();
        return;
    }

    if (rescan)
        buildMenu();

    label.setText (lastComponentWithoutExtension (nameOrPath), juce::dontSendNotification);
}

void ComboboxSubmenu::rebuildMenu (bool deferred)
{
    if (deferred)
    {
        currentId = -1;
        startTimer (1000);
        return;
    }

    buildMenu();
}

void ComboboxSubmenu::timerCallback()
{
    stopTimer();
    buildMenu();
}

void ComboboxSubmenu::nextPreset()
{
    buildMenuIfNeverBuilt();

    auto n = currentId + 1;

    if (n >= nextId)
        n = 1;

    choose (n, pathOf (n));
}

void ComboboxSubmenu::previousPreset()
{
    buildMenuIfNeverBuilt();

    auto n = currentId - 1;

    if (n <= 0)
        n = nextId - 1;

    choose (n, pathOf (n));
}

void ComboboxSubmenu::choose (int id, const juce::String& path)
{
    if (path.isEmpty())
    {
        // No item: nothing is shown, and the listener loads nothing.
        currentId = id;
        buildMenu();
        label.setText ({}, juce::dontSendNotification);
        sendChangeMessage();
        return;
    }

    // Ids stand for the list they were given with, which may be older than the files:
    // the file is looked for by its path in a fresh list.
    const auto previous = getCurrentPresetPath();
    rebuildItems();
    const auto chosenId = juce::File (path).existsAsFile() ? idOf (path) : 0;

    if (chosenId == 0)
    {
        // The file went away behind the browser's back: the preset shown and loaded
        // stays, and the menu shows what is there now.
        if (previous.isNotEmpty())
            currentId = idOf (previous);

        tickCurrentItem();
        return;
    }

    currentId = chosenId;
    label.setText (juce::File (path).getFileNameWithoutExtension(), juce::dontSendNotification);
    tickCurrentItem();
    sendChangeMessage();
}

juce::String ComboboxSubmenu::getCurrentPresetPath() const
{
    return pathOf (currentId);
}

juce::String ComboboxSubmenu::pathOf (int id) const
{
    if (id >= 1 && id < nextId)
        return presetPaths[id - 1];

    return {};
}

int ComboboxSubmenu::idOf (const juce::String& path) const
{
    return path.isEmpty() ? 0 : presetPaths.indexOf (path) + 1;
}

//==============================================================================
void ComboboxSubmenu::buildMenuIfNeverBuilt()
{
    if (! menuBuilt)
        buildMenu();
}

void ComboboxSubmenu::buildMenu()
{
    // Ids move when presets come or go; the current preset is kept by its path.
    const auto current = getCurrentPresetPath();
    rebuildItems();

    if (current.isNotEmpty())
        currentId = idOf (current);

    tickCurrentItem();
}

void ComboboxSubmenu::rebuildItems()
{
    menu.clear();
    presetPaths.clear();

    // Sub-folders first, depth first; the root's own presets last.
    const PresetTreeScan scan (settings.getPresetFolder());
    addFolderToMenu (scan.getRoot(), menu, presetPaths);
    nextId = presetPaths.size() + 1;

    menu.addSeparator();
    menu.addItem (openFolderItemId, juce::translate ("Open presets folder"), true, false);
    menuBuilt = true;
}

void ComboboxSubmenu::tickCurrentItem()
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();

        if (item.subMenu == nullptr && item.itemID > 0 && item.itemID < nextId)
            item.isTicked = item.itemID == currentId;
    }
}

void ComboboxSubmenu::openPresetFolder()
{
    // Never through juce::File::startAsProcess: it hands the path to a shell, and the
    // path comes from the environment.
    DesktopLauncher::openFolder (settings.getPresetFolder());
}
} // namespace quenzil
