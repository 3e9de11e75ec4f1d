// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/parameters/QuenzilParameterBool.h"
#include "core/parameters/QuenzilParameterFloat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>

using quenzil::QuenzilParameterBool;
using quenzil::QuenzilParameterFloat;
namespace DisplayType = quenzil::DisplayType;

namespace
{
std::unique_ptr<QuenzilParameterFloat> makeFloat (int displayType, float start = 0.0f, float end = 4.0f,
                                                  float defaultNormalised = 0.5f, quenzil::ParameterChangeCallback cb = {})
{
    return std::make_unique<QuenzilParameterFloat> (juce::ParameterID { "Test Float", 1 }, 7, std::move (cb),
                                                    displayType, false, defaultNormalised, juce::Range<float> { start, end });
}

std::unique_ptr<QuenzilParameterBool> makeSwitch (bool on = false, quenzil::ParameterChangeCallback cb = {})
{
    return std::make_unique<QuenzilParameterBool> (juce::ParameterID { "Test Switch", 1 }, -1, on, std::move (cb),
                                                   juce::StringArray { "off", "on" });
}
} // namespace

TEST (ParameterDisplay, GainUnityAtCentreMappingAndTexts)
{
    auto p = makeFloat (DisplayType::gainUnityAtCentre);
    const auto& range = p->getNormalisableRange();

    struct Case { float normalised; float value; const char* text; };
    const Case cases[] = {
        { 0.5f, 1.0f, "0.0 dB" },
        { 0.0f, 0.0f, "-inf" },
        { 1.0f, 4.0f, "12.0 dB" },
        { 0.25f, 0.25f, "-12.0 dB" },
        { 0.75f, 2.5f, "8.0 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.normalised);
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (c.normalised), c.value);
        EXPECT_EQ (p->getText (c.normalised, 50), juce::String (c.text));
        EXPECT_NEAR (range.convertTo0to1 (c.value), c.normalised, 1.0e-6f);
    }

    // -6 dB reads as about 0.501 in gain, 0.354 normalised.
    EXPECT_NEAR (p->getValueForText ("-6"), 0.354f, 1.0e-3f);
    EXPECT_NEAR (range.convertFrom0to1 (p->getValueForText ("-6")), 0.501f, 1.0e-3f);

    // No number gives unity; "-inf" gives silence.
    EXPECT_FLOAT_EQ (p->getValueForText ("loud"), 0.5f);
    EXPECT_FLOAT_EQ (p->getValueForText ("-inf"), 0.0f);
}

TEST (ParameterDisplay, TextTablesOfEveryType)
{
    struct Case { int type; float start, end; float value; const char* text; };
    const Case cases[] = {
        { DisplayType::percent, 0, 1, 0.999f, "99%" },
        { DisplayType::percent, 0, 1, 0.1f, "10%" },
        { DisplayType::gainLog, 0.1f, 10.0f, 0.0f, "-100.0 dB" },
        { DisplayType::gainLog, 0.1f, 10.0f, 1.0f, "0.0 dB" },
        { DisplayType::frequency, 20.0f, 20000.0f, 1500.0f, "1.5kHz" },
        { DisplayType::frequency, 20.0f, 20000.0f, 0.5f, "0.50Hz" },
        { DisplayType::frequency, 20.0f, 20000.0f, 12.34f, "12.3Hz" },
        { DisplayType::frequency, 20.0f, 20000.0f, 440.7f, "440Hz" },
        { DisplayType::pan, 0, 0, 5.0f, "5R" },
        { DisplayType::pan, 0, 0, -30.5f, "30L" },
        { DisplayType::pan, 0, 0, 0.0f, "Center" },
        { DisplayType::width, 0, 1, 0.0f, "mono" },
        { DisplayType::width, 0, 1, 0.5f, "off" },
        { DisplayType::width, 0, 1, 1.0f, "wide" },
        { DisplayType::width, 0, 1, 0.25f, "25%" },
        { DisplayType::offset, 0, 0, 5.0001f, "+5" },
        { DisplayType::offset, 0, 0, -7.9f, "-7" },
        { DisplayType::offset, 0, 0, 0.0f, "off" },
        { DisplayType::gainUnityAtCentre, 0, 4, -0.0f, "-inf" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + c.text);
        EXPECT_EQ (quenzil::displayTypeValueToText (c.type, c.value), juce::String (c.text));
    }

    // A tiny gain shows its sign on the rounded figure: the minus of -0.0 stays.
    EXPECT_EQ (quenzil::displayTypeValueToText (DisplayType::gainUnityAtCentre, 0.9999f), "-0.0 dB");
}

