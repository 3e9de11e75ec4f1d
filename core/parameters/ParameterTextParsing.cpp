// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterTextParsing.h"

#include <cmath>

namespace quenzil::ParameterTextParsing
{
namespace
{
    constexpr int longestText = 1024; // room for any text a parameter shows
} // namespace

bool isPlausibleText (const juce::AudioProcessorParameter& parameter, bool isSwitch, const juce::String& text)
{
    const auto trimmed = text.trim().toLowerCase();

    if (trimmed.isEmpty())
        return false;

    // The parameter's own texts at the ends and at its default always read back.
    for (float v : { 0.0f, 1.0f, parameter.getDefaultValue() })
        if (trimmed == parameter.getText (v, longestText).trim().toLowerCase())
            return true;

    if (isSwitch)
    {
        static const juce::StringArray words { "on", "off", "yes", "no", "true", "false",
                                               "enable", "enabled", "disable", "disabled" };

        if (words.contains (trimmed))
            return true;

        const auto digits = trimmed.trimCharactersAtStart ("+-");
        return digits.isNotEmpty() && digits.containsOnly ("0123456789");
    }

    // A number must lead: an optional sign, then digits, optionally around a point.
    auto rest = trimmed.trimCharactersAtStart ("+-");

    if (rest.startsWith ("inf"))
        return true;

    if (rest.startsWithChar ('.'))
        rest = rest.substring (1);

    return rest.isNotEmpty() && juce::CharacterFunctions::isDigit (rest[0]);
}

float valueShowingText (const juce::AudioProcessorParameter& parameter, float parsed, const juce::String& wanted)
{
    // The nearest value that shows the text is found by walking outwards from the
    // parsed one, first by single steps of the float grid, then by small distances.
    const float start = juce::jlimit (0.0f, 1.0f, parsed);

    auto shows = [&parameter, &wanted] (float v) { return v >= 0.0f && v <= 1.0f && parameter.getText (v, longestText) == wanted; };

    if (shows (start))
        return start;

    float up = start, down = start;

    for (int step = 0; step < 64; ++step)
    {
        up = std::nextafter (up, 2.0f);
        down = std::nextafter (down, -1.0f);

        if (shows (up))
            return up;

        if (shows (down))
            return down;
    }

    for (float distance : { 1.0e-6f, 1.0e-5f, 1.0e-4f })
    {
        if (shows (start + distance))
            return start + distance;

        if (shows (start - distance))
            return start - distance;
    }

    return start;
}

std::optional<float> readValue (const juce::AudioProcessorParameter& parameter, bool isSwitch, const juce::String& text)
{
    if (! isPlausibleText (parameter, isSwitch, text))
        return std::nullopt;

    const auto wanted = text.trim();
    const float parsed = parameter.getValueForText (wanted);

    if (! std::isfinite (parsed))
        return std::nullopt;

    return isSwitch ? parsed : valueShowingText (parameter, parsed, wanted);
}
} // namespace quenzil::ParameterTextParsing
