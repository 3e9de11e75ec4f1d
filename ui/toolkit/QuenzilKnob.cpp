// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuenzilKnob.h"

#include "EmbeddedArt.h"
#include "LockMenu.h"
#include "QuenzilKnobBubbles.h"
#include "core/settings/NumberText.h"

#include <algorithm>
#include <cmath>

namespace quenzil
{
namespace
{
constexpr const char* nameMessage = "QuenzilKnobName"; // sent on every mouse entry
constexpr int parameterNameLength = 50;                // longest parameter name kept
constexpr int valueTextLength = 4;                     // maximum length asked of value texts
constexpr int labelHeight = 16;                        // height of the value label

// Pointer travel before a press counts as a drag: a hand that clicks moves by a pixel or
// two, which JUCE already reports as a drag. Counted in screen pixels, where the hand
// moves, so it is the same at every size of the editor (in the knob's own pixels it would
// be 8 at half size and 2 at double size).
constexpr float dragDistance = 4.0f;

juce::MouseEvent withModifiers (const juce::MouseEvent& e, juce::ModifierKeys mods)
{
    return { e.source, e.position, mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
             e.eventComponent, e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime,
             e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown() };
}
} // namespace

QuenzilKnob::QuenzilKnob (const juce::String& knobName)
    : juce::Slider (knobName)
{
    lockIcon.setImage (EmbeddedArt::loadImage ("lock.png"), juce::RectanglePlacement::centred);
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setBounds (2, 2, 13, 13);
    addChildComponent (lockIcon);

    popupMenu.setLookAndFeel (&getLookAndFeel());
}

QuenzilKnob::~QuenzilKnob()
{
    stopTimer (labelTimerId);
    popupMenu.setLookAndFeel (nullptr);
    valueLabel.setLookAndFeel (nullptr);
    valueLabel.removeListener (this);
    valueLabel.removeMouseListener (this);

    valueBubble.reset();
    popupDisplay.reset();
    editBubble.reset();
}

//==============================================================================
void QuenzilKnob::initKnob (juce::AudioProcessorParameter* parameterToUse, const juce::Image& strip, int frameCount, int x, int y,
                            const juce::Array<juce::Image>& stripFrames)
{
    setParameter (parameterToUse);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    if (parameter != nullptr)
    {
        setRange (0.0, 1.0, 1.0 / (double) parameter->getNumSteps());
        valueSpan = getMaximum() - getMinimum();
        setValue (parameter->getValue(), juce::dontSendNotification);
        valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
        setDoubleClickReturnValue (true, parameter->getDefaultValue(), juce::ModifierKeys::altModifier);

        if (displayMode != plain)
        {
            lockable = true;
            editable = true;
            lockExcludesFromRandom = true;
        }

        setTitle (parameter->getName (parameterNameLength));
    }
    else
    {
        setRange (0.0, 1.0, 0.001);
        valueSpan = getMaximum() - getMinimum();
        setValue (0.5, juce::dontSendNotification);
        valueLabel.setText ("na", juce::dontSendNotification);
        setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
    }

    setFilmStrip (strip, frameCount, stripFrames);
    setKnobBounds (x, y, 0, 0.0f, displayMode == label ? 10.0f : 0.0f);
}

void QuenzilKnob::setParameter (juce::AudioProcessorParameter* parameterToUse)
{
    if (parameterToUse == nullptr)
        return;

    parameter = parameterToUse;
    parameterName = parameter->getName (parameterNameLength);
}

void QuenzilKnob::setFilmStrip (const juce::Image& strip, int frameCount, const juce::Array<juce::Image>& stripFrames)
{
    filmStrip = strip;
    frameImages.clearQuick();

    if (filmStrip.isValid() && frameCount >= 1)
    {
        numFrames = frameCount;
        lastFrame = frameCount - 1;
        frameHeight = filmStrip.getHeight() / frameCount;
        frameWidth = filmStrip.getWidth();

        const auto isFrameOfThisStrip = [this] (const juce::Image& frame)
        {
            return frame.isValid() && frame.getWidth() == frameWidth && frame.getHeight() == frameHeight;
        };

        if (stripFrames.size() == frameCount && std::all_of (stripFrames.begin(), stripFrames.end(), isFrameOfThisStrip))
        {
            frameImages = stripFrames;
        }
        else if (frameHeight > 0)
        {
            frameImages.ensureStorageAllocated (frameCount);

            for (int frame = 0; frame < frameCount; ++frame)
                frameImages.add (filmStrip.getClippedImage ({ 0, frame * frameHeight, frameWidth, frameHeight }));
        }
    }
    else
    {
        numFrames = 0;
        lastFrame = 0;
    }

    if (displayMode == label)
    {
        addAndMakeVisible (valueLabel);
        valueLabel.setFont (labelFont);
        valueLabel.setJustificationType (juce::Justification::centred);
        valueLabel.setText (parameterName, juce::dontSendNotification);
        valueLabel.setEditable (false, true, false);
        valueLabel.addListener (this);
        valueLabel.addMouseListener (this, true);
    }
    else
    {
        valueLabel.setVisible (false);
    }

    repaint();
}

void QuenzilKnob::setKnobBounds (int x, int y, int extraWidth, float newLabelX, float newExtraHeight)
{
    const int s = juce::jmax (1, scale);

    if (displayMode == label)
    {
        stripX = (float) extraWidth * 0.5f;
        labelX = newLabelX;
        extraHeight = newExtraHeight;
        setBounds (x, y, (frameWidth + extraWidth) / s, (int) ((extraHeight + (float) frameHeight) / (float) s + 16.0f));
        valueLabel.setBounds (getValueLabelBounds (false));
    }
    else
    {
        setBounds (x, y, (int) std::lround ((double) frameWidth / s), (int) std::lround ((double) frameHeight / s));
    }
}

void QuenzilKnob::setKnobRange (double minimum, double maximum, double interval)
{
    setRange (minimum, maximum, interval);
    valueSpan = getMaximum() - getMinimum();
}

float QuenzilKnob::valueForText (const juce::String& text) const
{
    return parameter != nullptr ? parameter->getValueForText (text) : 0.0f;
}

void QuenzilKnob::setLabelAndMenuLookAndFeel (juce::LookAndFeel* newLookAndFeel)
{
    popupMenu.setLookAndFeel (newLookAndFeel);
    valueLabel.setLookAndFeel (newLookAndFeel);
}

juce::String QuenzilKnob::getTextFromValue (double value)
{
    if (parameter == nullptr)
        return "na";

    return parameter->getText ((float) value, valueTextLength);
}

bool QuenzilKnob::readTypedValue (const juce::String& text, float& normalised) const
{
    if (parameter == nullptr)
        return false;

    const float value = parameter->getValueForText (text);

    if (! std::isfinite (value))
        return false;

    // The parameters read "nan", "inf" and numbers too large for a float as not-a-number
    // or infinity and map what they can to an end of the range. A user who typed such a
    // thing meant no value, so it changes nothing; the one exception is the parameter's
    // own text for an end of its range ("-inf" for silence), which reads back as itself.
    if (! std::isfinite ((float) NumberText::readDouble (text))
        && ! parameter->getText (value, 12).trim().equalsIgnoreCase (text.trim()))
        return false;

    normalised = juce::jlimit (0.0f, 1.0f, value);
    return true;
}

int QuenzilKnob::getFrameIndex() const
{
    if (lastFrame <= 0 || ! std::isfinite (valueSpan) || valueSpan <= 0.0)
        return 0;

    const double position = (getValue() - getMinimum()) / valueSpan * (double) lastFrame;

    // A value pushed in from outside may be out of range or not a number at all; the
    // frame must still lie inside the strip.
    if (std::isnan (position))
        return 0;

    return (int) juce::jlimit (0.0, (double) lastFrame, position);
}

//==============================================================================
juce::ModifierKeys QuenzilKnob::getModifiersOfTheMoment (const juce::MouseEvent& e) const
{
    auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();

    if (! mods.isAnyMouseButtonDown())
        mods = mods.withFlags (e.mods.withOnlyMouseButtons().getRawFlags());

    return mods;
}

bool QuenzilKnob::isInValueLabelEditor (const juce::MouseEvent& e) const
{
    // The original component: a wheel event the editor does not use travels up to the
    // knob as the knob's own event.
    auto* editor = valueLabel.getCurrentTextEditor();
    return editor != nullptr && (e.originalComponent == editor || editor->isParentOf (e.originalComponent));
}

bool QuenzilKnob::isDragging (const juce::MouseEvent& e)
{
    if (! pressIsDrag)
    {
        // The event is the knob's own: both points go through the transforms that place
        // the knob on the screen, the editor's scale among them (MouseEvent's own screen
        // points are rounded to whole knob pixels first).
        pressIsDrag = localPointToGlobal (e.position).getDistanceFrom (localPointToGlobal (e.mouseDownPosition))
                      >= dragDistance;
    }

    return pressIsDrag;
}

bool QuenzilKnob::isNotAboveBubbleAlpha (const juce::Component& c) const
{
    return c.getAlpha() <= bubbleAlpha + 1.0f / 255.0f;
}

juce::Rectangle<int> QuenzilKnob::getBoundsInBubbleParent() const
{
    auto* parent = getParentComponent();

    if (bubbleParent != nullptr && parent != nullptr && parent != bubbleParent)
        return bubbleParent->getLocalArea (parent, getBounds());

    return getBounds();
}

juce::Rectangle<int> QuenzilKnob::getValueLabelBounds (bool beingEdited) const
{
    const int s = juce::jmax (1, scale);
    const int y = (frameHeight + 6) / s;

    if (beingEdited)
        return { (int) ((float) (getWidth() / 2 - labelEditWidth / 2) + labelX), y, getWidth(), labelHeight };

    return { (int) labelX, y, getWidth(), labelHeight };
}

//==============================================================================
void QuenzilKnob::mouseEnter (const juce::MouseEvent& e)
{
    if (displayMode == label)
        startTimer (labelTimerId, 200);

    sendActionMessage (nameMessage);
    juce::Slider::mouseEnter (e);
}

void QuenzilKnob::mouseExit (const juce::MouseEvent& e)
{
    if (displayMode == label)
    {
        if (! valueLabel.isBeingEdited())
            startTimer (labelTimerId, 450);
    }
    else if (displayMode == popup)
    {
        if (popupDisplay != nullptr)
            popupDisplay->startTimer (500);
    }
    else if (displayMode == bubble)
    {
        if (valueBubble != nullptr)
            valueBubble->startTimer (500);
    }

    juce::Slider::mouseExit (e);
}

void QuenzilKnob::mouseDown (const juce::MouseEvent& event)
{
    if (isInValueLabelEditor (event))
        return;

    const auto e = event.getEventRelativeTo (this);
    auto mods = getModifiersOfTheMoment (e);

    if (swapMouseButtons)
    {
        if (mods.isRightButtonDown())
            mods = mods.withoutFlags (juce::ModifierKeys::rightButtonModifier).withFlags (juce::ModifierKeys::leftButtonModifier);
        else
            mods = mods.withoutFlags (juce::ModifierKeys::leftButtonModifier).withFlags (juce::ModifierKeys::rightButtonModifier);
    }

    mouseHeld = true;
    pressTurnsKnob = false;
    pressIsDrag = false;

    if (mods.isAltDown())
    {
        // The slider resets to its double-click value when pressed with exactly its
        // single-click modifier, as one synchronous change between a drag start and end.
        juce::Slider::mouseDown (withModifiers (e, juce::ModifierKeys (juce::ModifierKeys::altModifier)
                                                       .withFlags (mods.withOnlyMouseButtons().getRawFlags())));
        return;
    }

    if (mods.isShiftDown())
    {
        showEditBox();
        return;
    }

    if (mods.isRightButtonDown())
    {
        if (editable || lockable || lockExcludesFromRandom)
            showContextMenu (e);

        return;
    }

    if (editable && editBubble != nullptr)
        editBubble->startTimer (150);

    if (displayMode == popup)
    {
        if (popupDisplay == nullptr)
            showPopupDisplay();
    }
    else if (displayMode == bubble)
    {
        if (editable && editBubble != nullptr)
            editBubble->startTimer (250);

        showValueBubble();
    }

    pressTurnsKnob = true;
    juce::Slider::mouseDown (withModifiers (e, mods));
}

void QuenzilKnob::mouseDrag (const juce::MouseEvent& event)
{
    // A drag in the label's editor selects text. Turning the knob would also replace the
    // label's text, which deletes the editor under the pointer: its release would never
    // arrive and the turn's gesture would stay open.
    if (isInValueLabelEditor (event))
        return;

    const auto e = event.getEventRelativeTo (this);
    const auto mods = getModifiersOfTheMoment (e);

    mouseHeld = true;

    // After a press that the slider never saw (edit box, menu) its drag handling
    // moves nothing: its last drag has ended.
    juce::Slider::mouseDrag (e);

    // Such a press (a Shift-click that opened the edit box, say) is still a click while
    // the hand only trembles: it neither shows the value nor closes the box.
    if (! pressTurnsKnob && ! isDragging (e))
        return;

    if (displayMode == label)
    {
        updateValueLabel();
    }
    else if (displayMode == popup)
    {
        updatePopupDisplay (false);
    }
    else if (displayMode == bubble)
    {
        if (! mods.isShiftDown())
        {
            if (editable && editBubble != nullptr)
                editBubble->startTimer (150);

            showValueBubble();
        }
    }

    if (editable && editBubble != nullptr)
    {
        editBubble->stopTimer();

        if (editBubble->getAlpha() > 0.0f)
            editBubble->fadeOut();
    }
}

void QuenzilKnob::mouseUp (const juce::MouseEvent& event)
{
    if (isInValueLabelEditor (event))
        return;

    mouseHeld = false;

    if (displayMode == popup)
    {
        if (popupDisplay != nullptr)
            popupDisplay->startTimer (500);
    }
    else if (displayMode == bubble)
    {
        if (valueBubble != nullptr)
            valueBubble->startTimer (500);
    }

    juce::Slider::mouseUp (event.getEventRelativeTo (this));
}

void QuenzilKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Only a double-click of ordinary presses resets: a Shift-double-click opens the edit
    // box and nothing else.
    if (! pressTurnsKnob)
        return;

