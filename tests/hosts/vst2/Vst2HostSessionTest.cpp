// SPDX-License-Identifier: GPL-3.0-or-later
// What a validating host does with instances opened through JUCE's VST2 hosting:
// scans and opens many, runs them at many rates, block sizes and layouts, automates
// and saves them from other threads while they play, and restores their state into
// fresh instances.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"
#include "Vst2Abi.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace zarvex::test::vst2
{
namespace
{
constexpr int noiseIndex = 11;

/** The same test signal on every run: a sine per channel plus a little hashed noise. */
float testSignal (int channel, juce::int64 frame, double sampleRate)
{
    // The frame and channel are folded into 32 bits, so each sample's noise depends only on its
    // position and never on how the frames are split into blocks: filling frames 0 to 127 and then
    // 128 to 255 gives the same values as one fill of 256.
    auto x = (juce::uint32) (frame * 2654435761LL + channel * 40503 + 7);
    x ^= x >> 13; x *= 0x5bd1e995u; x ^= x >> 15;
    // The low 16 bits map onto about -1 to 1: 0 gives -1.0 and 0xffff gives just under 1.0.
    const float noise = (float) (x & 0xffff) / 32768.0f - 1.0f;
    // Channel 0 carries a 440 Hz sine and channel 1 an 880 Hz sine; with 0.25 of sine and 0.05 of
    // noise, no sample exceeds 0.3 in magnitude.
    return 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (440.0 * (channel + 1)) * (double) frame / sampleRate)
         + 0.05f * noise;
}

// Channels at or beyond `channels` are zeroed, so in a buffer wider than the input layout the
// extra channel starts silent instead of holding the last block's output.
void fill (juce::AudioBuffer<float>& buffer, int channels, juce::int64 firstFrame, double sampleRate)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, c < channels ? testSignal (c, firstFrame + i, sampleRate) : 0.0f);
}

// Only a VST client's visit sets the pointer, so an instance that is not hosted through VST2
// yields null, and every caller checks for it.
AEffect* effectOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVSTClient (const VSTClient& client) override { effect = static_cast<AEffect*> (client.getAEffectPtr()); }
        AEffect* effect = nullptr;
    };

    Visitor visitor;
    instance.getExtensions (visitor);
    return visitor.effect;
}

std::pair<int, int> pluginArrangement (juce::AudioPluginInstance& instance)
{
    auto* effect = effectOf (instance);
    // The plug-in writes pointers to its own arrangements into these, so they stay null if it
    // writes nothing.
    abi::SpeakerArrangement* in = nullptr;
    abi::SpeakerArrangement* out = nullptr;

    // {-1, -1} stands for no answer: no effect, a dispatcher result of 0, or either pointer left
    // unset.
    if (effect == nullptr
        || effect->dispatcher (effect, abi::effGetSpeakerArrangement, 0, (VstIntPtr) &in, &out, 0.0f) == 0
        || in == nullptr || out == nullptr)
        return { -1, -1 };

    return { in->numChannels, out->numChannels };
}

/** The plug-in's own state chunk, beneath the bank wrapping JUCE's host adds. */
juce::MemoryBlock pluginChunk (juce::AudioPluginInstance& instance)
{
    auto* effect = effectOf (instance);
    void* data = nullptr;
    // On success the plug-in points data at its own chunk and returns the chunk's size.
    const auto size = effect != nullptr ? effect->dispatcher (effect, abi::effGetChunk, 0, 0, &data, 0.0f) : 0;
    // The chunk is copied into the MemoryBlock; a null pointer or a size of zero or less gives an
    // empty block.
    return data != nullptr && size > 0 ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

void setPluginChunk (juce::AudioPluginInstance& instance, const juce::MemoryBlock& chunk)
{
    // The chunk's size travels in the value argument; the const_cast is there only because the
    // dispatcher takes a non-const pointer.
    if (auto* effect = effectOf (instance))
        effect->dispatcher (effect, abi::effSetChunk, 0, (VstIntPtr) chunk.getSize(), const_cast<void*> (chunk.getData()), 0.0f);
}

juce::String stateText (juce::AudioPluginInstance& instance)
{
    const auto chunk = pluginChunk (instance);

    // The chunk is read as JUCE's binary-wrapped XML; a chunk in any other form yields an empty
    // string.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
        return xml->toString();

    return {};
}
} // namespace

