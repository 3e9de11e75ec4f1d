// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the built VST2 plug-in through JUCE's VST2 hosting code and checks what a
// host sees: identity, parameters and their texts, buses, audio and state chunks.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"
#include "TestEnvironment.h"
#include "X11Session.h"

#include <cmath>

namespace
{
using zarvex::test::vst2::loadPlugin;

// RMS of one channel over every sample of the buffer; the block test uses it to tell whether a
// processed block carries any signal.
float rms (const juce::AudioBuffer<float>& b, int channel)
{
    return b.getRMSLevel (channel, 0, b.getNumSamples());
}
} // namespace

TEST (Vst2Host, IdentityAsTheHostSeesIt)
{
    auto plugin = loadPlugin();
    // A null description means no plug-in was found at the build path; the assertion ends the test
    // there, so the dereference below never runs on null.
    ASSERT_NE (plugin.description, nullptr) << "no plug-in found in " << ZARVEX_VST2_PATH;
    ASSERT_NE (plugin.instance, nullptr);

    const auto& d = *plugin.description;
    EXPECT_EQ (d.name, "Zarvex");
    EXPECT_EQ (d.manufacturerName, "Brindlewax");
    EXPECT_EQ (d.version, "1.3.1.0"); // JUCE's host writes the version code 0x00010301 in four parts
    // The unique id is the four-character code read as a big-endian int, which is how the host
    // reports it.
    EXPECT_EQ (d.uniqueId, (int) juce::ByteOrder::bigEndianInt ("Kvro"));
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    auto& p = *plugin.instance;
    EXPECT_EQ (p.getName(), "Zarvex");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
}

TEST (Vst2Host, ParametersWithNamesAndTexts)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin.instance, nullptr);

    struct Expected { const char* name; const char* text; };
    // Entries follow the parameter indices the host reports; index 7, "Band 1 Volume", is the one
    // changed after the loop.
    const Expected expected[] = {
        { "Band 1 Mute", "off" },   { "Band 2 Mute", "off" },   { "Band 3 Mute", "off" },
        { "Band 4 Mute", "off" },   { "Direct ", "on" },        { "Comp Attack", "1.9ms" },
        { "Comp Release", "89.2ms" }, { "Band 1 Volume", "0.0 dB" }, { "Band 2 Volume", "0.0 dB" },
        { "Band 3 Volume", "0.0 dB" }, { "Band 4 Volume", "0.0 dB" }, { "Noise", "10%" },
        { "Input", "0.0 dB" },      { "Mix", "50%" },           { "Output", "0.0 dB" },
        { "DSP Bypass", "off" },
    };

    const auto& params = plugin.instance->getParameters();
    ASSERT_EQ (params.size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        // JUCE's host trims names, so "Direct " arrives as "Direct" here; the raw
        // entry test reads the untrimmed name.
        EXPECT_EQ (params[i]->getName (64), juce::String (expected[i].name).trim());
        EXPECT_EQ (params[i]->getCurrentValueAsText(), juce::String (expected[i].text));
    }

    // A host change comes back with its text.
    params[7]->setValue (1.0f);
    // setValue takes a normalised 0 to 1 value: 1.0 reads back as the top of the range, "12.0 dB",
    // and 0.0 as "-inf".
    EXPECT_EQ (params[7]->getCurrentValueAsText(), "12.0 dB");
    params[7]->setValue (0.0f);
    EXPECT_EQ (params[7]->getCurrentValueAsText(), "-inf");
}

TEST (Vst2Host, ProcessesBlocksOfAudio)
{
    // The rate and block size match the prepareToPlay call and the buffer below, so every block
    // holds exactly 256 samples.
    auto plugin = loadPlugin (48000.0, 256);
    ASSERT_NE (plugin.instance, nullptr);
    auto& p = *plugin.instance;
    p.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    bool heardSomething = false;

    for (int block = 0; block < 50; ++block)
    {
        // The phase comes from the absolute sample index block * 256 + i, so the sine runs on
        // across blocks without a jump; block 1 starts at index 256.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f
                                                          * (float) (block * 256 + i) / 48000.0f));
        p.processBlock (buffer, midi);

        // Every sample of every block must be finite, not just the last block's.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));

        // The input's RMS is 0.25 / sqrt 2, about 0.177, far above the 1e-4 threshold; only one
        // block needs to pass, so early silent blocks do not fail the test.
        heardSomething = heardSomething || rms (buffer, 0) > 1.0e-4f;
    }

    EXPECT_TRUE (heardSomething);
    p.releaseResources();
}

TEST (Vst2Host, StateChunkRestoresInAnotherInstance)
{
    // Two separate instances, so b starts from its defaults and can only reach a's values through
    // the chunk.
    auto a = loadPlugin();
    auto b = loadPlugin();
    ASSERT_NE (a.instance, nullptr);
    ASSERT_NE (b.instance, nullptr);

    // One normalised value per parameter, in the table's index order.
    const float newValues[] = { 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.3f, 0.7f, 0.2f, 0.9f, 0.4f, 0.6f, 0.35f, 0.8f, 0.15f, 0.55f, 0.0f };
    auto& pa = a.instance->getParameters();

    for (int i = 0; i < 16; ++i)
        pa[i]->setValue (newValues[i]);

    juce::MemoryBlock chunk;
    a.instance->getStateInformation (chunk);
    ASSERT_GT (chunk.getSize(), 0u);

    b.instance->setStateInformation (chunk.getData(), (int) chunk.getSize());
    auto& pb = b.instance->getParameters();

    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        // The tolerance allows for float rounding through the chunk; comparing the texts also
        // checks the values shown to the user.
        EXPECT_NEAR (pb[i]->getValue(), newValues[i], 1.0e-5f);
        EXPECT_EQ (pb[i]->getCurrentValueAsText(), pa[i]->getCurrentValueAsText());
    }
}

int main (int argc, char** argv)
{
    // The X session comes before gtest and JUCE start, so Xlib's thread set-up, the error handler
    // and the atoms are all in place before any window opens; the data folder and the JUCE
    // initialiser last for the whole run and are destroyed in reverse order once RUN_ALL_TESTS
    // returns.
    zarvex::test::vst2::startX11Session();
    ::testing::InitGoogleTest (&argc, argv);
    zarvex::test::ScopedDataFolder dataFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
