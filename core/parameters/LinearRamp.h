// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

/** A linear glide towards the last target, advanced once per processed frame.

    Every field has one writer. The setting thread (host automation, editor, state loads)
    only publishes a request: the target and a sequence number together in one atomic
    word. The reading side (the audio thread) owns everything else: it notices a new
    sequence number, takes the target and starts a glide from the value it produced last.
    So a retarget can never be half seen, a glide never starts from a stale value, and
    no frame moves further than a glide's own step; neither thread ever waits.

    reset() and jumpTo() write both sides; they are for the times when nothing reads the
    ramp (construction, prepareToPlay) or for the reading thread itself.
*/
class LinearRamp
{
public:
    LinearRamp() noexcept { jumpTo (0.01f); }
    explicit LinearRamp (float initialValue) noexcept { jumpTo (initialValue); }

    LinearRamp (const LinearRamp& other) noexcept { copyFrom (other); }
    LinearRamp& operator= (const LinearRamp& other) noexcept { copyFrom (other); return *this; }

    //==============================================================================
    // Any thread

    /** Asks for a glide of getSteps() frames towards v (a jump when that is not
        positive). The reading side starts it at its next frame. */
    void setTarget (float v) noexcept
    {
        auto old = request.load (std::memory_order_relaxed);

        while (! request.compare_exchange_weak (old, pack (sequenceOf (old) + 1, v),
                                                std::memory_order_release, std::memory_order_relaxed))
        {
        }
    }

    /** The target asked for last. */
    float getTarget() const noexcept { return valueOf (request.load (std::memory_order_acquire)); }

    //==============================================================================
    // The reading thread

    /** Advances one frame and returns the value for it. */
    float getNext() noexcept
    {
        takeRequest();
        return advance();
    }

    /** Writes the values of the next n frames. A ramp at rest gives its target every
        frame, so one read serves the whole span; a retarget made during the span starts
        with the next one. */
    void fill (float* destination, int n) noexcept
    {
        takeRequest();

        if (countdown <= 0)
        {
            for (int i = 0; i < n; ++i)
                destination[i] = target;

            return;
        }

        for (int i = 0; i < n; ++i)
            destination[i] = advance();
    }

    //==============================================================================
    // While nothing reads the ramp, or from the reading thread

    /** Ends any glide at its target and sets the glide length for later targets. */
    void reset (double newSampleRate, int newSteps) noexcept
    {
        sampleRate = newSampleRate;
        steps = newSteps;
        const auto r = request.load (std::memory_order_acquire);
        takenSequence = sequenceOf (r);
        target = valueOf (r);
        current = target;
        countdown = -1;
    }

    /** Puts the ramp at rest on v without a glide. */
    void jumpTo (float v) noexcept
    {
        setTarget (v);
        takenSequence = sequenceOf (request.load (std::memory_order_acquire));
        target = v;
        current = v;
        step = 0.0f;
        countdown = -1;
    }

    //==============================================================================
    // Observers for the reading thread and tests. A target that is asked for but not
    // yet taken shows as the glide it will start.

    float getCurrent() const noexcept     { return hasPendingRequest() && steps <= 0 ? getTarget() : current; }
    float getStep() const noexcept        { return hasPendingRequest() && steps > 0 ? (getTarget() - current) / (float) steps : step; }
    int getCountdown() const noexcept     { return hasPendingRequest() ? (steps > 0 ? steps : -1) : countdown; }
    int getSteps() const noexcept         { return steps; }
    double getSampleRate() const noexcept { return sampleRate; }
    bool isGliding() const noexcept       { return getCountdown() > 0; }

private:
    static std::uint64_t pack (std::uint32_t sequence, float value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        return ((std::uint64_t) sequence << 32) | bits;
    }

    static std::uint32_t sequenceOf (std::uint64_t r) noexcept { return (std::uint32_t) (r >> 32); }

    static float valueOf (std::uint64_t r) noexcept
    {
        const auto bits = (std::uint32_t) r;
        float value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

    bool hasPendingRequest() const noexcept
    {
        return sequenceOf (request.load (std::memory_order_acquire)) != takenSequence;
    }

    /** Starts the glide to a target asked for since the last frame. */
    void takeRequest() noexcept
    {
        const auto r = request.load (std::memory_order_acquire);

        if (sequenceOf (r) == takenSequence)
            return;

        takenSequence = sequenceOf (r);
        target = valueOf (r);
        countdown = steps;

        if (steps > 0)
            step = (target - current) / (float) steps;
        else
            current = target;
    }

    float advance() noexcept
    {
        if (countdown > 0)
        {
            --countdown;
            // Hundreds of single-precision additions can carry a short glide past its
            // target before its last frame lands on it; a glide never goes beyond where it goes.
            const auto next = current + step;
            current = countdown == 0 ? target : (step > 0.0f ? std::min (next, target) : std::max (next, target));
            return current;
        }

        return target;
    }

    void copyFrom (const LinearRamp& o) noexcept
    {
        request.store (o.request.load (std::memory_order_acquire), std::memory_order_release);
        takenSequence = o.takenSequence;
        sampleRate = o.sampleRate;
        current = o.current;
        target = o.target;
        step = o.step;
        countdown = o.countdown;
        steps = o.steps;
    }

    // Written by setTarget (any thread).
    std::atomic<std::uint64_t> request { 0 };  // sequence number (high half) and target (low half)

    // Written by the reading thread (and by reset and jumpTo).
    std::uint32_t takenSequence = 0;  // sequence number of the request the glide follows
    double sampleRate = 44100.0;      // rate of the last reset
    float current = 0.01f;            // value produced last
    float target = 0.01f;             // value being approached
    float step = 0.0f;                // increment per frame while gliding
    int countdown = -1;               // frames left; idle at 0 or below
    int steps = 441;                  // frames a new target takes
};
