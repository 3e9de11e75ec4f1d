// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/notifications/NewsFeed.h"
#include "core/notifications/NotificationProtocol.h"

#include <string_view>

namespace quenzil::NewsFeed
{
namespace
{
// The cache holds an answer with its line endings widened to "\r\n", which at most
// doubles it.
constexpr int maxCacheFileBytes = 2 * newsprotocol::maxAnswerBytes;

// The news format is two levels deep; the XML parser recurses once per level, so a
// deeply nested text could exhaust the thread's stack.
constexpr int maxNestingDepth = 16;

/** False if elements nest deeper than maxDepth. Markup characters are ASCII, so the
    UTF-8 bytes can be scanned directly; comments, CDATA and declarations are skipped. */
bool isNestingWithin (std::string_view xml, int maxDepth)
{
    int depth = 0;
    size_t i = 0;

    const auto skipPast = [&] (std::string_view end)
    {
        const auto found = xml.find (end, i);
        i = found == std::string_view::npos ? xml.size() : found + end.size();
    };

    while ((i = xml.find ('<', i)) != std::string_view::npos)
    {
        const auto rest = xml.substr (i);

        if (rest.substr (0, 4) == "<!--")                 { skipPast ("-->"); continue; }
        if (rest.substr (0, 9) == "<![CDATA[")            { skipPast ("]]>"); continue; }
        if (rest.substr (0, 2) == "<?")                   { skipPast ("?>");  continue; }
        if (rest.substr (0, 2) == "<!")                   { skipPast (">");   continue; }

        const bool closing = rest.size() > 1 && rest[1] == '/';
        char quote = 0, previous = 0;

        for (++i; i < xml.size(); ++i)
        {
            const char c = xml[i];

            if (quote != 0)       { if (c == quote) quote = 0; }
            else if (c == '"' || c == '\'') quote = c;
            else if (c == '>')    break;

            previous = c;
        }

        if (closing)
            --depth;
        else if (previous != '/' && ++depth > maxDepth)
            return false;
    }

    return true;
}

bool isSafeToParse (const juce::String& text, int maxBytes)
{
    if (text.getNumBytesAsUTF8() > (size_t) maxBytes)
        return false;

    // A document type may pull in files or expand entities without bound: the news
    // format needs neither, so an answer that declares one is refused outright.
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return false;

    return isNestingWithin (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()), maxNestingDepth);
}

std::optional<NewsDigest> readWithLimit (const juce::String& text,
                                         int maxBytes,
                                         const juce::String& lastSeenGeneral,
                                         const juce::String& lastSeenProduct,
                                         const std::function<bool()>& shouldStop)
{
    if (! isSafeToParse (text, maxBytes))
        return std::nullopt;

    // Parsed from text with no input source, so nothing outside the text can be loaded.
    juce::XmlDocument document (text);
    const auto root = document.getDocumentElement();

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (newsprotocol::rootTag()))
        return std::nullopt;

    const auto entryTag = newsprotocol::entryTag();
    const auto marker = newsprotocol::productMarker();

    NewsDigest digest;
    bool first = true;
    bool seen = false;

    for (auto* child : root->getChildIterator())
    {
        if (shouldStop != nullptr && shouldStop())
            return std::nullopt;

        if (! child->getTagName().equalsIgnoreCase (entryTag))
            continue;

        if (digest.entries.size() >= newsprotocol::maxEntries)
            break;

        NotificationEntryData entry;
        entry.title = child->getStringAttribute (newsprotocol::titleAttribute());
        entry.text  = child->getStringAttribute (newsprotocol::textAttribute());
        entry.link  = newsprotocol::sanitiseLink (child->getStringAttribute (newsprotocol::linkAttribute()));
        entry.type  = child->getStringAttribute (newsprotocol::typeAttribute());
        digest.entries.add (entry);

        if (entry.type.contains (marker))
        {
            // Product entries count one by one against the last one seen.
            if (! entry.type.equalsIgnoreCase (lastSeenProduct))
            {
                ++digest.numUnread;
                digest.newestProduct = entry.type;
            }
        }
        else
        {
            // General entries come newest first: everything before the last one seen is new.
            seen = seen || entry.type.equalsIgnoreCase (lastSeenGeneral);

            if (! seen)
                ++digest.numUnread;

            if (first)
            {
                digest.newestGeneral = entry.type;
                first = false;
            }
        }
    }

    return digest;
}
} // namespace

std::optional<NewsDigest> read (const juce::String& text,
                                const juce::String& lastSeenGeneral,
                                const juce::String& lastSeenProduct,
                                const std::function<bool()>& shouldStop)
{
    return readWithLimit (text, newsprotocol::maxAnswerBytes, lastSeenGeneral, lastSeenProduct, shouldStop);
}

std::optional<NewsDigest> readFile (const juce::File& file,
                                    const juce::String& lastSeenGeneral,
                                    const juce::String& lastSeenProduct,
                                    const std::function<bool()>& shouldStop)
{
    if (! file.existsAsFile() || file.getSize() > maxCacheFileBytes)
        return std::nullopt;

    return readWithLimit (file.loadFileAsString(), maxCacheFileBytes, lastSeenGeneral, lastSeenProduct, shouldStop);
}
} // namespace quenzil::NewsFeed
