// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/notifications/NewsFeed.h"
#include "core/notifications/NewsRequest.h"
#include "core/notifications/NotificationEntryData.h"
#include "core/settings/SettingsStore.h"

#include <mutex>

namespace quenzil
{
/** The maker's news for this product: fetched at most once per instance, and through the
    cache file at most about once a day, then parsed into entries with an unread count.

    checkNotifications() either reads a fresh cache at once, on the calling thread, or
    starts this thread ("BrindlewaxPN"), which makes the one web request, caches a good
    answer and parses it. The entries, the newest identities and the unread count are built
    apart and handed over whole under a lock, so the message thread sees either the old or
    the new list, never one being filled. The destructor aborts a request in progress.
*/
class PluginNotifications : public juce::Thread
{
public:
    explicit PluginNotifications (const juce::String& productCode);
    ~PluginNotifications() override;

    /** Reads the settings, then parses a fresh cache or starts the fetch. Call once. */
    void checkNotifications();

    /** The fetch; runs on this object's thread. */
    void run() override;

    /** Parses the cache file and, if it is a news answer, publishes its entries. */
    void parseNewsFile();

    int getNumEntries() const;
    int getNumUnread() const;

    /** A copy of the entries in document order. */
    juce::Array<NotificationEntryData> getEntries() const;

    /** Counts everything as seen and stores the newest identities in the settings files.
        Message thread. */
    void markNotificationsRead();

private:
    void publish (NewsDigest digest);

    juce::String productCode;      // chosen by the product, sent in derived form
    juce::String lastSeenGeneral;  // newest general identity seen, from the maker-wide file
    juce::String lastSeenProduct;  // newest product identity seen, from the product file
    juce::String serviceAddress;   // read before the thread starts; the thread touches no settings
    juce::String accessKey;        // likewise; never logged or shown
    juce::File newsFile;           // the cache
    SettingsStore settings;        // this service's own store
    NewsRequest request;           // the one web request, abortable from the destructor

    mutable std::mutex publishedLock;  // guards published
    NewsDigest published;              // entries, newest identities and unread count, replaced whole

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNotifications)
};
} // namespace quenzil
