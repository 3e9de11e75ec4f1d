// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** Everything the plug-in and the maker's news service must agree on, in one place.

    docs/news-service.md describes the same texts for whoever writes the service; a
    change here is a change of the wire format and must be made there too.
*/
namespace quenzil::newsprotocol
{
//==============================================================================
// The request: one POST with three form fields.

/** Where the news comes from unless the maker-wide settings name a mirror. */
juce::String defaultServiceAddress();

/** Form field carrying the access key (its value comes from the maker-wide settings). */
juce::String accessKeyParameter();

/** Built-in access key, used while the maker-wide settings hold no other. Never logged or shown. */
juce::String defaultAccessKey();

/** Form field naming the product, and its value derived from a product code. */
juce::String productParameter();
juce::String productParameterValue (const juce::String& productCode);

/** Form field carrying the plug-in's version, and that version. */
juce::String versionParameter();
juce::String productVersion();

/** The code the Zarvex processor hands to its notifications service. */
juce::String zarvexProductCode();

//==============================================================================
// The answer: <BrindlewaxNewsFeed><item head=".." message=".." url=".." cat=".."/>...</BrindlewaxNewsFeed>

juce::String rootTag();           // compared ignoring case
juce::String entryTag();          // compared ignoring case
juce::String titleAttribute();
juce::String textAttribute();
juce::String linkAttribute();
juce::String typeAttribute();

/** An entry whose type contains this text (case-sensitive) is about this product. */
juce::String productMarker();

/** Shown instead of a link that may not reach the browser; means "no link". */
juce::String noLink();

//==============================================================================
// Limits of the exchange.

constexpr int maxAnswerBytes       = 256 * 1024;  // larger answers (and cache files) are refused
constexpr int maxEntries           = 100;         // entries beyond this are ignored
constexpr int connectionTimeoutMs  = 10000;       // also the longest stall tolerated mid-transfer
constexpr int stalledBytesPerSecond = 100;        // a transfer slower than this is stalled
constexpr int maxRedirects         = 5;
constexpr double maxCacheAgeHours  = 24.0;        // an older cache is fetched again

//==============================================================================
// Checks on texts that come from outside.

/** True for an https address, or a plain http address whose host is a loopback address
    (127.x.x.x, localhost, [::1]); false for anything else, including user-info parts. */
bool isAcceptableServiceAddress (const juce::String& address);

/** True if a redirect from `from` to the absolute address `to` may be followed: `to` must
    be an acceptable service address, and a chain that began on https stays on https. */
bool isAcceptableRedirect (const juce::String& from, const juce::String& to);

/** Turns a Location header into an absolute address relative to `current`; empty if it
    cannot be resolved. */
juce::String resolveRedirect (const juce::String& current, const juce::String& location);

/** Keeps a link only if it is an absolute http(s) address free of quotes, backquotes,
    dollar signs, backslashes, blanks and control characters, since the browser launcher
    hands it to a shell; anything else becomes noLink(). */
juce::String sanitiseLink (const juce::String& link);

} // namespace quenzil::newsprotocol
