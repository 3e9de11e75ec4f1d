// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapAudioProcessing.h"

#include "formats/clap/ClapParameterBridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarvex::clap
{
namespace
{
    // With a 40000-frame host block and no events, renderSegment runs the processor on 16384,
    // 16384 and 7232 frames.
    constexpr std::uint32_t largestProcessorBlock = 16384;   // longer host blocks are split
    // canActivate refuses any rate above this.
    constexpr double highestSampleRate = 10'000'000.0;       // beyond any real interface
} // namespace

//==============================================================================
/** The host's transport as JUCE's play head: the copy taken at the start of a block,
    updated by transport events within it. Audio thread only. */
class ClapAudioProcessing::PlayHead final : public juce::AudioPlayHead
{
public:
    // Called with the block's transport at its start (null makes getPosition return nothing) and
    // again for each transport event; the rate is kept to turn seconds into samples.
    void update (const EventTransport* transport, double rate) noexcept
    {
        sampleRate = rate;
        hasTransport = transport != nullptr;

        if (transport != nullptr)
            current = *transport;
    }

    // Each field is filled only when its flag says the host supplied it; the tempo must also be
    // finite and positive, and both time-signature figures must be positive.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasTransport)
            return {};

        PositionInfo info;
        const auto flags = current.flags;
        info.setIsPlaying ((flags & transportIsPlaying) != 0);
        info.setIsRecording ((flags & transportIsRecording) != 0);
        info.setIsLooping ((flags & transportIsLoopActive) != 0);

        if ((flags & transportHasTempo) != 0 && std::isfinite (current.tempo) && current.tempo > 0.0)
            info.setBpm (current.tempo);

        if ((flags & transportHasTimeSignature) != 0 && current.timeSigNumerator > 0 && current.timeSigDenominator > 0)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { current.timeSigNumerator, current.timeSigDenominator });

        if ((flags & transportHasBeatsTimeline) != 0)
        {
            // The host's beat and second positions are fixed-point integers; dividing by
            // fixedPointFactor turns them into doubles.
            info.setPpqPosition ((double) current.songPosBeats / fixedPointFactor);
            info.setPpqPositionOfLastBarStart ((double) current.barStart / fixedPointFactor);
            info.setBarCount (current.barNumber);
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { (double) current.loopStartBeats / fixedPointFactor,
                                                                  (double) current.loopEndBeats / fixedPointFactor });
        }

        if ((flags & transportHasSecondsTimeline) != 0)
        {
            const double seconds = (double) current.songPosSeconds / fixedPointFactor;
            info.setTimeInSeconds (seconds);
            // At 48000 Hz, 2.5 seconds gives 120000 samples; the cast truncates toward zero.
            info.setTimeInSamples ((juce::int64) (seconds * sampleRate));
        }

        return info;
    }

private:
    EventTransport current {};   // last transport the host gave
    bool hasTransport = false;   // the host gave one for this block
    double sampleRate = 44100.0; // for the position in samples
};

//==============================================================================
ClapAudioProcessing::ClapAudioProcessing (juce::AudioProcessor& p, ClapParameterBridge& bridge)
    : processor (p), parameters (bridge), playHead (std::make_unique<PlayHead>())
{
    processor.setPlayHead (playHead.get());
}

ClapAudioProcessing::~ClapAudioProcessing()
{
    // The destructor body runs before the playHead member is destroyed, so the processor's pointer
    // is cleared while the play head still exists.
    processor.setPlayHead (nullptr);
}

bool ClapAudioProcessing::canActivate (double rate, std::uint32_t minFrames, std::uint32_t maxFrames) const
{
    // A non-finite, non-positive or too-high rate, a maximum of zero frames, or a minimum above
    // the maximum is refused before the layout is checked.
    if (! std::isfinite (rate) || rate <= 0.0 || rate > highestSampleRate || maxFrames == 0 || minFrames > maxFrames)
        return false;

    const auto layout = processor.getBusesLayout();
    const int ins = layout.getMainInputChannels();
    const int outs = layout.getMainOutputChannels();
    // At most two inputs and one or two outputs are accepted, which are the widths the port table
    // offers.
    return processor.checkBusesLayoutSupported (layout) && outs >= 1 && outs <= 2 && ins <= 2;
}

