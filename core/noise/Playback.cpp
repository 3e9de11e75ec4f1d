// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/noise/Playback.h"

#include <cmath>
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
    else if (newTarget != gainRamp.target)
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
    gainRamp.reset (steps);
    panRamp.reset (steps);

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
    loadedLength = (int) juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max() - 1, reader->lengthInSamples);

    // One sample more than the recording: playback keeps a copy of the first sample
    // after the last, where looping interpolates towards it.
    samples.setSize (loadedChannels, loadedLength + 1);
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

    for (int c = 0; c < loadedChannels; ++c)
        samples.setSample (c, loadedLength, samples.getSample (c, 0));

    loadedData = samples.getReadPointer (0);
    return true;
}

void Playback::readSamples (float* destination, int n) noexcept
{
    if (n <= 0)
        return;

    if (! playing.load (std::memory_order_relaxed))
    {
        if (requestState.load (std::memory_order_acquire) == RequestState::handOver)
            takeOverLoadedSample();

        if (! playing.load (std::memory_order_relaxed))
        {
            std::fill (destination, destination + n, 0.0f);
            return;
        }
    }

    // The same steps as readMonoSample, on local copies of the state.
    const float* const data = playData;
    const int len = length.load (std::memory_order_relaxed);
    const double increment = rate.load (std::memory_order_relaxed);
    const bool loop = looping.load (std::memory_order_relaxed);
    double pos = position.load (std::memory_order_relaxed);
    bool reachedEnd = finished.load (std::memory_order_relaxed);
    Glide gain = gainRamp, pan = panRamp;

    if (loop && gain.countdown <= 0 && pan.countdown <= 0 && gain.target > 0.0f && len > 0)
    {
        // Looping at a steady gain and pan, as almost always. The sample after the last
        // one is stored once more after it (the first one), so the loop point needs no
        // test, and a pan factor of exactly 1 is left out.
        const float g = gain.target;
        const float panFactor = pan.target >= 0.5f ? 2.0f * (1.0f - pan.target) : 1.0f;

        if (pos >= (double) len)
            pos = wrapInto (pos, len);

        const auto advance = [&]
        {
            pos += increment;

            if (pos >= (double) len)
            {
                pos -= (double) len;

                if (pos >= (double) len)
                    pos = wrapInto (pos, len);
            }
        };

        if (panFactor == 1.0f)
        {
            for (int k = 0; k < n; ++k)
            {
                const int i = (int) pos;
                const float f = (float) (pos - (double) i);
                destination[k] = ((1.0f - f) * data[i] + f * data[i + 1]) * g;
                advance();
            }
        }
        else
        {
            for (int k = 0; k < n; ++k)
            {
                const int i = (int) pos;
                const float f = (float) (pos - (double) i);
                destination[k] = (((1.0f - f) * data[i] + f * data[i + 1]) * g) * panFactor;
                advance();
            }
        }

        position.store (pos, std::memory_order_relaxed);
        finished.store (false, std::memory_order_relaxed);
        return;
    }

    for (int k = 0; k < n; ++k)
    {
        const float g = gain.next();

        if (g <= 0.0f)
        {
            destination[k] = 0.0f;
            continue;
        }

        float s0, s1, f;

        if (loop)
        {
            if (pos >= (double) len)
                pos = wrapInto (pos, len);

            const int i = (int) pos;
            const int j = i + 1;
            f = (float) (pos - (double) i);
            reachedEnd = false;
            s0 = data[i];
            s1 = data[j < len ? j : j - len];

            pos += increment;

            if (pos >= (double) len)
            {
                pos -= (double) len;

                if (pos >= (double) len)
                    pos = wrapInto (pos, len);
            }
        }
        else
        {
            const int i = (int) juce::jmin (pos, (double) len);
            const int j = i + 1;

            if (j >= len)
            {
                reachedEnd = true;
                destination[k] = 0.0f;
                continue;
            }

            f = (float) (pos - (double) i);
            s0 = data[i];
            s1 = data[j];
            pos += increment;

            if (pos >= (double) len)
            {
                reachedEnd = true;
                destination[k] = 0.0f;
                continue;
            }
        }

        const float p = pan.next();
        float y = ((1.0f - f) * s0 + f * s1) * g;

        if (p >= 0.5f)
            y *= 2.0f * (1.0f - p);

        destination[k] = y;
    }

    position.store (pos, std::memory_order_relaxed);
    finished.store (reachedEnd, std::memory_order_relaxed);
    gainRamp = gain;
    panRamp = pan;
}

double Playback::wrapInto (double pos, int len) noexcept
{
    return std::fmod (pos, (double) len);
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
