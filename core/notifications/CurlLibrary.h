// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace quenzil
{
/** Holds libcurl loaded for as long as it lives, or tells that it cannot be loaded.

    The plug-in never links libcurl: JUCE opens it the first time a web request is made
    (its lazily loaded curl functions), so that loading the plug-in maps none of curl's
    libraries and a system without libcurl still loads it. JUCE itself does not survive
    a libcurl that fails to load (it uses the missing functions anyway), so every request
    is preceded by this check, which opens the library under the same names in the same
    order as JUCE and looks up every function JUCE will use.

    The reference it holds also keeps libcurl mapped while a request runs, whatever else
    happens to JUCE's own handle meanwhile.
*/
class CurlLibrary
{
public:
    CurlLibrary();
    ~CurlLibrary();

    /** True if libcurl is loaded with every function JUCE needs. */
    bool isLoaded() const noexcept { return handle != nullptr; }

private:
    void* handle = nullptr;  // from dlopen, closed by the destructor

    JUCE_DECLARE_NON_COPYABLE (CurlLibrary)
};

/** Keeps the library that holds this code loaded until the process ends.

    Called when an instance goes away while its news request is still running on a
    thread of its own: that thread runs this library's code to its end, so the host must
    not be able to unload the library under it. Harmless in a program. */
void keepThisLibraryLoaded();
} // namespace quenzil
