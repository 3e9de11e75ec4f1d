// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/notifications/LibraryHold.h"

#include <dlfcn.h>

namespace quenzil
{
namespace
{
// An object of this library, whose address names the library to the loader.
const char anchor = 0;
} // namespace

LibraryHold::LibraryHold()
{
    Dl_info info {};

    // The loader's own name for the library: opening it again without loading anything
    // finds that library, whatever path it was loaded by and wherever the host is now.
    if (dladdr (&anchor, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == 0)
        return;

    // In a program that links this code it finds nothing or the program, which is never
    // unloaded either way.
    handle = dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

LibraryHold::~LibraryHold()
{
    if (handle != nullptr)
        dlclose (handle);
}
} // namespace quenzil
