// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/clap/ClapAbi.h"

namespace zarvex::clap
{
/** The plug-in pointers of the instances that exist right now.

    A host hands every call a plug-in pointer; only one that is listed here may be
    dereferenced. A pointer the host made up, copied or kept past destroy is refused
    without reading anything through it.

    Changes are made under a mutex (an instance is added while it is created and removed
    first thing while it is destroyed, both on the host's main thread). Lookups take no
    lock and allocate nothing, so the audio thread can check every call it makes. A
    lookup proves that the pointer was live when it was checked; that it stays live for
    the rest of the call is the host's side of the contract (no instance is destroyed
    while one of its calls runs on another thread). */
class LiveInstances
{
public:
    /** Lists a plug-in pointer. Throws std::bad_alloc when no slot can be made. */
    static void add (const Plugin* plugin);

    /** Withdraws a plug-in pointer; no effect when it is not listed. */
    static void remove (const Plugin* plugin) noexcept;

    /** True when the pointer belongs to an instance that exists. Lock-free. */
    static bool contains (const Plugin* plugin) noexcept;
};
} // namespace zarvex::clap
