// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace zarvex::test
{
/** What tests/data/state-v1.3.1.bin holds: a state saved by version 1.3.1 with every
    parameter, option, the preset name and the lock list away from their defaults.
    Every later version must load it to exactly these values. */
struct SavedStateFixture
{
    static constexpr const char* fileName = "state-v1.3.1.bin";

    /** Normalised values in parameter order. */
    static constexpr std::array<float, 16> values { 1.0f, 0.0f, 1.0f, 0.0f,     // band mutes
                                                    0.0f,                       // Direct
                                                    0.25f, 0.75f,               // attack, release
                                                    0.125f, 0.375f, 0.625f, 0.875f, // band volumes
                                                    0.3f, 0.6f, 0.9f, 0.4f,     // Noise, Input, Mix, Output
                                                    1.0f };                     // DSP Bypass
    static constexpr int meterSource = 0;
    static constexpr int oversamplingFactor = 4;
    static constexpr bool softClip = false;
    static constexpr bool stereoLink = false;
    static constexpr const char* presetName = "/home/someone/.local/share/Brindlewax/Presets/Zarvex/Dark Room & \"Hall\" <2>.qxp";
    static constexpr const char* lockedText = "Input|Direct |Band 2 Volume";
};
} // namespace zarvex::test
