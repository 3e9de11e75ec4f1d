// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuenzilKnobBubbles.h"

namespace quenzil
{
namespace
{
constexpr int fadeMilliseconds = 300;   // length of every fade in and out
constexpr float cornerSize = 7.0f;      // corner of the bubble and edit box outline
constexpr int editBoxHeight = 28;       // height of the edit box and its editor
constexpr int editTextLength = 12;      // maximum length asked of the edit box's texts
constexpr int gapBelowKnob = 5;         // space between the knob and its bubble or box

void fadeComponentIn (juce::Component& c, juce::ComponentAnimator& animator, float targetAlpha)
{
    c.setVisible (true);
    animator.animateComponent (&c, c.getBounds(), targetAlpha, fadeMilliseconds, false, 1.0, 1.0);
}

void fadeComponentOut (juce::Component& c, juce::ComponentAnimator& animator)
{
    // A fade-in that has only just begun still reads opacity 0 but will end visible.
    if (c.getAlpha() <= 0.0f && ! animator.isAnimating (&c))
        return;

    if (c.isShowing())
    {
        // A snapshot fades while the component itself is hidden; the component's own
        // opacity becomes 0 when that fade ends or is cancelled.
        animator.animateComponent (&c, c.getBounds(), 0.0f, fadeMilliseconds, true, 1.0, 1.0);
    }
    else if (c.isVisible() || ! animator.isAnimating (&c))
    {
        // Nothing to fade (a hidden parent), but the next show must find the component
        // transparent so that it fades in again rather than staying hidden. A snapshot
        // fade already running (the component hidden meanwhile) ends at 0 by itself.
        animator.cancelAnimation (&c, false);
        c.setAlpha (0.0f);
    }

    c.setVisible (false);
}

void paintBubbleBody (juce::Graphics& g, juce::Component& c, const juce::Component& owner)
{
    const auto body = juce::Rectangle<float> (1.0f, 1.0f, (float) c.getWidth() - 2.0f, (float) c.getHeight() - 2.0f);

    g.setColour (owner.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (body, cornerSize);
    g.setColour (owner.findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (body, cornerSize, 1.0f);
}
} // namespace

//==============================================================================
QuenzilKnob::PopupDisplayComponent::PopupDisplayComponent (QuenzilKnob& ownerKnob, float alpha)
    : owner (ownerKnob),
      font (ownerKnob.getLookAndFeel().getSliderPopupFont (ownerKnob)),
      targetAlpha (alpha)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&owner.getLookAndFeel());
    setAlpha (targetAlpha);
}

void QuenzilKnob::PopupDisplayComponent::updateText (const juce::String& newText)
{
    text = newText;
    setPosition (&owner, owner.popupDistance, owner.popupArrowLength);
    repaint();
}

void QuenzilKnob::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = font.getStringWidth (text) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void QuenzilKnob::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}

void QuenzilKnob::PopupDisplayComponent::timerCallback()
{
    // Deletes this pop-up; nothing of it may be touched afterwards.
    owner.popupDisplay.reset();
}

//==============================================================================
QuenzilKnob::QuenzilBubbleKnob::QuenzilBubbleKnob (QuenzilKnob& ownerKnob, float alpha)
    : owner (ownerKnob),
      font (ownerKnob.getLookAndFeel().getSliderPopupFont (ownerKnob)),
      targetAlpha (alpha)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&owner.getLookAndFeel());
    setAlpha (0.0f);
    setVisible (false);
}

QuenzilKnob::QuenzilBubbleKnob::~QuenzilBubbleKnob()
{
    animator.cancelAllAnimations (false);
}

void QuenzilKnob::QuenzilBubbleKnob::showValueText (const juce::String& newText)
{
    // A cancelled fade-out leaves the bubble transparent, a cancelled fade-in at full
    // opacity: the caller decides from that whether to fade in again.
    animator.cancelAnimation (this, true);

    text = newText;

    const int textWidth = font.getStringWidth (text);
    const float textHeight = font.getHeight();
    const auto knob = owner.getBoundsInBubbleParent();

    setBounds (knob.getX() + (int) owner.bubbleOffsetX + (knob.getWidth() - (textWidth + 20)) / 2,
               knob.getBottom() + (int) owner.bubbleOffsetY + gapBelowKnob,
               textWidth + 21,
               (int) (textHeight * 1.6f) + 3);
    repaint();
}

