// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ZarvexAudioProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace zarvex::test
{
using ParameterValues = std::array<float, ZarvexAudioProcessor::numParameters>;

/** The coded defaults in parameter order (normalised). */
inline constexpr ParameterValues codedDefaults { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.06f, 0.08f, 0.5f,
                                                 0.5f, 0.5f, 0.5f, 0.1f, 0.5f, 0.5f, 0.5f, 0.0f };

/** A set of values away from every default (switches flipped). */
inline constexpr ParameterValues otherValues { 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.25f, 0.2f,
                                               0.3f, 0.7f, 0.8f, 0.65f, 0.35f, 0.15f, 0.95f, 1.0f };

// Reads the normalised 0..1 value of each parameter in host order, so the array lines up with
// codedDefaults and otherValues.
inline ParameterValues parameterValues (const ZarvexAudioProcessor& processor)
{
    ParameterValues values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = processor.getParameters()[(int) i]->getValue();

    return values;
}

// Goes through setValueNotifyingHost, so the change is seen as host automation and raises the
// processor's parametersChanged flag.
inline void setParameterValues (ZarvexAudioProcessor& processor, const ParameterValues& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        processor.getParameters()[(int) i]->setValueNotifyingHost (values[i]);
}

// The tolerance of 1e-6 absorbs float rounding in the normalised values; each mismatch reports its
// index and the caller's label.
inline void expectValues (const ParameterValues& actual, const ParameterValues& expected, const char* what = "")
{
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << what << " parameter " << i;
}

// Drops every blank, so a name such as "Direct " compares equal to "Direct".
inline juce::String blankFreeName (const ZarvexAudioProcessor& processor, int index)
{
    return processor.getParameters()[index]->getName (50).removeCharacters (" ");
}

inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    // A failing ASSERT here returns only from this helper; the calling test goes on running.
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size())) << file.getFullPathName();
}

/** Every parameter finite and within 0..1, the options within their sets, and the
    next saved state free of non-numbers. */
inline void expectSane (ZarvexAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float v = parameter->getValue();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << parameter->getName (50) << " = " << v;
        const float d = parameter->getDefaultValue();
        EXPECT_TRUE (std::isfinite (d) && d >= 0.0f && d <= 1.0f) << parameter->getName (50) << " default " << d;
    }

    // meterSource is atomic and read with load(); it must be 0 or 1.
    EXPECT_TRUE (processor.meterSource == 0 || processor.meterSource == 1) << processor.meterSource.load();
    const int f = processor.oversamplingFactor;
    // The oversampling factor must be a power of two from 1 to 16.
    EXPECT_TRUE (f == 1 || f == 2 || f == 4 || f == 8 || f == 16) << f;

    // Serialises the settings as the next save would and scans the text for either word in any
    // case.
    const auto text = processor.createSettingsXml()->toString();
    EXPECT_FALSE (text.containsIgnoreCase ("nan")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("inf")) << text;
}
} // namespace zarvex::test
