// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/ZarvexAudioProcessor.h"

namespace
{
// Checks what a host sees of the processor built by createPluginFilter: the parameter list, the
// compressor time texts, the fixed host answers and the bus layouts it accepts. Later tests call
// prepareToPlay and processBlock directly and read public members such as hostSampleRate,
// workBuffer and parametersChanged. They check the fallback for a zero rate or block size, how the
// buffers are sized, and that the change flag is cleared by the next block. Each test builds its
// own processor through makeProcessor, so no state carries from one test to another.
std::unique_ptr<ZarvexAudioProcessor> makeProcessor()
{
    return std::unique_ptr<ZarvexAudioProcessor> (dynamic_cast<ZarvexAudioProcessor*> (createPluginFilter()));
}
} // namespace

TEST (Processor, ParameterTableAsHostsSeeIt)
{
    auto p = makeProcessor();

    struct Row { const char* id; const char* name; float defaultNormalised; const char* text; bool isSwitch; };
    // One row per host parameter, in host order; names must match character for character, so
    // "Direct " keeps its trailing blank, and ids are compared as the literal strings shown.
    const Row rows[] = {
        { "-1", "Band 1 Mute", 0.0f, "off", true },     { "0", "Band 2 Mute", 0.0f, "off", true },
        { "1", "Band 3 Mute", 0.0f, "off", true },      { "2", "Band 4 Mute", 0.0f, "off", true },
        { "3", "Direct ", 1.0f, "on", true },           { "4", "Comp Attack", 0.06f, "1.9ms", false },
        { "5", "Comp Release", 0.08f, "89.2ms", false }, { "6", "Band 1 Volume", 0.5f, "0.0 dB", false },
        { "7", "Band 2 Volume", 0.5f, "0.0 dB", false }, { "8", "Band 3 Volume", 0.5f, "0.0 dB", false },
        { "9", "Band 4 Volume", 0.5f, "0.0 dB", false }, { "10", "Noise", 0.1f, "10%", false },
        { "11", "Input", 0.5f, "0.0 dB", false },       { "12", "Mix", 0.5f, "50%", false },
        { "13", "Output", 0.5f, "0.0 dB", false },      { "14", "DSP Bypass", 0.0f, "off", true },
    };

    const auto& params = p->getParameters();
    ASSERT_EQ (params.size(), 16);

    // Each default shows as the expected text, which checks both the default and how that
    // parameter formats its value.
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (rows[i].name);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), rows[i].id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getName (100), rows[i].name);
        EXPECT_FLOAT_EQ (ranged->getDefaultValue(), rows[i].defaultNormalised);
        EXPECT_EQ (ranged->getCurrentValueAsText(), rows[i].text);
        EXPECT_EQ (ranged->isBoolean(), rows[i].isSwitch);
    }

    // The processor's typed pointers must be the very objects in the host list: bandMuteParams[3]
    // is the fourth entry and bandVolumeParams[0] the eighth.
    EXPECT_EQ (p->noiseParam, params[11]);
    EXPECT_EQ (p->dspBypassParam, params[15]);
    EXPECT_EQ (p->bandMuteParams[3], params[3]);
    EXPECT_EQ (p->bandVolumeParams[0], params[7]);
}

