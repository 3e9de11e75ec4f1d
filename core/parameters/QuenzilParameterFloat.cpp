// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuenzilParameterFloat.h"

#include <cmath>

namespace quenzil
{
// startEnd gives the range's ends in plain units; the display type picks the mapping and both text
// functions, then construction continues in the other constructor.
QuenzilParameterFloat::QuenzilParameterFloat (const juce::ParameterID& nameAndVersion, int index, ParameterChangeCallback callback,
                                              int displayType, bool isMeta, float defaultNormalised, juce::Range<float> startEnd)
    : QuenzilParameterFloat (nameAndVersion, index, defaultNormalised,
                             makeParameterRange (displayType, startEnd.getStart(), startEnd.getEnd()),
                             makeValueToText (displayType), makeTextToValue (displayType), std::move (callback), isMeta)
{
}

QuenzilParameterFloat::QuenzilParameterFloat (const juce::ParameterID& nameAndVersion, int index, float defaultNormalised,
                                              juce::NormalisableRange<float> r, ValueToTextFunction toText,
                                              TextToValueFunction toValue, ParameterChangeCallback callback, bool isMeta)
    : juce::RangedAudioParameter (juce::ParameterID { juce::String (index), nameAndVersion.getVersionHint() },
                                  nameAndVersion.getParamID()),
      range (std::move (r)),
      valueToText (std::move (toText)),
      textToValue (std::move (toValue)),
      onChange (std::move (callback)),
      meta (isMeta)
{
    // A non-finite default becomes normalised 0, the start of the range.
    if (! std::isfinite (defaultNormalised))
        defaultNormalised = 0.0f;

    // The default is clamped, mapped to plain units and snapped: a default of 1.5 becomes 1, the
    // range's end.
    const float initial = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, defaultNormalised)));
    value.store (initial);
    defaultValue = initial;

    // The ramp starts where the parameter starts, so the first block after loading
    // already plays at the parameter's value rather than gliding up from nothing.
    ramp.jumpTo (initial);

    // The listener hears the initial value once at construction, so it starts in step with the
    // parameter.
    if (onChange)
        onChange (getName (50), range.convertTo0to1 (range.snapToLegalValue (initial)));
}

QuenzilParameterFloat::~QuenzilParameterFloat() = default;

float QuenzilParameterFloat::getValue() const
{
    // The value is held in plain units and mapped back to 0..1 on every read.
    return range.convertTo0to1 (range.snapToLegalValue (value.load (std::memory_order_relaxed)));
}

void QuenzilParameterFloat::setValue (float newNormalised)
{
    // A host may send anything; a non-finite value would poison the engine and the
    // next saved state, so it leaves the parameter as it was.
    if (! std::isfinite (newNormalised))
        return;

    // A value outside 0..1 is clamped first: -0.2 stores the start of the range.
    const float newValue = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newNormalised)));
    value.store (newValue);
    // The fence orders the store before the ramp and callback work that follows.
    std::atomic_thread_fence (std::memory_order_seq_cst);

    // Only a changed value moves the ramp target, so a repeated value leaves a running ramp alone.
    if (newValue != ramp.getTarget())
        ramp.setTarget (newValue);

    // The callback gets the name cut to 50 characters and the normalised value just stored.
    if (onChange)
        onChange (getName (50), getValue());
}

float QuenzilParameterFloat::getDefaultValue() const
{
    return range.convertTo0to1 (range.snapToLegalValue (defaultValue));
}

int QuenzilParameterFloat::getNumSteps() const
{
    // JUCE's default step count marks the parameter as continuous to hosts.
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String QuenzilParameterFloat::getText (float normalised, int maximumLength) const
{
    if (! valueToText)
        return {};

    // The text is built from the clamped value, while the text function still receives the
    // normalised value as passed; a non-finite one shows the range start.
    const float clamped = std::isfinite (normalised) ? juce::jlimit (0.0f, 1.0f, normalised) : 0.0f;
    return valueToText (range.snapToLegalValue (range.convertFrom0to1 (clamped)), normalised, maximumLength);
}

float QuenzilParameterFloat::getValueForText (const juce::String& text) const
{
    // Without a parser a text maps to the current value, so it changes nothing.
    if (! textToValue)
        return getValue();

    const float parsed = textToValue (text);

    // "nan" parses as not-a-number; such a text changes nothing.
    if (std::isnan (parsed))
        return getValue();

    // The parsed plain value is snapped into the range before it is normalised.
    return range.convertTo0to1 (range.snapToLegalValue (parsed));
}

void QuenzilParameterFloat::makeCurrentValueDefault()
{
    // getValue is already 0..1; it is mapped back to plain units because the default is stored in
    // those.
    defaultValue = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, getValue())));
}
} // namespace quenzil