TEST (ParameterDisplay, TextToValueEdgeCases)
{
    // +5 on the offset type reads as 5.0001 and shows again as +5.
    EXPECT_FLOAT_EQ (quenzil::displayTypeTextToValue (DisplayType::offset, "+5"), 5.0001f);

    // The pan type has no nudge: 5R reads as 5, normalises to 0.52499998 and shows as 4R.
    auto pan = makeFloat (DisplayType::pan);
    EXPECT_FLOAT_EQ (quenzil::displayTypeTextToValue (DisplayType::pan, "5R"), 5.0f);
    const float normalised = pan->getValueForText ("5R");
    EXPECT_EQ (normalised, 0.52499998f);
    EXPECT_EQ (pan->getText (normalised, 50), "4R");
    EXPECT_FLOAT_EQ (quenzil::displayTypeTextToValue (DisplayType::pan, "5L"), -5.0f);

    // Only a lower-case k means kilohertz.
    EXPECT_FLOAT_EQ (quenzil::displayTypeTextToValue (DisplayType::frequency, "1.5kHz"), 1500.0f);
    EXPECT_FLOAT_EQ (quenzil::displayTypeTextToValue (DisplayType::frequency, "1.5KHz"), 1.5f);

    EXPECT_FLOAT_EQ (quenzil::displayTypeTextToValue (DisplayType::percent, "42%"), 0.42f);
}

