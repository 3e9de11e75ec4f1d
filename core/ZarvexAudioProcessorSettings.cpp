// SPDX-License-Identifier: GPL-3.0-or-later
// Interface preferences of the processor, read from the settings files.
#include "ZarvexAudioProcessor.h"

#include "core/settings/SettingsKeys.h"

void ZarvexAudioProcessor::loadUiSettings()
{
    settings.loadGlobalSettings (true);
    swapMouseButtons = settings.getGlobalBool (SettingsKeys::swapMouseButtons, false);
    acceleratedDrawing = settings.getGlobalBool (SettingsKeys::acceleratedDrawing, false);

    // A scale that is not a finite number reads as missing (1.0); others are limited
    // to what the editor can show.
    settings.loadProductSettings (true);
    interfaceScale = juce::jlimit (0.5, 2.0, settings.getDouble (SettingsKeys::interfaceScale, 1.0));
}
