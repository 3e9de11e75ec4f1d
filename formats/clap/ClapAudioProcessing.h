// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace zarvex::clap
{
class ClapParameterBridge;

/** Runs the host's blocks through the processor: the transport as JUCE's play head, the
    host's buffers copied through an alias-free work buffer, blocks split at the frames
    of parameter events and at the largest block the processor was prepared for.

    The processor runs only under a try-lock of its callback lock and only when it is not
    suspended: a reconfiguration on the main thread (oversampling change, state load)
    suspends it, and the block then plays silence rather than wait. A reset that finds it
    busy is carried out before the next block that runs.

    prepare runs on the main thread while the plug-in activates; process and reset on
    the audio thread, which neither allocates nor waits here. */
class ClapAudioProcessing
{
public:
    ClapAudioProcessing (juce::AudioProcessor& processor, ClapParameterBridge& parameters);
    ~ClapAudioProcessing();

    /** Whether an activation with these figures can be served in the processor's layout. */
    bool canActivate (double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames) const;

    /** Sizes the buffers and prepares the processor. */
    void prepare (double sampleRate, std::uint32_t maxFrames);

    /** One block of the host; the host's events split it. */
    std::int32_t process (const Process& block);

    /** Clears the processor's filter and compressor states, now or before the next block. */
    void reset();

    /** Rate of the current activation. */
    double getSampleRate() const noexcept { return sampleRate; }

private:
    class PlayHead;

    bool buffersAreUsable (const Process& p) const noexcept;
    static void clearOutputs (const Process& p) noexcept;
    void renderSegment (const Process& p, std::uint32_t start, std::uint32_t end);

    juce::AudioProcessor& processor;                     // the product processor
    ClapParameterBridge& parameters;                     // receives the block's parameter events
    std::unique_ptr<PlayHead> playHead;                  // transport as JUCE sees it
    double sampleRate = 44100.0;                         // rate of the current activation
    std::uint32_t blockLimit = 0;                        // largest block handed to the processor
    int inputChannels = 0, outputChannels = 0;           // main bus layout of the activation
    juce::AudioBuffer<float> workBuffer;                 // processing happens here, alias-free
    std::vector<float*> workChannels;                    // channel pointers of workBuffer
    juce::MidiBuffer midi;                               // always empty; processBlock wants one
    std::atomic<bool> resetPending { false };            // a reset that found the processor busy
};
} // namespace zarvex::clap
