// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComboboxSubmenu.h"

#include "DesktopLauncher.h"
#include "core/ProductInfo.h"
#include "ui/InterfaceTexts.h"

#include <deque>
#include <dirent.h>
#include <map>
#include <memory>
#include <optional>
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

    // Only while the scan runs.
    juce::Array<juce::File> subFolders;                   // its entries that are folders, in name order
    juce::StringArray keptPresets;                        // paths of presets it lists whatever the bounds
    bool listed = false;                                  // its entries have been read
    bool scanned = false;                                 // its sub-folders have been added
};

/** One scan of the preset tree, breadth first, within the browser's bounds.

    Folder links are followed, but every real folder (told by device and inode) is
    listed once, at the first place the scan reaches it: a link back up the tree, or
    many links to one folder, add nothing. Going breadth first, the folders nearest the
    root are listed before the bounds run out, whatever a link deeper down leads to.

    Some folders are kept whatever the bounds: the user's own folder, and the folders
    from the root down to each kept preset, which is listed too. The user folder's own
    tree is scanned before the rest, so its presets come first in the count. A folder's
    other files count
    only against that folder's own share of the entries read, so they never hide the
    presets of other folders. The scan notes when a bound left anything out. */
class PresetTreeScan
{
public:
    using Folder = ScannedFolder;

    /** Scans the tree below rootFolder, keeping userFolder (when it is a folder of the
        root) and the presets of keptPresets that lie in the tree. */
    PresetTreeScan (const juce::File& rootFolder, const juce::File& userFolder, const juce::StringArray& keptPresets)
    {
        root.folder = rootFolder;

        if (! claim (rootFolder, true))
            return;

        keep (userFolder, {});

        for (const auto& preset : keptPresets)
            if (juce::File::isAbsolutePath (preset))
                keep (juce::File (preset).getParentDirectory(), preset);

        // The user folder's own tree first, then the rest.
        if (! keptFolders.empty() && keptFolders.front().parent == &root && keptFolders.front().entry == userFolder)
            scanFrom (*keptFolders.front().folder, 1);

        scanFrom (root, 0);
    }

    const Folder& getRoot() const noexcept { return root; }

    /** True when a bound left folders or presets out. */
    bool wasCut() const noexcept { return cut; }

private:
    /** Lists the folders below start, breadth first, within the bounds; folders already
        scanned are not scanned again. */
    void scanFrom (Folder& start, int startDepth)
    {
        std::deque<std::pair<Folder*, int>> waiting { { &start, startDepth } };

        while (! waiting.empty())
        {
            const auto [folder, depth] = waiting.front();
            waiting.pop_front();

            if (folder->scanned)
                continue;

            folder->scanned = true;

            if (! folder->listed)
                list (*folder);

            for (const auto& entry : folder->subFolders)
            {
                // The sub-menu shows the folder a link leads to, under that folder's name.
                const auto linked = entry.getLinkedTarget();
                const auto subFolder = linked.isDirectory() ? linked : entry;

                if (auto* kept = takeKeptFolder (*folder, subFolder))
                {
                    folder->folders.push_back (std::move (kept->node));
                    waiting.emplace_back (folder->folders.back().get(), depth + 1);
                    continue;
                }

                if (depth >= ComboboxSubmenu::maxFolderDepth || foldersLeft == 0)
                {
                    // Left out, unless it is listed elsewhere.
                    if (! cut && isUnclaimedFolder (subFolder))
                        cut = true;

                    continue;
                }

                if (! claim (subFolder, false))
                    continue;

                folder->folders.push_back (std::make_unique<Folder>());
                folder->folders.back()->folder = subFolder;
                waiting.emplace_back (folder->folders.back().get(), depth + 1);
            }

            folder->subFolders.clear();
        }
    }

    /** A folder listed whatever the bounds, until it takes its place in its parent. */
    struct KeptFolder
    {
        Folder* parent = nullptr;          // the folder it lies in
        juce::File entry;                  // its entry in the parent
        Folder* folder = nullptr;          // the node, while owned here and after
        std::unique_ptr<Folder> node;      // owned here until placed
    };

