// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/noise/Playback.h"

#include <limits>

namespace quenzil
{
Playback::Playback()
    : juce::Thread ("FilePlaybackThread")
{
}

Playback::~Playback()
{
    // The loader checks for the stop request between blocks of loadBlockSize samples,
    // so this wait is short; it is never cut off by killing the thread, because the
    // thread writes into this object's buffer.
    stopLoader();
}

void Playback::stopLoader()
{
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }
}

void Playback::setReader (std::unique_ptr<juce::AudioFormatReader> newReader)
{
    stopLoader();
    reader = std::move (newReader);

    // A requested load that the audio thread has not taken over yet (cut short by the
    // stop or finished from the old reader) is done again, now from the new reader.
    const auto state = requestState.load (std::memory_order_acquire);

    if (state == RequestState::loading || state == RequestState::handOver)
        startLoader();
}

void Playback::requestStart()
{
    stopLoader();

    playing.store (false, std::memory_order_relaxed);
    loaded.store (false, std::memory_order_relaxed);

    if (length.load (std::memory_order_relaxed) > randomStartMargin)
        moveToRandomPosition();

    startLoader();
}

void Playback::startLoader()
{
    // From here until it publishes, the loader owns the buffer and the load results;
    // the audio thread, seeing playing false, stays away from both.
    requestState.store (RequestState::loading, std::memory_order_release);

    // Started here rather than from the audio thread: creating a thread allocates and
    // locks inside the system, which the audio thread must not do.
    if (! startThread (juce::Thread::Priority::highest))
        run(); // no thread to be had: decode on this thread instead
}

void Playback::setGainTarget (float newTarget) noexcept
{
    if (! gainTargetSet)
    {
        gainTargetSet = true;
        gainRamp.jumpTo (newTarget);
    }
    else if (newTarget != gainRamp.getTarget())
    {
        gainRamp.setTarget (newTarget);
    }
}

void Playback::prepare (double newProcessingRate)
{
    jassert (newProcessingRate > 0.0);

    if (! (newProcessingRate > 0.0))
        return;

    processingRate.store (newProcessingRate, std::memory_order_relaxed);

    // The loader never sets the rate: the take-over computes it from the processing
    // rate current at that moment, so a prepare during a load is not overwritten.
    const double newRatio = fileRate.load (std::memory_order_relaxed) / newProcessingRate;
    ratio.store (newRatio, std::memory_order_relaxed);
    rate.store (rateFor (newRatio), std::memory_order_relaxed);

    const int steps = (int) (0.01 * newProcessingRate);
    gainRamp.reset (newProcessingRate, steps);
    panRamp.reset (newProcessingRate, steps);

    if (loaded.load (std::memory_order_relaxed) && length.load (std::memory_order_relaxed) > randomStartMargin)
        moveToRandomPosition();
}

void Playback::moveToRandomPosition()
{
    // A random integer in [1, length - margin).
    const int span = length.load (std::memory_order_relaxed) - randomStartMargin - 1;
    position.store (1.0 + (span > 0 ? (double) random.nextInt (span) : 0.0), std::memory_order_relaxed);
}

void Playback::run()
{
    if (threadShouldExit())
        return;

    if (loadSampleFromReader())
        requestState.store (RequestState::handOver, std::memory_order_release);
}

bool Playback::loadSampleFromReader()
{
    loadedChannels = 0;
    loadedLength = 0;
    loadedFileRate = fileRate.load (std::memory_order_relaxed);
    loadedData = nullptr;
    loadedFoundReader = reader != nullptr;

    if (reader == nullptr)
        return true;

    loadedChannels = (int) reader->numChannels;
    loadedFileRate = reader->sampleRate;
    loadedLength = (int) juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), reader->lengthInSamples);

    samples.setSize (loadedChannels, loadedLength);
    samples.clear();

    if (loadedChannels <= 0 || loadedLength <= 0)
        return true;

    for (int start = 0; start < loadedLength; start += loadBlockSize)
    {
        if (threadShouldExit())
            return false;

        // A reader that fails leaves this block as the silence it was cleared to.
        reader->read (&samples, start, juce::jmin (loadBlockSize, loadedLength - start), start, true, true);
    }

    loadedData = samples.getReadPointer (0);
    return true;
}

void Playback::takeOverLoadedSample() noexcept
{
    channels.store (loadedChannels, std::memory_order_relaxed);
    length.store (loadedLength, std::memory_order_relaxed);
    fileRate.store (loadedFileRate, std::memory_order_relaxed);

    const double newRatio = loadedFileRate / processingRate.load (std::memory_order_relaxed);
    ratio.store (newRatio, std::memory_order_relaxed);
    rate.store (rateFor (newRatio), std::memory_order_relaxed);

    position.store (0.0, std::memory_order_relaxed);
    finished.store (false, std::memory_order_relaxed);
    playData = loadedData;
    loaded.store (loadedFoundReader, std::memory_order_relaxed);
    playing.store (loadedFoundReader && loadedData != nullptr, std::memory_order_relaxed);
    requestState.store (RequestState::idle, std::memory_order_relaxed);
}
} // namespace quenzil