    // A double-click on the value label opens its editor instead.
    if (e.eventComponent == this)
        juce::Slider::mouseDoubleClick (e);

    if (displayMode == bubble && valueBubble != nullptr)
    {
        showValueBubble();
        valueBubble->startTimer (600);
    }
}

void QuenzilKnob::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Turning would replace the label's text and with it the editor and what was typed.
    if (isInValueLabelEditor (event))
        return;

    const auto e = event.getEventRelativeTo (this);
    juce::Slider::mouseWheelMove (e, wheel);

    if (displayMode == label)
    {
        updateValueLabel();
    }
    else if (displayMode == popup)
    {
        updatePopupDisplay (true);
    }
    else if (displayMode == bubble)
    {
        if (editable && editBubble != nullptr)
            editBubble->startTimer (150);

        // A bubble made by the wheel gets no timer: it fades out 500 ms after the
        // mouse leaves the knob.
        const bool bubbleExisted = valueBubble != nullptr;
        showValueBubble();

        if (bubbleExisted)
            valueBubble->startTimer (600);
    }
}

void QuenzilKnob::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    popupMenu.setLookAndFeel (&getLookAndFeel());
}

void QuenzilKnob::paint (juce::Graphics& g)
{
    if (! filmStrip.isValid() || numFrames <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return;

    const int s = juce::jmax (1, scale);
    const int frame = getFrameIndex();

    // The frame image made once for this frame (see setFilmStrip): with the panel's
    // accelerated drawing each image becomes a texture, cached by image.
    if (! juce::isPositiveAndBelow (frame, frameImages.size()))
        return;

    g.drawImage (frameImages.getReference (frame), (int) stripX, 0, frameWidth / s, frameHeight / s,
                 0, 0, frameWidth, frameHeight);
}

//==============================================================================
void QuenzilKnob::showEditBox()
{
    if (parameter == nullptr)
        return;

    if (editBubble == nullptr)
    {
        editBubble = std::make_unique<QuenzilBubbleEditValueKnob> (*this, bubbleAlpha);

        if (bubbleParent != nullptr)
            bubbleParent->addChildComponent (editBubble.get());
    }

    // A box still fading out is hidden already but keeps its opacity until the fade
    // ends; finish that fade so that the box fades in again instead of staying hidden.
    if (! editBubble->isVisible())
        editBubble->animator.cancelAnimation (editBubble.get(), true);

    editBubble->placeAndFill();

    if (isNotAboveBubbleAlpha (*editBubble))
    {
        editBubble->stopTimer();

        if (editBubble->getAlpha() == 0.0f)
            editBubble->fadeIn();
    }

    editBubble->editor.selectAll();
    editBubble->editor.grabKeyboardFocus();
}

void QuenzilKnob::showValueBubble()
{
    if (valueBubble == nullptr)
    {
        valueBubble = std::make_unique<QuenzilBubbleKnob> (*this, bubbleAlpha);

        if (bubbleParent != nullptr)
            bubbleParent->addChildComponent (valueBubble.get());
    }

    valueBubble->showValueText (getTextFromValue (getValue()));

    if (isNotAboveBubbleAlpha (*valueBubble))
    {
        valueBubble->stopTimer();

        if (valueBubble->getAlpha() == 0.0f)
            valueBubble->fadeIn();
    }
}

void QuenzilKnob::showPopupDisplay()
{
    popupDisplay = std::make_unique<PopupDisplayComponent> (*this, bubbleAlpha);
    popupDisplay->setAllowedPlacement (popupPlacement);

    if (bubbleParent != nullptr)
        bubbleParent->addChildComponent (popupDisplay.get());

    popupDisplay->setVisible (true);
    popupDisplay->updateText (getTextFromValue (getValue()));
}

void QuenzilKnob::updatePopupDisplay (bool withTimer)
{
    if (popupDisplay == nullptr)
    {
        showPopupDisplay();
        return;
    }

    popupDisplay->setVisible (true);
    popupDisplay->updateText (getTextFromValue (getValue()));

    if (withTimer)
        popupDisplay->startTimer (500);
}

void QuenzilKnob::updateValueLabel()
{
    valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

//==============================================================================
void QuenzilKnob::showContextMenu (const juce::MouseEvent& e)
{
    rebuildPopupMenu();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (e.getScreenPosition()))
                             .withStandardItemHeight (24);

    popupMenu.showMenuAsync (options, juce::ModalCallbackFunction::forComponent (popupMenuCallback, this));
}

void QuenzilKnob::rebuildPopupMenu()
{
    popupMenu.clear();

    if (editable)
    {
        popupMenu.addItem (editValueItem, juce::translate ("Edit Value"));

        if (! lockable)
            return;

        popupMenu.addSeparator();
    }

    if (lockable)
    {
        juce::PopupMenu lockMenu;
        lockmenu::addItems (lockMenu, locked, getLookAndFeel().findColour (juce::Label::textColourId));
        popupMenu.addSubMenu (juce::translate ("Parameter Lock"), lockMenu, true);
    }
}

void QuenzilKnob::popupMenuCallback (int result, QuenzilKnob* knob)
{
    if (knob != nullptr && result != 0)
        knob->handlePopupMenuResult (result);
}

void QuenzilKnob::handlePopupMenuResult (int result)
{
    switch (result)
    {
        case lockmenu::lockItem:      setLocked (true); break;
        case lockmenu::unlockItem:    setLocked (false); break;
        case lockmenu::lockAllItem:   sendActionMessage (lockmenu::lockAllMessage); break;
        case lockmenu::unlockAllItem: sendActionMessage (lockmenu::unlockAllMessage); break;
        case editValueItem:           showEditBox(); break;
        default: break;
    }
}

void QuenzilKnob::setLocked (bool shouldBeLocked)
{
    if (lockable)
    {
        locked = shouldBeLocked;
        excludedFromRandom = shouldBeLocked;
        lockIcon.setVisible (shouldBeLocked);
    }

    if (lockExcludesFromRandom)
        excludedFromRandom = shouldBeLocked;

    sendActionMessage (lockmenu::updateMessage);
}

//==============================================================================
void QuenzilKnob::labelTextChanged (juce::Label*)
{
    if (parameter == nullptr)
    {
        setValue (0.0, juce::sendNotificationAsync);
    }
    else
    {
        float value = 0.0f;

        if (readTypedValue (valueLabel.getText(), value))
            setValue (value, juce::sendNotificationAsync);
    }

    updateValueLabel();
}

void QuenzilKnob::editorShown (juce::Label*, juce::TextEditor&)
{
    valueLabel.setBounds (getValueLabelBounds (true));
}

void QuenzilKnob::editorHidden (juce::Label*, juce::TextEditor&)
{
    valueLabel.setBounds (getValueLabelBounds (false));
    startTimer (labelTimerId, 50);
}

void QuenzilKnob::timerCallback (int timerID)
{
    if (timerID != labelTimerId)
        return;

    if (valueLabel.isBeingEdited())
        stopTimer (labelTimerId);
    else if (isMouseOverOrDragging() || valueLabel.isMouseOver (true))
        updateValueLabel();
    else
        stopTimer (labelTimerId);
}
} // namespace quenzil