void ClapAudioProcessing::prepare (double rate, std::uint32_t maxFrames)
{
    const auto layout = processor.getBusesLayout();
    const int ins = layout.getMainInputChannels();
    const int outs = layout.getMainOutputChannels();
    // A host maximum of 1024 gives 1024, while 65536 gives 16384; blocks longer than the limit are
    // split in renderSegment.
    const auto limit = std::min (maxFrames, largestProcessorBlock);
    // The work buffer is as wide as the wider direction, so Mono to Stereo gets two work channels.
    const int channels = std::max (ins, outs);

    // All allocation happens here, on the main thread, so the audio thread only reuses these
    // channels.
    workBuffer.setSize (channels, (int) limit, false, true, false);
    // These are raw pointers into workBuffer; they stay valid until workBuffer is resized again.
    workChannels.assign ((size_t) channels, nullptr);

    for (int ch = 0; ch < channels; ++ch)
        workChannels[(size_t) ch] = workBuffer.getWritePointer (ch);

    midi.ensureSize (256);
    midi.clear();

    sampleRate = rate;
    blockLimit = limit;
    inputChannels = ins;
    outputChannels = outs;

    processor.setRateAndBufferSizeDetails (rate, (int) limit);
    processor.prepareToPlay (rate, (int) limit);
    resetPending.store (false); // prepareToPlay has just reset the processor
}

void ClapAudioProcessing::reset()
{
    // A reconfiguration (an oversampling change, a state load) rewrites the filter and
    // compressor states while processing is suspended, without holding the callback
    // lock: clearing them meanwhile would race with it. Like a block, the reset then
    // does not wait; it is carried out before the next block that runs.
    const juce::ScopedTryLock lock (processor.getCallbackLock());

    // A try-lock never waits, so a busy or suspended processor defers the reset instead of
    // blocking the caller.
    if (lock.isLocked() && ! processor.isSuspended())
    {
        resetPending.store (false);
        processor.reset();
    }
    else
    {
        // renderSegment consumes this flag under the callback lock before its next processBlock.
        resetPending.store (true);
    }
}

//==============================================================================
bool ClapAudioProcessing::buffersAreUsable (const Process& p) const noexcept
{
    // A direction with no channels needs no buffer; otherwise the first port must hold at least
    // the needed channels, and every channel pointer it lists must be non-null, because
    // renderSegment writes all of the output port's channels.
    auto usable = [] (const AudioBuffer* buffers, std::uint32_t count, int needed)
    {
        if (needed == 0)
            return true;

        if (buffers == nullptr || count < 1 || buffers[0].data32 == nullptr || buffers[0].channelCount < (std::uint32_t) needed)
            return false;

        for (std::uint32_t ch = 0; ch < buffers[0].channelCount; ++ch)
            if (buffers[0].data32[ch] == nullptr)
                return false;

        return true;
    };

    return usable (p.audioInputs, p.audioInputsCount, inputChannels)
           && usable (p.audioOutputs, p.audioOutputsCount, outputChannels);
}

// Zeroes every non-null channel of every output port over the whole block, so a refused block
// returns silence.
void ClapAudioProcessing::clearOutputs (const Process& p) noexcept
{
    if (p.audioOutputs == nullptr)
        return;

    for (std::uint32_t port = 0; port < p.audioOutputsCount; ++port)
    {
        const auto& buffer = p.audioOutputs[port];

        if (buffer.data32 == nullptr)
            continue;

        for (std::uint32_t ch = 0; ch < buffer.channelCount; ++ch)
            if (buffer.data32[ch] != nullptr)
                std::fill (buffer.data32[ch], buffer.data32[ch] + p.framesCount, 0.0f);
    }
}

