// SPDX-License-Identifier: GPL-3.0-or-later
// What the panel does once built: the refresh timer that makes the controls follow the
// processor, the writes of control changes into the parameters, preset choices, locks,
// the randomizer and the schematic picture.
#include "ZarvexPluginWindow.h"

#include "core/ZarvexAudioProcessor.h"
#include "ui/toolkit/LockMenu.h"
#include "ui/toolkit/QuenzilKnobBubbles.h"

#include <cmath>

namespace
{
constexpr int parameterNameLength = 50;      // longest parameter name kept in the lock list
constexpr int schematicFadeMs = 300;         // fade of the schematic picture in and out
constexpr int editBoxCloseDelayMs = 150;     // from a background press to the edit boxes closing

// The randomizer keeps the gains where a random setting cannot blast or silence the
// signal, and the noise where it stays an effect.
constexpr float lowestRandomGain = 0.15f;
constexpr float highestRandomGain = 0.5f;
constexpr float highestRandomNoise = 0.33f;

void lockKnob (quenzil::QuenzilKnob& knob)
{
    if (knob.lockable)
    {
        knob.locked = true;
        knob.lockIcon.setVisible (true);
        knob.excludedFromRandom = true;
    }

    if (knob.lockExcludesFromRandom)
        knob.excludedFromRandom = true;
}

void unlockKnob (quenzil::QuenzilKnob& knob)
{
    // A knob that cannot be locked keeps its lock flag.
    if (knob.lockable)
    {
        knob.locked = false;
        knob.lockIcon.setVisible (false);
        knob.excludedFromRandom = false;
    }

    if (knob.lockExcludesFromRandom)
        knob.excludedFromRandom = false;
}

void lockButton (quenzil::QuenzilButton& button)
{
    button.locked = true;

    if (button.lockable)
        button.lockIcon.setVisible (true);
}

void unlockButton (quenzil::QuenzilButton& button)
{
    // A button that cannot be locked (both DSP Bypass buttons) is one that must stay locked.
    if (button.lockable)
    {
        button.locked = false;
        button.lockIcon.setVisible (false);
    }
    else
    {
        button.locked = true;
    }
}

/** Sets a knob to a normalised value, telling its listeners (asynchronously). */
void setKnobValue (quenzil::QuenzilKnob& knob, float value)
{
    knob.setValue ((double) value, juce::sendNotification);
}

/** Keeps a knob's value within [lowest, highest] unless the randomizer skips the knob. */
void limitRandomKnob (quenzil::QuenzilKnob& knob, float lowest, float highest)
{
    if (knob.excludedFromRandom)
        return;

    if (knob.getValue() > (double) highest)
        setKnobValue (knob, highest);

    if (knob.getValue() < (double) lowest)
        setKnobValue (knob, lowest);
}
} // namespace

//==============================================================================
void ZarvexPluginWindow::timerCallback (int timerID)
{
    if (timerID != refreshTimerId)
        return;

    // The randomizer's knob values reach their parameters through messages that may be
    // queued behind this tick; putting the old parameter values back into the knobs
    // now would lose them.
    if (randomizerKnobWritesPending == 0)
        updateKnobsFromParameters();

    updateButtonsFromParameters();

    // A slider given a value that is not a number sets it again forever.
    if (const auto level = processor.meter.getLevel(); std::isfinite (level))
        meterKnob.setValue (level, juce::dontSendNotification);

    meterSourceSwitch.setToggleState (processor.meterSource.load() != 0, juce::dontSendNotification);

    updateLampShadows();

    notificationsButton.setToggleState (notificationWindow.isVisible(), juce::dontSendNotification);

    // A host restores its state from a thread of its own, behind the panel's back.
    updateLocksFromProcessor();
    updatePresetNameFromProcessor();
}

void ZarvexPluginWindow::updateKnobsFromParameters()
{
    for (auto* knob : knobs)
    {
        if (knob->parameter == nullptr || knob->mouseHeld)
            continue;

        // Only a knob whose value differs is touched, so an idle panel repaints nothing;
        // the knob is set without notification, so the parameter is not written back.
        const auto value = (double) knob->parameter->getValue();

        if (std::isfinite (value) && knob->getValue() != value)
            knob->setValue (value, juce::dontSendNotification);
    }
}

void ZarvexPluginWindow::updateButtonsFromParameters()
{
    for (auto* button : buttons)
        button->updateFromParameter();
}

void ZarvexPluginWindow::updateLampShadows()
{
    // Each shadow lies over the dark picture of its lamp: the NR lamp is dark while the
    // effect is bypassed, the Direct lamp while Direct is off, a band lamp while muted.
    lampShadows[0].setVisible (nrLamp.getToggleState());
    lampShadows[1].setVisible (! directLamp.getToggleState());

    for (size_t band = 0; band < bandLamps.size(); ++band)
        lampShadows[band + 2].setVisible (bandLamps[band].getToggleState());
}

//==============================================================================
// The knob tells its drag start and end around every drag, wheel turn and reset, so the
// host sees each of them as one gesture. Values set by the randomizer arrive without
// them and are written without a gesture.
void ZarvexPluginWindow::sliderDragStarted (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<quenzil::QuenzilKnob*> (slider))
        if (knob->parameter != nullptr)
            knob->parameter->beginChangeGesture();
}

void ZarvexPluginWindow::sliderValueChanged (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<quenzil::QuenzilKnob*> (slider))
        if (knob->parameter != nullptr)
            knob->parameter->setValueNotifyingHost ((float) knob->getValue());
}

void ZarvexPluginWindow::sliderDragEnded (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<quenzil::QuenzilKnob*> (slider))
        if (knob->parameter != nullptr)
            knob->parameter->endChangeGesture();
}

