// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace quenzil
{
/** Hands web addresses and folders to the desktop's opener, `xdg-open`.

    JUCE's own launchers pass the text to `/bin/sh -c` inside double quotes, so a link
    from the news service or a folder path taken from the environment could run a command
    (`$(...)`, backquotes, a quote). Here the text is checked first and then given to
    `xdg-open` as one argument of its own, without a shell. The opener runs detached: the
    call returns at once and leaves no child process to reap.
*/
struct DesktopLauncher
{
    /** True for an absolute http or https address (the scheme in any letter case) with a
        host, free of blanks, control characters, quotes, backquotes, dollar signs and
        backslashes. */
    static bool isOpenableWebAddress (const juce::String& address);

    /** Opens a web address in the default browser, its scheme written in lower case;
        false (and nothing started) when the address fails the check above or the opener
        could not be started. */
    static bool openWebAddress (const juce::String& address);

    /** Shows an existing folder in the file manager; false when it is not an existing
        folder given by an absolute path, or the opener could not be started. */
    static bool openFolder (const juce::File& folder);

private:
    /** Starts `xdg-open argument` detached, searching PATH for the opener. */
    static bool startOpener (const juce::String& argument);
};
} // namespace quenzil
