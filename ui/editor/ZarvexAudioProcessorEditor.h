// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class ZarvexAudioProcessor;
class ZarvexPluginWindow;

/** The window content the host shows: the panel, scaled as a whole by one transform so
    that the window can be resized between half and double size keeping its proportions.
    Every size change stores the scale in the processor at once and, 1.5 s later, in the
    product settings file, so that the next instance opens at the same size. */
class ZarvexAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Timer
{
public:
    explicit ZarvexAudioProcessorEditor (ZarvexAudioProcessor& processor);
    ~ZarvexAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Brings the panel's message boxes to the front: the panel lets presses through to
        the editor only while it waits for the answer to one of them. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Saves the interface scale into the product settings file. */
    void timerCallback() override;

    /** Remembers the window JUCE's VST2 wrapper holds the editor in, for the destructor. */
    void parentHierarchyChanged() override;

    /** The panel; null only while the constructor builds it. */
    ZarvexPluginWindow* getPanel() const noexcept { return panel.get(); }

    static constexpr int panelWidth = 1000;                     // logical panel size
    static constexpr int panelHeight = 330;
    static constexpr int minimumWidth = 500, minimumHeight = 165;   // resize limits in window pixels
    static constexpr int maximumWidth = 2000, maximumHeight = 660;
    static constexpr double aspectRatio = 3.0303030303030303;   // 1000 / 330
    static constexpr double minimumScale = 0.5, maximumScale = 2.0;
    static constexpr int scaleSaveDelayMs = 1500;               // from a size change to the write
    static constexpr juce::uint32 backgroundColour = 0xff2c2c2d; // shows in rounding slivers only

    /** The window size for a scale, truncated as every caller sizes the editor. */
    static juce::Rectangle<int> sizeForScale (double scale) noexcept
    {
        return { (int) (panelWidth * scale), (int) (panelHeight * scale) };
    }

private:
    /** Derives the scale from the width, stores it in the processor, scales the panel and
        starts the save timer unless it runs already. */
    void applyScale();

    std::unique_ptr<ZarvexPluginWindow> panel;           // the only child
    ZarvexAudioProcessor& zarvexProcessor;               // the processor shown; outlives the editor
    juce::Component::SafePointer<juce::Component> vst2Holder; // JUCE's VST2 window around the editor, or none

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvexAudioProcessorEditor)
};