void ZarvexPluginWindow::buttonClicked (juce::Button* button)
{
    auto* quenzilButton = dynamic_cast<quenzil::QuenzilButton*> (button);

    if (quenzilButton == nullptr)
        return;

    if (auto* parameter = quenzilButton->parameter)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (quenzilButton->getToggleState() ? 1.0f : 0.0f);
        parameter->endChangeGesture();
        return;
    }

    if (quenzilButton == &meterSourceSwitch)
    {
        processor.meterSource = meterSourceSwitch.getToggleState() ? 1 : 0;
        return;
    }

    if (quenzilButton == &hotspot)
    {
        animator.fadeIn (&schematicOverlay, schematicFadeMs);
        return;
    }

    if (quenzilButton == &schematicOverlay)
        animator.fadeOut (&schematicOverlay, schematicFadeMs);
}

void ZarvexPluginWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &presetBrowser)
        return;

    const auto path = presetBrowser.getCurrentPresetPath();

    // The pick reaches us a message later: a file that went meanwhile changes nothing but
    // the menu, and the label goes back to the preset in use.
    if (path.isNotEmpty() && ! juce::File (path).existsAsFile())
    {
        presetBrowser.setPresetName (processor.getPresetName(), true);
        return;
    }

    // The load leaves the locked parameters and the bypass alone; the controls show the
    // result at once rather than at the next tick.
    processor.loadPresetFile (path);
    presetNameShown = processor.getPresetName();
    updateKnobsFromParameters();
    updateButtonsFromParameters();
    updateLampShadows();
    updateLocksFromProcessor();
}

void ZarvexPluginWindow::actionListenerCallback (const juce::String& message)
{
    if (message == quenzil::lockmenu::updateMessage)
    {
        updateLockedParameters();
    }
    else if (message == quenzil::lockmenu::lockAllMessage)
    {
        for (auto* knob : knobs)
            lockKnob (*knob);

        for (auto* button : buttons)
            lockButton (*button);

        updateLockedParameters();
    }
    else if (message == quenzil::lockmenu::unlockAllMessage)
    {
        for (auto* knob : knobs)
            unlockKnob (*knob);

        for (auto* button : buttons)
            unlockButton (*button);

        updateLockedParameters();
    }
}

void ZarvexPluginWindow::mouseDown (const juce::MouseEvent&)
{
    // Only presses that no control takes arrive here (the background, labels and
    // shadows let clicks through): they close every open edit box.
    for (auto* knob : knobs)
        if (knob->editBubble != nullptr)
            knob->editBubble->startTimer (editBoxCloseDelayMs);
}

//==============================================================================
void ZarvexPluginWindow::updateLockedParameters()
{
    // The knobs first, then the buttons, each in list order; the two DSP Bypass buttons
    // are always locked, so that name always appears twice.
    juce::StringArray names;

    for (auto* knob : knobs)
        if (knob->parameter != nullptr && knob->locked)
            names.add (knob->parameter->getName (parameterNameLength));

    for (auto* button : buttons)
        if (button->parameter != nullptr && button->locked)
            names.add (button->parameter->getName (parameterNameLength));

    processor.setLockedParameters (names);
    locksShown = names;
}

void ZarvexPluginWindow::updateLocksFromProcessor()
{
    const auto locked = processor.getLockedParameters();

    if (locked == locksShown)
        return;

    locksShown = locked;

    // Names compared exactly, letter case included. The two DSP Bypass buttons stay
    // locked whatever the list says.
    const auto isLocked = [&locked] (const juce::AudioProcessorParameter* parameter)
    {
        return locked.contains (parameter->getName (parameterNameLength));
    };

    for (auto* knob : knobs)
    {
        if (knob->parameter == nullptr)
            continue;

        if (isLocked (knob->parameter))
            lockKnob (*knob);
        else
            unlockKnob (*knob);
    }

    for (auto* button : buttons)
    {
        if (button->parameter == nullptr)
            continue;

        if (isLocked (button->parameter))
            lockButton (*button);
        else
            unlockButton (*button);
    }
}

void ZarvexPluginWindow::updatePresetNameFromProcessor()
{
    const auto name = processor.getPresetName();

    if (name == presetNameShown)
        return;

    presetNameShown = name;
    presetBrowser.setPresetName (name, false);
}

void ZarvexPluginWindow::randomizeParameters()
{
    {
        const QuenzilProcessor::ScopedSuspension suspension (processor);

        // Hundredths from 0.00 to 0.99. The knobs tell the panel asynchronously, so their
        // parameters are written from the message loop after processing has resumed.
        for (auto* knob : knobs)
        {
            if (knob->excludedFromRandom)
                continue;

            const auto value = std::floor (random.nextFloat() * 100.0f) / 100.0f;
            setKnobValue (*knob, value);
        }

        // A button that changes clicks at once, so its parameter is written here, with
        // processing suspended.
        for (auto* button : buttons)
            if (! button->locked)
                button->setToggleState (random.nextBool(), juce::sendNotification);

        limitRandomKnob (inputKnob, lowestRandomGain, highestRandomGain);
        limitRandomKnob (outputKnob, lowestRandomGain, highestRandomGain);

        if (! noiseKnob.excludedFromRandom && noiseKnob.getValue() > (double) highestRandomNoise)
            setKnobValue (noiseKnob, highestRandomNoise);
    }

    // Every knob write above is queued by now, and the queue runs first in, first out:
    // once this message arrives the parameters hold the new values and the refresh may
    // move the knobs again.
    ++randomizerKnobWritesPending;

    juce::MessageManager::callAsync ([safePanel = juce::Component::SafePointer<ZarvexPluginWindow> (this)]
    {
        if (safePanel != nullptr && safePanel->randomizerKnobWritesPending > 0)
            --safePanel->randomizerKnobWritesPending;
    });
}
