// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuenzilProcessor.h"

QuenzilProcessor::QuenzilProcessor() = default;
QuenzilProcessor::~QuenzilProcessor() = default;

bool QuenzilProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A layout with no input bus or no output bus is refused before its main channel counts are
    // read.
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const int i = layouts.getMainInputChannels();
    const int o = layouts.getMainOutputChannels();
    // Accepts mono to mono, and mono or stereo to stereo. For example, 2 in and 1 out gives false,
    // and 1 in and 2 out gives true.
    return (i == 1 && o == 1) || ((i == 1 || i == 2) && o == 2);
}

const juce::String QuenzilProcessor::getName() const
{
    return productName;
}

void QuenzilProcessor::setDSPBypass (bool shouldBypass)
{
    bypassRequested = shouldBypass;
}

void QuenzilProcessor::ensureBufferSize (int n)
{
    // Each channel gets 2 x n samples. Both buffers are then zeroed, so a call discards whatever
    // they held.
    workBuffer.setSize (2, 2 * n);
    dryBuffer.setSize (2, 2 * n);
    workBuffer.clear();
    dryBuffer.clear();
}

void QuenzilProcessor::copyFirstChannel (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int n)
{
    destination.copyFrom (0, 0, source, 0, 0, n);
}

QuenzilProcessor::ScopedSuspension::ScopedSuspension (QuenzilProcessor& p)
    : processor (p)
{
    // A count rather than a saved and restored flag: with two threads reconfiguring,
    // restoring "was not suspended" would resume processing under the other one.
    const juce::ScopedLock lock (processor.reconfigurationLock);

    // Only the first of several live suspensions suspends processing. The count changes under the
    // lock, so two threads can't both see zero.
    if (processor.suspensionCount++ == 0)
        processor.suspendProcessing (true);
}

QuenzilProcessor::ScopedSuspension::~ScopedSuspension()
{
    const juce::ScopedLock lock (processor.reconfigurationLock);

    // With two suspensions alive, the first to end takes the count from 2 to 1 and leaves
    // processing suspended. Only the step to 0 resumes it.
    if (--processor.suspensionCount == 0)
        processor.suspendProcessing (false);
}

void QuenzilProcessor::markParametersChanged() noexcept
{
    parametersChanged.store (true);
    std::atomic_thread_fence (std::memory_order_seq_cst);
}

juce::String QuenzilProcessor::getPresetName() const
{
    const juce::ScopedLock lock (namesLock);
    return presetName;
}

void QuenzilProcessor::setPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (namesLock);
    presetName = name;
}

juce::StringArray QuenzilProcessor::getLockedParameters() const
{
    const juce::ScopedLock lock (namesLock);
    return lockedParameters;
}

juce::String QuenzilProcessor::getLockedParametersText() const
{
    const juce::ScopedLock lock (namesLock);
    return lockedParametersText;
}

void QuenzilProcessor::setLockedParameters (const juce::StringArray& names)
{
    // The text is joined before the lock is taken, so the lock covers only the two assignments.
    // Readers never see a list and a text that disagree.
    const auto text = names.joinIntoString ("|");
    const juce::ScopedLock lock (namesLock);
    lockedParameters = names;
    lockedParametersText = text;
}

bool QuenzilProcessor::isParameterLocked (const juce::String& nameWithBlanks) const
{
    const juce::ScopedLock lock (namesLock);
    // The match is exact and case-sensitive against the stored names with blanks.
    return lockedParameters.contains (nameWithBlanks);
}
