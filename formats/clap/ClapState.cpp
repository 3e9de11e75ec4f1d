// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapState.h"

#include "formats/clap/ClapParameterBridge.h"
#include "core/HostStateReader.h"

#include <algorithm>
#include <cstdint>

namespace zarvex::clap::ClapState
{
namespace
{
    constexpr std::uint64_t largestState = 64u * 1024u * 1024u; // bigger state streams are refused
    constexpr std::size_t firstReadSize = 64 * 1024;            // room for a usual state at once

    /** Reads the stream to its end into blob. The room doubles whenever it is full, so a
        large state costs a few reallocations rather than one per piece. False when the
        stream fails, says more than it was asked, or exceeds largestState. */
    bool readWholeStream (const InputStream& stream, juce::MemoryBlock& blob)
    {
        std::size_t used = 0;
        blob.setSize (firstReadSize);

        for (;;)
        {
            if (used == blob.getSize())
            {
                if (blob.getSize() >= largestState + 1)
                    return false;

                blob.setSize (std::min<std::size_t> (blob.getSize() * 2, largestState + 1));
            }

            const auto room = blob.getSize() - used;
            const auto n = stream.read (&stream, static_cast<char*> (blob.getData()) + used, room);

            if (n == 0)
                break;

            if (n < 0 || (std::uint64_t) n > room)
                return false;

            used += (std::size_t) n;

            if (used > largestState)
                return false;
        }

        blob.setSize (used);
        return true;
    }
} // namespace

bool save (juce::AudioProcessor& processor, const OutputStream* stream)
{
    if (stream == nullptr || stream->write == nullptr)
        return false;

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const auto* bytes = static_cast<const char*> (state.getData());
    std::uint64_t written = 0;
    const std::uint64_t total = state.getSize();

    // Hosts may take the data in small pieces.
    while (written < total)
    {
        const auto n = stream->write (stream, bytes + written, total - written);

        if (n <= 0 || (std::uint64_t) n > total - written)
            return false;

        written += (std::uint64_t) n;
    }

    return true;
}

bool load (juce::AudioProcessor& processor, ClapParameterBridge& parameters, const InputStream* stream)
{
    if (stream == nullptr || stream->read == nullptr)
        return false;

    juce::MemoryBlock state;

    if (! readWholeStream (*stream, state))
        return false;

    // Only what the processor reads completely is handed to it: JUCE's own reader would
    // apply a blob cut short as far as it goes. The check is the processor's own reader.
    if (zarvex::readHostStateXml (state.getData(), (int) state.getSize()) == nullptr)
        return false;

    {
        const ClapParameterBridge::ScopedHostRestore restoring (parameters);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    parameters.valuesRestoredByHost();
    return true;
}
} // namespace zarvex::clap::ClapState
