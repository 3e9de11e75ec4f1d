// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComboboxSubmenu.h"

#include "DesktopLauncher.h"
#include "core/ProductInfo.h"

#include <climits>
#include <cstdlib>

namespace quenzil
{
namespace
{
const juce::String initPresetName ("Init"); // the processor's name for its built-in preset
const juce::String presetWildcard ("*.qxp");

/** The path with every link and "." or ".." resolved, so that a folder reached again
    through a link is recognised; the path as given when it cannot be resolved. */
juce::String canonicalPath (const juce::File& folder)
{
    char resolved[PATH_MAX];

    if (realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::String::fromUTF8 (resolved);

    return folder.getFullPathName();
}

/** The last component of a path or name, without its extension (as
    juce::File::getFileNameWithoutExtension, for texts that need not be absolute paths). */
juce::String lastComponentWithoutExtension (const juce::String& text)
{
    const auto start = text.lastIndexOfChar ('/') + 1;
    const auto dot = text.lastIndexOfChar ('.');

    return dot > start ? text.substring (start, dot) : text.substring (start);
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
                        juce::ModalCallbackFunction::forComponent (presetMenuCallback, this));
}

void ComboboxSubmenu::presetMenuCallback (int result, ComboboxSubmenu* browser)
{
    // The menu outlives a browser that is deleted while it is open.
    if (browser == nullptr || result == 0)
        return;

    if (result == openFolderItemId)
    {
        browser->openPresetFolder();
        return;
    }

    browser->currentId = result;
    browser->setPresetName (browser->getCurrentPresetPath(), true);
    browser->sendChangeMessage();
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
        return;
    }

    if (juce::File::isAbsolutePath (nameOrPath) && juce::File (nameOrPath).existsAsFile())
    {
        // One build serves both the rescan and the selection of the file's item.
        label.setText (juce::File (nameOrPath).getFileNameWithoutExtension(), juce::dontSendNotification);
        buildMenu (nameOrPath);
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

    selectSteppedItem (n);
}

void ComboboxSubmenu::previousPreset()
{
    buildMenuIfNeverBuilt();

    auto n = currentId - 1;

    if (n <= 0)
        n = nextId - 1;

    selectSteppedItem (n);
}

void ComboboxSubmenu::selectSteppedItem (int n)
{
    currentId = n;

    if (n == openFolderItemId)
    {
        openPresetFolder();
        return;
    }

    setPresetName (getCurrentPresetPath(), true);
    sendChangeMessage();
}

juce::String ComboboxSubmenu::getCurrentPresetPath() const
{
    if (currentId >= 1 && currentId < nextId)
        return presetPaths[currentId - 1];

    return {};
}

//==============================================================================
void ComboboxSubmenu::buildMenuIfNeverBuilt()
{
    if (! menuBuilt)
        buildMenu();
}

void ComboboxSubmenu::buildMenu (const juce::String& pathToSelect)
{
    menu.clear();
    presetPaths.clear();
    nextId = 1;
    foundId = 0;

    const auto root = settings.getPresetFolder();
    juce::StringArray foldersOnPath { canonicalPath (root) };

    // Sub-folders first, depth first; the root's own presets last.
    addFolderToMenu (root, menu, foldersOnPath, pathToSelect);
    addPresetsToMenu (root, menu, pathToSelect);

    menu.addSeparator();
    menu.addItem (openFolderItemId, juce::translate ("Open presets folder"), true, false);

    if (pathToSelect.isNotEmpty())
        currentId = foundId;

    menuBuilt = true;
}

void ComboboxSubmenu::addFolderToMenu (const juce::File& folder, juce::PopupMenu& target,
                                       juce::StringArray& foldersOnPath, const juce::String& pathToSelect)
{
    // foldersOnPath holds the root and every folder down to this one: its sub-folders
    // would be one level deeper than that.
    if (foldersOnPath.size() > maxFolderDepth)
        return;

    auto entries = folder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    sortPresetFiles (entries);

    for (const auto& entry : entries)
    {
        const auto linked = entry.getLinkedTarget();
        const auto subFolder = linked.isDirectory() ? linked : entry;

        if (! subFolder.isDirectory())
            continue;

        // A link back to a folder that is being scanned would recurse without end.
        const auto canonical = canonicalPath (subFolder);

        if (foldersOnPath.contains (canonical))
            continue;

        foldersOnPath.add (canonical);

        juce::PopupMenu subMenu;
        addFolderToMenu (subFolder, subMenu, foldersOnPath, pathToSelect);
        addPresetsToMenu (subFolder, subMenu, pathToSelect);

        foldersOnPath.remove (foldersOnPath.size() - 1);

        // An empty sub-menu is shown greyed.
        target.addSubMenu (subFolder.getFileName(), std::move (subMenu), true);
    }
}

void ComboboxSubmenu::addPresetsToMenu (const juce::File& folder, juce::PopupMenu& target, const juce::String& pathToSelect)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, presetWildcard, juce::File::FollowSymlinks::yes);

    // JUCE's own listing matches the pattern ignoring case on Linux; preset files are
    // named with the lower-case extension and other names are not presets.
    files.removeIf ([] (const juce::File& file) { return ! file.getFileName().matchesWildcard (presetWildcard, false); });

    sortPresetFiles (files);

    for (const auto& file : files)
    {
        // The id after the last preset must stay below the folder item's.
        if (nextId >= openFolderItemId)
            return;

        const auto path = file.getFullPathName();
        bool ticked = false;

        if (pathToSelect.isNotEmpty())
        {
            ticked = foundId == 0 && path == pathToSelect;

            if (ticked)
                foundId = nextId;
        }
        else
        {
            ticked = nextId == currentId;
        }

        target.addItem (nextId, file.getFileNameWithoutExtension(), true, ticked);
        presetPaths.add (path);
        ++nextId;
    }
}

void ComboboxSubmenu::sortPresetFiles (juce::Array<juce::File>& files)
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

void ComboboxSubmenu::openPresetFolder()
{
    // Never through juce::File::startAsProcess: it hands the path to a shell, and the
    // path comes from the environment.
    DesktopLauncher::openFolder (settings.getPresetFolder());
}
} // namespace quenzil
