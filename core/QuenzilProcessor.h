// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/settings/SettingsStore.h"

#include <atomic>

/** One gain ramp of the bypass crossfade. */
struct FadeRamp
{
    float step = 1.0f / 441.0f; // gain change per frame
    float gain = 1.0f;          // current gain
    float floor = 0.0f;         // lowest gain of a falling ramp
    int falling = 0;            // 0: rises towards 1; otherwise falls towards floor

    bool isFinished() const noexcept { return falling == 0 ? gain >= 1.0f : gain <= floor; }

    /** Puts the ramp at the start of its movement. */
    void start() noexcept { gain = falling != 0 ? 1.0f : floor; }

    /** Puts the ramp at the end of its movement. */
    void finish() noexcept { gain = falling != 0 ? floor : 1.0f; }
};

/** The maker's processor base: fixed answers to the host, host rate and block size,
    the stereo work and dry buffers, the bypass crossfade state, preset name and lock
    list, and the interface options that the panel sets. */
class QuenzilProcessor : public virtual juce::AudioProcessor
{
public:
    QuenzilProcessor();
    ~QuenzilProcessor() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    bool hasEditor() const override { return true; }

    /** Starts the crossfade into or out of bypass. */
    virtual void setDSPBypass (bool shouldBypass);

    /** Sizes both buffers to 2 channels of 2 x n samples and clears them. */
    void ensureBufferSize (int n);

    /** Copies n samples of channel 0 of source into channel 0 of destination. */
    static void copyFirstChannel (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int n);

    /** Keeps processing suspended while it lives. Reconfigurations (state and preset
        loads, oversampling changes, preparing) nest, also across threads: processing
        resumes only when the last of them ends, never when an inner or another thread's
        one does. Taking it waits for a block in progress to end. Not on the audio thread. */
    class ScopedSuspension
    {
    public:
        explicit ScopedSuspension (QuenzilProcessor& p);
        ~ScopedSuspension();

    private:
        QuenzilProcessor& processor;
        JUCE_DECLARE_NON_COPYABLE (ScopedSuspension)
    };

    /** Keeps two reconfigurations of the engine (a state load on a host thread, the options
        menu on the message thread) from running into each other. Held only for plain work:
        never across a host callback, never by the audio thread. Re-entrant. */
    juce::CriticalSection& getReconfigurationLock() const noexcept { return reconfigurationLock; }

    /** The preset name and the lock list, read and written as one under a lock, since
        the host's state thread and the message thread both use them. */
    juce::String getPresetName() const;
    void setPresetName (const juce::String& name);
    juce::StringArray getLockedParameters() const;
    juce::String getLockedParametersText() const;
    void setLockedParameters (const juce::StringArray& names);
    bool isParameterLocked (const juce::String& nameWithBlanks) const;

    static constexpr const char* productName = "Zarvex";
    static constexpr const char* makerName = "Brindlewax";

    bool bypassRequested = false;                                // last value given to setDSPBypass
    FadeRamp wetFadeIn { 1.0f / 441.0f, 1.0f, 0.0f, 0 };          // raises the processed signal when bypass goes off
    FadeRamp dryFadeIn { 1.0f / 441.0f, 1.0f, 0.0f, 0 };          // raises the dry signal when bypass goes on
    FadeRamp wetFadeOut { 1.0f / 441.0f, 0.0f, 0.0f, 1 };         // lowers the processed signal when bypass goes on
    FadeRamp dryFadeOut { 1.0f / 441.0f, 0.0f, 0.0f, 1 };         // lowers the dry signal when bypass goes off
    bool bypassActive = false;                                   // current bypass state
    bool fullyBypassed = false;                                  // crossfade into bypass has finished
    double interfaceScale = 1.0;                                 // editor scale, 0.5 to 2
    double hostSampleRate = 44100.0;                             // rate given to prepareToPlay
    int hostBlockSize = 256;                                     // maximum block size given to prepareToPlay
    juce::AudioBuffer<float> workBuffer;                         // stereo work buffer for the mono layouts
    juce::AudioBuffer<float> dryBuffer;                          // unprocessed copy for the bypass crossfade
    std::atomic<bool> parametersChanged { false };               // raised by every parameter change
    std::atomic<bool> softClipEnabled { true };                  // soft clipper on
    int refreshIntervalMs = 38;                                  // interval of the panel's refresh timer
    std::atomic<bool> swapMouseButtons { false };                // controls swap the mouse buttons
    std::atomic<bool> acceleratedDrawing { false };              // the panel draws through OpenGL
    float outputTrim = 1.0f;                                     // extra output factor of the kernel
    float softClipDrive = 1.0f;                                  // input factor of the soft clipper

    SettingsStore settings { productName, makerName };          // the processor's own settings store

protected:
    /** The parameter change callback: raises parametersChanged from any thread. */
    void markParametersChanged() noexcept;

private:
    mutable juce::CriticalSection reconfigurationLock; // see getReconfigurationLock; also guards suspensionCount
    int suspensionCount = 0;                          // live ScopedSuspension objects
    mutable juce::CriticalSection namesLock;           // guards presetName and the lock list
    juce::String presetName;                     // name or path of the current preset
    juce::StringArray lockedParameters;          // names (with blanks) locked against presets
    juce::String lockedParametersText;           // the same names joined with "|"

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenzilProcessor)
};
