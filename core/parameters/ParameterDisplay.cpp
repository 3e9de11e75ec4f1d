// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterDisplay.h"

#include "core/settings/NumberText.h"

#include <cmath>

namespace quenzil
{
namespace
{
    // Texts reach the parsers from hosts and typed boxes: read without JUCE's reader, whose
    // digit and exponent arithmetic can overflow on long strings.
    float readFloat (const juce::String& text) { return (float) NumberText::readDouble (text); }

    // Squares in double precision and narrows to float once, so the float result carries a single
    // rounding.
    float squareInDouble (float x)
    {
        const double d = (double) x;
        return (float) (d * d);
    }

    float squareRoot (float v)
    {
        return std::pow (v, 0.5f);
    }

    // Builds a range driven only by the two remap functions: an interval of 0 means values are
    // never snapped to steps, and a skew of 1 with no symmetric skew adds no curve of its own.
    juce::NormalisableRange<float> withFunctions (float start, float end,
                                                  juce::NormalisableRange<float>::ValueRemapFunction from0to1,
                                                  juce::NormalisableRange<float>::ValueRemapFunction to0to1)
    {
        juce::NormalisableRange<float> range (start, end, std::move (from0to1), std::move (to0to1));
        range.interval = 0.0f;
        range.skew = 1.0f;
        range.symmetricSkew = false;
        return range;
    }

    juce::NormalisableRange<float> exponentialRange (float start, float end)
    {
        // Geometric mapping that needs both ends above zero: for 20 to 20000, x = 0.5 gives 20 ×
        // √1000 ≈ 632.5, and each equal step of the control multiplies the value by the same
        // factor.
        return withFunctions (start, end,
            [] (float s, float e, float x) { return std::exp (std::log (s) + (std::log (e) - std::log (s)) * x); },
            [] (float s, float e, float v) { return (std::log (v) - std::log (s)) / (std::log (e) - std::log (s)); });
    }

    juce::String decibelText (float v, bool showMinusInfinity)
    {
        if (showMinusInfinity && v == 0.0f)
            return "-inf";

        // A gain of 0.5 gives 20 × log10(0.5) ≈ -6.0 dB, and a gain of 0 without "-inf" gives
        // -100.0 dB.
        float d = v > 0.0f ? 20.0f * std::log10 (v) : -100.0f;

        // Written as a negated comparison so that a NaN result is also pinned to -100.
        if (! (d > -100.0f))
            d = -100.0f;

        return juce::String (d, 1) + " dB";
    }