void QuenzilKnob::QuenzilBubbleKnob::fadeIn()
{
    fadeComponentIn (*this, animator, targetAlpha);
}

void QuenzilKnob::QuenzilBubbleKnob::fadeOut()
{
    stopTimer();
    fadeComponentOut (*this, animator);
}

void QuenzilKnob::QuenzilBubbleKnob::paint (juce::Graphics& g)
{
    paintBubbleBody (g, *this, owner);

    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}

void QuenzilKnob::QuenzilBubbleKnob::timerCallback()
{
    fadeOut();
}

//==============================================================================
QuenzilKnob::QuenzilBubbleEditValueKnob::QuenzilBubbleEditValueKnob (QuenzilKnob& ownerKnob, float alpha)
    : owner (ownerKnob),
      targetAlpha (alpha)
{
    setAlwaysOnTop (true);
    setLookAndFeel (&owner.getLookAndFeel());
    setAlpha (0.0f);
    setVisible (false);
    setWantsKeyboardFocus (true);

    editor.setJustification (juce::Justification::centred);
    editor.setFont (juce::Font (14.0f, juce::Font::plain));
    editor.setText ("0", false);
    editor.addListener (this);
    editor.setWantsKeyboardFocus (true);
    addAndMakeVisible (editor);
}

QuenzilKnob::QuenzilBubbleEditValueKnob::~QuenzilBubbleEditValueKnob()
{
    editor.removeListener (this);
    animator.cancelAllAnimations (false);
}

juce::String QuenzilKnob::QuenzilBubbleEditValueKnob::getParameterText() const
{
    if (owner.parameter == nullptr)
        return {};

    return owner.parameter->getText (owner.parameter->getValue(), editTextLength);
}

void QuenzilKnob::QuenzilBubbleEditValueKnob::placeAndFill()
{
    const auto knob = owner.getBoundsInBubbleParent();
    const int width = owner.editWidth >= 1 ? owner.editWidth : juce::jmax (50, knob.getWidth());

    setBounds (knob.getX() + (int) owner.bubbleOffsetX - (width - knob.getWidth()) / 2,
               knob.getBottom() + (int) owner.bubbleOffsetY + gapBelowKnob,
               width,
               editBoxHeight);
    editor.setBounds (0, -2, width, editBoxHeight);
    editor.setText (getParameterText(), false);
    repaint();
}

void QuenzilKnob::QuenzilBubbleEditValueKnob::fadeIn()
{
    fadeComponentIn (*this, animator, targetAlpha);
}

void QuenzilKnob::QuenzilBubbleEditValueKnob::fadeOut()
{
    stopTimer();
    fadeComponentOut (*this, animator);
}

void QuenzilKnob::QuenzilBubbleEditValueKnob::paint (juce::Graphics& g)
{
    paintBubbleBody (g, *this, owner);
}

void QuenzilKnob::QuenzilBubbleEditValueKnob::timerCallback()
{
    fadeOut();
}

void QuenzilKnob::QuenzilBubbleEditValueKnob::textEditorTextChanged (juce::TextEditor&)
{
    // The value changes only on Return.
}

void QuenzilKnob::QuenzilBubbleEditValueKnob::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (auto* parameter = owner.parameter)
    {
        // Written without a gesture: the typed value is one complete change.
        float value = 0.0f;

        if (owner.readTypedValue (editor.getText(), value))
            parameter->setValueNotifyingHost (value);

        editor.setText (getParameterText(), false);
    }

    editor.grabKeyboardFocus();
    editor.selectAll();
}

void QuenzilKnob::QuenzilBubbleEditValueKnob::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    startTimer (250);
}

void QuenzilKnob::QuenzilBubbleEditValueKnob::textEditorFocusLost (juce::TextEditor&)
{
    startTimer (500);
}
} // namespace quenzil
