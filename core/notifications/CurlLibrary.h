// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <curl/curl.h>

namespace quenzil
{
/** libcurl, opened for the news request, or the news that it cannot be.

    The plug-in never links libcurl: it is opened the first time a request is made, so that
    loading the plug-in maps none of curl's libraries and a system without libcurl still
    loads it, without news. Only the declarations of curl's header are used here.

    A request must be able to end at once when its instance goes, even while a name lookup
    hangs. The system's lookup cannot be interrupted, so the libcurl opened here must do it
    where it can be left behind: in a resolver thread of its own that it lets go on abandon
    (CURLOPT_QUICK_EXIT, libcurl 7.87.0 and later), or without threads at all (c-ares). A
    libcurl that can do neither counts as missing.

    Such a resolver thread runs libcurl's code until the system answers, long after the
    request and the plug-in may have gone, so libcurl, once accepted, stays loaded for the
    rest of the process. It never refers to the plug-in's code once a request has ended.
*/
class CurlLibrary
{
public:
    CurlLibrary();
    ~CurlLibrary();

    /** True if libcurl is loaded with every function used here, can abandon a lookup and has
        set itself up, the TLS library it uses included (curl_global_init). */
    bool isLoaded() const noexcept { return handle != nullptr; }

    // The functions, valid while isLoaded().
    decltype (&::curl_easy_init) easyInit = nullptr;
    decltype (&::curl_easy_setopt) easySetopt = nullptr;
    decltype (&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype (&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype (&::curl_multi_init) multiInit = nullptr;
    decltype (&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype (&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype (&::curl_multi_perform) multiPerform = nullptr;
    decltype (&::curl_multi_poll) multiPoll = nullptr;
    decltype (&::curl_multi_wakeup) multiWakeup = nullptr;
    decltype (&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype (&::curl_multi_cleanup) multiCleanup = nullptr;
    decltype (&::curl_slist_append) slistAppend = nullptr;
    decltype (&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype (&::curl_version_info) versionInfo = nullptr;
    decltype (&::curl_global_init) globalInit = nullptr;

private:
    bool lookUpFunctions();
    bool canAbandonNameLookups() const;

    void* handle = nullptr;  // from dlopen, closed by the destructor

    JUCE_DECLARE_NON_COPYABLE (CurlLibrary)
};
} // namespace quenzil
