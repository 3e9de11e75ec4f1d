// SPDX-License-Identifier: GPL-3.0-or-later
// The options menu of the top bar: soft clip, stereo link, oversampling, window size,
// copy and paste of the settings, the news switch, swapped mouse buttons, OpenGL
// drawing, the help page and the about box.
#include "ZarvexPluginWindow.h"

#include "ZarvexAudioProcessorEditor.h"
#include "core/ZarvexAudioProcessor.h"
#include "core/settings/SettingsKeys.h"
#include "ui/InterfaceTexts.h"
#include "ui/toolkit/DesktopLauncher.h"

#include <functional>
#include <iterator>
#include <utility>

namespace
{
using PanelAction = std::function<void (ZarvexPluginWindow&)>;

/** The action of a menu item. JUCE runs it later through the message queue, after the
    menu has closed, and the host may have closed the editor by then: the action holds
    only a weak reference to the panel and does nothing once the panel is gone. */
std::function<void()> whilePanelLives (ZarvexPluginWindow& panel, PanelAction action)
{
    return [safePanel = juce::Component::SafePointer<ZarvexPluginWindow> (&panel), action = std::move (action)]
    {
        if (auto* livingPanel = safePanel.getComponent())
            action (*livingPanel);
    };
}

/** Writes one on/off preference into the maker-wide file: reloaded first, so that what
    other instances and other products of the maker wrote meanwhile survives. */
void storeMakerWideSwitch (SettingsStore& store, const char* key, bool isOn)
{
    store.loadGlobalSettings (true);
    store.setGlobalInt (key, isOn ? 1 : 0, false);
    store.saveGlobalSettings();
}

// The window sizes the menu offers, smallest first.
struct InterfaceSize
{
    const char* label; // menu text
    double scale;      // scale chosen; the editor is sized 1000 x 330 times it
};

constexpr InterfaceSize interfaceSizes[] = {
    { zarvex::texts::optionsInterfaceSmall, 0.75 },
    { zarvex::texts::optionsInterfaceNormal, 1.0 },
    { zarvex::texts::optionsInterfaceLarge, 1.25 },
};

constexpr int oversamplingFactors[] = { 1, 2, 4, 8, 16 };
} // namespace

