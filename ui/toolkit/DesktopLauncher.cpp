// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopLauncher.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quenzil
{
namespace
{
/** Length of the "http://" or "https://" that starts an address, in any letter case
    (schemes are case-insensitive); 0 for any other start. */
int webSchemeLength (const juce::String& address)
{
    for (const char* scheme : { "https://", "http://" })
        if (address.startsWithIgnoreCase (scheme))
            return (int) std::strlen (scheme);

    return 0;
}
} // namespace

bool DesktopLauncher::isOpenableWebAddress (const juce::String& address)
{
    const auto schemeLength = webSchemeLength (address);

    if (schemeLength == 0)
        return false;

    const auto rest = address.substring (schemeLength);

    if (rest.isEmpty() || rest.startsWithChar ('/'))
        return false;

    for (auto c : address)
        if (c <= 0x20 || c == 0x7f || juce::String ("\"'`$\\").containsChar (c))
            return false;

    return true;
}

bool DesktopLauncher::openWebAddress (const juce::String& address)
{
    if (! isOpenableWebAddress (address))
        return false;

    // The opener picks its handler by the scheme as written; the lower-case form is the
    // one every desktop registers.
    const auto schemeLength = webSchemeLength (address);
    return startOpener (address.substring (0, schemeLength).toLowerCase() + address.substring (schemeLength));
}

bool DesktopLauncher::openFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    if (! path.startsWithChar ('/') || ! folder.isDirectory())
        return false;

    // A leading "-" cannot occur in an absolute path, so the opener never reads the
    // path as an option.
    return startOpener (path);
}

bool DesktopLauncher::startOpener (const juce::String& argument)
{
    // Everything the child needs is prepared before fork: after it, only calls that are
    // safe in the child of a multithreaded process are made.
    const std::string opener ("xdg-open");
    const std::string text (argument.toStdString());
    char* const argv[] = { const_cast<char*> (opener.c_str()), const_cast<char*> (text.c_str()), nullptr };

    const pid_t child = fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // The intermediate child starts the opener in a new session and exits at once,
        // so the opener is adopted by init and the host is left no zombie to reap.
        setsid();

        if (fork() == 0)
        {
            // The host's descriptors (audio devices, sockets) stay with the host.
            syscall (SYS_close_range, 3u, ~0u, 0u);
            execvp (argv[0], argv);
            _exit (127);
        }

        _exit (0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace quenzil
