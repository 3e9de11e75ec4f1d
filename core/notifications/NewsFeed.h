// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/notifications/NotificationEntryData.h"

#include <functional>
#include <optional>

namespace quenzil
{
/** The entries of one news answer with what the user has not seen yet. It is built whole
    on one thread and then handed over, so a reader never sees a list being filled. */
struct NewsDigest
{
    juce::Array<NotificationEntryData> entries;  // in document order, at most maxEntries
    juce::String newestGeneral;                  // type of the first general entry
    juce::String newestProduct;                  // type of the last unseen product entry
    int numUnread = 0;                           // entries the user has not seen
};

/** Reads the news answer format (see docs/news-service.md). */
namespace NewsFeed
{
    /** Parses a news answer and counts the unread entries against the identities the user
        saw last. Empty when the text is unsafe, unparsable, has another root tag, or when
        shouldStop returns true during the walk. Links that may not reach the browser are
        replaced by "#". */
    std::optional<NewsDigest> read (const juce::String& text,
                                    const juce::String& lastSeenGeneral,
                                    const juce::String& lastSeenProduct,
                                    const std::function<bool()>& shouldStop = {});

    /** The same for a cache file, which holds an answer with "\r\n" line endings. */
    std::optional<NewsDigest> readFile (const juce::File& file,
                                        const juce::String& lastSeenGeneral,
                                        const juce::String& lastSeenProduct,
                                        const std::function<bool()>& shouldStop = {});
}
} // namespace quenzil