//==============================================================================
void ZarvexPluginWindow::initMorePopupMenu()
{
    namespace texts = zarvex::texts;
    using juce::translate;

    optionsMenu.clear();

    // Processing options: they travel with the host state, presets and clipboard, not
    // with the settings files.
    optionsMenu.addItem (translate ("Soft Clip"), true, processor.softClipEnabled.load(),
                         whilePanelLives (*this, [] (ZarvexPluginWindow& panel)
                         {
                             panel.processor.softClipEnabled = ! panel.processor.softClipEnabled.load();
                         }));

    optionsMenu.addItem (translate (texts::optionsStereoLink), true, processor.stereoLink.load(),
                         whilePanelLives (*this, [] (ZarvexPluginWindow& panel)
                         {
                             panel.processor.stereoLink = ! panel.processor.stereoLink.load();
                         }));

    int currentFactor = 1;
    {
        // A host thread may be loading a state that changes the factor right now.
        const juce::ScopedLock reconfiguring (processor.getReconfigurationLock());
        currentFactor = processor.oversamplingFactor;
    }

    juce::PopupMenu oversampling;

    for (const int factor : oversamplingFactors)
        oversampling.addItem (factor == 1 ? translate ("Off") : translate (juce::String (factor) + "x"), true,
                              currentFactor == factor,
                              whilePanelLives (*this, [factor] (ZarvexPluginWindow& panel)
                              {
                                  panel.processor.setOversampling (factor);
                              }));

    optionsMenu.addSubMenu (translate ("Oversampling"), oversampling);
    optionsMenu.addSeparator();

    // Window size: only a scale within 1 % of 1.0 counts as the standard size; a dragged
    // scale ticks the size on its side of it, and one outside the editor's range none.
    const double s = processor.interfaceScale;
    const bool sizeTicked[] = { s >= 0.5 && s < 0.99, s >= 0.99 && s <= 1.01, s > 1.01 && s <= 2.0 };
    juce::PopupMenu interfaceSize;

    for (size_t i = 0; i < std::size (interfaceSizes); ++i)
        interfaceSize.addItem (translate (interfaceSizes[i].label), true, sizeTicked[i],
                               whilePanelLives (*this, [newScale = interfaceSizes[i].scale] (ZarvexPluginWindow& panel)
                               {
                                   panel.setInterfaceSize (newScale);
                               }));

    optionsMenu.addSubMenu (translate (texts::optionsInterfaceSize), interfaceSize);

    // The whole sound as text on the clipboard.
    juce::PopupMenu settingsMenu;
    settingsMenu.addItem (translate (texts::optionsCopySettings),
                          whilePanelLives (*this, [] (ZarvexPluginWindow& panel) { panel.processor.copySettingsToClipboard(); }));
    settingsMenu.addItem (translate (texts::optionsPasteSettings),
                          whilePanelLives (*this, [] (ZarvexPluginWindow& panel) { panel.processor.pasteSettingsFromClipboard(); }));
    optionsMenu.addSubMenu (translate (texts::optionsSettings), settingsMenu);
    optionsMenu.addSeparator();

    // Preferences shared by all the maker's products, read afresh from the file at every
    // opening: another instance or product may have changed them.
    settings.loadGlobalSettings (true);

    // The item writes the opposite of what this opening showed, whatever the file says
    // by the time it is chosen.
    const bool notificationsOn = settings.getGlobalBool (SettingsKeys::notifications, true);
    optionsMenu.addItem (translate (texts::optionsNotifications), true, notificationsOn,
                         whilePanelLives (*this, [notificationsOn] (ZarvexPluginWindow& panel)
                         {
                             storeMakerWideSwitch (panel.settings, SettingsKeys::notifications, ! notificationsOn);
                         }));

    optionsMenu.addItem (translate (texts::optionsSwapMouseButtons), true, processor.swapMouseButtons.load(),
                         whilePanelLives (*this, [] (ZarvexPluginWindow& panel)
                         {
                             const bool swap = ! panel.processor.swapMouseButtons.load();
                             panel.processor.swapMouseButtons = swap;
                             storeMakerWideSwitch (panel.settings, SettingsKeys::swapMouseButtons, swap);

                             for (auto* knob : panel.knobs)
                                 knob->swapMouseButtons = swap;

                             for (auto* button : panel.buttons)
                                 button->swapMouseButtons = swap;
                         }));

    // The tick follows the shared file, not whether this panel's context is attached.
    processor.acceleratedDrawing = settings.getGlobalBool (SettingsKeys::acceleratedDrawing, false);
    optionsMenu.addItem (translate (texts::optionsAcceleratedDrawing), true, processor.acceleratedDrawing.load(),
                         whilePanelLives (*this, [] (ZarvexPluginWindow& panel)
                         {
                             panel.setAcceleratedDrawing (! panel.processor.acceleratedDrawing.load());
                         }));
    optionsMenu.addSeparator();

    // Handed to xdg-open as one argument, without a shell; a failed launch is ignored.
    optionsMenu.addItem (translate (texts::optionsHelp),
                         whilePanelLives (*this, [] (ZarvexPluginWindow&)
                         {
                             quenzil::DesktopLauncher::openWebAddress (zarvex::texts::helpPage);
                         }));

    optionsMenu.addItem (translate (texts::optionsAbout),
                         whilePanelLives (*this, [] (ZarvexPluginWindow& panel) { panel.aboutBox.show (1); }));
}

void ZarvexPluginWindow::showOptionsMenu()
{
    initMorePopupMenu();
    optionsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton));
}

void ZarvexPluginWindow::setInterfaceSize (double newScale)
{
    processor.interfaceScale = newScale;

    // The editor derives the scale back from its new width and saves it again after its
    // own delay; the choice is stored at once so that it survives an editor closed sooner.
    const auto size = ZarvexAudioProcessorEditor::sizeForScale (newScale);
    editor.setSize (size.getWidth(), size.getHeight());

    auto& store = processor.settings;
    store.loadProductSettings (true);
    store.setDouble (SettingsKeys::interfaceScale,
                     juce::jlimit (ZarvexAudioProcessorEditor::minimumScale, ZarvexAudioProcessorEditor::maximumScale,
                                   processor.interfaceScale),
                     false);
    store.saveProductSettings();
}

void ZarvexPluginWindow::setAcceleratedDrawing (bool shouldBeOn)
{
    processor.acceleratedDrawing = shouldBeOn;
    storeMakerWideSwitch (settings, SettingsKeys::acceleratedDrawing, shouldBeOn);

    // On the top-level component the context draws the editor as it is, panel transform
    // included, so the picture is the software renderer's at every scale. Detaching stops
    // the render thread; the panel's destructor detaches too.
    if (shouldBeOn)
        openGLContext.attachTo (*getTopLevelComponent());
    else
        openGLContext.detach();
}