    /** Keeps the folders from the root down to folder and, when given, a preset in it.
        Anything outside the root, or a path that climbs up or names no folder, keeps
        nothing. */
    void keep (const juce::File& folder, const juce::String& presetPath)
    {
        const auto rootPath = juce::File::addTrailingSeparator (root.folder.getFullPathName());
        const auto folderPath = juce::File::addTrailingSeparator (folder.getFullPathName());

        if (! folderPath.startsWith (rootPath))
            return;

        const auto relative = folderPath.substring (rootPath.length()).trimCharactersAtEnd ("/");
        const auto names = relative.isEmpty() ? juce::StringArray() : juce::StringArray::fromTokens (relative, "/", {});
        Folder* parent = &root;

        for (const auto& name : names)
        {
            if (name.isEmpty() || name == "." || name == "..")
                return;

            const auto entry = parent->folder.getChildFile (name);
            const auto linked = entry.getLinkedTarget();
            const auto subFolder = linked.isDirectory() ? linked : entry;
            const auto id = identityOf (subFolder);

            if (! id.has_value())
                return;

            if (auto existing = keptById.find (*id); existing != keptById.end())
            {
                parent = existing->second;
                continue;
            }

            if (! claim (subFolder, true))
                return;

            auto& k = keptFolders.emplace_back();
            k.parent = parent;
            k.entry = entry;
            k.node = std::make_unique<Folder>();
            k.node->folder = subFolder;
            k.folder = k.node.get();
            keptById[*id] = k.folder;
            parent = k.folder;
        }

        const juce::File preset (presetPath);

        if (presetPath.isNotEmpty() && isPresetFileName (preset.getFileName()) && preset.existsAsFile())
            parent->keptPresets.addIfNotAlreadyThere (parent->folder.getChildFile (preset.getFileName()).getFullPathName());
    }

    /** The kept folder that lies in parent as subFolder, still waiting for its place. */
    KeptFolder* takeKeptFolder (const Folder& parent, const juce::File& subFolder)
    {
        for (auto& k : keptFolders)
            if (k.node != nullptr && k.parent == &parent && k.folder->folder == subFolder)
                return &k;

        return nullptr;
    }

    using Identity = std::pair<dev_t, ino_t>;

    /** Device and inode of a folder (links followed); none for anything else. */
    static std::optional<Identity> identityOf (const juce::File& folder)
    {
        struct stat info {};

        if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
            return std::nullopt;

        return Identity { info.st_dev, info.st_ino };
    }

    /** Marks a folder as listed; false when it is no folder, was listed already, or (unless
        kept whatever the bounds) no more folders may be listed. */
    bool claim (const juce::File& folder, bool whateverTheBounds)
    {
        if (foldersLeft == 0 && ! whateverTheBounds)
            return false;

        const auto id = identityOf (folder);

        if (! id.has_value() || ! visited.insert (*id).second)
            return false;

        if (foldersLeft > 0)
            --foldersLeft;

        return true;
    }

    /** True for a folder that no place in the scan lists. */
    bool isUnclaimedFolder (const juce::File& folder) const
    {
        const auto id = identityOf (folder);
        return id.has_value() && visited.count (*id) == 0;
    }

    /** Reads a folder's entries: its presets (as many as remain allowed, and its kept
        ones) go into the folder, its sub-folders (links to folders included) into its
        list of sub-folders, both sorted. */
    void list (Folder& folder)
    {
        folder.listed = true;
        juce::Array<juce::File> presets;

        // Kept presets and kept sub-folders are there even if the entries that name them
        // are beyond the bound.
        for (const auto& preset : folder.keptPresets)
            presets.add (juce::File (preset));

        for (const auto& k : keptFolders)
            if (k.parent == &folder)
                folder.subFolders.add (k.entry);

        readEntries (folder, presets);

        sortPresetFiles (folder.subFolders);
        sortPresetFiles (presets);

        for (const auto& preset : presets)
        {
            if (presetsLeft > 0)
                --presetsLeft;
            else if (! folder.keptPresets.contains (preset.getFullPathName()))
            {
                cut = true;
                continue;
            }

            folder.presets.add (preset);
        }

        folder.keptPresets.clear();
    }

