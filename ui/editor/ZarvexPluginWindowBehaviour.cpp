// SPDX-License-Identifier: GPL-3.0-or-later
// What the panel does once built: the refresh timer that makes the controls follow the
// processor, the writes of control changes into the parameters, preset choices, locks,
// the randomizer and the schematic picture.
#include "ZarvexPluginWindow.h"

#include "core/ZarvexAudioProcessor.h"

#include <cmath>

//==============================================================================
void ZarvexPluginWindow::timerCallback (int timerID)
{
    if (timerID != refreshTimerId)
        return;

    updateKnobsFromParameters();
    updateButtonsFromParameters();

    // A slider given a value that is not a number sets it again forever.
    if (const auto level = processor.meter.getLevel(); std::isfinite (level))
        meterKnob.setValue (level, juce::dontSendNotification);
    meterSourceSwitch.setToggleState (processor.meterSource.load() != 0, juce::dontSendNotification);

    updateLampShadows();

    notificationsButton.setToggleState (notificationWindow.isVisible(), juce::dontSendNotification);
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
        processor.meterSource = meterSourceSwitch.getToggleState() ? 1 : 0;
}

void ZarvexPluginWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &presetBrowser)
        return;

    processor.loadPresetFile (presetBrowser.getCurrentPresetPath());
    updateKnobsFromParameters();
    updateButtonsFromParameters();
    updateLampShadows();
}

void ZarvexPluginWindow::actionListenerCallback (const juce::String& message)
{
    if (message == "LockParameterUpdate")
        updateLockedParameters();
}

void ZarvexPluginWindow::mouseDown (const juce::MouseEvent&)
{
}

//==============================================================================
void ZarvexPluginWindow::updateLockedParameters()
{
    juce::StringArray names;

    for (auto* knob : knobs)
        if (knob->parameter != nullptr && knob->locked)
            names.add (knob->parameter->getName (50));

    for (auto* button : buttons)
        if (button->parameter != nullptr && button->locked)
            names.add (button->parameter->getName (50));

    processor.setLockedParameters (names);
}

void ZarvexPluginWindow::randomizeParameters()
{
}
