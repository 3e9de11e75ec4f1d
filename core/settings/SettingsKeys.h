// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** Every text that names a setting, a data folder or a data file, kept in one place
    so that all readers and writers of a setting agree on its key. The texts are part
    of the files on users' disks: never change one that has shipped. */
namespace SettingsKeys
{
// Maker-wide settings file.
inline constexpr const char* notifications = "QX-pn1";                  // on/off; the news switch and its menu tick
inline constexpr const char* acceleratedDrawing = "QX-AccelerateGUI";   // on/off; the panel draws through OpenGL
inline constexpr const char* swapMouseButtons = "QX-SwapBtn";           // on/off; controls swap the mouse buttons
inline constexpr const char* newestGeneralNotification = "QX-pnG";      // text; newest maker-wide news entry seen
inline constexpr const char* newsServiceAddress = "QX-pnUrl";          // text; news service (https, or http on loopback); empty: the maker's
inline constexpr const char* newsAccessKey = "QX-pnKey";                // text; access key sent to the news service; never shown

// Product settings file.
inline constexpr const char* interfaceScale = "QX-UiScale";             // double; editor scale, 0.5 to 2
inline constexpr const char* newestProductNotification = "QX-pnP";      // text; newest product news entry seen
} // namespace SettingsKeys

/** Folder and file names under the maker's data root. */
namespace DataPaths
{
inline constexpr const char* presetSubFolder = "/Presets/";             // root + this + product name
inline constexpr const char* settingsFolder = "/Settings";
inline constexpr const char* tempFolder = "/Temp";
inline constexpr const char* newsFolder = "/News";                      // inside the temporary folder
inline constexpr const char* settingsFileExtension = ".qxs";
inline constexpr const char* newsFileExtension = ".qxn";
inline constexpr const char* presetFileExtension = ".qxp";
inline constexpr const char* initPresetFileName = "Init.qxp";           // its values become the defaults
inline constexpr const char* settingsRootTagSuffix = "_GLOBAL_SETTINGS"; // product name or upper-case maker name + this
} // namespace DataPaths
