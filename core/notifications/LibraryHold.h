// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace quenzil
{
/** A reference of our own on the shared library this code was loaded from (the plug-in),
    held while work of an instance runs on a thread of its own.

    A host may unload the plug-in while an instance of it is still alive: one it never
    deleted, or one whose deletion it asked for on a thread the instance refuses. The
    unload runs the library's exit handlers inside dlclose, with the loader's lock held;
    the handler that ends the news fetches would wait for the instance's fetch there, and
    a fetch that needs the loader on its way (to load libcurl, look up its functions or
    let it go) would wait for that lock: neither would return. While this reference is
    held, the host's dlclose only gives back its own, so the library stays, the fetch ends
    in its own time and nothing runs in unmapped code. An instance that is deleted gives
    its reference back (after its fetch has ended), and the host's dlclose then unloads
    the library as usual.

    Taken and given back on the thread that makes and deletes the instance, never on the
    fetch's own.
*/
class LibraryHold
{
public:
    LibraryHold();
    ~LibraryHold();

private:
    void* handle = nullptr;  // our own dlopen of the library; closed by the destructor

    JUCE_DECLARE_NON_COPYABLE (LibraryHold)
};
} // namespace quenzil
