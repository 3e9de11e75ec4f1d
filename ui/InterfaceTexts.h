// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** The interface's own texts that are ours to choose (titles, questions, fixed entries,
    link addresses), kept in one place beside the settings keys (core/settings/SettingsKeys.h).
    Texts shown to the user pass through juce::translate where they are used. */
namespace zarvex::texts
{
// Notification window.

/** Entry type of the bell's own fixed entries ("nothing new", "switched off"); a type
    containing it is shown with the blank-face icon. News entries of the service carry
    other types, and product news the service's product marker. */
inline constexpr const char* noNewsEntryType = "[none]";

// About window.

// The version line: aboutVersionPrefix, the product version, aboutVersionPlatform and
// aboutVersionArchitecture, then ")". The box is laid out for parts of 8, 8 and 4
// characters.
inline constexpr const char* aboutVersionPrefix = "Version ";
inline constexpr const char* aboutVersionPlatform = " (Linux,";
inline constexpr const char* aboutVersionArchitecture = " x64";

// Three pairs of information lines, a bold heading over a plain line each; the box is
// laid out for 10, 16, 6, 11, 2 and 17 characters.
inline constexpr const char* aboutInformation[6] = {
    "Created by", "Brindlewax Audio",
    "Builds", "CLAP & VST2",
    "UI", "JUCE 7, Open Sans"
};

// The maker's rights notice under the information lines (two lines).
inline constexpr const char* aboutRightsNotice = "Copyright (c) Brindlewax.\nGNU GPL v3 or later.";

// Top bar and links menu.

// The first entry of the links menu: the maker's web address written out.
inline constexpr const char* makerAddressText = "www.brindlewax.com";

// What the links menu opens, in the menu's order: the maker's home page, its chat-server
// invitation and its four social pages.
inline constexpr const char* makerHomePage = "https://www.brindlewax.com/";
inline constexpr const char* makerDiscordInvitation = "https://discord.gg/brindlewax";
inline constexpr const char* makerInstagramPage = "https://www.instagram.com/brindlewax/";
inline constexpr const char* makerTwitterPage = "https://twitter.com/brindlewax";
inline constexpr const char* makerFacebookPage = "https://www.facebook.com/brindlewax";
inline constexpr const char* makerYoutubeChannel = "https://www.youtube.com/@brindlewax";

// Preset browser.

// The greyed last entry of the preset menu when the bounds of its scan of the preset tree
// (folders, presets, entries read) left presets out of it.
inline constexpr const char* presetListCut = "Not all presets are listed";

// Preset saving and deleting, notifications bell.

// The save dialog proposes the current preset's own file, or a file of its name in the
// user folder of the preset tree: the preset folder's path, then this text, then the
// file name.
inline constexpr const char* userPresetSubFolder = "/User/";

// Presets whose path (in lower case) contains this text are the maker's own: saving
// one proposes the user folder instead of overwriting it.
inline constexpr const char* factoryPresetMarker = "factory";

inline constexpr const char* savePresetDialogTitle = "Save Preset";
inline constexpr const char* presetFilePattern = "*.qxp";

// Title of the box that shows why a preset was not saved (the text comes from the save).
inline constexpr const char* savePresetFailedTitle = "Could Not Save Preset";

// A name typed without the preset extension gets it; if that file exists already, this
// question (prefix, preset name, suffix) comes before it is replaced.
inline constexpr const char* replacePresetTitle = "Replace Preset";
inline constexpr const char* replacePresetQuestionPrefix = "A preset named \"";
inline constexpr const char* replacePresetQuestionSuffix = "\" already exists. Replace it?";

// The delete question: the text, the preset's name, then "?".
inline constexpr const char* deletePresetTitle = "Delete Preset";
inline constexpr const char* deletePresetQuestion = "Are you sure you want to delete ";

// Shown when the preset could not be moved to the trash; the file stays where it was.
inline constexpr const char* deletePresetFailedTitle = "Could Not Delete Preset";
inline constexpr const char* deletePresetFailedText = "The preset could not be moved to the trash.";

// The bell's own entries (type noNewsEntryType, no link).
inline constexpr const char* noNewsEntryTitle = "No news today";
inline constexpr const char* noNewsEntryText = "There are no notifications for you at the moment.";
inline constexpr const char* newsOffEntryTitle = "Notifications disabled";
inline constexpr const char* newsOffEntryText = "Switch notifications on in the options menu to read news.";

// Options menu.
inline constexpr const char* optionsStereoLink = "Stereo Link Compressors";
inline constexpr const char* optionsInterfaceSize = "Window Size";
inline constexpr const char* optionsInterfaceSmall = "Small";
inline constexpr const char* optionsInterfaceNormal = "Standard";
inline constexpr const char* optionsInterfaceLarge = "Big";
inline constexpr const char* optionsSettings = "Copy/Paste Preset";
inline constexpr const char* optionsCopySettings = "Copy to Clipboard";
inline constexpr const char* optionsPasteSettings = "Paste from Clipboard";
inline constexpr const char* optionsNotifications = "Notifications";
inline constexpr const char* optionsSwapMouseButtons = "Swap Mouse Buttons";
inline constexpr const char* optionsAcceleratedDrawing = "OpenGL Rendering";
inline constexpr const char* optionsHelp = "Online Manual";
inline constexpr const char* optionsAbout = "About";

// The product's help page, opened by the options menu.
inline constexpr const char* helpPage = "https://www.brindlewax.com/zarvex/manual/";
} // namespace zarvex::texts
