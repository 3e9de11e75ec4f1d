// SPDX-License-Identifier: GPL-3.0-or-later
// The options menu of the top bar.
#include "ZarvexPluginWindow.h"

#include "ZarvexAudioProcessorEditor.h"
#include "core/ZarvexAudioProcessor.h"
#include "core/settings/SettingsKeys.h"
#include "ui/InterfaceTexts.h"
#include "ui/toolkit/DesktopLauncher.h"

void ZarvexPluginWindow::initMorePopupMenu()
{
    namespace texts = zarvex::texts;
    using juce::translate;

    optionsMenu.clear();

    optionsMenu.addItem (translate ("Soft Clip"), true, processor.softClipEnabled.load(),
                         [this] { processor.softClipEnabled = ! processor.softClipEnabled.load(); });
    optionsMenu.addItem (translate (texts::optionsStereoLink), true, processor.stereoLink.load(),
                         [this] { processor.stereoLink = ! processor.stereoLink.load(); });

    juce::PopupMenu oversampling;

    for (const int factor : { 1, 2, 4, 8, 16 })
        oversampling.addItem (factor == 1 ? translate ("Off") : juce::String (factor) + "x", true,
                              processor.oversamplingFactor == factor,
                              [this, factor] { processor.setOversampling (factor); });

    optionsMenu.addSubMenu (translate ("Oversampling"), oversampling);
    optionsMenu.addSeparator();

    const double scale = processor.interfaceScale;
    juce::PopupMenu interfaceSize;
    interfaceSize.addItem (translate (texts::optionsInterfaceSmall), true, scale >= 0.5 && scale < 0.99,
                           [this] { setInterfaceSize (0.75); });
    interfaceSize.addItem (translate (texts::optionsInterfaceNormal), true, scale >= 0.99 && scale <= 1.01,
                           [this] { setInterfaceSize (1.0); });
    interfaceSize.addItem (translate (texts::optionsInterfaceLarge), true, scale > 1.01 && scale <= 2.0,
                           [this] { setInterfaceSize (1.25); });
    optionsMenu.addSubMenu (translate (texts::optionsInterfaceSize), interfaceSize);

    juce::PopupMenu settingsMenu;
    settingsMenu.addItem (translate (texts::optionsCopySettings), [this] { processor.copySettingsToClipboard(); });
    settingsMenu.addItem (translate (texts::optionsPasteSettings), [this] { processor.pasteSettingsFromClipboard(); });
    optionsMenu.addSubMenu (translate (texts::optionsSettings), settingsMenu);
    optionsMenu.addSeparator();

    settings.loadGlobalSettings (true);
    const bool notificationsOn = settings.getGlobalBool (SettingsKeys::notifications, true);
    optionsMenu.addItem (translate (texts::optionsNotifications), true, notificationsOn, [this, notificationsOn]
    {
        settings.loadGlobalSettings (true);
        settings.setGlobalInt (SettingsKeys::notifications, notificationsOn ? 0 : 1, false);
        settings.saveGlobalSettings();
    });

    optionsMenu.addItem (translate (texts::optionsSwapMouseButtons), true, processor.swapMouseButtons.load(), [this]
    {
        settings.loadGlobalSettings (true);
        const bool swap = ! processor.swapMouseButtons.load();
        processor.swapMouseButtons = swap;
        settings.setGlobalInt (SettingsKeys::swapMouseButtons, swap ? 1 : 0, false);
        settings.saveGlobalSettings();

        for (auto* knob : knobs)
            knob->swapMouseButtons = swap;

        for (auto* button : buttons)
            button->swapMouseButtons = swap;
    });

    processor.acceleratedDrawing = settings.getGlobalBool (SettingsKeys::acceleratedDrawing, false);
    optionsMenu.addItem (translate (texts::optionsAcceleratedDrawing), true, processor.acceleratedDrawing.load(),
                         [this] { setAcceleratedDrawing (! processor.acceleratedDrawing.load()); });
    optionsMenu.addSeparator();

    optionsMenu.addItem (translate (texts::optionsHelp),
                         [] { quenzil::DesktopLauncher::openWebAddress (zarvex::texts::helpPage); });
    optionsMenu.addItem (translate (texts::optionsAbout), [this] { aboutBox.show (1); });
}

void ZarvexPluginWindow::showOptionsMenu()
{
    initMorePopupMenu();
    optionsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton));
}

void ZarvexPluginWindow::setInterfaceSize (double newScale)
{
    processor.interfaceScale = newScale;
    const auto size = ZarvexAudioProcessorEditor::sizeForScale (newScale);
    editor.setSize (size.getWidth(), size.getHeight());

    auto& store = processor.settings;
    store.loadProductSettings (true);
    store.setDouble (SettingsKeys::interfaceScale, juce::jlimit (0.5, 2.0, processor.interfaceScale), false);
    store.saveProductSettings();
}

void ZarvexPluginWindow::setAcceleratedDrawing (bool shouldBeOn)
{
    processor.acceleratedDrawing = shouldBeOn;
    settings.loadGlobalSettings (true);
    settings.setGlobalInt (SettingsKeys::acceleratedDrawing, shouldBeOn ? 1 : 0, false);
    settings.saveGlobalSettings();

    if (shouldBeOn)
        openGLContext.attachTo (*getTopLevelComponent());
    else
        openGLContext.detach();
}
