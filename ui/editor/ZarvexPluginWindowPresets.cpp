// SPDX-License-Identifier: GPL-3.0-or-later
// What the save, delete, bell and randomize buttons of the top bar do.
//
// The file dialog and the message boxes answer later, through callbacks. A message box
// is a window of its own that stays open when the host closes the editor, so every
// callback holds the panel only weakly and does nothing once the panel is gone.
#include "ZarvexPluginWindow.h"

#include "core/ZarvexAudioProcessor.h"
#include "core/notifications/NotificationProtocol.h"
#include "core/settings/SettingsKeys.h"
#include "ui/InterfaceTexts.h"

namespace
{
namespace texts = zarvex::texts;
using SafePanel = juce::Component::SafePointer<ZarvexPluginWindow>;

/** Writes the preset and, on success, makes it the current one in the browser and in
    the processor; a failure is shown with the reason the save gives. */
void savePresetTo (ZarvexPluginWindow& panel, const juce::File& file)
{
    const auto result = panel.processor.savePresetFile (file);

    if (result.failed())
    {
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon,
                                                     juce::translate (texts::savePresetFailedTitle),
                                                     result.getErrorMessage(), nullptr, nullptr);
        return;
    }

    panel.presetBrowser.setPresetName (file.getFullPathName(), true);
    panel.processor.setPresetName (file.getFullPathName());
}

/** The chosen file with the preset extension, in lower case as the browser lists it:
    the dialog's pattern only filters what it shows, so a typed name comes back as typed. */
juce::File withPresetExtension (const juce::File& chosen)
{
    const juce::String extension (DataPaths::presetFileExtension);
    const auto name = chosen.getFileName();

    if (name.endsWith (extension))
        return chosen;

    if (name.endsWithIgnoreCase (extension))
        return chosen.getSiblingFile (name.dropLastCharacters (extension.length()) + extension);

    return chosen.getSiblingFile (name + extension);
}

/** The entry the bell shows instead of news. */
void addFixedEntry (quenzil::NotificationWindow& window, const char* title, const char* text)
{
    window.addEntry (juce::translate (title), juce::translate (text), quenzil::newsprotocol::noLink(),
                     texts::noNewsEntryType);
}
} // namespace

//==============================================================================
void ZarvexPluginWindow::onSavePresetClicked()
{
    const auto currentPath = presetBrowser.getCurrentPresetPath();
    const juce::File currentFile = currentPath.isNotEmpty() ? juce::File (currentPath) : juce::File();

    // A preset of the user's own is proposed where it is; anything else (no preset, one
    // that is gone, one of the maker's) under its name in the user folder, which is made
    // first so that the dialog opens there rather than in the home folder.
    const auto userFolderPath = settings.getPresetFolder().getFullPathName() + texts::userPresetSubFolder;
    juce::File proposal (userFolderPath + currentFile.getFileName());

    if (! currentPath.toLowerCase().contains (texts::factoryPresetMarker) && currentFile.existsAsFile())
        proposal = currentFile;
    else
        juce::File (userFolderPath).createDirectory();

    // Replacing the chooser closes a dialog that is still open.
    fileChooser = std::make_unique<juce::FileChooser> (juce::translate (texts::savePresetDialogTitle), proposal,
                                                       texts::presetFilePattern, true, false, nullptr);

    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode
                                  | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [safePanel = SafePanel (this)] (const juce::FileChooser& chooser)
                              {
                                  if (safePanel != nullptr)
                                      safePanel->onSavePresetFileChosen (chooser);
                              });
}

void ZarvexPluginWindow::onSavePresetFileChosen (const juce::FileChooser& chooser)
{
    const auto chosen = chooser.getResult();

    if (chosen.getFullPathName().isEmpty())
        return;

    const auto file = withPresetExtension (chosen);

    // The dialog asked about overwriting only for the name as typed.
    if (file != chosen && file.exists())
    {
        juce::NativeMessageBox::showOkCancelBox (
            juce::MessageBoxIconType::QuestionIcon, juce::translate (texts::replacePresetTitle),
            juce::translate (texts::replacePresetQuestionPrefix) + file.getFileNameWithoutExtension()
                + juce::translate (texts::replacePresetQuestionSuffix),
            nullptr,
            juce::ModalCallbackFunction::create ([safePanel = SafePanel (this), file] (int result)
            {
                if (result != 0 && safePanel != nullptr)
                    savePresetTo (*safePanel, file);
            }));
        return;
    }

    savePresetTo (*this, file);
}

//==============================================================================
void ZarvexPluginWindow::onDeletePresetClicked()
{
    const auto currentPath = presetBrowser.getCurrentPresetPath();
    const auto name = currentPath.isNotEmpty() ? juce::File (currentPath).getFileNameWithoutExtension() : juce::String();

    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                             juce::translate (texts::deletePresetTitle),
                                             juce::translate (texts::deletePresetQuestion) + name + "?",
                                             nullptr,
                                             juce::ModalCallbackFunction::create ([safePanel = SafePanel (this)] (int result)
                                             {
                                                 if (safePanel != nullptr)
                                                     safePanel->onDeletePresetConfirmed (result);
                                             }));
}

void ZarvexPluginWindow::onDeletePresetConfirmed (int result)
{
    if (result == 0)
        return;

    // The preset current now, which the user may have changed while the question was open.
    const auto currentPath = presetBrowser.getCurrentPresetPath();

    // Without a trash folder the file stays where it is, and the user is told.
    if (currentPath.isNotEmpty() && ! juce::File (currentPath).moveToTrash())
    {
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon,
                                                     juce::translate (texts::deletePresetFailedTitle),
                                                     juce::translate (texts::deletePresetFailedText), nullptr, nullptr);
        return;
    }

    presetBrowser.rebuildMenu (true);
}

//==============================================================================
void ZarvexPluginWindow::onNotificationsClicked()
{
    notificationWindow.clearEntries();

    settings.loadGlobalSettings (true);

    if (! settings.getGlobalBool (SettingsKeys::notifications, true))
    {
        addFixedEntry (notificationWindow, texts::newsOffEntryTitle, texts::newsOffEntryText);
        notificationWindow.show (1);
        return;
    }

    // One copy, taken whole: the news thread may publish a new list at any moment.
    const auto entries = processor.notifications.getEntries();

    for (const auto& entry : entries)
        notificationWindow.addEntry (entry.title, entry.text, entry.link, entry.type);

    if (entries.isEmpty())
        addFixedEntry (notificationWindow, texts::noNewsEntryTitle, texts::noNewsEntryText);

    notificationWindow.show (1);

    unreadBadge.setSize (11, 16);
    unreadBadge.count = 0;
    unreadBadge.repaint();

    processor.notifications.markNotificationsRead();
}

//==============================================================================
void ZarvexPluginWindow::onRandomizeClicked()
{
    randomizeParameters();
}
