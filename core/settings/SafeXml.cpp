// SPDX-License-Identifier: GPL-3.0-or-later
#include "SafeXml.h"

namespace quenzil
{
std::unique_ptr<juce::XmlElement> SafeXml::parseText (const juce::String& text)
{
    // Markup is case-sensitive, but nothing we write ever holds either word, so any
    // spelling is refused.
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return {};

    // Every complete document ends with ">"; JUCE's parser would take the attributes
    // of a text cut short in the middle of its root element as if they were all.
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    juce::XmlDocument document (text);
    return document.getDocumentElement (true);
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return parseText (file.loadFileAsString());
}
} // namespace quenzil
