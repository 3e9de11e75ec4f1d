// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quenzil
{
/** Display types of a float parameter: each selects a value mapping and both texts. */
namespace DisplayType
{
    enum
    {
        percent = 0,      // 0..1 shown as a truncated percentage
        gainUnityAtCentre = 2, // gain with 1.0 at the middle, shown in dB
        gainLog = 3,      // exponential gain range, shown in dB
        frequency = 4,    // exponential frequency range, shown in Hz or kHz
        pan = 8,          // -100..100 shown as L, R or Center
        width = 9,        // 0..1 with named points mono, off and wide
        offset = 10       // -100..100 shown as a signed whole number or off
    };
}

using ValueToTextFunction = std::function<juce::String (float value, float normalisedValue, int maximumLength)>;
using TextToValueFunction = std::function<float (const juce::String&)>;

/** The range (and so the value mapping) of a float parameter of the given display type. */
juce::NormalisableRange<float> makeParameterRange (int displayType, float start, float end);

/** Text of a value in range units for the display type. */
juce::String displayTypeValueToText (int displayType, float value);

/** Value in range units that the display type reads from a text. */
float displayTypeTextToValue (int displayType, const juce::String& text);

ValueToTextFunction makeValueToText (int displayType);
TextToValueFunction makeTextToValue (int displayType);
} // namespace quenzil
