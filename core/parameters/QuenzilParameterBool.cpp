// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuenzilParameterBool.h"

#include "core/settings/NumberText.h"

#include <cmath>

namespace quenzil
{
// The host sees the decimal text of index as the identifier, while the ParameterID's own text
// becomes the name; labels[0] is the off text and labels[1] the on text.
QuenzilParameterBool::QuenzilParameterBool (const juce::ParameterID& nameAndVersion, int index, bool defaultState,
                                            ParameterChangeCallback callback, const juce::StringArray& labels)
    : juce::RangedAudioParameter (juce::ParameterID { juce::String (index), nameAndVersion.getVersionHint() },
                                  nameAndVersion.getParamID()),
      offLabel (labels[0]),
      onLabel (labels[1]),
      onChange (std::move (callback))
{
    // Value, default and ramp all start at exactly 0 or 1, so the first block plays the default
    // state rather than ramping towards it.
    const float initial = defaultState ? 1.0f : 0.0f;
    value.store (initial);
    defaultValue = initial;
    ramp.jumpTo (initial);

    // The labels join the fixed words so that the parameter's own texts read back as their state.
    onWords = { "on", "yes", "true", "enable", "enabled", onLabel };
    offWords = { "off", "no", "false", "disable", "disabled", offLabel };
}

QuenzilParameterBool::~QuenzilParameterBool() = default;

float QuenzilParameterBool::getValue() const
{
    return value.load (std::memory_order_relaxed);
}

void QuenzilParameterBool::setValue (float newValue)
{
    // A non-finite value leaves the parameter as it was.
    if (! std::isfinite (newValue))
        return;

    // Hosts may send fractions (0.7 stays 0.7), but never more than the range.
    const float stored = juce::jlimit (0.0f, 1.0f, newValue);
    value.store (stored);
    std::atomic_thread_fence (std::memory_order_seq_cst);

    // The target is only set when it changes, so repeated sends of the same value leave a running
    // ramp alone.
    if (stored != ramp.getTarget())
        ramp.setTarget (stored);

    if (onChange)
        onChange (getName (50), getValue());
}

float QuenzilParameterBool::getDefaultValue() const
{
    return defaultValue;
}

juce::String QuenzilParameterBool::getText (float normalised, int) const
{
    // The threshold matches isOn: 0.7 shows the on label, 0.3 the off label.
    return normalised >= 0.5f ? onLabel : offLabel;
}

float QuenzilParameterBool::getValueForText (const juce::String& text) const
{
    return parseWord (text) ? 1.0f : 0.0f;
}

bool QuenzilParameterBool::parseWord (const juce::String& text) const
{
    const auto lower = text.toLowerCase();

    // On words are tried first, so a text found in both lists, such as an off label of "on", reads
    // as on.
    for (const auto& word : onWords)
        if (lower == word)
            return true;

    for (const auto& word : offWords)
        if (lower == word)
            return false;

    // Any other text falls back to its integer: "2" reads as on, "0" as off.
    return NumberText::readInt (text) != 0;
}

void QuenzilParameterBool::makeCurrentValueDefault()
{
    // The stored value is kept as it stands, so a fraction such as 0.7 can become the default.
    defaultValue = getValue();
}
} // namespace quenzil
