// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace quenzil
{
/** Finds the maker's data root and makes folders under it exist.

    The root follows the XDG base-directory rules: $XDG_DATA_HOME/<maker>, else
    $HOME/.local/share/<maker>, else the same under the account's home directory from
    the password database. A variable that does not hold an absolute path (unset,
    empty, relative, or starting with a blank) is ignored, as those rules require.
*/
struct DataFolders
{
    /** The data root for the given values, without touching the disk. accountHome is
        used when neither variable is an absolute path; when it is not one either, the
        system's temporary folder stands in. */
    static juce::String dataRootPath (const juce::String& xdgDataHome, const juce::String& home,
                                      const juce::String& accountHome, const juce::String& makerName);

    /** The data root for this process's environment and account, without touching the disk. */
    static juce::String dataRootPathFromEnvironment (const juce::String& makerName);

    /** The home directory of the account running this process, from the password database. */
    static juce::String getAccountHome();

    /** True when the text is usable as a base folder: it starts with "/". */
    static bool isAbsoluteFolder (const juce::String& path) noexcept;

    /** Follows a symbolic link at path to its target, then creates a folder there (with
        any missing parents) when nothing exists yet. A plain file standing there is
        returned unchanged; failures to create are left for the first write to report. */
    static juce::File resolveAndCreate (const juce::String& path);
};
} // namespace quenzil
