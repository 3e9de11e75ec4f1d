// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One wrapper instance made directly, with its processor at hand, for the test programs
// that compile the CLAP layer in.

#include "ClapTestHost.h"
#include "formats/clap/ClapJuceWrapper.h"

#include <cstring>
#include <tuple>
#include <vector>

namespace zarvex::test::clap
{
// The descriptor every Fixture hands to the wrapper. The wrapper's only other input is the test
// host.
inline const abi::PluginDescriptor descriptor { abi::ourVersion, "com.Brindlewax.Zarvex", "Zarvex", "Brindlewax", "", "", "",
                                                "1.3.1", "", nullptr };

// The processor's parameter index for the mix. Fixture::id(13) hashes "12".
inline constexpr int mixIndex = 13;

struct Fixture
{
    // host is declared before wrapper, so it is already built when the wrapper's constructor
    // receives it.
    Fixture()
        : wrapper (new zarvex::clap::ClapJuceWrapper (*host.get(), descriptor))
    {
        plugin = wrapper->getClapPlugin();
        // init's result is kept in ok rather than asserted, because a constructor cannot use
        // gtest's ASSERT. Tests check f.ok first.
        ok = plugin->init (plugin);
        // Both extension pointers are cast from the opaque result of getExtension, and either one
        // can be null.
        params = static_cast<const abi::PluginParams*> (plugin->getExtension (plugin, abi::extParams));
        latency = static_cast<const abi::PluginLatency*> (plugin->getExtension (plugin, abi::extLatency));
    }

    ~Fixture()
    {
        // Runs even when init failed.
        plugin->destroy (plugin);
    }

    /** Activates as a host does, which listens for latency changes meanwhile. */
    bool activate (double rate, std::uint32_t maxFrames)
    {
        // The flag is raised only around activate, so the host can tell latency changes made
        // during activation from those made outside it.
        host.activating = true;
        const bool activated = plugin->activate (plugin, rate, 1, maxFrames);
        host.activating = false;
        return activated;
    }

    juce::AudioProcessor& processor() const { return *wrapper->getProcessor(); }
    juce::AudioProcessorParameter& parameter (int index) const { return *processor().getParameters()[index]; }
    // Maps a processor index to a CLAP id by hashing index − 1; for example, 13 gives
    // hashOfIdentifier("12").
    abi::Id id (int index) const { return hashOfIdentifier (std::to_string (index - 1)); }

    /** Events as (type, id, value) in push order. */
    static std::vector<std::tuple<int, abi::Id, double>> decode (const OutputList& out)
    {
        std::vector<std::tuple<int, abi::Id, double>> result;

        for (const auto& bytes : out.events)
        {
            abi::EventHeader header {};
            // The header is copied out first, since the raw bytes need not be aligned for the
            // event types. Its type then picks the struct to read.
            std::memcpy (&header, bytes.data(), sizeof (header));

            if (header.type == abi::eventParamValue)
            {
                abi::EventParamValue e {};
                std::memcpy (&e, bytes.data(), sizeof (e));
                result.emplace_back (header.type, e.paramId, e.value);
            }
            else
            {
                // Any event that is not a value event is read as a gesture, with its value
                // recorded as 0.
                abi::EventParamGesture e {};
                std::memcpy (&e, bytes.data(), sizeof (e));
                result.emplace_back (header.type, e.paramId, 0.0);
            }
        }

        return result;
    }

    TestHost host;
    zarvex::clap::ClapJuceWrapper* wrapper;
    const abi::Plugin* plugin = nullptr;
    const abi::PluginParams* params = nullptr;
    const abi::PluginLatency* latency = nullptr;
    bool ok = false;
};

} // namespace zarvex::test::clap
