// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "QuenzilKnob.h"

namespace quenzil
{
/** Speech-bubble pop-up pointing at its knob (display mode popup). It is made visible at
    full opacity; its timer deletes it through the owner, and the next use builds a new
    one. */
class QuenzilKnob::PopupDisplayComponent : public juce::BubbleComponent,
                                           public juce::Timer
{
public:
    PopupDisplayComponent (QuenzilKnob& ownerKnob, float alpha);

    /** Sets the text and points at the owner with its pop-up distance and arrow length. */
    void updateText (const juce::String& newText);

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics& g, int width, int height) override;
    void timerCallback() override;

    QuenzilKnob& owner;     // the knob pointed at; outlives the pop-up
    juce::Font font;        // the look-and-feel's slider pop-up font for the owner
    juce::String text;      // value text shown
    float targetAlpha;      // opacity shown at

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupDisplayComponent)
};

/** Rounded value box centred under its knob (display mode bubble); fades in when shown
    and out when its one-shot timer fires. */
class QuenzilKnob::QuenzilBubbleKnob : public juce::Component,
                                       public juce::Timer
{
public:
    QuenzilBubbleKnob (QuenzilKnob& ownerKnob, float alpha);
    ~QuenzilBubbleKnob() override;

    /** Ends any running fade at its end state, stores the text and places the bubble
        under the owner. */
    void showValueText (const juce::String& newText);

    /** Makes the bubble visible and fades it to targetAlpha over 300 ms. */
    void fadeIn();

    /** Hides the bubble, fading a snapshot out over 300 ms when it is showing. */
    void fadeOut();

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    juce::ComponentAnimator animator; // runs the fades
    QuenzilKnob& owner;               // the knob shown; outlives the bubble
    juce::Font font;                  // the look-and-feel's slider pop-up font for the owner
    juce::String text;                // value text shown
    float targetAlpha;                // opacity shown at

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenzilBubbleKnob)
};

/** Rounded box under its knob holding a one-line editor: Return writes the typed value
    to the owner's parameter and keeps the box open; Escape and focus loss close it. */
class QuenzilKnob::QuenzilBubbleEditValueKnob : public juce::Component,
                                                public juce::Timer,
                                                public juce::TextEditor::Listener
{
public:
    QuenzilBubbleEditValueKnob (QuenzilKnob& ownerKnob, float alpha);
    ~QuenzilBubbleEditValueKnob() override;

    /** Sizes and places the box under the owner and fills it with the parameter's text. */
    void placeAndFill();

    /** Makes the box visible and fades it to targetAlpha over 300 ms. */
    void fadeIn();

    /** Hides the box, fading a snapshot out over 300 ms when it is showing. */
    void fadeOut();

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    QuenzilKnob& owner;               // the knob edited; outlives the box
    juce::TextEditor editor;          // where the value is typed
    float targetAlpha;                // opacity shown at
    juce::ComponentAnimator animator; // runs the fades

private:
    /** The parameter's text for its current value. */
    juce::String getParameterText() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenzilBubbleEditValueKnob)
};
} // namespace quenzil
