// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** The interface's own texts that are ours to choose (titles, questions, fixed entries,
    link addresses), kept in one place beside the settings keys (core/settings/SettingsKeys.h).
    Texts shown to the user pass through juce::translate where they are used. */
namespace zarvex::texts
{
// Notification window.

// About window.

// Top bar and links menu.

// Preset saving and deleting, notifications bell.

// Options menu.
} // namespace zarvex::texts
