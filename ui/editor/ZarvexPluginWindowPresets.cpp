// SPDX-License-Identifier: GPL-3.0-or-later
// What the save, delete, bell and randomize buttons of the top bar do.
#include "ZarvexPluginWindow.h"

#include "core/ZarvexAudioProcessor.h"

void ZarvexPluginWindow::onSavePresetClicked()
{
}

void ZarvexPluginWindow::onSavePresetFileChosen (const juce::FileChooser&)
{
}

void ZarvexPluginWindow::onDeletePresetClicked()
{
}

void ZarvexPluginWindow::onDeletePresetConfirmed (int)
{
}

void ZarvexPluginWindow::onNotificationsClicked()
{
}

void ZarvexPluginWindow::onRandomizeClicked()
{
    randomizeParameters();
}
