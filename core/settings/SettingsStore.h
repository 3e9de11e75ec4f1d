// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The product's and the maker's settings files and the folders under the maker's
    data root.

    Each store caches its own copy of the two settings trees; nothing is shared between
    stores and nothing is locked, so use one store per thread. Getters answer from the
    cache (loading it on first use). To change a setting so that changes made meanwhile
    by other stores or other plug-ins of the maker survive, reload, set and save in one
    go: the change* methods do exactly that.

    Layout under the data root (see DataFolders for the root itself):
      /Presets/<product>                 preset folder
      /Settings/<product>.qxs            product settings, root tag <product>_GLOBAL_SETTINGS
      /Settings/<maker>.qxs              maker-wide settings, root tag <MAKER>_GLOBAL_SETTINGS
      /Temp/News/<product>.qxn           cached news
*/
class SettingsStore
{
public:
    /** A store without names; call setNames before using it. */
    SettingsStore();

    /** A store for the given product and maker; blanks are removed from both names. */
    SettingsStore (const juce::String& productName, const juce::String& makerName);

    ~SettingsStore();

    /** Sets both names, with all blanks removed. */
    void setNames (const juce::String& productName, const juce::String& makerName);
    const juce::String& getProductName() const noexcept { return productName; }
    const juce::String& getMakerName() const noexcept { return makerName; }

    //==============================================================================
    // Folders: each is resolved (a symbolic link is followed) and created when missing.
    juce::File getDataRoot() const;
    juce::File getPresetFolder() const;
    juce::File getSettingsFolder() const;
    juce::File getTempFolder() const;
    juce::File getNewsFolder() const;

    // Files: full paths; the settings folder is created on the way, the files are not.
    juce::String getProductSettingsFile() const;
    juce::String getGlobalSettingsFile() const;
    juce::String getNewsFile() const;

    //==============================================================================
    /** Re-reads the product settings file (creating it empty when missing) into the
        cache and returns the cached tree, never null. A file that is empty or not XML
        gives an empty tree. With sort, the attributes are put in case-insensitive
        order and child elements are dropped. */
    juce::XmlElement* loadProductSettings (bool sort = true);

    /** Writes the cached product tree; false when the file could not be written. */
    bool saveProductSettings();

    /** As loadProductSettings, for the maker-wide file. */
    juce::XmlElement* loadGlobalSettings (bool sort = true);

    /** Writes the cached maker-wide tree; false when the file could not be written. */
    bool saveGlobalSettings();

    //==============================================================================
    // Product settings. A missing value gives the default; a non-numeric one reads as
    // 0. Numbers are read with quenzil::NumberText: a double that is not finite ("nan",
    // "inf", or beyond the range of a double however it is written: "1e400",
    // "0.75e4294967296") counts as missing; an integer beyond the range of int is
    // limited to it.
    juce::String getString (const juce::String& key, const juce::String& defaultValue = {});
    bool getBool (const juce::String& key, bool defaultValue);
    int getInt (const juce::String& key, int defaultValue);
    double getDouble (const juce::String& key, double defaultValue);

    // Set in the cache only, saving when asked. On/off values are stored as 0 or 1 with setInt.
    void setString (const juce::String& key, const juce::String& value, bool save = false);
    void setInt (const juce::String& key, int value, bool save = false);
    void setDouble (const juce::String& key, double value, bool save = false);

    // Reload the file, set the value, save: the way to change one setting.
    bool changeString (const juce::String& key, const juce::String& value);
    bool changeInt (const juce::String& key, int value);
    bool changeDouble (const juce::String& key, double value);

    //==============================================================================
    // Maker-wide settings, the same way.
    juce::String getGlobalString (const juce::String& key, const juce::String& defaultValue = {});
    bool getGlobalBool (const juce::String& key, bool defaultValue);
    int getGlobalInt (const juce::String& key, int defaultValue);
    double getGlobalDouble (const juce::String& key, double defaultValue);

    void setGlobalString (const juce::String& key, const juce::String& value, bool save = false);
    void setGlobalInt (const juce::String& key, int value, bool save = false);
    void setGlobalDouble (const juce::String& key, double value, bool save = false);

    bool changeGlobalString (const juce::String& key, const juce::String& value);
    bool changeGlobalInt (const juce::String& key, int value);
    bool changeGlobalDouble (const juce::String& key, double value);

private:
    /** One settings file and its cached tree. */
    struct Tree
    {
        std::unique_ptr<juce::XmlElement> xml; // cached content; null until first loaded
    };

    juce::String getProductRootTag() const;
    juce::String getGlobalRootTag() const;
    juce::XmlElement& getProductTree();
    juce::XmlElement& getGlobalTree();

    static juce::XmlElement* loadTree (Tree& tree, const juce::String& path, const juce::String& rootTag, bool sort);
    static bool saveTree (const Tree& tree, const juce::String& path);
    static double readDouble (const juce::XmlElement& xml, const juce::String& key, double defaultValue);
    static int readInt (const juce::XmlElement& xml, const juce::String& key, int defaultValue);

    juce::String productName;   // display name of the product, without blanks
    juce::String makerName;     // the maker's name, without blanks
    Tree productSettings;       // the product settings file
    Tree globalSettings;        // the maker-wide settings file

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsStore)
};
