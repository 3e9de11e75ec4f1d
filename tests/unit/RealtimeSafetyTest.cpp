// SPDX-License-Identifier: GPL-3.0-or-later
// The audio thread must not allocate: this test binary counts every operator new made
// while a block is processed on the counting thread.
#include <gtest/gtest.h>

#include "core/ZarvexAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <vector>

using zarvex::test::allocationsWhileCounting;
using zarvex::test::CountAllocations;

TEST (RealtimeSafety, TheCounterSeesAnAllocation)
{
    {
        CountAllocations counting;
        // Two allocations: one for the vector object and one for its sixteen floats; the delete
        // adds nothing, since only operator new is counted.
        auto* block = new std::vector<float> (16);
        delete block;
        EXPECT_EQ (allocationsWhileCounting.load(), 2);
    }

   #if ZARVEX_COUNTS_MALLOC
    // JUCE's buffers take their memory from malloc.
    CountAllocations counting;
    // Building the buffer allocates once and growing it to 4096 allocates once more, giving the
    // expected two.
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.setSize (2, 4096);
    EXPECT_EQ (allocationsWhileCounting.load(), 2);
   #endif
}

TEST (RealtimeSafety, ProcessingAllocatesNothingAtAnyFactorOrLayout)
{
    struct Case { int factor; bool linked; int inputs, outputs; };
    // The cases cover every factor, both link modes, and mono, stereo and mono-to-stereo layouts.
    const Case cases[] = {
        { 1, true, 2, 2 }, { 2, false, 2, 2 }, { 4, true, 1, 1 }, { 8, false, 1, 2 }, { 16, false, 2, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.factor << "x, " << c.inputs << " -> " << c.outputs);
        std::unique_ptr<ZarvexAudioProcessor> p (dynamic_cast<ZarvexAudioProcessor*> (createPluginFilter()));
        ASSERT_NE (p, nullptr);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (c.inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (c.outputs));
        ASSERT_TRUE (p->setBusesLayout (layout));

        p->stereoLink = c.linked;
        p->setOversampling (c.factor);
        p->prepareToPlay (48000.0, 512);

        // The buffer has as many channels as the wider bus, which is how the processor receives
        // mono-to-stereo audio.
        juce::AudioBuffer<float> buffer (juce::jmax (c.inputs, c.outputs), 512);
        juce::MidiBuffer midi;
        juce::Random random (7);

        for (int block = 0; block < 40; ++block)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);

            // Parameter changes between blocks, as host automation brings them, and a trip
            // through the bypass crossfade.
            p->mixParam->setValueNotifyingHost ((float) (block % 7) / 7.0f);
            p->compAttackParam->setValueNotifyingHost ((float) (block % 5) / 5.0f);
            p->noiseParam->setValueNotifyingHost ((float) (block % 3) / 3.0f);
            // Bypass is on for blocks 10 to 19, so the crossfade runs in both directions.
            p->dspBypassParam->setValueNotifyingHost (block >= 10 && block < 20 ? 1.0f : 0.0f);

            // Counting starts after the parameter changes, so only what processBlock allocates is
            // measured; each block opens a fresh counting scope.
            CountAllocations counting;
            p->processBlock (buffer, midi);
            // ASSERT stops this case at the first block that allocates.
            ASSERT_EQ (allocationsWhileCounting.load(), 0) << "block " << block;
        }
    }
}

TEST (RealtimeSafety, BlocksLongerThanPreparedAllocateNothing)
{
    // A host that sends more than it promised (some VST2 hosts do): blocks of up to seven
    // times the prepared size, beyond the twice that the buffers hold.
    struct Case { int factor, inputs, outputs; };

    // The last case joins the highest factor with a mono-to-stereo layout.
    for (const auto& c : { Case { 1, 2, 2 }, Case { 4, 2, 2 }, Case { 1, 1, 1 }, Case { 16, 1, 2 } })
    {
        SCOPED_TRACE (testing::Message() << c.factor << "x, " << c.inputs << " -> " << c.outputs);
        std::unique_ptr<ZarvexAudioProcessor> p (dynamic_cast<ZarvexAudioProcessor*> (createPluginFilter()));
        ASSERT_NE (p, nullptr);
        ASSERT_TRUE (p->setBusesLayout ({ { juce::AudioChannelSet::canonicalChannelSet (c.inputs) },
                                          { juce::AudioChannelSet::canonicalChannelSet (c.outputs) } }));
        p->setOversampling (c.factor);
        // With 128 prepared, the buffers hold 256 samples, and every length below is longer than
        // that.
        p->prepareToPlay (48000.0, 128);

        juce::AudioBuffer<float> buffer (juce::jmax (c.inputs, c.outputs), 7 * 128);
        juce::MidiBuffer midi;
        juce::Random random (3);

        for (const int length : { 3 * 128, 7 * 128 - 5, 2 * 128 + 1 })
        {
            // The block is a view over the existing channel pointers, so building it copies no
            // audio data and happens before counting starts.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), length);

            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < length; ++i)
                    block.setSample (ch, i, random.nextFloat() - 0.5f);

            CountAllocations counting;
            p->processBlock (block, midi);
            EXPECT_EQ (allocationsWhileCounting.load(), 0) << "block of " << length;
        }
    }
}

TEST (RealtimeSafety, ProcessingBeforePreparingAllocatesNothing)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;

    CountAllocations counting;
    // processBlock is called with no prepareToPlay beforehand, and it still must not allocate.
    p->processBlock (buffer, midi);
    EXPECT_EQ (allocationsWhileCounting.load(), 0);
}
