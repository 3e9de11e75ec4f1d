// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "QuenzilParameterFloat.h"

namespace quenzil
{
/** A two-state switch with its own labels, a word parser, a change callback and a ramp.

    The stored value is what the host sent (limited to 0..1, not rounded): consumers and
    the text compare it with 0.5.
*/
class QuenzilParameterBool : public juce::RangedAudioParameter
{
public:
    /** labels: the off text, then the on text. */
    QuenzilParameterBool (const juce::ParameterID& nameAndVersion, int index, bool defaultState,
                          ParameterChangeCallback onChange, const juce::StringArray& labels);
    ~QuenzilParameterBool() override;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::String getText (float normalised, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** True when the stored value is at least 0.5. */
    bool isOn() const noexcept { return getValue() >= 0.5f; }

    /** Reads a word as on or off: fixed words and the labels, else the text's integer. */
    bool parseWord (const juce::String& text) const;

    /** Makes the current value the default (used when the "Init" preset sets the defaults). */
    void makeCurrentValueDefault();

    LinearRamp& getRamp() noexcept { return ramp; }
    const LinearRamp& getRamp() const noexcept { return ramp; }

private:
    juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f }; // fixed 0..1 in one step
    std::atomic<float> value { 0.0f };                        // last value set, 0..1
    float defaultValue = 0.0f;                                // 1 or 0
    juce::String offLabel, onLabel;                           // texts for the two states
    juce::StringArray onWords, offWords;                      // words the parser accepts
    ParameterChangeCallback onChange;                         // told of every change, may be empty
    LinearRamp ramp;                                          // follows value for per-frame reading

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenzilParameterBool)
};
} // namespace quenzil
