// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/notifications/CurlLibrary.h"

#include <dlfcn.h>

namespace quenzil
{
namespace
{
// The names libcurl 4 goes by: the runtime library, then the development link.
const char* const libraryNames[] = { "libcurl.so.4", "libcurl.so" };

// The first release whose threaded resolver lets go of a lookup on CURLOPT_QUICK_EXIT.
constexpr unsigned int firstVersionWithQuickExit = 0x075700;  // 7.87.0

template <typename Function>
bool lookUp (void* library, Function& function, const char* name)
{
    function = reinterpret_cast<Function> (dlsym (library, name));
    return function != nullptr;
}
} // namespace

CurlLibrary::CurlLibrary()
{
    for (auto* name : libraryNames)
    {
        if (auto* opened = dlopen (name, RTLD_LOCAL | RTLD_NOW))
        {
            handle = opened;

            // Sets up libcurl and its TLS library here rather than in the first transfer, so
            // that the caller knows when that has happened (once set up, a call only counts).
            if (lookUpFunctions() && canAbandonNameLookups() && globalInit (CURL_GLOBAL_DEFAULT) == CURLE_OK)
            {
                // Marks the library never to be unloaded, with a reference that is never
                // given back (nothing is loaded here: it is open already).
                dlopen (name, RTLD_LOCAL | RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            else
            {
                dlclose (handle);
                handle = nullptr;
            }

            return;
        }
    }
}

CurlLibrary::~CurlLibrary()
{
    if (handle != nullptr)
        dlclose (handle);
}

bool CurlLibrary::lookUpFunctions()
{
    return lookUp (handle, easyInit, "curl_easy_init")
        && lookUp (handle, easySetopt, "curl_easy_setopt")
        && lookUp (handle, easyGetinfo, "curl_easy_getinfo")
        && lookUp (handle, easyCleanup, "curl_easy_cleanup")
        && lookUp (handle, multiInit, "curl_multi_init")
        && lookUp (handle, multiAddHandle, "curl_multi_add_handle")
        && lookUp (handle, multiRemoveHandle, "curl_multi_remove_handle")
        && lookUp (handle, multiPerform, "curl_multi_perform")
        && lookUp (handle, multiPoll, "curl_multi_poll")
        && lookUp (handle, multiWakeup, "curl_multi_wakeup")
        && lookUp (handle, multiInfoRead, "curl_multi_info_read")
        && lookUp (handle, multiCleanup, "curl_multi_cleanup")
        && lookUp (handle, slistAppend, "curl_slist_append")
        && lookUp (handle, slistFreeAll, "curl_slist_free_all")
        && lookUp (handle, versionInfo, "curl_version_info")
        && lookUp (handle, globalInit, "curl_global_init");
}

bool CurlLibrary::canAbandonNameLookups() const
{
    const auto* info = versionInfo (CURLVERSION_NOW);

    if (info == nullptr || (info->features & CURL_VERSION_ASYNCHDNS) == 0)
        return false;  // the lookup would block the request's own thread

    const bool resolvesWithoutThreads = info->age >= CURLVERSION_SECOND && info->ares != nullptr;
    return resolvesWithoutThreads || info->version_num >= firstVersionWithQuickExit;
}
} // namespace quenzil