TEST (Processor, CompressorTimeTexts)
{
    auto p = makeProcessor();

    struct Case { juce::RangedAudioParameter* param; float normalised; const char* text; };
    // The ends of each range: attack runs from 0.1 to 30 ms, release from 10 to 1000 ms.
    const Case cases[] = {
        { p->compAttackParam, 0.0f, "0.1ms" },   { p->compAttackParam, 1.0f, "30.0ms" },
        { p->compReleaseParam, 0.0f, "10.0ms" }, { p->compReleaseParam, 1.0f, "1000.0ms" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.param->getText (c.normalised, 50), c.text);

    // Expects a linear mapping: 0.033444818 is about 1/29.9, the attack span, so 15 ms maps to
    // 14.9/29.9, about 0.498; release uses 1/990 in the same way.
    EXPECT_NEAR (p->compAttackParam->getValueForText ("15ms"), (15.0f - 0.1f) * 0.033444818f, 1.0e-6f);
    EXPECT_NEAR (p->compReleaseParam->getValueForText ("505ms"), (505.0f - 10.0f) * 0.001010101f, 1.0e-6f);
    // A time above the release range is clamped to 1, not extrapolated.
    EXPECT_FLOAT_EQ (p->compReleaseParam->getValueForText ("5000ms"), 1.0f);
}

TEST (Processor, FixedAnswersToTheHost)
{
    auto p = makeProcessor();
    EXPECT_EQ (p->getName(), "Zarvex");
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_EQ (p->getProgramName (0), "");
    EXPECT_DOUBLE_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_TRUE (p->hasEditor());
    EXPECT_FALSE (p->supportsDoublePrecisionProcessing());
}

TEST (Processor, BusLayouts)
{
    auto p = makeProcessor();
    using Set = juce::AudioChannelSet;

    struct Case { Set in, out; bool supported; };
    // Mono in gives mono or stereo out and stereo in gives only stereo out; fewer outputs than
    // inputs, surround and a disabled input are all refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },    { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::disabled(), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p->checkBusesLayoutSupported (layout), c.supported) << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // A layout with no input bus at all is also refused.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (p->checkBusesLayoutSupported (noInput));
}

TEST (Processor, PrepareReplacesNonsenseRateAndBlockSize)
{
    auto p = makeProcessor();
    // A zero rate and block size are replaced by 44100 and 256; the work buffer then holds twice
    // the block, 512 samples.
    p->prepareToPlay (0.0, 0);
    EXPECT_DOUBLE_EQ (p->hostSampleRate, 44100.0);
    EXPECT_EQ (p->hostBlockSize, 256);
    EXPECT_EQ (p->workBuffer.getNumSamples(), 512);
    EXPECT_EQ (p->dryBuffer.getNumChannels(), 2);
    EXPECT_FALSE (p->parametersChanged.load());
    // The input ramp spans 10 ms: 441 steps at 44100 Hz, and 960 at 96000 Hz below.
    EXPECT_EQ (p->inputParam->getRamp().getSteps(), 441);

    // A smaller block would need only 128 samples here, so the 512 from before stays.
    p->prepareToPlay (96000.0, 64);
    EXPECT_EQ (p->inputParam->getRamp().getSteps(), 960);
    EXPECT_EQ (p->workBuffer.getNumSamples(), 512) << "buffers never shrink";
}

TEST (Processor, AParameterChangeIsConsumedOncePerBlock)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 128);

    // Changing two parameters raises one shared flag; it does not count how many parameters
    // changed.
    p->noiseParam->setValueNotifyingHost (0.3f);
    p->mixParam->setValueNotifyingHost (0.7f);
    EXPECT_TRUE (p->parametersChanged.load());

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p->processBlock (empty, midi);
    EXPECT_FALSE (p->parametersChanged.load()) << "a block of 0 samples still consumes the flag";
}

TEST (Processor, LongerBlockThanPreparedLeavesTheBuffersAsPrepared)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 640);
    // 640 samples prepared gives 1280 per buffer, again twice the block; the 3000-sample block
    // below is larger than that.
    const int prepared = p->dryBuffer.getNumSamples();
    ASSERT_EQ (prepared, 1280);

    // Processed in pieces of the prepared size instead of growing the buffers on the
    // audio thread.
    juce::AudioBuffer<float> big (2, 3000);
    big.clear();
    juce::MidiBuffer midi;
    p->processBlock (big, midi);
    EXPECT_EQ (p->dryBuffer.getNumSamples(), prepared);
    EXPECT_EQ (p->workBuffer.getNumSamples(), prepared);
}