    /** Reads a folder's entries within its share of the entries to read, adding preset
        files and folders not yet added. */
    void readEntries (Folder& folder, juce::Array<juce::File>& presets)
    {
        auto* dir = ::opendir (folder.folder.getFullPathName().toRawUTF8());

        if (dir == nullptr)
            return;

        const auto prefix = juce::File::addTrailingSeparator (folder.folder.getFullPathName());
        auto entriesToRead = juce::jmin (ComboboxSubmenu::maxReadEntriesPerFolder, entriesLeft);

        // The kept entries are at the front of each list; only they can come again.
        const auto isKept = [] (const juce::Array<juce::File>& files, int keptCount, const juce::String& path)
        {
            for (int i = 0; i < keptCount; ++i)
                if (files.getReference (i).getFullPathName() == path)
                    return true;

            return false;
        };
        const auto keptSubFolders = folder.subFolders.size();
        const auto keptPresets = presets.size();

        for (;;)
        {
            const auto* entry = ::readdir (dir);

            if (entry == nullptr)
                break;

            const auto name = juce::String::fromUTF8 (entry->d_name);

            if (name == "." || name == "..")
                continue;

            if (entriesToRead == 0)
            {
                // More entries than this folder may read: the rest stay unknown.
                cut = true;
                break;
            }

            --entriesToRead;
            --entriesLeft;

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
            {
                if (! isKept (folder.subFolders, keptSubFolders, path))
                    folder.subFolders.add (juce::File (path));
            }
            else if (isPresetFileName (name))
            {
                if (! isKept (presets, keptPresets, path))
                    presets.add (juce::File (path));
            }
        }

        ::closedir (dir);
    }

    Folder root;                                         // the preset folder and all found below it
    std::set<Identity> visited;                          // folders listed or waiting to be
    std::deque<KeptFolder> keptFolders;                  // folders listed whatever the bounds, in the order kept
    std::map<Identity, Folder*> keptById;                // the same, by identity
    int foldersLeft = ComboboxSubmenu::maxScannedFolders; // folders that may still be listed
    int presetsLeft = ComboboxSubmenu::maxListedPresets;  // presets that may still be listed
    int entriesLeft = ComboboxSubmenu::maxReadEntries;    // folder entries that may still be read
    bool cut = false;                                    // a bound left something out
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
    // The greyed note is never chosen; nothing stands behind it.
    if (browser == nullptr || result == 0 || result == listCutItemId)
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
        rebuildItems ({ nameOrPath });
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
    rebuildItems ({ path, previous });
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
    rebuildItems ({ current });

    if (current.isNotEmpty())
        currentId = idOf (current);

    tickCurrentItem();
}

void ComboboxSubmenu::rebuildItems (const juce::StringArray& keptPaths)
{
    menu.clear();
    presetPaths.clear();

    // Sub-folders first, depth first; the root's own presets last. The user folder is
    // where presets are saved.
    const auto root = settings.getPresetFolder();
    const juce::File userFolder (root.getFullPathName() + zarvex::texts::userPresetSubFolder);
    const PresetTreeScan scan (root, userFolder, keptPaths);
    addFolderToMenu (scan.getRoot(), menu, presetPaths);
    nextId = presetPaths.size() + 1;

    menu.addSeparator();
    menu.addItem (openFolderItemId, juce::translate ("Open presets folder"), true, false);

    // Presets left out are never left out silently.
    if (scan.wasCut())
        menu.addItem (listCutItemId, juce::translate (zarvex::texts::presetListCut), false, false);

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
