// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "QuenzilProcessor.h"
#include "core/dsp/LevelFollower.h"
#include "core/dsp/SmoothedBiquad.h"
#include "core/dsp/chunkware_simple/SimpleCompRms.h"
#include "core/engine/HalfBandOversampler.h"
#include "core/engine/StereoKernel.h"
#include "core/noise/Playback.h"
#include "core/resources/FilmStrips.h"
#include "parameters/QuenzilParameterBool.h"
#include "parameters/QuenzilParameterFloat.h"
#include "core/notifications/NotificationProtocol.h"
#include "core/notifications/PluginNotifications.h"
#include "ui/editor/SharedPanelImages.h"
#include "ui/toolkit/QuenzilLookAndFeel.h"

#include <array>
#include <memory>

/** The product processor: sixteen parameters, the four-band compander engine, the
    noise player, the news service and the images and look-and-feel of the panel. */
class ZarvexAudioProcessor : public QuenzilProcessor
{
public:
    ZarvexAudioProcessor();
    ~ZarvexAudioProcessor() override;

    bool hasEditor() const override { return true; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** "DSP Bypass": a host's own bypass switch moves it, so both take the crossfade. */
    juce::AudioProcessorParameter* getBypassParameter() const override { return dspBypassParam; }

    // Signal engine.
    void setDSPBypass (bool shouldBypass) override;
    void setOversampling (int factor);
    void updateDspParameters();
    void processStereoBlock (juce::AudioBuffer<float>& buffer, int numSamples);
    void processStereoSample (float& left, float& right);

    /** Adds samples 0 to n - 1 of source channels 0 and 1 to those of destination. */
    static void addBufferInto (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int n);

    /** The output soft clipper: odd, slope about 1 at 0, bounded by about 1.0081. */
    static float softClip (float x, float drive) noexcept;

    // The panel's film strips (129 frames each), decoded once per process when first
    // asked for, and the same strips cut into their frames.
    juce::Image getFilmStrip (zarvex::resources::FilmStrip strip) const { return sharedFilmStrips.get (strip); }
    const juce::Array<juce::Image>& getFilmStripFrames (zarvex::resources::FilmStrip strip) const { return sharedFilmStrips.getFrames (strip); }
    juce::Image getBigKnobImage() const { return getFilmStrip (zarvex::resources::FilmStrip::bigKnob); }
    juce::Image getBareKnobImage() const { return getFilmStrip (zarvex::resources::FilmStrip::bare); }
    juce::Image getSmallKnobImage() const { return getFilmStrip (zarvex::resources::FilmStrip::smallKnob); }
    juce::Image getMeterImage() const { return getFilmStrip (zarvex::resources::FilmStrip::meter); }

    /** Copies the interface preferences from the settings files into the processor. */
    void loadUiSettings();

    // Host state, presets and clipboard: one XML element holds every parameter and
    // the processing options (meter source, oversampling, soft clip, stereo link).
    std::unique_ptr<juce::XmlElement> createSettingsXml() const;
    bool loadSettingsXml (const juce::XmlElement* xml, bool isPreset);
    juce::String getSettingsTag() const;
    void copySettingsToClipboard();
    void pasteSettingsFromClipboard();
    juce::Result savePresetFile (const juce::File& file);
    void loadPresetFile (const juce::String& path);
    void loadInitPreset();

    /** The sixteen parameters in host order. */
    static constexpr int numParameters = 16;

    quenzil::QuenzilParameterFloat* noiseParam = nullptr;                  // "Noise"
    quenzil::QuenzilParameterFloat* inputParam = nullptr;                  // "Input"
    quenzil::QuenzilParameterFloat* outputParam = nullptr;                 // "Output"
    quenzil::QuenzilParameterFloat* mixParam = nullptr;                    // "Mix"
    std::array<quenzil::QuenzilParameterBool*, 4> bandMuteParams {};       // band 1 to 4 mute switches
    quenzil::QuenzilParameterBool* directParam = nullptr;                  // "Direct "
    quenzil::QuenzilParameterFloat* compAttackParam = nullptr;             // "Comp Attack"
    quenzil::QuenzilParameterFloat* compReleaseParam = nullptr;            // "Comp Release"
    std::array<quenzil::QuenzilParameterFloat*, 4> bandVolumeParams {};    // band 1 to 4 volumes
    quenzil::QuenzilParameterBool* dspBypassParam = nullptr;               // "DSP Bypass"

    std::array<SmoothedBiquad, 4> bandFilters;                             // low-pass 80 Hz, band-pass 1 kHz (unused), high-pass 3 kHz, 9 kHz
    std::array<chunkware_simple::SimpleCompRms, 4> linkedCompressors;      // one per band, channels linked
    std::array<std::array<chunkware_simple::SimpleCompRms, 2>, 4> channelCompressors; // one per band and channel
    LevelFollower meter;                                                   // level shown by the panel's meter
    std::atomic<int> meterSource { 1 };                                    // 0: meter follows the input, else the output
    quenzil::Playback noisePlayer;                                         // plays the embedded noise recording
    std::atomic<bool> stereoLink { true };                                 // compressors linked across channels

    zarvex::resources::SharedFilmStrips sharedFilmStrips;                 // the panel's film strips, decoded on first use
    SharedPanelImages panelImages;                                         // the panel's other pictures, decoded on first use

    std::array<std::unique_ptr<zarvex::HalfBandOversampler>, 4> oversamplers;  // factors 2, 4, 8, 16
    int oversamplingFactor = 1;                                            // 1, 2, 4, 8 or 16
    int oversamplerIndex = 0;                                              // which oversampler is in use
    bool oversamplingActive = false;                                       // factor above 1

    quenzil::PluginNotifications notifications;                            // the maker's news for this product
    std::unique_ptr<quenzil::QuenzilLookAndFeel> lookAndFeel;              // installed by every editor of this processor

private:
    /** How loaded values reach the parameters: as edits the host hears one by one (preset
        loads, paste), or silently, followed by one notice that values changed (a host
        restoring its own state must not see sixteen edits). */
    enum class ValueDelivery { asEdits, asHostRestore };

    bool applySettingsXml (const juce::XmlElement* xml, bool isPreset, ValueDelivery delivery);

    /** The latency of the engine as configured now. */
    int getEngineLatency() const;

    /** Tells the host the engine's latency; called with no lock held, before processing
        resumes, never on the audio thread. */
    void announceLatency();

    /** Sets up the oversampler and the engine for a factor; the caller holds the
        reconfiguration lock and keeps processing suspended. */
    void configureOversampling (int factor);

    /** prepareToPlay's work, under the reconfiguration lock. */
    void prepareEngine (double sampleRate, int maximumBlockSize);

    void createParameters();
    void configureBandFilters();
    void installNoiseRecording();
    void runKernel (float* left, float* right, int numFrames);

    /** Routes samples start to start + n - 1 of a host block through the engine. */
    void processPiece (juce::AudioBuffer<float>& buffer, int start, int n, int numInputs, int numOutputs);
    void sanitiseInput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    int oversamplerBlockSize = 0;                                          // block size the selected oversampler was prepared for
    zarvex::StereoKernel kernel;                                           // the per-sample chain, run over spans of frames

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvexAudioProcessor)
};

/** Creates the product processor; the caller owns it. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
