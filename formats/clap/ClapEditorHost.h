// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace zarvex::clap
{
/** The top-level component that the host's window receives: holds the processor's
    editor, follows its size and reports the editor's own size changes.

    Sizes here are logical pixels; the physical size is the logical size times
    getPlatformScale(). Main thread only. */
class ClapEditorHost final : public juce::Component,
                             private juce::ComponentListener
{
public:
    /** onEditorResized is called with the new logical size whenever the editor changes
        its size by itself (not when the host sized it). */
    ClapEditorHost (juce::AudioProcessor& processor, std::function<void (int, int)> onEditorResized);
    ~ClapEditorHost() override;

    /** False when the processor made no editor. */
    bool hasEditor() const noexcept { return editor != nullptr; }

    /** Whether the editor lets its size be changed. */
    bool isEditorResizable() const noexcept;

    /** The editor's constrainer, or null when it has none. */
    juce::ComponentBoundsConstrainer* getEditorConstrainer() const noexcept;

    /** The logical size the editor takes for a host's width x height: for an editor
        that scales as a whole with fixed proportions, the largest of its sizes that
        fits (within its limits); for others, what its constrainer makes of it. */
    juce::Rectangle<int> constrainSize (int width, int height) const;

    /** Sizes the editor (within its limits) and this component to follow it. */
    void setSizeFromHost (int width, int height);

    /** Puts this component into the host's X11 window and shows it. */
    void attachToHostWindow (unsigned long x11Window);

    /** Physical pixels per logical pixel on this component's screen. */
    double getPlatformScale() const;

    void paint (juce::Graphics& g) override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void followEditorSize();

    juce::AudioProcessor& processor;                      // owner of the editor's model
    std::unique_ptr<juce::AudioProcessorEditor> editor;   // the processor's editor
    std::function<void (int, int)> onEditorResized;       // tells the wrapper of editor-driven resizes
    bool sizingFromHost = false;                          // a host-driven resize is in progress

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapEditorHost)
};
} // namespace zarvex::clap
