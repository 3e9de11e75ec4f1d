// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsStore.h"

#include "DataFolders.h"
#include "NumberText.h"
#include "SafeXml.h"
#include "SettingsKeys.h"

#include <cmath>

// Until setNames is called both names are empty, so the settings file name is only the extension.
SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore (const juce::String& product, const juce::String& maker)
{
    setNames (product, maker);
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::setNames (const juce::String& product, const juce::String& maker)
{
    // Spaces are removed, so "My Product" becomes "MyProduct" in every file name and root tag
    // built from it.
    productName = product.removeCharacters (" ");
    makerName = maker.removeCharacters (" ");
}

//==============================================================================
juce::File SettingsStore::getDataRoot() const
{
    // Nothing is cached: each folder getter reads the environment again and may create folders on
    // disk.
    return quenzil::DataFolders::resolveAndCreate (quenzil::DataFolders::dataRootPathFromEnvironment (makerName));
}

juce::File SettingsStore::getPresetFolder() const
{
    // With root "/home/u/.local/share/Maker" and product "Prod", this gives
    // ".../Maker/Presets/Prod".
    return quenzil::DataFolders::resolveAndCreate (getDataRoot().getFullPathName() + DataPaths::presetSubFolder + productName);
}

juce::File SettingsStore::getSettingsFolder() const
{
    return quenzil::DataFolders::resolveAndCreate (getDataRoot().getFullPathName() + DataPaths::settingsFolder);
}

juce::File SettingsStore::getTempFolder() const
{
    return quenzil::DataFolders::resolveAndCreate (getDataRoot().getFullPathName() + DataPaths::tempFolder);
}

juce::File SettingsStore::getNewsFolder() const
{
    // The news folder sits inside Temp, which in turn sits under the data root.
    return quenzil::DataFolders::resolveAndCreate (getTempFolder().getFullPathName() + DataPaths::newsFolder);
}

juce::String SettingsStore::getProductSettingsFile() const
{
    // Only the folder is created here; the file itself is created by loadTree.
    return getSettingsFolder().getFullPathName() + "/" + productName + DataPaths::settingsFileExtension;
}

juce::String SettingsStore::getGlobalSettingsFile() const
{
    return getSettingsFolder().getFullPathName() + "/" + makerName + DataPaths::settingsFileExtension;
}

juce::String SettingsStore::getNewsFile() const
{
    return getNewsFolder().getFullPathName() + "/" + productName + DataPaths::newsFileExtension;
}

//==============================================================================
juce::String SettingsStore::getProductRootTag() const
{
    // Product "Prod" gives "Prod_GLOBAL_SETTINGS". The global tag upper-cases the maker, so
    // "Maker" gives "MAKER_GLOBAL_SETTINGS".
    return productName + DataPaths::settingsRootTagSuffix;
}

juce::String SettingsStore::getGlobalRootTag() const
{
    return makerName.toUpperCase() + DataPaths::settingsRootTagSuffix;
}

// Replaces whatever the tree held with the file's contents, dropping any unsaved changes. The
// returned pointer stays owned by the tree and is invalid after the next load.
juce::XmlElement* SettingsStore::loadTree (Tree& tree, const juce::String& path, const juce::String& rootTag, bool sort)
{
    const juce::File file (path);

    // A just-created empty file does not end with ">". SafeXml therefore rejects it, and a fresh
    // element with rootTag takes its place.
    if (! file.existsAsFile())
        file.create();

    // The root tag is not checked: a well-formed file with any root is used, and its
    // tag is written back on the next save.
    tree.xml = quenzil::SafeXml::parseFile (file);

    if (tree.xml == nullptr)
        tree.xml = std::make_unique<juce::XmlElement> (rootTag);

    // The tree is rebuilt with its attributes in name order, ignoring case. Only the tag and the
    // attribute values, as text, carry over.
    if (sort)
    {
        juce::StringArray names;

        for (int i = 0; i < tree.xml->getNumAttributes(); ++i)
            names.add (tree.xml->getAttributeName (i));

        names.sort (true);

        auto sorted = std::make_unique<juce::XmlElement> (tree.xml->getTagName());

        for (const auto& name : names)
            sorted->setAttribute (juce::Identifier (name), tree.xml->getStringAttribute (name));

        tree.xml = std::move (sorted);
    }

    return tree.xml.get();
}

// Returns false when no tree was ever loaded or the write fails.
bool SettingsStore::saveTree (const Tree& tree, const juce::String& path)
{
    // writeTo replaces the file through a temporary one, so a reader never sees half a file.
    return tree.xml != nullptr && tree.xml->writeTo (juce::File (path), {});
}

juce::XmlElement* SettingsStore::loadProductSettings (bool sort)
{
    return loadTree (productSettings, getProductSettingsFile(), getProductRootTag(), sort);
}

juce::XmlElement* SettingsStore::loadGlobalSettings (bool sort)
{
    return loadTree (globalSettings, getGlobalSettingsFile(), getGlobalRootTag(), sort);
}

bool SettingsStore::saveProductSettings()
{
    // Loads the file first if nothing was read yet. Saving before any read then writes back the
    // file's current contents, or a fresh root, instead of failing.
    getProductTree();
    return saveTree (productSettings, getProductSettingsFile());
}

bool SettingsStore::saveGlobalSettings()
{
    getGlobalTree();
    return saveTree (globalSettings, getGlobalSettingsFile());
}

juce::XmlElement& SettingsStore::getProductTree()
{
    // Every getter and setter loads lazily through here, always sorted.
    if (productSettings.xml == nullptr)
        loadProductSettings (true);

    return *productSettings.xml;
}

juce::XmlElement& SettingsStore::getGlobalTree()
{
    if (globalSettings.xml == nullptr)
        loadGlobalSettings (true);

    return *globalSettings.xml;
}

// Settings files are text from outside, read with the same strict reader as host state
// and presets: JUCE's own readers count exponents and integers in int arithmetic, which
// wraps round on long digit strings ("0.75e4294967296" would read as 0.75).
double SettingsStore::readDouble (const juce::XmlElement& xml, const juce::String& key, double defaultValue)
{
    if (! xml.hasAttribute (key))
        return defaultValue;

    const double value = quenzil::NumberText::readDouble (xml.getStringAttribute (key));
    // "nan" and "inf" in a file give defaultValue, as do values that overflow to infinity.
    return std::isfinite (value) ? value : defaultValue;
}

int SettingsStore::readInt (const juce::XmlElement& xml, const juce::String& key, int defaultValue)
{
    if (! xml.hasAttribute (key))
        return defaultValue;

    // No finite check is needed, since readInt clamps: "99999999999" gives 2147483647. A present
    // but non-numeric value gives 0, not defaultValue.
    return quenzil::NumberText::readInt (xml.getStringAttribute (key));
}

//==============================================================================
juce::String SettingsStore::getString (const juce::String& key, const juce::String& defaultValue)
{
    return getProductTree().getStringAttribute (key, defaultValue);
}

bool SettingsStore::getBool (const juce::String& key, bool defaultValue)
{
    return getProductTree().getBoolAttribute (key, defaultValue);
}

int SettingsStore::getInt (const juce::String& key, int defaultValue)
{
    return readInt (getProductTree(), key, defaultValue);
}

double SettingsStore::getDouble (const juce::String& key, double defaultValue)
{
    return readDouble (getProductTree(), key, defaultValue);
}

void SettingsStore::setString (const juce::String& key, const juce::String& value, bool save)
{
    // With save false the change stays in memory until a later save.
    getProductTree().setAttribute (juce::Identifier (key), value);

    if (save)
        saveProductSettings();
}

void SettingsStore::setInt (const juce::String& key, int value, bool save)
{
    getProductTree().setAttribute (juce::Identifier (key), value);

    if (save)
        saveProductSettings();
}

void SettingsStore::setDouble (const juce::String& key, double value, bool save)
{
    getProductTree().setAttribute (juce::Identifier (key), value);

    if (save)
        saveProductSettings();
}

bool SettingsStore::changeString (const juce::String& key, const juce::String& value)
{
    // The file is reloaded first, so other keys written to it since the last load are kept. The
    // return value is that of the final save.
    loadProductSettings (true);
    setString (key, value);
    return saveProductSettings();
}

bool SettingsStore::changeInt (const juce::String& key, int value)
{
    loadProductSettings (true);
    setInt (key, value);
    return saveProductSettings();
}

bool SettingsStore::changeDouble (const juce::String& key, double value)
{
    loadProductSettings (true);
    setDouble (key, value);
    return saveProductSettings();
}

//==============================================================================
juce::String SettingsStore::getGlobalString (const juce::String& key, const juce::String& defaultValue)
{
    // The global getters and setters mirror the product ones on the maker-wide file and tree.
    return getGlobalTree().getStringAttribute (key, defaultValue);
}

bool SettingsStore::getGlobalBool (const juce::String& key, bool defaultValue)
{
    return getGlobalTree().getBoolAttribute (key, defaultValue);
}

int SettingsStore::getGlobalInt (const juce::String& key, int defaultValue)
{
    return readInt (getGlobalTree(), key, defaultValue);
}

double SettingsStore::getGlobalDouble (const juce::String& key, double defaultValue)
{
    return readDouble (getGlobalTree(), key, defaultValue);
}

void SettingsStore::setGlobalString (const juce::String& key, const juce::String& value, bool save)
{
    getGlobalTree().setAttribute (juce::Identifier (key), value);

    if (save)
        saveGlobalSettings();
}

void SettingsStore::setGlobalInt (const juce::String& key, int value, bool save)
{
    getGlobalTree().setAttribute (juce::Identifier (key), value);

    if (save)
        saveGlobalSettings();
}

void SettingsStore::setGlobalDouble (const juce::String& key, double value, bool save)
{
    getGlobalTree().setAttribute (juce::Identifier (key), value);

    if (save)
        saveGlobalSettings();
}

bool SettingsStore::changeGlobalString (const juce::String& key, const juce::String& value)
{
    // As with changeString, the reload keeps other keys already in the maker-wide file before this
    // one is set and saved.
    loadGlobalSettings (true);
    setGlobalString (key, value);
    return saveGlobalSettings();
}

bool SettingsStore::changeGlobalInt (const juce::String& key, int value)
{
    loadGlobalSettings (true);
    setGlobalInt (key, value);
    return saveGlobalSettings();
}

bool SettingsStore::changeGlobalDouble (const juce::String& key, double value)
{
    loadGlobalSettings (true);
    setGlobalDouble (key, value);
    return saveGlobalSettings();
}