TEST (Vst2HostSession, ScansAndOpensTenInstancesTwoAtATime)
{
    // Each round holds the previous round's instance while it loads a new one, so two instances
    // are open and process interleaved blocks.
    std::unique_ptr<juce::AudioPluginInstance> previous;

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (round);
        auto plugin = loadPlugin (48000.0, 128);
        ASSERT_NE (plugin.description, nullptr);
        ASSERT_NE (plugin.instance, nullptr);
        EXPECT_EQ (plugin.description->name, "Zarvex");

        plugin.instance->prepareToPlay (48000.0, 128);
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;

        for (int block = 0; block < 4; ++block)
        {
            for (auto* p : { plugin.instance.get(), previous.get() })
            {
                // In round 0 there is no previous instance yet, so only the new one plays.
                if (p == nullptr)
                    continue;

                fill (buffer, 2, block * 128, 48000.0);
                p->processBlock (buffer, midi);
                ASSERT_TRUE (isFinite (buffer));
            }
        }

        // The older instance is released here before the move assignment destroys it.
        if (previous != nullptr)
            previous->releaseResources();

        previous = std::move (plugin.instance); // the older of the two closes here
    }
}

TEST (Vst2HostSession, RatesBlockSizesAndLayouts)
{
    struct Layout { const char* what; int in, out; };
    const Layout layouts[] = { { "mono to mono", 1, 1 }, { "mono to stereo", 1, 2 }, { "stereo to stereo", 2, 2 } };
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const int blockSizes[] = { 1, 7, 64, 333, 512, 4096 };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.what);
        auto plugin = loadPlugin();
        ASSERT_NE (plugin.instance, nullptr);
        auto& p = *plugin.instance;
        int combination = 0;

        for (const double rate : rates)
        {
            for (const int block : blockSizes)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (block) + " frames");

                // Every other preparation comes without a release before it, as some hosts do.
                if (combination++ % 2 == 0)
                    p.releaseResources();

                juce::AudioProcessor::BusesLayout wanted;
                wanted.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.in));
                wanted.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.out));
                ASSERT_TRUE (p.setBusesLayout (wanted));
                p.prepareToPlay (rate, block);
                // The layout is checked at the VST2 level, since JUCE's own layout state alone
                // would not show what the plug-in received.
                EXPECT_EQ (pluginArrangement (p), std::make_pair (layout.in, layout.out)) << "the plug-in took the layout";

                juce::AudioBuffer<float> buffer (juce::jmax (layout.in, layout.out), block);
                juce::MidiBuffer midi;
                // This is about 50 ms of audio but never fewer than 3 blocks. At 48000 Hz with
                // 64-frame blocks it is 2400 / 64 = 37 blocks; at 22050 Hz with 4096-frame blocks,
                // 1102 / 4096 = 0, so 3.
                const int blocks = juce::jmax (3, (int) (0.05 * rate) / block);
                // For mono to stereo, fill leaves channel 1 at zero, so any energy there was
                // written by the plug-in.
                std::vector<double> energy ((size_t) layout.out, 0.0);
                bool finite = true;

                for (int b = 0; b < blocks; ++b)
                {
                    fill (buffer, layout.in, (juce::int64) b * block, rate);
                    p.processBlock (buffer, midi);
                    finite = finite && isFinite (buffer);

                    for (int c = 0; c < layout.out; ++c)
                        for (int i = 0; i < block; ++i)
                            energy[(size_t) c] += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
                }

                EXPECT_TRUE (finite);

                for (int c = 0; c < layout.out; ++c)
                    EXPECT_GT (energy[(size_t) c], 0.0) << "output channel " << c << " carries the signal";
            }
        }

        p.releaseResources();
    }
}