TEST (ParameterDisplay, HostileNumbersReadAsTheirValue)
{
    // Texts from a host or a typed box: an exponent or a digit string too long for an int
    // must neither wrap round to a small number nor overflow while it is read.
    struct Case { const char* text; float expected; };
    const Case cases[] = {
        { "5e4294967297%", std::numeric_limits<float>::infinity() },
        { "5e-4294967297%", 0.0f },
        { "1e400", std::numeric_limits<float>::infinity() },
        { "1000000014000000000000000000000%", 1.0e28f },
        { "42%", 0.42f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_FLOAT_EQ (quenzil::displayTypeTextToValue (DisplayType::percent, c.text), c.expected);
    }

    auto mix = makeFloat (DisplayType::percent, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (mix->getValueForText ("5e4294967297%"), 1.0f);
    EXPECT_FLOAT_EQ (mix->getValueForText ("5e-4294967297%"), 0.0f);
}

TEST (ParameterFloat, SetValueClampsIgnoresNonFiniteAndRamps)
{
    int calls = 0;
    float lastNormalised = -1.0f;
    auto p = makeFloat (DisplayType::gainUnityAtCentre, 0, 4, 0.5f,
                        [&] (const juce::String& name, float v) { ++calls; lastNormalised = v; EXPECT_EQ (name, "Test Float"); });

    EXPECT_EQ (calls, 1) << "a float with a callback reports its initial value once";
    EXPECT_FLOAT_EQ (lastNormalised, 0.5f);
    EXPECT_FLOAT_EQ (p->getRamp().getCurrent(), 1.0f) << "the ramp starts at the initial value";

    p->setValue (1.7f);
    EXPECT_FLOAT_EQ (p->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (p->getPlainValue(), 4.0f);
    EXPECT_EQ (calls, 2);

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        p->setValue (bad);
        EXPECT_FLOAT_EQ (p->getValue(), 1.0f);
    }

    EXPECT_EQ (p->getParameterID(), "7");
    EXPECT_EQ (p->getName (50), "Test Float");
    EXPECT_EQ (p->getNumSteps(), 2147483647);
    EXPECT_FALSE (p->isDiscrete());
}

TEST (ParameterFloat, SameTargetDoesNotRestartTheGlideButStillReports)
{
    int calls = 0;
    auto p = makeFloat (DisplayType::percent, 0, 1, 0.0f, [&] (const juce::String&, float) { ++calls; });
    p->getRamp().reset (44100.0, 441);

    p->setValue (1.0f);
    for (int i = 0; i < 100; ++i)
        p->getRamp().getNext();

    const int left = p->getRamp().getCountdown();
    p->setValue (1.0f);
    EXPECT_EQ (p->getRamp().getCountdown(), left);
    EXPECT_EQ (calls, 3);
}

TEST (ParameterSwitch, StoresFractionsAndParsesWords)
{
    auto s = makeSwitch (false);
    EXPECT_EQ (s->getParameterID(), "-1");
    EXPECT_EQ (s->getNumSteps(), 2);
    EXPECT_TRUE (s->isBoolean());
    EXPECT_FLOAT_EQ (s->getRamp().getCurrent(), 0.0f);

    s->getRamp().reset (44100.0, 441);
    s->setValue (0.7f);
    EXPECT_FLOAT_EQ (s->getValue(), 0.7f);
    EXPECT_EQ (s->getText (s->getValue(), 10), "on");
    EXPECT_FLOAT_EQ (s->getRamp().getTarget(), 0.7f);

    s->setValue (3.0f);
    EXPECT_FLOAT_EQ (s->getValue(), 1.0f);
    s->setValue (-2.0f);
    EXPECT_FLOAT_EQ (s->getValue(), 0.0f);
    s->setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (s->getValue(), 0.0f);

    struct Word { const char* text; float expected; };
    const Word words[] = {
        { "on", 1 }, { "ENABLED", 1 }, { "Yes", 1 }, { "true", 1 },
        { "off", 0 }, { "no", 0 }, { "Disable", 0 },
        { " on", 0 },   // the blank spoils the word and the number
        { "2", 1 }, { "0", 0 }, { "-3", 1 }, { "banana", 0 },
        { "4294967296", 1 },   // too large for an int, but not zero
    };

    for (const auto& w : words)
    {
        SCOPED_TRACE (w.text);
        EXPECT_FLOAT_EQ (s->getValueForText (w.text), w.expected);
    }
}

TEST (ParameterSwitch, LabelsWithCapitalsNeverMatchAWord)
{
    QuenzilParameterBool s ({ "Caps", 1 }, 0, false, {}, { "Quiet", "Loud" });
    EXPECT_FLOAT_EQ (s.getValueForText ("Loud"), 0.0f);
    EXPECT_EQ (s.getText (1.0f, 10), "Loud");
    EXPECT_EQ (s.getText (0.49f, 10), "Quiet");
}

TEST (LinearRampTest, GlidesAndLandsExactlyOnTarget)
{
    struct Case { double rate; int steps; };
    const Case cases[] = { { 44100.0, 441 }, { 48000.0, 480 }, { 96000.0, 960 }, { 50.0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        LinearRamp ramp (0.2f);
        ramp.reset (c.rate, (int) std::floor (0.01 * c.rate));
        EXPECT_EQ (ramp.getSteps(), c.steps);

        ramp.setTarget (0.9f);
        float previous = ramp.getCurrent();
        int frames = 0;

        while (ramp.isGliding())
        {
            const float v = ramp.getNext();
            EXPECT_GE (v, previous);
            previous = v;
            ++frames;
        }

        EXPECT_EQ (frames, c.steps);
        EXPECT_EQ (ramp.getCurrent(), 0.9f);
        EXPECT_EQ (ramp.getNext(), 0.9f);
    }
}

TEST (LinearRampTest, ResetEndsAGlideAtItsTarget)
{
    LinearRamp ramp (0.0f);
    ramp.reset (44100.0, 441);
    ramp.setTarget (1.0f);
    ramp.getNext();
    ramp.reset (48000.0, 480);
    EXPECT_FALSE (ramp.isGliding());
    EXPECT_EQ (ramp.getCurrent(), 1.0f);
}

struct GlideCase
{
    const char* name;
    float from, to;
};

class LinearRampGlideTest : public ::testing::TestWithParam<GlideCase> {};

TEST_P (LinearRampGlideTest, NeverPassesItsTarget)
{
    // Short glides whose single-precision steps, added up, would run past the target
    // before the last frame.
    LinearRamp ramp (GetParam().from);
    ramp.reset (48000.0, 480);
    ramp.setTarget (GetParam().to);
    const bool up = GetParam().to > GetParam().from;
    float previous = GetParam().from;

    for (int frame = 0; frame < 480; ++frame)
    {
        const float v = ramp.getNext();
        EXPECT_TRUE (up ? v <= GetParam().to : v >= GetParam().to) << "frame " << frame << ": " << v;
        EXPECT_TRUE (up ? v >= previous : v <= previous) << "frame " << frame;
        previous = v;
    }

    EXPECT_EQ (previous, GetParam().to);
}

INSTANTIATE_TEST_SUITE_P (Ramps, LinearRampGlideTest,
                          ::testing::Values (GlideCase { "UpToTheTopOfTheRange", 3.99900103f, 4.0f },
                                             GlideCase { "DownToTwo", 2.00009322f, 2.0f }),
                          [] (const ::testing::TestParamInfo<GlideCase>& c) { return std::string (c.param.name); });

TEST (LinearRampTest, RetargetingFromAnotherThreadNeverJumps)
{
    // Host automation retargets a gain while the audio thread reads it. Every frame may
    // move at most one glide step of the widest possible glide (the whole range over the
    // glide's length), however the two threads interleave.
    auto p = makeFloat (DisplayType::gainUnityAtCentre, 0.0f, 4.0f, 0.5f);
    auto& ramp = p->getRamp();
    ramp.reset (48000.0, 480);
    // A glide adds its step in single precision and lands exactly on its target at the end,
    // so its last frame may differ from the step by the rounding of up to 479 additions
    // (about 1 % here); a torn or stale retarget would show as a step many times larger.
    const float largestStep = 4.0f / 480.0f * 1.05f;

    std::atomic<bool> done { false };
    std::atomic<long> retargets { 0 };

    std::thread automation ([&]
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        for (long i = 0; ! done.load (std::memory_order_relaxed); ++i)
        {
            // Mostly the two ends of the range, so that a torn retarget would show as a
            // full-range jump.
            const int kind = (int) (random() % 4);
            p->setValue (kind == 0 ? 0.0f : kind == 1 ? 1.0f : unit (random));
            retargets.fetch_add (1, std::memory_order_relaxed);
        }
    });

    // Reading starts once the other thread retargets, and goes on until it has done so
    // many times.
    while (retargets.load() == 0)
        std::this_thread::yield();

    float previous = ramp.getNext();
    float worstStep = 0.0f;
    float lowest = previous, highest = previous;
    alignas (32) float span[64];

    for (long frame = 0; frame < 4000000 || retargets.load (std::memory_order_relaxed) < 200000; frame += 64)
    {
        // Both ways the engine reads a ramp: frame by frame and in spans.
        if ((frame / 64) % 2 == 0)
            for (int i = 0; i < 64; ++i)
                span[i] = ramp.getNext();
        else
            ramp.fill (span, 64);

        for (float v : span)
        {
            worstStep = std::max (worstStep, std::abs (v - previous));
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
            previous = v;
        }
    }

    done = true;
    automation.join();

    EXPECT_LE (worstStep, largestStep) << "largest step of one frame";
    EXPECT_GE (lowest, 0.0f);
    EXPECT_LE (highest, 4.0f);
    RecordProperty ("largestStep", juce::String (worstStep, 6).toStdString());
}
