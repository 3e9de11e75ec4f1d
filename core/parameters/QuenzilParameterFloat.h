// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LinearRamp.h"
#include "ParameterDisplay.h"

namespace quenzil
{
using ParameterChangeCallback = std::function<void (const juce::String& name, float normalisedValue)>;

/** A continuous parameter with replaceable texts, a change callback and a ramp that
    the signal engine reads once per processed frame.

    The host identifier is the decimal text of the index; the name comes from the
    ParameterID's text.
*/
class QuenzilParameterFloat : public juce::RangedAudioParameter
{
public:
    /** From an explicit range and explicit text functions. */
    QuenzilParameterFloat (const juce::ParameterID& nameAndVersion, int index, float defaultNormalised,
                           juce::NormalisableRange<float> range, ValueToTextFunction valueToText,
                           TextToValueFunction textToValue, ParameterChangeCallback onChange, bool meta);

    /** From a display type, which selects the value mapping and both texts. */
    QuenzilParameterFloat (const juce::ParameterID& nameAndVersion, int index, ParameterChangeCallback onChange,
                           int displayType, bool meta, float defaultNormalised, juce::Range<float> startEnd);

    ~QuenzilParameterFloat() override;

    float getValue() const override;
    void setValue (float newNormalised) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override { return false; }
    bool isBoolean() const override { return false; }
    juce::String getText (float normalised, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override { return meta; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** Current value in range units. */
    float getPlainValue() const noexcept { return value.load (std::memory_order_relaxed); }
    float getDefaultPlainValue() const noexcept { return defaultValue; }

    /** Makes the current value the default (used when the "Init" preset sets the defaults). */
    void makeCurrentValueDefault();

    LinearRamp& getRamp() noexcept { return ramp; }
    const LinearRamp& getRamp() const noexcept { return ramp; }

private:
    juce::NormalisableRange<float> range;      // value mapping; every range built here only clamps on snap
    std::atomic<float> value { 0.0f };          // current value in range units
    float defaultValue = 0.0f;                  // default in range units
    ValueToTextFunction valueToText;            // text of a value in range units
    TextToValueFunction textToValue;            // value in range units read from a text
    ParameterChangeCallback onChange;           // told of every change, may be empty
    bool meta = false;                          // what isMetaParameter reports
    LinearRamp ramp;                            // follows value for per-frame reading

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenzilParameterFloat)
};
} // namespace quenzil
