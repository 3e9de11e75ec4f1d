// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/notifications/CurlLibrary.h"

#include <atomic>
#include <dlfcn.h>

namespace quenzil
{
namespace
{
// The names JUCE's lazy loader tries, in its order; it keeps the first that opens.
const char* const libraryNames[] = { "libcurl.so", "libcurl.so.4", "libcurl.so.3" };

// Every function JUCE's lazy loader looks up; one missing makes JUCE fail.
const char* const functionNames[] = {
    "curl_easy_init", "curl_easy_setopt", "curl_easy_cleanup", "curl_easy_getinfo",
    "curl_multi_add_handle", "curl_multi_cleanup", "curl_multi_fdset", "curl_multi_info_read",
    "curl_multi_init", "curl_multi_perform", "curl_multi_remove_handle", "curl_multi_timeout",
    "curl_slist_append", "curl_slist_free_all", "curl_version_info"
};
} // namespace

CurlLibrary::CurlLibrary()
{
    for (auto* name : libraryNames)
    {
        if (auto* opened = dlopen (name, RTLD_LOCAL | RTLD_NOW))
        {
            for (auto* function : functionNames)
            {
                if (dlsym (opened, function) == nullptr)
                {
                    dlclose (opened);
                    return;
                }
            }

            handle = opened;
            return;
        }
    }
}

CurlLibrary::~CurlLibrary()
{
    if (handle != nullptr)
        dlclose (handle);
}

void keepThisLibraryLoaded()
{
    static std::atomic<bool> kept { false };

    if (kept.exchange (true))
        return;

    Dl_info info {};

    if (dladdr (reinterpret_cast<void*> (&keepThisLibraryLoaded), &info) == 0 || info.dli_fname == nullptr)
        return;

    // Takes a reference that is never given back, on a library that is already loaded
    // (no loading happens here), and marks it never to be unloaded.
    dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace quenzil
