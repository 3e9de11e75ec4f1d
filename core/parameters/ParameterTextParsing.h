// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quenzil
{
/** A parameter's value read from a text that comes from outside, such as a host that
    turns a typed text into a value.

    The parameters' own text parsers never refuse: a word they do not know reads as 0.
    Here such a text is refused instead, and a value is chosen that shows the same text
    again, so a host that goes from text to value and back to text sees what was typed. */
namespace ParameterTextParsing
{
    /** Whether the text can name a value of the parameter: one of the parameter's own texts
        at either end or at its default; for a switch one of the words a switch reads or a
        whole number; otherwise a text that starts with a number (or "inf"). Letter case
        and surrounding blanks do not matter. */
    bool isPlausibleText (const juce::AudioProcessorParameter& parameter, bool isSwitch, const juce::String& text);

    /** The normalised value nearest to parsed whose text is exactly wanted; parsed, limited
        to 0..1, when no value near it shows that text. A value read from "53%" may sit a
        hair below 0.53 and show as "52%". */
    float valueShowingText (const juce::AudioProcessorParameter& parameter, float parsed, const juce::String& wanted);

    /** The normalised value for the text, or nothing when the text is implausible or reads
        as no finite number. A switch gives its parser's value as it stands; other
        parameters the nearest value that shows the text. */
    std::optional<float> readValue (const juce::AudioProcessorParameter& parameter, bool isSwitch, const juce::String& text);
} // namespace ParameterTextParsing
} // namespace quenzil
