// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace quenzil
{
/** Reads the XML that reaches the plug-in from outside (settings and preset files,
    the clipboard, host state).

    Every format we read keeps its data in the attributes of one root element, so only
    that element is parsed: child elements are skipped, which also keeps a deeply
    nested text from exhausting the stack. A document with a DOCTYPE or an entity
    declaration is refused: the parser would otherwise open files named by external
    entities and expand self-referencing entities without limit. So is a text that
    stops before its end, which the parser would take for a shorter element. Files are
    read as text first, so the parser never has a place to load anything from.
*/
struct SafeXml
{
    /** The root element of an XML text, or null when it is not XML or declares a DTD. */
    static std::unique_ptr<juce::XmlElement> parseText (const juce::String& text);

    /** The root element of an XML file, or null when the file cannot be read. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);
};
} // namespace quenzil