std::int32_t ClapAudioProcessing::process (const Process& p)
{
    const juce::ScopedNoDenormals noDenormals;
    const ClapParameterBridge::AudioThreadCall onAudioThread (true);

    if (! buffersAreUsable (p))
    {
        clearOutputs (p);
        return processError;
    }

    playHead->update (p.transport, sampleRate);

    const std::uint32_t frames = p.framesCount;
    std::uint32_t position = 0;

    const auto* in = p.inEvents;
    // With no event list, or with a list missing its size or get function, the block runs as one
    // segment.
    const std::uint32_t eventCount = (in != nullptr && in->size != nullptr && in->get != nullptr) ? in->size (in) : 0;

    // Parameter changes take effect at their frame: the block is split there.
    for (std::uint32_t i = 0; i < eventCount; ++i)
    {
        const auto* event = in->get (in, i);

        if (event == nullptr || event->size < sizeof (EventHeader))
            continue;

        // Events past the end are clamped to the end. An event at or before the position already
        // reached renders nothing first and takes effect at that position. In a 512-frame block
        // with events at 100 and 300, the segments are 0–100, 100–300 and 300–512.
        const std::uint32_t at = std::min (event->time, frames);

        if (at > position)
        {
            renderSegment (p, position, at);
            position = at;
        }

        // Transport events update the play head for the segments that follow; every other event
        // goes to the parameter bridge.
        if (event->spaceId == coreEventSpace && event->type == eventTransport && event->size >= sizeof (EventTransport))
            playHead->update (reinterpret_cast<const EventTransport*> (event), sampleRate);
        else
            parameters.applyEvent (*event);
    }

    renderSegment (p, position, frames);
    p.audioOutputs[0].constantMask = 0; // every output sample was written
    // Output events are sent after all segments have rendered.
    parameters.sendOutputEvents (p.outEvents);
    return processContinue;
}

void ClapAudioProcessing::renderSegment (const Process& p, std::uint32_t start, std::uint32_t end)
{
    const int channels = (int) workChannels.size();

    while (start < end)
    {
        // Each piece is at most blockLimit frames, the block size the processor was prepared with.
        const std::uint32_t n = std::min (end - start, blockLimit);

        for (int ch = 0; ch < channels; ++ch)
        {
            float* work = workChannels[(size_t) ch];

            // Work channels beyond the host's inputs start as silence; for Mono to Stereo, channel
            // 0 comes from the host and channel 1 is zeroed.
            if (ch < inputChannels)
                std::memcpy (work, p.audioInputs[0].data32[ch] + start, n * sizeof (float));
            else
                std::fill (work, work + n, 0.0f);
        }

        // The buffer wraps the existing work pointers, so building it neither allocates nor copies
        // samples.
        juce::AudioBuffer<float> block (workChannels.data(), channels, (int) n);

        {
            // A reconfiguration on the message thread holds this lock while it
            // suspends processing; the block then plays silence rather than wait.
            const juce::ScopedTryLock lock (processor.getCallbackLock());

            if (lock.isLocked() && ! processor.isSuspended())
            {
                // The exchange clears the pending flag as it reads it, so a deferred reset runs
                // only once, and under the lock.
                if (resetPending.exchange (false))
                    processor.reset();

                // Cleared before each call so that nothing the processor left in it reaches the
                // next piece.
                midi.clear();
                processor.processBlock (block, midi);
            }
            else
            {
                block.clear();
            }
        }

        const auto& out = p.audioOutputs[0];

        for (std::uint32_t ch = 0; ch < out.channelCount; ++ch)
        {
            float* destination = out.data32[ch] + start;

            // Host output channels beyond the activation's width receive silence instead of stale
            // data.
            if ((int) ch < outputChannels)
                std::memcpy (destination, workChannels[ch], n * sizeof (float));
            else
                std::fill (destination, destination + n, 0.0f);
        }

        start += n;
    }
}
} // namespace zarvex::clap
