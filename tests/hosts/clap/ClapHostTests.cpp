// SPDX-License-Identifier: GPL-3.0-or-later
// The CLAP plug-in seen from a host: entry and factory, parameters, processing,
// state, latency and the refusal of bad input.
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace zarvex::test::clap
{
namespace
{
    // The only plug-in id the factory accepts in createPlugin and reports in its one descriptor;
    // any other id, an empty one or null yields no plug-in.
    const char* const pluginId = "com.Brindlewax.Zarvex";

    // Parameter names in host order; the fifth ends with a blank.
    const char* const parameterNames[] {
        "Band 1 Mute", "Band 2 Mute", "Band 3 Mute", "Band 4 Mute", "Direct ", "Comp Attack", "Comp Release",
        "Band 1 Volume", "Band 2 Volume", "Band 3 Volume", "Band 4 Volume", "Noise", "Input", "Mix", "Output", "DSP Bypass",
    };

    // Parameter ids are the hash of the decimal text of index minus one, so index 0 maps to the
    // hash of "-1" and index 1 to the hash of "0"; IdsNamesRangesAndFlags pins both hash values,
    // so a change to hashOfIdentifier fails there first.
    abi::Id idOfIndex (int index) { return hashOfIdentifier (std::to_string (index - 1)); }

    // Positions in parameterNames; pass them through idOfIndex to get the noise, input gain and
    // DSP bypass parameter ids.
    constexpr int noiseIndex = 11;
    constexpr int inputIndex = 12;
    constexpr int bypassIndex = 15;

    // Indices 0 to 4 (the four band mutes and "Direct ") and the bypass are two-state switches:
    // the tests expect exactly these to carry paramIsStepped, and they round random values for
    // them to 0 or 1.
    bool isSwitch (int index) { return index <= 4 || index == bypassIndex; }

    // Hosts and validators reject outputs that are not finite or that are subnormal.
    bool allFinite (const std::vector<float>& samples)
    {
        // One NaN, infinity or subnormal sample fails the whole vector; an empty vector passes.
        for (float s : samples)
            if (! std::isfinite (s) || std::fpclassify (s) == FP_SUBNORMAL)
                return false;

        return true;
    }

    /** Processes blocks of a fixed signal and returns all output channels joined. */
    std::vector<float> render (Instance& instance, int ins, int outs, std::uint32_t block, int blocks, bool inPlace)
    {
        // Collects, for each block, all of channel 0 then all of channel 1 and so on, so two
        // renders compare element by element only when layout, block size and block count match.
        std::vector<float> all;
        // One AudioIo is reused for every block; inPlace chooses shared or separate input and
        // output buffers.
        AudioIo io (ins, outs, block, inPlace);

        for (int b = 0; b < blocks; ++b)
        {
            // The start position b * block makes consecutive blocks one continuous signal: with
            // block 512, block 2 starts at sample 1024. The cast to 64 bits happens before the
            // multiply, so large block sizes cannot overflow int.
            io.fillSignal ((std::uint64_t) b * block);
            // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
            // returning void; a failing block is recorded and rendering goes on.
            EXPECT_EQ (processBlock (instance, io, block), abi::processContinue);

            for (int ch = 0; ch < outs; ++ch)
                all.insert (all.end(), io.output (ch).begin(), io.output (ch).end());
        }

        // Returns outs * block * blocks samples.
        return all;
    }
} // namespace

//==============================================================================
TEST (ClapEntry, DeclaresVersionAndOneDescriptor)
{
    // The entry must declare CLAP version 1.1.8 exactly.
    const auto* entry = Library::entry();
    EXPECT_EQ (entry->clapVersion.major, 1u);
    EXPECT_EQ (entry->clapVersion.minor, 1u);
    EXPECT_EQ (entry->clapVersion.revision, 8u);

    const auto* factory = Library::factory();
    ASSERT_NE (factory, nullptr);
    // Unknown factory ids and a null id both give no factory.
    EXPECT_EQ (entry->getFactory ("clap.some-other-factory"), nullptr);
    EXPECT_EQ (entry->getFactory (nullptr), nullptr);
    ASSERT_EQ (factory->getPluginCount (factory), 1u);
    // Index 1 is one past the only descriptor and must give null.
    EXPECT_EQ (factory->getPluginDescriptor (factory, 1), nullptr);

    const auto* d = factory->getPluginDescriptor (factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_STREQ (d->id, pluginId);
    EXPECT_STREQ (d->name, "Zarvex");
    EXPECT_STREQ (d->vendor, "Brindlewax");
    EXPECT_STREQ (d->version, "1.3.1");
    // The description is present but empty, not null.
    EXPECT_STREQ (d->description, "");
    EXPECT_STREQ (d->manualUrl, "https://www.brindlewax.com");
    EXPECT_STREQ (d->supportUrl, "https://www.brindlewax.com");
    EXPECT_EQ (d->clapVersion.major, 1u);

    // features is a null-terminated array of C strings; the loop stops at the first null entry,
    // and "audio-effect" must come first.
    std::vector<std::string> features;
    for (auto* f = d->features; *f != nullptr; ++f)
        features.emplace_back (*f);

    ASSERT_FALSE (features.empty());
    EXPECT_EQ (features[0], "audio-effect");
}

TEST (ClapEntry, InitAndDeinitAreCounted)
{
    // Init is reference-counted. Trace: main() leaves the count at 1; two inits raise it to 3; two
    // deinits bring it back to 1, and the factory is still there.
    const auto* entry = Library::entry();

    // main() holds one init; two more pairs, and an unmatched deinit, change nothing.
    EXPECT_TRUE (entry->init (Library::path().c_str()));
    EXPECT_TRUE (entry->init (Library::path().c_str()));
    entry->deinit();
    entry->deinit();
    EXPECT_NE (Library::factory(), nullptr);

    // This deinit takes the count from 1 to 0.
    entry->deinit(); // releases main()'s init: no factory without init
    EXPECT_EQ (entry->getFactory (abi::pluginFactoryId), nullptr);
    entry->deinit(); // unmatched: ignored
    // The count stayed at 0 after the unmatched deinit, so one init brings it back to 1, the state
    // the tests that run later expect.
    EXPECT_TRUE (entry->init (Library::path().c_str()));
    EXPECT_NE (Library::factory(), nullptr);
}

TEST (ClapEntry, RefusesOtherIdsAndMissingHost)
{
    TestHost host;
    const auto* factory = Library::factory();
    EXPECT_EQ (factory->createPlugin (factory, host.get(), "com.Brindlewax.Other"), nullptr);
    EXPECT_EQ (factory->createPlugin (factory, host.get(), ""), nullptr);
    EXPECT_EQ (factory->createPlugin (factory, host.get(), nullptr), nullptr);
    // A null host is refused even with the right id.
    EXPECT_EQ (factory->createPlugin (factory, nullptr, pluginId), nullptr);

    // A copy of a valid host that differs only in declaring CLAP 0.9.0; the plug-in refuses to be
    // created for it.
    abi::Host oldHost = *host.get();
    oldHost.clapVersion = { 0, 9, 0 };
    EXPECT_EQ (factory->createPlugin (factory, &oldHost, pluginId), nullptr);

    const auto* plugin = factory->createPlugin (factory, host.get(), pluginId);
    ASSERT_NE (plugin, nullptr);
    // The created plug-in points at the same descriptor object the factory hands out.
    EXPECT_EQ (plugin->desc, factory->getPluginDescriptor (factory, 0));
    // Destroying an instance that was never initialised must be accepted.
    plugin->destroy (plugin); // without init
}

TEST (ClapEntry, InitRegistersMessageTimerAndDescriptors)
{
    TestHost host;

    {
        // This Instance constructor runs init; the second constructor argument used elsewhere
        // (false) skips it.
        Instance instance (host);
        ASSERT_NE (instance.params, nullptr);
        // Init registers exactly one timer, with period 20, on the host.
        ASSERT_EQ (host.timers.size(), 1u);
        EXPECT_EQ (host.timers[0].second, 20u);
        EXPECT_FALSE (host.fds.empty()) << "JUCE's message queue is served by the host's reactor";
        // Serves pending main-thread work before destruction.
        host.pumpMainThread (instance.plugin);
    }

    EXPECT_TRUE (host.timers.empty()) << "destroy withdraws the timer";
    EXPECT_TRUE (host.fds.empty()) << "destroy withdraws the descriptors";
}

//==============================================================================
TEST (ClapParams, IdsNamesRangesAndFlags)
{
    TestHost host;
    Instance instance (host);
    ASSERT_NE (instance.params, nullptr);
    // Sixteen parameters, one for each entry of parameterNames.
    ASSERT_EQ (instance.params->count (instance.plugin), 16u);

    // Pins the two smallest ids: idOfIndex (0) and idOfIndex (1).
    EXPECT_EQ (hashOfIdentifier ("-1"), 1444u);
    EXPECT_EQ (hashOfIdentifier ("0"), 48u);

    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        // Zero-initialised, so any field the plug-in leaves unset reads as zero or null.
        abi::ParamInfo info {};
        ASSERT_TRUE (instance.params->getInfo (instance.plugin, (std::uint32_t) i, &info));
        EXPECT_EQ (info.id, idOfIndex (i));
        EXPECT_STREQ (info.name, parameterNames[i]);
        EXPECT_STREQ (info.module, "");
        // Every parameter is exposed in the normalised range 0 to 1; the text tests below give
        // their values in that range.
        EXPECT_EQ (info.minValue, 0.0);
        EXPECT_EQ (info.maxValue, 1.0);
        EXPECT_GE (info.defaultValue, 0.0);
        EXPECT_LE (info.defaultValue, 1.0);
        EXPECT_NE (info.flags & abi::paramIsAutomatable, 0u);
        EXPECT_EQ ((info.flags & abi::paramIsStepped) != 0, isSwitch (i));
        EXPECT_EQ ((info.flags & abi::paramIsBypass) != 0, i == bypassIndex);
        // A fresh instance's current value equals its declared default.
        EXPECT_NEAR (instance.value (info.id), info.defaultValue, 1e-6);
    }

    abi::ParamInfo info {};
    // Index 16 is one past the last parameter, and a null info pointer is refused too.
    EXPECT_FALSE (instance.params->getInfo (instance.plugin, 16, &info));
    EXPECT_FALSE (instance.params->getInfo (instance.plugin, 0, nullptr));
}

TEST (ClapParams, TextsComeFromTheParameters)
{
    TestHost host;
    Instance instance (host);

    // A normalised value and the exact text the plug-in must show for it.
    struct Case { int index; double value; const char* text; };
    // Each text follows its parameter's own scale: the input reads 0.0 dB at 0.5 and -inf at 0,
    // the mix reads 50% at 0.5, and switches read "off" and "on".
    const Case cases[] {
        { 0, 0.0, "off" }, { 0, 1.0, "on" }, { bypassIndex, 1.0, "on" },
        { 5, 0.06, "1.9ms" }, { 6, 0.08, "89.2ms" },
        { inputIndex, 0.5, "0.0 dB" }, { inputIndex, 0.0, "-inf" }, { 13, 0.5, "50%" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (instance.text (idOfIndex (c.index), c.value), c.text) << "parameter " << c.index;

    double v = -1.0;
    // Parsing is the inverse: "on" gives exactly 1 and "25%" gives 0.25 within 1e-6.
    EXPECT_TRUE (instance.params->textToValue (instance.plugin, idOfIndex (0), "on", &v));
    EXPECT_EQ (v, 1.0);
    EXPECT_TRUE (instance.params->textToValue (instance.plugin, idOfIndex (13), "25%", &v));
    EXPECT_NEAR (v, 0.25, 1e-6);
}

TEST (ClapParams, TextRoundTripIsStable)
{
    TestHost host;
    Instance instance (host);

    // Sweeps each parameter over 201 evenly spaced values, 0, 0.005, ... 1.
    for (int i = 0; i < 16; ++i)
    {
        const auto id = idOfIndex (i);

        for (int step = 0; step <= 200; ++step)
        {
            // Texts are rounded, so back may differ from v; only the text must be stable. For
            // example, v and a nearby back may both read "1.9ms".
            const double v = step / 200.0;
            const auto first = instance.text (id, v);
            double back = -1.0;
            ASSERT_TRUE (instance.params->textToValue (instance.plugin, id, first.c_str(), &back))
                << "parameter " << i << " text '" << first << "'";
            EXPECT_GE (back, 0.0);
            EXPECT_LE (back, 1.0);
            const auto second = instance.text (id, back);
            EXPECT_EQ (second, first) << "parameter " << i << " value " << v << " -> " << back;

            // One more hop must land on the very same value.
            double again = -1.0;
            ASSERT_TRUE (instance.params->textToValue (instance.plugin, id, second.c_str(), &again));
            // The second parse must equal the first exactly: after one hop through text the value
            // is a fixed point.
            EXPECT_EQ (again, back) << "parameter " << i << " text '" << second << "'";
        }
    }
}

TEST (ClapParams, RefusesBadArguments)
{
    TestHost host;
    Instance instance (host);
    const auto* p = instance.params;
    const auto* plugin = instance.plugin;
    const auto id = idOfIndex (inputIndex);
    double v = 0.0;
    char text[64] {};

    // 12345 matches no parameter id here, so each call with it must fail.
    EXPECT_FALSE (p->getValue (plugin, 12345u, &v));
    EXPECT_FALSE (p->getValue (plugin, id, nullptr));
    EXPECT_FALSE (p->valueToText (plugin, 12345u, 0.5, text, sizeof (text)));
    EXPECT_FALSE (p->valueToText (plugin, id, 0.5, nullptr, 10));
    // Zero capacity is refused, even though a one-byte buffer is accepted below.
    EXPECT_FALSE (p->valueToText (plugin, id, 0.5, text, 0));
    // A NaN value has no text and is refused.
    EXPECT_FALSE (p->valueToText (plugin, id, std::nan (""), text, sizeof (text)));
    EXPECT_FALSE (p->textToValue (plugin, 12345u, "0.0 dB", &v));
    EXPECT_FALSE (p->textToValue (plugin, id, nullptr, &v));
    EXPECT_FALSE (p->textToValue (plugin, id, "0.0 dB", nullptr));

    // Each bad text is tried on a dB parameter and on a switch; v is reset to 0.123 first, so the
    // check shows that a failed parse never writes its output.
    for (const char* garbage : { "", "   ", "garbage", "dB", "--", "nan", "\xff\xfe" })
    {
        v = 0.123;
        EXPECT_FALSE (p->textToValue (plugin, id, garbage, &v)) << "'" << garbage << "'";
        EXPECT_FALSE (p->textToValue (plugin, idOfIndex (0), garbage, &v)) << "'" << garbage << "'";
        EXPECT_EQ (v, 0.123);
    }

    // A short buffer gets a cut, terminated text.
    char tiny[4];
    // Filled with 'z' first, so a missing terminator would show up as stray characters.
    std::memset (tiny, 'z', sizeof (tiny));
    ASSERT_TRUE (p->valueToText (plugin, idOfIndex (6), 0.08, tiny, sizeof (tiny)));
    // "89.2ms" cut to capacity 4: three characters and the terminator.
    EXPECT_STREQ (tiny, "89.");
    char one[1] = { 'z' };
    // Capacity 1 leaves room only for the terminator, and the call still reports success.
    ASSERT_TRUE (p->valueToText (plugin, id, 0.5, one, 1));
    EXPECT_EQ (one[0], '\0');

    // Values outside the range are limited; switches read as whole steps.
    ASSERT_TRUE (p->valueToText (plugin, idOfIndex (13), 7.0, text, sizeof (text)));
    EXPECT_STREQ (text, "100%");
    // 0.7 on a switch reads as the whole step 1, "on".
    ASSERT_TRUE (p->valueToText (plugin, idOfIndex (0), 0.7, text, sizeof (text)));
    EXPECT_STREQ (text, "on");
}

TEST (ClapParams, EventsSetValuesInOrder)
{
    TestHost host;
    Instance instance (host);
    // Parameter events are delivered through process, which needs an active instance; 256 frames
    // is the largest block promised.
    ASSERT_TRUE (instance.activate (48000.0, 256));

    const auto input = idOfIndex (inputIndex);
    const auto mix = idOfIndex (13);
    const auto bypass = idOfIndex (bypassIndex);
    // Taken before processing, to show that the event in another event space left the mix alone.
    const double mixBefore = instance.value (mix);

    EventList events;
    // The gesture begin and end bracket the two input values; only the value at frame 100 remains
    // after the block.
    events.addGesture (0, input, true);
    events.addValue (0, input, 0.25);
    events.addValue (100, input, 0.75);       // the later one wins
    events.addGesture (100, input, false);
    events.addValue (10, mix, 0.9, 7);        // another event space: ignored
    events.addValue (20, 999999u, 0.9);       // unknown parameter: ignored
    events.addValue (30, bypass, 2.0);        // beyond the range: limited
    events.addValue (40, idOfIndex (1), std::nan ("")); // not a number: ignored
    events.addValue (5000, idOfIndex (2), 1.0); // beyond the block: applied at its end

    // A 2-in, 2-out in-place block of 256 frames, the same size promised at activation.
    AudioIo io (2, 2, 256, true);
    io.fillSignal (0);
    OutputList out;
    ASSERT_EQ (processBlock (instance, io, 256, events.get(), out.get()), abi::processContinue);

    EXPECT_NEAR (instance.value (input), 0.75, 1e-6);
    EXPECT_EQ (instance.value (mix), mixBefore);
    // The 2.0 sent to the bypass was limited to 1.0.
    EXPECT_EQ (instance.value (bypass), 1.0);
    // The NaN event left Band 2 Mute at its default, 0.
    EXPECT_EQ (instance.value (idOfIndex (1)), 0.0);
    // The event at frame 5000, past the 256-frame block, still took effect.
    EXPECT_EQ (instance.value (idOfIndex (2)), 1.0);
    EXPECT_TRUE (out.events.empty()) << "host changes are not echoed back";
    EXPECT_TRUE (allFinite (io.output (0)));
}

TEST (ClapParams, FlushAppliesWhileInactiveAndBetweenBlocks)
{
    TestHost host;
    Instance instance (host);
    // Index 14 is the "Output" parameter.
    const auto output = idOfIndex (14);
    // Flushing before activation sets the value at once.
    instance.flushValues ({ { output, 0.3 } });
    EXPECT_NEAR (instance.value (output), 0.3, 1e-6);

    // Null lists are tolerated.
    instance.params->flush (instance.plugin, nullptr, nullptr);

    // Between blocks while processing, a flush is applied too.
    ASSERT_TRUE (instance.activate (48000.0, 256));
    // Once active, a flush between process calls is applied too.
    instance.flushValues ({ { output, 0.7 } });
    EXPECT_NEAR (instance.value (output), 0.7, 1e-6);
}

//==============================================================================
TEST (ClapAudio, PortsFollowTheSelectedConfiguration)
{
    TestHost host;
    Instance instance (host);
    ASSERT_NE (instance.portsConfig, nullptr);
    // Three port configurations; each has one main input and one main output.
    ASSERT_EQ (instance.portsConfig->count (instance.plugin), 3u);

    for (std::uint32_t c = 0; c < 3; ++c)
    {
        abi::AudioPortsConfig config {};
        ASSERT_TRUE (instance.portsConfig->get (instance.plugin, c, &config));
        // Each configuration is selected by its id before the ports are read, so the ports reflect
        // the selected layout.
        ASSERT_TRUE (instance.portsConfig->select (instance.plugin, config.id));

        ASSERT_EQ (instance.audioPorts->count (instance.plugin, true), 1u);
        ASSERT_EQ (instance.audioPorts->count (instance.plugin, false), 1u);
        abi::AudioPortInfo in {}, out {};
        ASSERT_TRUE (instance.audioPorts->get (instance.plugin, 0, true, &in));
        ASSERT_TRUE (instance.audioPorts->get (instance.plugin, 0, false, &out));
        EXPECT_EQ (in.channelCount, config.mainInputChannelCount);
        EXPECT_EQ (out.channelCount, config.mainOutputChannelCount);
        EXPECT_NE (out.flags & abi::audioPortIsMain, 0u);
        EXPECT_NE (in.flags & abi::audioPortIsMain, 0u);
        EXPECT_EQ (config.inputPortCount, 1u);
        EXPECT_EQ (config.outputPortCount, 1u);
        EXPECT_TRUE (config.hasMainInput);
        EXPECT_TRUE (config.hasMainOutput);
        EXPECT_STREQ (config.mainInputPortType, in.portType);
        EXPECT_STREQ (config.mainOutputPortType, out.portType);
        // Input and output are paired for in-place processing only when their channel counts
        // agree; the 1-in, 2-out layout has no pair.
        EXPECT_EQ (in.inPlacePair == out.id, in.channelCount == out.channelCount);
        // The output port type is "mono" for one channel and "stereo" otherwise.
        EXPECT_STREQ (out.portType, out.channelCount == 1 ? "mono" : "stereo");
    }

    abi::AudioPortsConfig config {};
    // Index 3 is past the three configurations, id 77 names none, and index 1 is past the single
    // output port.
    EXPECT_FALSE (instance.portsConfig->get (instance.plugin, 3, &config));
    EXPECT_FALSE (instance.portsConfig->select (instance.plugin, 77));
    abi::AudioPortInfo info {};
    EXPECT_FALSE (instance.audioPorts->get (instance.plugin, 1, false, &info));

    // The layout is fixed while active.
    ASSERT_TRUE (instance.activate (44100.0, 128));
    // While active, even a valid configuration id is refused.
    EXPECT_FALSE (instance.portsConfig->select (instance.plugin, 0));
}

TEST (ClapAudio, ProcessesEveryLayoutRateAndBlockSize)
{
    struct Layout { abi::Id config; int ins, outs; };
    // Configuration ids with the channel counts that the buffers must supply for them: stereo,
    // mono, and mono in to stereo out.
    const Layout layouts[] { { 0, 2, 2 }, { 1, 1, 1 }, { 2, 1, 2 } };

    // 3 layouts × 8 rates × 5 block sizes is 120 activations, each rendering three blocks in place
    // and three with separate buffers; the rates include very low, non-integer and very high
    // values.
    for (const auto& layout : layouts)
        for (double rate : { 1000.0, 1234.5678, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0 })
        {
            // A fresh host and instance for each layout and rate, because a configuration can only
            // be selected while the instance is inactive.
            TestHost host;
            Instance instance (host);
            ASSERT_TRUE (instance.portsConfig->select (instance.plugin, layout.config));

            for (std::uint32_t block : { 1u, 17u, 512u, 4096u, 32768u })
            {
                SCOPED_TRACE (testing::Message() << layout.ins << "->" << layout.outs << " at " << rate << " Hz, block " << block);
                // The largest block promised equals the block actually processed.
                ASSERT_TRUE (instance.activate (rate, block));

                for (bool inPlace : { true, false })
                {
                    const auto out = render (instance, layout.ins, layout.outs, block, 3, inPlace);
                    EXPECT_TRUE (allFinite (out));
                }

                // Reset, then deactivate: activate refuses an instance that is already active, so
                // the next block size needs this.
                instance.plugin->reset (instance.plugin);
                instance.deactivate();
            }
        }
}

TEST (ClapAudio, InPlaceAndSeparateBuffersSoundTheSame)
{
    TestHost host;
    // Two instances on one host.
    Instance a (host), b (host);

    // The noise is switched off so that both instances hear the same thing.
    for (auto* instance : { &a, &b })
    {
        // The noise parameter is flushed to 0 before activation, in the same way for both
        // instances.
        instance->flushValues ({ { idOfIndex (noiseIndex), 0.0 } });
        ASSERT_TRUE (instance->activate (48000.0, 300));
    }

    // Both instances process the same continuous signal in eight 300-frame blocks, one with shared
    // buffers and one with separate ones. The float vectors must match exactly, not within a
    // tolerance.
    EXPECT_EQ (render (a, 2, 2, 300, 8, true), render (b, 2, 2, 300, 8, false));
}

TEST (ClapAudio, SplitsBlocksLongerThanPromised)
{
    TestHost host;
    Instance instance (host);
    // The instance promises blocks of at most 64 frames, then receives 1000 in one call; it must
    // still continue and give finite output.
    ASSERT_TRUE (instance.activate (48000.0, 64));
    AudioIo io (2, 2, 1000, false);
    io.fillSignal (0);
    EXPECT_EQ (processBlock (instance, io, 1000), abi::processContinue);
    EXPECT_TRUE (allFinite (io.output (0)));
}

TEST (ClapAudio, RefusesProcessingWithoutActivationOrBuffers)
{
    TestHost host;
    Instance instance (host);
    AudioIo io (2, 2, 64, false);
    // Processing before activation is an error.
    EXPECT_EQ (processBlock (instance, io, 64), abi::processError);
    EXPECT_EQ (instance.plugin->process (instance.plugin, nullptr), abi::processError);

    ASSERT_TRUE (instance.activate (48000.0, 64));
    EXPECT_EQ (instance.plugin->process (instance.plugin, nullptr), abi::processError);

    // Zero-initialised: it has a frame count but no audio buffers.
    abi::Process p {};
    p.framesCount = 64;
    EXPECT_EQ (instance.plugin->process (instance.plugin, &p), abi::processError); // no buffers

    // Mono buffers under the default stereo layout are refused.
    AudioIo mono (1, 1, 64, false); // the stereo layout needs two channels
    EXPECT_EQ (processBlock (instance, mono, 64), abi::processError);

    auto* saved = io.outputPointers[1];
    // A single null output channel makes the block an error; the pointer is restored so io can be
    // used again.
    io.outputPointers[1] = nullptr;
    EXPECT_EQ (processBlock (instance, io, 64), abi::processError);
    io.outputPointers[1] = saved;

    // Zero frames are a valid, empty block.
    EXPECT_EQ (processBlock (instance, io, 0), abi::processContinue);
    // A full block after the refused calls shows that they left the instance usable.
    EXPECT_EQ (processBlock (instance, io, 64), abi::processContinue);
}

TEST (ClapAudio, ActivationRefusesBadArgumentsAndRepeats)
{
    TestHost host;
    Instance instance (host);
    const auto* plugin = instance.plugin;
    // Sample rates of zero, below zero or NaN are refused, as are a largest block of 0 and a
    // smallest block (512) above the largest (256).
    EXPECT_FALSE (plugin->activate (plugin, 0.0, 1, 256));
    EXPECT_FALSE (plugin->activate (plugin, -48000.0, 1, 256));
    EXPECT_FALSE (plugin->activate (plugin, std::nan (""), 1, 256));
    EXPECT_FALSE (plugin->activate (plugin, 48000.0, 1, 0));
    EXPECT_FALSE (plugin->activate (plugin, 48000.0, 512, 256));
    // startProcessing needs an active instance.
    EXPECT_FALSE (plugin->startProcessing (plugin));

    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));
    // A second activate while active is refused, even with another rate.
    EXPECT_FALSE (plugin->activate (plugin, 44100.0, 1, 256));
    plugin->deactivate (plugin);
    // A second deactivate is tolerated.
    plugin->deactivate (plugin);
    // The smallest and largest block may be equal.
    ASSERT_TRUE (plugin->activate (plugin, 44100.0, 32, 32));
    plugin->deactivate (plugin);
    // The Instance constructor already ran init.
    EXPECT_FALSE (plugin->init (plugin)) << "a second init is refused";
}

TEST (ClapAudio, RenderModeTailAndLatency)
{
    TestHost host;
    Instance instance (host);
    ASSERT_NE (instance.render, nullptr);
    EXPECT_FALSE (instance.render->hasHardRealtimeRequirement (instance.plugin));
    EXPECT_TRUE (instance.render->set (instance.plugin, abi::renderOffline));
    EXPECT_TRUE (instance.render->set (instance.plugin, abi::renderRealtime));
    // 42 is not a valid render mode.
    EXPECT_FALSE (instance.render->set (instance.plugin, 42));

    ASSERT_TRUE (instance.activate (48000.0, 256));
    // The plug-in reports no tail.
    EXPECT_EQ (instance.tail->get (instance.plugin), 0u);
    // The latency must stay under one second's worth of samples at 48000 Hz.
    EXPECT_LT (instance.latency->get (instance.plugin), 48000u);
}

//==============================================================================
TEST (ClapState, ReloadsIntoAnotherInstanceWithTheSameSound)
{
    TestHost host;
    Instance a (host), b (host);

    // A fixed seed gives the same random values on every run.
    std::mt19937 random (1234);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<std::pair<abi::Id, double>> values;

    // Every parameter except the bypass gets a random value, rounded to 0 or 1 for switches, so
    // both instances still process audio.
    for (int i = 0; i < 16; ++i)
        if (i != bypassIndex)
            values.emplace_back (idOfIndex (i), isSwitch (i) ? std::round (unit (random)) : unit (random));

    // A second noise entry, after its random one; the test relies on this later entry taking
    // effect, so both instances render without noise.
    values.emplace_back (idOfIndex (noiseIndex), 0.0);
    a.flushValues (values);

    const auto saved = a.save();
    ASSERT_FALSE (saved.empty());
    ASSERT_TRUE (b.load (saved));

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (b.value (idOfIndex (i)), a.value (idOfIndex (i))) << "parameter " << i;

    // Saving is deterministic: the reloaded state serialises to the same bytes.
    EXPECT_EQ (b.save(), saved) << "saving again gives the same bytes";
    EXPECT_FALSE (host.rescans.empty());
    // Loading asked the host to rescan parameter values.
    EXPECT_NE (host.rescans.back() & abi::paramRescanValues, 0u);

    ASSERT_TRUE (a.activate (48000.0, 256));
    ASSERT_TRUE (b.activate (48000.0, 256));
    // Both instances are activated the same way and given the same signal.
    const auto soundOfA = render (a, 2, 2, 256, 6, true);
    const auto soundOfB = render (b, 2, 2, 256, 6, true);
    ASSERT_EQ (soundOfA.size(), soundOfB.size());

    // Within rounding: the two instances reached the same values by different roads.
    for (size_t i = 0; i < soundOfA.size(); ++i)
        ASSERT_NEAR (soundOfA[i], soundOfB[i], 1.0e-6f) << "sample " << i;
}

TEST (ClapState, CarriesOptionsPresetNameAndLocks)
{
    TestHost host;
    Instance a (host), b (host);

    // stateBlobOf wraps this settings text into a state blob. Beside the mix value it carries
    // options, a preset path with an escaped ampersand, and a lock list separated by '|' that
    // names "Direct " with its trailing blank.
    ASSERT_TRUE (a.load (stateBlobOf ("<Zarvex_SETTINGS Mix=\"0.25\" Meter=\"0\" Oversample=\"2\" Limiter=\"0\""
                                      " StereoLink=\"0\" Preset=\"/presets/Warm &amp; Wide.qxp\""
                                      " ParameterLock=\"Mix|Direct \"/>")));
    const auto saved = a.save();
    const std::string text (saved.begin(), saved.end());

    // Each attribute is searched for as a substring, so attribute order does not matter; the
    // ampersand must still be escaped on output.
    for (const char* expected : { "Mix=\"0.25\"", "Meter=\"0\"", "Oversample=\"2\"", "Limiter=\"0\"",
                                  "StereoLink=\"0\"", "Preset=\"/presets/Warm &amp; Wide.qxp\"",
                                  "ParameterLock=\"Mix|Direct \"" })
        EXPECT_NE (text.find (expected), std::string::npos) << expected << " missing from " << text;

    ASSERT_TRUE (b.load (saved));
    EXPECT_EQ (b.save(), saved);

    ASSERT_TRUE (b.activate (48000.0, 256));
    // Oversample="2" restored from the state gives a nonzero latency once active.
    EXPECT_GT (b.latency->get (b.plugin), 0u) << "2x oversampling came back with its latency";
}

TEST (ClapState, DeeplyNestedStateDoesNotExhaustTheStack)
{
    TestHost host;
    Instance instance (host);

    // 60000 nested elements inside the settings element. The result of this load is not checked:
    // the test only requires that the process survives and a later ordinary load succeeds.
    std::string nested = "<Zarvex_SETTINGS Mix=\"0.25\">";
    for (int i = 0; i < 60000; ++i)
        nested += "<a>";
    for (int i = 0; i < 60000; ++i)
        nested += "</a>";
    nested += "</Zarvex_SETTINGS>";

    instance.load (stateBlobOf (nested));
    EXPECT_TRUE (instance.load (stateBlobOf ("<Zarvex_SETTINGS Mix=\"0.5\"/>"))) << "still alive and loading";
}

TEST (ClapState, StreamsInSmallPieces)
{
    TestHost host;
    Instance a (host), b (host);
    a.flushValues ({ { idOfIndex (13), 0.2 } });
    const auto whole = a.save();

    // An output stream that takes at most 3 bytes per write call; save must keep writing until
    // done and give the same bytes as a single-piece save.
    MemoryOutputStream trickle (3);
    ASSERT_TRUE (a.state->save (a.plugin, &trickle.stream));
    EXPECT_EQ (trickle.bytes, whole);

    // An input stream that gives at most 7 bytes per read; load must gather the whole state.
    MemoryInputStream drip (whole, 7);
    ASSERT_TRUE (b.state->load (b.plugin, &drip.stream));
    EXPECT_NEAR (b.value (idOfIndex (13)), 0.2, 1e-6);
}

TEST (ClapState, RefusesBadStreamsWithoutChangingAnything)
{
    TestHost host;
    Instance instance (host);
    instance.flushValues ({ { idOfIndex (13), 0.3 } });
    const auto good = instance.save();
    // More than 16 bytes, so both the half and the six-byte prefix are real truncations.
    ASSERT_GT (good.size(), 16u);

    // The value is changed after saving; every refused load below must leave it at 0.7.
    instance.flushValues ({ { idOfIndex (13), 0.7 } });
    const double before = instance.value (idOfIndex (13));

    // 4096 pseudo-random bytes from a fixed seed.
    std::mt19937 random (99);
    std::vector<std::uint8_t> noise (4096);
    for (auto& byte : noise)
        byte = (std::uint8_t) random();

    const std::vector<std::vector<std::uint8_t>> bad {
        {},                                                          // empty
        noise,                                                       // random
        std::vector<std::uint8_t> (good.begin(), good.begin() + (long) good.size() / 2), // truncated
        std::vector<std::uint8_t> (good.begin(), good.begin() + 6),  // shorter than its header
    };

    for (const auto& bytes : bad)
    {
        EXPECT_FALSE (instance.load (bytes)) << bytes.size() << " bytes";
        EXPECT_EQ (instance.value (idOfIndex (13)), before);
    }

    // The stream delivers the complete good bytes, then reports an error at the end; load must
    // still fail.
    MemoryInputStream failing (good);
    failing.failAtEnd = true;
    EXPECT_FALSE (instance.state->load (instance.plugin, &failing.stream));

    // A stream that never reaches its end; load must give up, fail, and leave the value unchanged.
    MemoryInputStream endless ({});
    endless.endless = true;
    EXPECT_FALSE (instance.state->load (instance.plugin, &endless.stream));
    EXPECT_EQ (instance.value (idOfIndex (13)), before);

    EXPECT_FALSE (instance.state->load (instance.plugin, nullptr));
    EXPECT_FALSE (instance.state->save (instance.plugin, nullptr));

    // An output stream set up to fail, taking at most 5 bytes per call; save must report the
    // failure.
    MemoryOutputStream broken (UINT64_MAX, true);
    broken.maxPerCall = 5;
    EXPECT_FALSE (instance.state->save (instance.plugin, &broken.stream));
}

//==============================================================================
TEST (ClapRobustness, NullAndForeignPluginPointersAreRefused)
{
    TestHost host;
    Instance instance (host);
    const auto* plugin = instance.plugin;

    // A copy of the real function table whose pluginData points at zeroed plain ints, so each
    // entry point must see that this is not one of its own instances.
    abi::Plugin fake = *plugin;
    int notAWrapper[64] {};
    fake.pluginData = notAWrapper;

    // Every entry point must refuse both a null and a foreign plug-in pointer; for the calls with
    // no result, the test only requires that they return.
    for (const abi::Plugin* bad : { (const abi::Plugin*) nullptr, (const abi::Plugin*) &fake })
    {
        EXPECT_FALSE (plugin->init (bad));
        EXPECT_FALSE (plugin->activate (bad, 48000.0, 1, 64));
        EXPECT_EQ (plugin->process (bad, nullptr), abi::processError);
        EXPECT_EQ (plugin->getExtension (bad, abi::extParams), nullptr);
        EXPECT_EQ (instance.params->count (bad), 0u);
        EXPECT_FALSE (instance.state->save (bad, nullptr));
        plugin->deactivate (bad);
        plugin->reset (bad);
        plugin->onMainThread (bad);
        // The real instance is untouched, and Instance still owns and destroys it.
        plugin->destroy (bad);
    }

    EXPECT_EQ (plugin->getExtension (plugin, "clap.unknown-extension"), nullptr);
    EXPECT_EQ (plugin->getExtension (plugin, nullptr), nullptr);
}

TEST (ClapRobustness, CallsBeforeInitAreRefused)
{
    TestHost host;
    // false skips init.
    Instance instance (host, false);
    // The extension tables are present before init, but each call through them is refused.
    ASSERT_NE (instance.params, nullptr);
    const auto* plugin = instance.plugin;
    double v = 0.0;
    EXPECT_EQ (instance.params->count (plugin), 0u);
    EXPECT_FALSE (instance.params->getValue (plugin, 48u, &v));
    EXPECT_FALSE (plugin->activate (plugin, 48000.0, 1, 64));
    EXPECT_FALSE (instance.state->save (plugin, nullptr));
    EXPECT_EQ (instance.audioPorts->count (plugin, true), 0u);
    EXPECT_FALSE (instance.gui->create (plugin, "x11", false));
}

TEST (ClapRobustness, EditorIsRefusedWithoutDisplay)
{
    // With a non-empty DISPLAY an editor could be created, so the test is skipped.
    if (const char* display = std::getenv ("DISPLAY"); display != nullptr && *display != '\0')
        GTEST_SKIP() << "an X server is available";

    TestHost host;
    Instance instance (host);
    EXPECT_FALSE (instance.gui->create (instance.plugin, "x11", false));
    std::uint32_t width = 0, height = 0;
    // With no editor created, there is no size to report.
    EXPECT_FALSE (instance.gui->getSize (instance.plugin, &width, &height));
}

//==============================================================================
TEST (ClapLatency, OversamplingChangeReachesTheHost)
{
    TestHost host;
    Instance instance (host);
    ASSERT_TRUE (instance.activate (48000.0, 256));
    // Without oversampling there is no latency at 48000 Hz.
    EXPECT_EQ (instance.latency->get (instance.plugin), 0u);

    // Called at once, so it inspects the state saved before the load below and confirms that the
    // default state already has an Oversample attribute; it is asserted only after the processing.
    const auto hasOversampleState = [&instance]
    {
        const auto bytes = instance.save();
        return std::string (bytes.begin(), bytes.end()).find ("Oversample=") != std::string::npos;
    }();

    // Oversampling travels with the state; loading it while active may change the
    // latency only through a restart.
    ASSERT_TRUE (instance.load (stateBlobOf ("<Zarvex_SETTINGS Noise=\"0.0\" Oversample=\"4\"/>")));

    AudioIo io (2, 2, 256, true);
    // Four blocks give the plug-in process calls in which to notice the new oversampling and ask
    // the host for a restart.
    for (int block = 0; block < 4; ++block)
    {
        io.fillSignal ((std::uint64_t) block * 256);
        ASSERT_EQ (processBlock (instance, io, 256), abi::processContinue);
    }

    ASSERT_TRUE (hasOversampleState);

    EXPECT_EQ (host.restartRequests, 1) << "one restart request per change";

    // The host restarts the plug-in and learns the new latency.
    const int changesBefore = host.latencyChanges;
    // Deactivating and activating again is the restart; pumping the main thread afterwards lets
    // pending notifications reach the host.
    instance.deactivate();
    ASSERT_TRUE (instance.activate (48000.0, 256));
    host.pumpMainThread (instance.plugin);

    // io is not refilled, so these blocks reprocess whatever the buffers hold.
    for (int block = 0; block < 4; ++block)
        ASSERT_EQ (processBlock (instance, io, 256), abi::processContinue);

    EXPECT_GT (instance.latency->get (instance.plugin), 0u);
    // The host was told of at least one latency change during the restart.
    EXPECT_GT (host.latencyChanges, changesBefore);
    EXPECT_EQ (host.restartRequests, 1) << "no further restart once the latency stands";
    EXPECT_EQ (host.latencyChangesOutsideActivation, 0) << "told only while activating";
}
} // namespace zarvex::test::clap