TEST (Vst2HostSession, AutomationAndStateFromOtherThreadsWhileProcessing)
{
    auto plugin = loadPlugin (48000.0, 128);
    ASSERT_NE (plugin.instance, nullptr);
    auto& p = *plugin.instance;
    p.prepareToPlay (48000.0, 128);
    const auto& parameters = p.getParameters();
    // The automation thread and the restore test both index exactly 16 parameters.
    ASSERT_EQ (parameters.size(), 16);

    std::atomic<int> changes { 0 }, stateCalls { 0 };
    std::atomic<bool> audioDone { false }, clean { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;

        // Processing runs for at least 300 blocks and then continues until the other threads have
        // made 3000 changes and 30 state round trips, so they overlap with the audio however fast
        // each thread runs.
        for (int block = 0; block < 300 || changes.load() < 3000 || stateCalls.load() < 30; ++block)
        {
            fill (buffer, 2, block * 128, 48000.0);
            p.processBlock (buffer, midi);

            if (! isFinite (buffer))
                clean = false;
        }

        // Only this flag ends the automation and state loops; audio is joined first, and the other
        // two threads stop soon after.
        audioDone = true;
    });

    std::thread automation ([&]
    {
        // The fixed seed repeats the same sequence of parameters and values on every run, though
        // the interleaving with the other threads still varies.
        juce::Random random (42);

        while (! audioDone.load())
        {
            auto* parameter = parameters[random.nextInt (16)];
            parameter->setValue (random.nextFloat());

            // About one change in 16 also formats the parameter's text, which mixes text requests
            // with value changes.
            if (changes.load() % 16 == 0)
                parameter->getCurrentValueAsText();

            ++changes;
        }
    });

    std::thread state ([&]
    {
        while (! audioDone.load())
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            // State is saved and fed straight back while blocks and automation run.
            p.setStateInformation (block.getData(), (int) block.getSize());
            ++stateCalls;
        }
    });

    audio.join();
    automation.join();
    state.join();

    EXPECT_TRUE (clean.load());

    for (auto* parameter : parameters)
    {
        const float v = parameter->getValue();
        // After the concurrent writes, each normalised value must still be finite and within 0 to
        // 1.
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << parameter->getName (64);
    }

    p.releaseResources();
}

TEST (Vst2HostSession, RestoredStatePlaysTheSameInAFreshInstance)
{
    struct Case { const char* what; std::vector<std::pair<const char*, const char*>> options; };
    const Case cases[] = {
        { "default options", {} },
        { "every option changed", { { "Oversample", "4" }, { "Limiter", "0" }, { "StereoLink", "0" }, { "Meter", "0" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto a = loadPlugin();
        ASSERT_NE (a.instance, nullptr);

        // The noise starts at a random place by design, so it is off for a sample-exact comparison.
        const float values[] = { 0, 1, 0, 0, 1, 0.2f, 0.6f, 0.7f, 0.3f, 0.55f, 0.45f, 0.0f, 0.62f, 0.8f, 0.4f, 0 };
        auto& pa = a.instance->getParameters();
        for (int i = 0; i < 16; ++i)
            pa[i]->setValue (values[i]);
        ASSERT_EQ (pa[noiseIndex]->getValue(), 0.0f);

        if (! c.options.empty())
        {
            const auto state = pluginChunk (*a.instance);
            auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            ASSERT_NE (xml, nullptr);
            for (const auto& [name, value] : c.options)
            {
                // A missing option fails here rather than being added silently as a new attribute.
                ASSERT_TRUE (xml->hasAttribute (name)) << name;
                xml->setAttribute (name, value);
            }
            juce::MemoryBlock changed;
            juce::AudioProcessor::copyXmlToBinary (*xml, changed);
            setPluginChunk (*a.instance, changed);
            // The plug-in must report back exactly the XML it was given through effSetChunk.
            EXPECT_EQ (stateText (*a.instance), xml->toString());
        }

        juce::MemoryBlock saved;
        // The state saved here is what JUCE's host wraps around the plug-in's chunk, and it is
        // what the fresh instance receives.
        a.instance->getStateInformation (saved);

        auto b = loadPlugin();
        ASSERT_NE (b.instance, nullptr);
        b.instance->setStateInformation (saved.getData(), (int) saved.getSize());

        auto& pb = b.instance->getParameters();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (pb[i]->getCurrentValueAsText(), pa[i]->getCurrentValueAsText()) << i;

        // This guards the next comparison from passing with two empty strings.
        EXPECT_NE (stateText (*a.instance), juce::String());
        EXPECT_EQ (stateText (*b.instance), stateText (*a.instance)) << "the restored instance saves what it was given";

        a.instance->prepareToPlay (48000.0, 256);
        b.instance->prepareToPlay (48000.0, 256);
        // Equal latency is required for a frame-by-frame comparison to be meaningful.
        EXPECT_EQ (a.instance->getLatencySamples(), b.instance->getLatencySamples());

        juce::AudioBuffer<float> bufferA (2, 256), bufferB (2, 256);
        juce::MidiBuffer midi;

        // 188 blocks × 256 frames = 48128 frames, just over 48000.
        for (int block = 0; block < 188; ++block) // one second
        {
            fill (bufferA, 2, block * 256, 48000.0);
            fill (bufferB, 2, block * 256, 48000.0);
            a.instance->processBlock (bufferA, midi);
            b.instance->processBlock (bufferB, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (bufferA.getSample (ch, i), bufferB.getSample (ch, i))
                        << "frame " << block * 256 + i << " channel " << ch;
        }
    }
}
} // namespace zarvex::test::vst2
