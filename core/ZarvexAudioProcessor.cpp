// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZarvexAudioProcessor.h"

#include "core/settings/NumberText.h"
#include "ui/editor/ZarvexAudioProcessorEditor.h"

#include <cmath>

namespace
{
const juce::StringArray switchLabels { "off", "on" };

juce::String millisecondsText (float ms)
{
    return juce::String (ms, 1) + "ms";
}
} // namespace

ZarvexAudioProcessor::ZarvexAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      notifications (quenzil::newsprotocol::zarvexProductCode())
{
    setPresetName (juce::String ("In") + "it");

    // Sized for the block size assumed until the host prepares: processing never
    // allocates, even for a host that sends blocks before it prepares.
    ensureBufferSize (hostBlockSize);

    loadUiSettings();

    // The film strips are decoded by the first editor that needs them, not here: a
    // host's scan makes an instance and never opens its editor.

    lookAndFeel = std::make_unique<quenzil::QuenzilLookAndFeel>();

    for (size_t i = 0; i < oversamplers.size(); ++i)
        oversamplers[i] = std::make_unique<zarvex::HalfBandOversampler> ((int) i + 1);

    configureBandFilters();
    installNoiseRecording();
    createParameters();

    loadInitPreset();

    notifications.checkNotifications();
}

// The look-and-feel goes first (every editor that used it is gone by now); the other
// members follow in reverse declaration order: the news service (whose destructor never
// waits for a running request), the oversamplers from 16x down, the images, then the engine.
ZarvexAudioProcessor::~ZarvexAudioProcessor()
{
    lookAndFeel.reset();
}

void ZarvexAudioProcessor::createParameters()
{
    auto onChange = [this] (const juce::String&, float) { markParametersChanged(); };

    auto addSwitch = [&] (const char* name, int index, bool defaultOn)
    {
        auto* p = new quenzil::QuenzilParameterBool ({ name, 1 }, index, defaultOn, onChange, switchLabels);
        addParameter (p);
        return p;
    };

    auto addGain = [&] (const juce::String& name, int index, int displayType, float defaultNormalised, float start, float end)
    {
        auto* p = new quenzil::QuenzilParameterFloat ({ name, 1 }, index, onChange, displayType, false,
                                                      defaultNormalised, { start, end });
        addParameter (p);
        return p;
    };

    for (int band = 0; band < 4; ++band)
        bandMuteParams[(size_t) band] = addSwitch (("Band " + juce::String (band + 1) + " Mute").toRawUTF8(), band - 1, false);

    directParam = addSwitch ("Direct ", 3, true);

    compAttackParam = new quenzil::QuenzilParameterFloat (
        { "Comp Attack", 1 }, 4, 0.06f, juce::NormalisableRange<float> (0.0f, 1.0f),
        [] (float v, float, int) { return millisecondsText (29.9f * v + 0.1f); },
        [] (const juce::String& text) { return ((float) quenzil::NumberText::readDouble (text) - 0.1f) * 0.033444818f; },
        onChange, false);
    addParameter (compAttackParam);

    compReleaseParam = new quenzil::QuenzilParameterFloat (
        { "Comp Release", 1 }, 5, 0.08f, juce::NormalisableRange<float> (0.0f, 1.0f),
        [] (float v, float, int) { return millisecondsText (990.0f * v + 10.0f); },
        [] (const juce::String& text) { return ((float) quenzil::NumberText::readDouble (text) - 10.0f) * 0.001010101f; },
        onChange, false);
    addParameter (compReleaseParam);

    for (int band = 0; band < 4; ++band)
        bandVolumeParams[(size_t) band] = addGain ("Band " + juce::String (band + 1) + " Volume", 6 + band,
                                                   quenzil::DisplayType::gainUnityAtCentre, 0.5f, 0.0f, 4.0f);

    noiseParam = addGain ("Noise", 10, quenzil::DisplayType::percent, 0.1f, 0.0f, 1.0f);
    inputParam = addGain ("Input", 11, quenzil::DisplayType::gainUnityAtCentre, 0.5f, 0.0f, 4.0f);
    mixParam = addGain ("Mix", 12, quenzil::DisplayType::percent, 0.5f, 0.0f, 1.0f);
    outputParam = addGain ("Output", 13, quenzil::DisplayType::gainUnityAtCentre, 0.5f, 0.0f, 4.0f);
    dspBypassParam = addSwitch ("DSP Bypass", 14, false);
}

void ZarvexAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Suspended until the host has heard of the latency, like every reconfiguration.
    const ScopedSuspension suspension (*this);

    {
        // The whole preparation is one reconfiguration: an oversampling change from the
        // options menu waits for it rather than reading a half-set rate or block size.
        const juce::ScopedLock reconfiguring (getReconfigurationLock());
        prepareEngine (sampleRate, maximumBlockSize);
    }

    // Told with no lock held: a host may answer at once.
    announceLatency();
}

void ZarvexAudioProcessor::prepareEngine (double sampleRate, int maximumBlockSize)
{
    hostSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    hostBlockSize = maximumBlockSize >= 1 ? maximumBlockSize : 256;

    if (hostBlockSize > dryBuffer.getNumSamples())
        ensureBufferSize (hostBlockSize);

    const int rampSteps = (int) std::floor (0.01 * hostSampleRate);

    for (auto* parameter : getParameters())
    {
        if (auto* f = dynamic_cast<quenzil::QuenzilParameterFloat*> (parameter))
            f->getRamp().reset (hostSampleRate, rampSteps);
        else if (auto* b = dynamic_cast<quenzil::QuenzilParameterBool*> (parameter))
            b->getRamp().reset (hostSampleRate, rampSteps);
    }

    const float fadeStep = 1.0f / (float) (hostSampleRate * 0.02);

    for (auto* ramp : { &wetFadeIn, &dryFadeIn, &wetFadeOut, &dryFadeOut })
        ramp->step = fadeStep;

    configureOversampling (oversamplingFactor);
    updateDspParameters();

    // Finished after updateDspParameters, which may have switched the bypass: a project
    // opened with the bypass on must not play a fade of processed audio first.
    wetFadeIn.finish();
    dryFadeIn.finish();
    wetFadeOut.finish();
    dryFadeOut.finish();

    reset();

    parametersChanged.store (false);
    std::atomic_thread_fence (std::memory_order_seq_cst);
}

void ZarvexAudioProcessor::releaseResources()
{
    reset();
}

void ZarvexAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int i = getTotalNumInputChannels();
    const int o = getTotalNumOutputChannels();

    for (int channel = juce::jmin (i, 2); channel < o; ++channel)
        buffer.clear (channel, 0, n);

    if (parametersChanged.exchange (false))
        updateDspParameters();

    // A block longer than the host promised goes through in pieces of the prepared size,
    // which the work and dry buffers always hold: growing them here would allocate on the
    // audio thread. The engine carries its state from piece to piece, so the output is
    // that of one call.
    jassert (hostBlockSize <= dryBuffer.getNumSamples());

    if (n <= hostBlockSize)
    {
        processPiece (buffer, 0, n, i, o);
        return;
    }

    for (int start = 0; start < n; start += hostBlockSize)
        processPiece (buffer, start, juce::jmin (hostBlockSize, n - start), i, o);
}

void ZarvexAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int start, int n, int i, int o)
{
    if (i == 2 && o == 2)
    {
        if (start == 0)
        {
            processStereoBlock (buffer, n);
        }
        else
        {
            // A view of the two channels from start on; two channel pointers fit in the
            // view's own space, so making it allocates nothing.
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, start, n);
            processStereoBlock (piece, n);
        }
    }
    else if (i == 1 && o == 1)
    {
        if (n > 0)
        {
            workBuffer.copyFrom (0, 0, buffer, 0, start, n);
            workBuffer.copyFrom (1, 0, buffer, 0, start, n);
        }

        processStereoBlock (workBuffer, n);

        if (n > 0)
            buffer.copyFrom (0, start, workBuffer, 0, 0, n);
    }
    else if (i == 1 && o == 2)
    {
        if (n > 0)
        {
            workBuffer.copyFrom (0, 0, buffer, 0, start, n);
            workBuffer.copyFrom (1, 0, buffer, 0, start, n);
            processStereoBlock (workBuffer, n);
            buffer.copyFrom (0, start, workBuffer, 0, 0, n);
            buffer.copyFrom (1, start, workBuffer, 1, 0, n);
        }
        else
        {
            processStereoBlock (workBuffer, 0);
        }
    }
}

juce::AudioProcessorEditor* ZarvexAudioProcessor::createEditor()
{
    return new ZarvexAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZarvexAudioProcessor();
}
