// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace zarvex::test
{
/** A readable name for a parameterised case made from a text: letters and digits stay,
    "-" becomes "Minus", "." becomes "_", anything else "_"; an empty text is "Empty". */
inline std::string caseName (const juce::String& text)
{
    if (text.isEmpty())
        return "Empty";

    std::string name;

    for (auto c : text)
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
            name += (char) c;
        else if (c == '-')
            name += "Minus";
        else
            name += '_';
    }

    return name;
}

/** The same for a number, e.g. 0.5 -> "0_5", -4 -> "Minus4". */
inline std::string caseName (double value)
{
    return caseName (juce::String (value));
}
} // namespace zarvex::test