    float decibelToGain (const juce::String& text)
    {
        const float n = readFloat (text);
        // Text of -6 gives 10^(-0.3) ≈ 0.501; -100 or below, and text that reads as NaN, give a
        // gain of 0.
        return n > -100.0f ? std::pow (10.0f, 0.05f * n) : 0.0f;
    }
} // namespace

juce::NormalisableRange<float> makeParameterRange (int displayType, float start, float end)
{
    switch (displayType)
    {
        // These two ignore start and end: the stored value always runs from 0 to 1, and the text
        // functions scale it by 100.
        case DisplayType::percent:
        case DisplayType::width:
        {
            juce::NormalisableRange<float> range (0.0f, 1.0f);
            range.interval = 0.0f;
            return range;
        }

        case DisplayType::gainUnityAtCentre:
            // Unity sits at the middle of the control: the lower half is a squared line reaching 1
            // at x = 0.5, the upper half a straight line to end. With start 0 and end 4, x = 0.25
            // gives 0.25 and x = 0.75 gives 2.5.
            if (start < 1.0f && end > 1.0f)
                return withFunctions (start, end,
                    [] (float s, float e, float x)
                    {
                        if (x <= 0.5f)
                            return squareInDouble (2.0f * (1.0f - s) * x + s);
                        return 1.0f + 2.0f * (e - 1.0f) * (x - 0.5f);
                    },
                    [] (float s, float e, float v)
                    {
                        if (v <= 1.0f)
                            return (squareRoot (v) - s) * 0.5f / (1.0f - s);
                        return 0.5f / (e - 1.0f) * (v - 1.0f) + 0.5f;
                    });

            // Squared over the whole span: with start 0 and end 1, x = 0.5 gives 0.25.
            if (start < 1.0f)
                return withFunctions (start, end,
                    [] (float s, float e, float x) { return squareInDouble ((e - s) * x + s); },
                    [] (float s, float e, float v) { return (squareRoot (v) - s) / (e - s); });

            return exponentialRange (start, end);

        case DisplayType::gainLog:
        case DisplayType::frequency:
            return exponentialRange (start, end);

        case DisplayType::pan:
        case DisplayType::offset:
            // Also ignores start and end: always -100 to 100, linear, so x = 0.25 gives -50.
            return withFunctions (-100.0f, 100.0f,
                [] (float, float, float x) { return 200.0f * x - 100.0f; },
                [] (float, float, float v) { return (v + 100.0f) * 0.005f; });

        default:
        {
            juce::NormalisableRange<float> range (start, end);
            range.interval = 0.0f;
            return range;
        }
    }
}

juce::String displayTypeValueToText (int displayType, float v)
{
    switch (displayType)
    {
        case DisplayType::percent:
            // Truncates rather than rounds, so 0.999 shows as 99%.
            return juce::String ((int) (100.0f * v)) + "%";

        case DisplayType::gainUnityAtCentre:
            return decibelText (v, true);

        case DisplayType::gainLog:
            return decibelText (v, false);

        case DisplayType::frequency:
            // 1500 shows as "1.5kHz", while 999.5 is not above 999 and shows as "999Hz".
            if (v > 999.0f) return juce::String (v / 1000.0f, 1) + "kHz";
            if (v < 1.0f)   return juce::String (v, 2) + "Hz";
            if (v < 20.0f)  return juce::String (v, 1) + "Hz";
            return juce::String ((int) v) + "Hz";

        case DisplayType::pan:
            if (v > 0.0f) return juce::String ((int) v) + "R";
            if (v < 0.0f) return juce::String ((int) -v) + "L";
            return "Center";

        case DisplayType::width:
            // Exact comparisons: only the three exact values get words, and anything else falls
            // through to a percentage.
            if (v == 0.0f) return "mono";
            if (v == 0.5f) return "off";
            if (v == 1.0f) return "wide";
            return juce::String ((int) (100.0f * v)) + "%";

        case DisplayType::offset:
            // Truncation toward zero means 0.5 shows as "+0".
            if (v > 0.0f) return "+" + juce::String ((int) v);
            if (v < 0.0f) return juce::String ((int) v);
            return "off";

        default:
            // No product parameter uses another type; a plain number keeps such a
            // parameter readable instead of blank.
            return juce::String (v, 2);
    }
}

float displayTypeTextToValue (int displayType, const juce::String& text)
{
    switch (displayType)
    {
        case DisplayType::percent:
        case DisplayType::width:
            return readFloat (text) / 100.0f;

        case DisplayType::gainUnityAtCentre:
        case DisplayType::gainLog:
            return decibelToGain (text);

        case DisplayType::frequency:
            // Only a lower-case k scales: "1.5kHz" gives 1500.
            return text.contains ("k") ? readFloat (text) * 1000.0f : readFloat (text);

        case DisplayType::pan:
            // A left position is typed as a positive number with L, so "30L" gives -30.
            return text.contains ("L") ? -readFloat (text) : readFloat (text);

        case DisplayType::offset:
        {
            const float n = readFloat (text);
            // Nudged away from zero, so a typed 3 is stored as 3.0001; the truncating text above
            // still shows +3 even if the range's conversions bring the value back a hair lower.
            if (n > 0.0f) return n + 0.0001f;
            if (n < 0.0f) return n - 0.0001f;
            return 0.0f;
        }

        default:
            return readFloat (text);
    }
}

ValueToTextFunction makeValueToText (int displayType)
{
    // The type is captured by value; the second and third arguments are ignored, so the text
    // depends only on the value.
    return [displayType] (float value, float, int) { return displayTypeValueToText (displayType, value); };
}

TextToValueFunction makeTextToValue (int displayType)
{
    return [displayType] (const juce::String& text) { return displayTypeTextToValue (displayType, text); };
}
} // namespace quenzil
