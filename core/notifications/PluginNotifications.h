// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/notifications/NewsFeed.h"
#include "core/notifications/NewsRequest.h"
#include "core/notifications/NotificationEntryData.h"
#include "core/settings/SettingsStore.h"

#include <memory>

namespace quenzil
{
/** The maker's news for this product: fetched at most once per instance, and through the
    cache file at most about once a day, then parsed into entries with an unread count.

    checkNotifications() either reads a fresh cache at once, on the calling thread, or
    starts the fetch on a thread of its own ("BrindlewaxPN"), which makes the one web
    request, caches a good answer and parses it. The entries, the newest identities and
    the unread count are built apart and handed over whole under a lock, so the message
    thread sees either the old or the new list, never one being filled.

    A fetch that fails (no connection, no answer, an error answer) where the cache was just
    created empty leaves it empty and dated now, so the next request is made a day later; an
    older cache keeps its content and date. A fetch cancelled because its service goes leaves
    the cache as it was, a new one as never fetched, so the next instance asks. While a name
    lookup that an earlier fetch left behind still runs, no request is made and the cache is
    shown as it is.

    Destroying the service cancels a fetch still running and waits for its thread, which
    ends within milliseconds whatever the network does (see NewsRequest): nothing of the
    fetch runs once the destructor has returned. The same happens to every live fetch when
    the process exits, before the TLS library's own clean-up. From its start until then a
    fetch holds the plug-in's library, so that a host unloading it with the service still
    alive (an instance never deleted) leaves it loaded instead of waiting for the fetch.
*/
class PluginNotifications
{
public:
    explicit PluginNotifications (const juce::String& productCode);
    ~PluginNotifications();

    /** Reads the settings, then parses a fresh cache or starts the fetch. Call once. */
    void checkNotifications();

    /** Parses the cache file and, if it is a news answer, publishes its entries. */
    void parseNewsFile();

    int getNumEntries() const;
    int getNumUnread() const;

    /** A copy of the entries in document order. */
    juce::Array<NotificationEntryData> getEntries() const;

    /** Counts everything as seen and stores the newest identities in the settings files.
        Message thread. */
    void markNotificationsRead();

    /** True while the fetch runs. */
    bool isThreadRunning() const;

    /** Waits until the fetch has ended, at most timeoutMs (a negative time: no limit);
        true if it has. */
    bool waitForThreadToExit (int timeoutMs) const;

    /** Name of the fetch's thread. */
    static juce::String getThreadName();

private:
    struct Fetch;

    std::unique_ptr<Fetch> fetch;  // what the service and its fetch's thread share, the thread included
    SettingsStore settings;        // this service's own store

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNotifications)
};
} // namespace quenzil
