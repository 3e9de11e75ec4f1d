// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

/** A linear glide towards the last target, advanced once per processed frame.

    The setting thread (host automation, editor, state loads) retargets it while the
    audio thread advances it, so every field is a relaxed atomic word: a frame that sees
    a half-written retarget is followed by frames that converge on the new target, and
    neither thread ever waits.
*/
class LinearRamp
{
public:
    LinearRamp() = default;
    explicit LinearRamp (float initialValue) noexcept { jumpTo (initialValue); }

    LinearRamp (const LinearRamp& other) noexcept { copyFrom (other); }
    LinearRamp& operator= (const LinearRamp& other) noexcept { copyFrom (other); return *this; }

    /** Starts a glide of `steps` frames towards v (jumps when steps is not positive). */
    void setTarget (float v) noexcept
    {
        const int n = steps.load (std::memory_order_relaxed);
        countdown.store (n, std::memory_order_relaxed);
        target.store (v, std::memory_order_relaxed);

        if (n > 0)
            step.store ((v - current.load (std::memory_order_relaxed)) / (float) n, std::memory_order_relaxed);
        else
            current.store (v, std::memory_order_relaxed);
    }

    /** Ends any glide at its target and sets the glide length for later targets. */
    void reset (double newSampleRate, int newSteps) noexcept
    {
        sampleRate.store (newSampleRate, std::memory_order_relaxed);
        steps.store (newSteps, std::memory_order_relaxed);
        countdown.store (-1, std::memory_order_relaxed);
        current.store (target.load (std::memory_order_relaxed), std::memory_order_relaxed);
    }

    /** Advances one frame and returns the value for it. Audio thread. */
    float getNext() noexcept
    {
        int left = countdown.load (std::memory_order_relaxed);

        if (left > 0)
        {
            --left;
            countdown.store (left, std::memory_order_relaxed);
            const float next = left == 0 ? target.load (std::memory_order_relaxed)
                                         : current.load (std::memory_order_relaxed) + step.load (std::memory_order_relaxed);
            current.store (next, std::memory_order_relaxed);
            return next;
        }

        return target.load (std::memory_order_relaxed);
    }

    /** Puts the ramp at rest on v without a glide. */
    void jumpTo (float v) noexcept
    {
        target.store (v, std::memory_order_relaxed);
        current.store (v, std::memory_order_relaxed);
        countdown.store (-1, std::memory_order_relaxed);
        step.store (0.0f, std::memory_order_relaxed);
    }

    float getCurrent() const noexcept    { return current.load (std::memory_order_relaxed); }
    float getTarget() const noexcept     { return target.load (std::memory_order_relaxed); }
    float getStep() const noexcept       { return step.load (std::memory_order_relaxed); }
    int getCountdown() const noexcept    { return countdown.load (std::memory_order_relaxed); }
    int getSteps() const noexcept        { return steps.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    bool isGliding() const noexcept      { return getCountdown() > 0; }

private:
    void copyFrom (const LinearRamp& o) noexcept
    {
        sampleRate.store (o.getSampleRate(), std::memory_order_relaxed);
        current.store (o.getCurrent(), std::memory_order_relaxed);
        target.store (o.getTarget(), std::memory_order_relaxed);
        step.store (o.getStep(), std::memory_order_relaxed);
        countdown.store (o.getCountdown(), std::memory_order_relaxed);
        steps.store (o.getSteps(), std::memory_order_relaxed);
    }

    std::atomic<double> sampleRate { 44100.0 }; // rate of the last reset
    std::atomic<float> current { 0.01f };       // value produced last
    std::atomic<float> target { 0.01f };        // value being approached
    std::atomic<float> step { 0.0f };           // increment per frame while gliding
    std::atomic<int> countdown { -1 };          // frames left; idle at 0 or below
    std::atomic<int> steps { 441 };             // frames a new target takes
};
