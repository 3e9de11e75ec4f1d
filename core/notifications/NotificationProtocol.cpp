// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/notifications/NotificationProtocol.h"

namespace quenzil::newsprotocol
{
juce::String defaultServiceAddress()   { return "https://www.brindlewax.com/api/plugin-news"; }
juce::String accessKeyParameter()      { return "accesskey"; }
juce::String defaultAccessKey()        { return "44c556895d0936d6e394934820c3ab13d3e0ad4efdd5d0897295db95f58bf3b9"; }
juce::String productParameter()        { return "plugin"; }
juce::String versionParameter()        { return "version"; }
juce::String zarvexProductCode()       { return "ZRVX1"; }

// Trims and lower-cases a product code for use as a parameter value, so " AB12 " and "ab12" send
// the same value.
juce::String productParameterValue (const juce::String& productCode)
{
    return productCode.trim().toLowerCase();
}

// The build's version string when the plugin build defines one; otherwise a fixed fallback.
juce::String productVersion()
{
   #ifdef JucePlugin_VersionString
    return JucePlugin_VersionString;
   #else
    return "1.3.1";
   #endif
}

juce::String rootTag()          { return "BrindlewaxNewsFeed"; }
juce::String entryTag()         { return "item"; }
juce::String titleAttribute()   { return "head"; }
juce::String textAttribute()    { return "message"; }
juce::String linkAttribute()    { return "url"; }
juce::String typeAttribute()    { return "cat"; }
juce::String productMarker()    { return "[prod]"; }
// Stands in for a link that must not be opened; sanitiseLink returns it for every refused link.
juce::String noLink()           { return "#"; }

//==============================================================================
namespace
{
/** Characters that a shell treats specially inside double quotes, blanks and controls. */
bool isUnsafeCharacter (juce::juce_wchar c)
{
    // Refuses C0 and C1 controls, DEL, any whitespace (a plain space included) and the quote,
    // backtick, dollar and backslash characters.
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f)
        || juce::CharacterFunctions::isWhitespace (c)
        || c == '"' || c == '\'' || c == '`' || c == '$' || c == '\\';
}

bool hasUnsafeCharacter (const juce::String& text)
{
    // Walks code points up to the terminator, so an empty string has no unsafe character.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isUnsafeCharacter (*p))
            return true;

    return false;
}

/** Lower-case scheme ("https", "http", ...) of an absolute address, or empty. */
juce::String schemeOf (const juce::String& address)
{
    const int colon = address.indexOf ("://");

    if (colon <= 0)
        return {};

    const auto scheme = address.substring (0, colon);

    for (auto p = scheme.getCharPointer(); ! p.isEmpty(); ++p)
        if (! (juce::CharacterFunctions::isLetterOrDigit (*p) || *p == '+' || *p == '-' || *p == '.'))
            return {};

    return scheme.toLowerCase();
}

/** The part between "://" and the first '/', '?' or '#'. */
juce::String authorityOf (const juce::String& address)
{
    const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
    const int end = rest.indexOfAnyOf ("/?#");
    return end < 0 ? rest : rest.substring (0, end);
}

bool isAllDigits (const juce::String& text)
{
    // An empty port such as in "h:" fails here, because an empty text counts as not all digits.
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

/** Splits an authority into host and port; false if it is malformed or holds user info. */
bool splitAuthority (const juce::String& authority, juce::String& host)
{
    // User info is refused outright; sanitiseLink strips it before calling.
    if (authority.isEmpty() || authority.containsChar ('@'))
        return false;

    juce::String portText;

    // A bracketed IPv6 host keeps its brackets: "[::1]:8080" gives host "[::1]" and port "8080".
    // Anything after ']' other than ":digits" fails.
    if (authority.startsWithChar ('['))
    {
        const int close = authority.indexOfChar (']');

        if (close < 0)
            return false;

        host = authority.substring (0, close + 1);
        const auto after = authority.substring (close + 1);

        if (after.isNotEmpty())
        {
            if (! after.startsWithChar (':'))
                return false;

            portText = after.substring (1);

            if (! isAllDigits (portText))
                return false;
        }
    }
    else
    {
        // An unbracketed host ends at the first colon, so "::1" leaves ":1" as the port text,
        // which fails the digit check.
        host = authority.upToFirstOccurrenceOf (":", false, false);

        if (authority.containsChar (':'))
        {
            portText = authority.fromFirstOccurrenceOf (":", false, false);

            if (! isAllDigits (portText))
                return false;
        }
    }

    return host.isNotEmpty();
}

bool isLoopbackHost (const juce::String& host)
{
    if (host.equalsIgnoreCase ("localhost") || host == "[::1]")
        return true;

    juce::StringArray parts;
    parts.addTokens (host, ".", {});

    if (parts.size() != 4)
        return false;

    for (auto& part : parts)
        if (! isAllDigits (part) || part.length() > 3 || part.getIntValue() > 255)
            return false;

    return parts[0].getIntValue() == 127;
}
} // namespace

//==============================================================================
bool isAcceptableServiceAddress (const juce::String& address)
{
    // https is accepted for any well-formed host; plain http only for a loopback host. An empty
    // scheme fails both tests.
    if (hasUnsafeCharacter (address))
        return false;

    const auto scheme = schemeOf (address);
    juce::String host;

    if (! splitAuthority (authorityOf (address), host))
        return false;

    if (scheme == "https")
        return true;

    return scheme == "http" && isLoopbackHost (host);
}

bool isAcceptableRedirect (const juce::String& from, const juce::String& to)
{
    if (! isAcceptableServiceAddress (to))
        return false;

    // The target must pass the same test, and a chain never steps down from https to http. An http
    // start may step up to https.
    return schemeOf (from) != "https" || schemeOf (to) == "https";
}

juce::String resolveRedirect (const juce::String& current, const juce::String& location)
{
    // An absolute target is returned as is, and "//host/p" gets the current scheme. "/p" is joined
    // to the current origin. Dot segments are kept as they are.
    const auto target = location.trim();

    if (target.isEmpty())
        return {};

    if (schemeOf (target).isNotEmpty())
        return target;

    const auto scheme = schemeOf (current);

    // Without a current scheme, nothing relative can be resolved, so the result is empty and the
    // redirect is refused.
    if (scheme.isEmpty())
        return {};

    if (target.startsWith ("//"))
        return scheme + ":" + target;

    const auto origin = scheme + "://" + authorityOf (current);

    if (target.startsWithChar ('/'))
        return origin + target;

    // Relative to the folder of the current path (query and fragment dropped).
    auto path = current.fromFirstOccurrenceOf ("://", false, false)
                       .substring (authorityOf (current).length());
    const int queryStart = path.indexOfAnyOf ("?#");

    if (queryStart >= 0)
        path = path.substring (0, queryStart);

    if (target.startsWithChar ('?'))
        return origin + (path.isEmpty() ? juce::String ("/") : path) + target;

    return origin + path.upToLastOccurrenceOf ("/", false, false) + "/" + target;
}

juce::String sanitiseLink (const juce::String& link)
{
    if (hasUnsafeCharacter (link))
        return noLink();

    const auto scheme = schemeOf (link);

    // A "mailto:" link or a relative link has no "://" scheme and becomes "#".
    if (scheme != "https" && scheme != "http")
        return noLink();

    // User info ("name@") is legal in a link; only the host must be there.
    juce::String host;

    if (! splitAuthority (authorityOf (link).fromLastOccurrenceOf ("@", false, false), host))
        return noLink();

    return link;
}

} // namespace quenzil::newsprotocol
