// SPDX-License-Identifier: GPL-3.0-or-later
// What the save, delete, bell and randomize buttons of the top bar do.
//
// The file dialog, the save window and the message boxes answer later, through
// callbacks. The panel owns them all: they go when the host closes the editor, and an
// answer that arrives afterwards finds no panel and does nothing.
#include "ZarvexPluginWindow.h"

#include "core/ZarvexAudioProcessor.h"
#include "core/notifications/NotificationProtocol.h"
#include "core/settings/SettingsKeys.h"
#include "ui/InterfaceTexts.h"

#include <unistd.h>
#include <utility>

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
        panel.showMessageBox (juce::MessageBoxIconType::NoIcon, juce::translate (texts::savePresetFailedTitle),
                              result.getErrorMessage(), false);
        return;
    }

    panel.presetBrowser.setPresetName (file.getFullPathName(), true);
    panel.processor.setPresetName (file.getFullPathName());
    panel.presetNameShown = file.getFullPathName();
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

/** True when PATH holds a file dialog program that JUCE's chooser runs (zenity or
    kdialog), found as `which` finds it. */
bool desktopFileDialogInPath()
{
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    for (auto folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        const auto dir = juce::File::isAbsolutePath (folder) ? juce::File (folder)
                                                              : workingFolder.getChildFile (folder.isEmpty() ? "." : folder);

        for (auto* program : { "zenity", "kdialog" })
        {
            const auto file = dir.getChildFile (program);

            if (file.existsAsFile() && ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0)
                return true;
        }
    }

    return false;
}

/** True when JUCE's chooser would show the desktop's own dialog. JUCE looks for the
    programs once per process and otherwise shows a file browser of its own in a modal
    window, which the panel never uses (see ZarvexPresetSaveWindow); the panel looks at
    every save, so a program that has gone since JUCE looked is not relied on. */
bool desktopFileDialogAvailable()
{
    return desktopFileDialogInPath() && juce::FileChooser::isPlatformDialogAvailable();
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
    // The preset the label shows, as the processor has it now; "Init" has no file.
    updatePresetNameFromProcessor();
    const auto currentPath = getShownPresetPath();
    const juce::File currentFile = currentPath.isNotEmpty() ? juce::File (currentPath) : juce::File();

    // A preset of the user's own is proposed where it is; anything else (no preset, one
    // that is gone, one of the maker's) under its name in the user folder, which is made
    // first so that the dialog opens there rather than in the home folder. A folder made
    // for the dialog goes again if the dialog leaves it empty.
    const auto userFolderPath = settings.getPresetFolder().getFullPathName() + texts::userPresetSubFolder;
    const juce::File userFolder (userFolderPath);
    juce::File proposal (userFolderPath + currentFile.getFileName());

    if (! currentPath.toLowerCase().contains (texts::factoryPresetMarker) && currentFile.existsAsFile())
    {
        proposal = currentFile;
    }
    else if (! userFolder.isDirectory() && userFolder.createDirectory())
    {
        folderMadeForDialog = userFolder;
        workingFolderBeforeDialog = juce::File::getCurrentWorkingDirectory();
    }

    // A new dialog replaces one that is still open, which closes.
    fileChooser.reset();
    saveWindow.reset();

    if (! desktopFileDialogAvailable())
    {
        saveWindow = std::make_unique<ZarvexPresetSaveWindow> (juce::translate (texts::savePresetDialogTitle), proposal,
                                                               texts::presetFilePattern,
                                                               [safePanel = SafePanel (this)] (const juce::File& chosen)
                                                               {
                                                                   if (safePanel != nullptr)
                                                                       safePanel->onSavePresetWindowAnswered (chosen);
                                                               });
        saveWindow->show();
        return;
    }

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
    // The desktop's dialog has asked before replacing the file chosen.
    savePresetChosen (chooser.getResult(), true);
}

void ZarvexPluginWindow::onSavePresetWindowAnswered (const juce::File& chosen)
{
    saveWindow.reset();
    savePresetChosen (chosen, false);
}

void ZarvexPluginWindow::savePresetChosen (const juce::File& chosen, bool dialogAskedAboutReplacing)
{
    if (chosen.getFullPathName().isEmpty())
    {
        removeFolderMadeForDialog();
        return;
    }

    const auto file = withPresetExtension (chosen);

    // The folder made for the dialog stays if the preset goes into it.
    if (file.isAChildOf (folderMadeForDialog))
        folderMadeForDialog = juce::File();
    else
        removeFolderMadeForDialog();

    // The desktop's dialog asked about replacing only the name as typed; the panel's own
    // window asks nothing.
    if (file.exists() && (file != chosen || ! dialogAskedAboutReplacing))
    {
        showMessageBox (juce::MessageBoxIconType::QuestionIcon, juce::translate (texts::replacePresetTitle),
                        juce::translate (texts::replacePresetQuestionPrefix) + file.getFileNameWithoutExtension()
                            + juce::translate (texts::replacePresetQuestionSuffix),
                        true,
                        [this, file] (int result)
                        {
                            if (result != 0)
                                savePresetTo (*this, file);
                        });
        return;
    }

    savePresetTo (*this, file);
}

void ZarvexPluginWindow::removeFolderMadeForDialog()
{
    const auto folder = std::exchange (folderMadeForDialog, juce::File());

    if (! folder.isDirectory() || folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0)
        return;

    // JUCE's dialog moved the host's working folder into it and never moves it back.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    if (workingFolder == folder || workingFolder.isAChildOf (folder))
        workingFolderBeforeDialog.setAsCurrentWorkingDirectory();

    folder.deleteFile();
}

//==============================================================================
void ZarvexPluginWindow::onDeletePresetClicked()
{
    // Only the preset file the label shows: "Init", and a name whose file is gone, have
    // nothing to delete.
    updatePresetNameFromProcessor();
    const auto shownPath = getShownPresetPath();
    const juce::File preset = shownPath.isNotEmpty() ? juce::File (shownPath) : juce::File();

    if (! preset.existsAsFile())
        return;

    showMessageBox (juce::MessageBoxIconType::QuestionIcon, juce::translate (texts::deletePresetTitle),
                    juce::translate (texts::deletePresetQuestion) + preset.getFileNameWithoutExtension() + "?", true,
                    [this, preset] (int result) { onDeletePresetConfirmed (result, preset); });
}

void ZarvexPluginWindow::onDeletePresetConfirmed (int result, const juce::File& preset)
{
    if (result == 0)
        return;

    // The preset the question named, whatever has become current while it was open; if
    // that file has gone meanwhile, there is nothing to delete.
    if (! preset.existsAsFile())
        return;

    // Without a trash folder the file stays where it is, and the user is told.
    if (! preset.moveToTrash())
    {
        showMessageBox (juce::MessageBoxIconType::NoIcon, juce::translate (texts::deletePresetFailedTitle),
                        juce::translate (texts::deletePresetFailedText), false);
        return;
    }

    // The browser drops the file. Another preset shown meanwhile keeps its item: the menu
    // is rescanned at once and that item selected again.
    const auto shownPath = getShownPresetPath();

    if (shownPath.isEmpty() || shownPath == preset.getFullPathName())
        presetBrowser.rebuildMenu (true);
    else
        presetBrowser.setPresetName (shownPath, true);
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

//==============================================================================
juce::String ZarvexPluginWindow::getShownPresetPath() const
{
    // The browser may have an item current that its label does not show ("Init" selects
    // the first one); the processor's preset name is what the label shows.
    const auto path = presetBrowser.getCurrentPresetPath();
    return path.isNotEmpty() && path == processor.getPresetName() ? path : juce::String();
}

void ZarvexPluginWindow::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title,
                                         const juce::String& message, bool withCancel,
                                         std::function<void (int)> onAnswer)
{
    // Made as JUCE makes its message boxes on Linux, but owned by the panel and not modal:
    // while a modal box is open, JUCE's VST2 client puts off deleting the editor that the
    // host closes until the host deletes the instance, and then restarts its message
    // thread while the editor's window is still being freed.
    auto* box = messageBoxes.add (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        title, message, juce::translate ("OK"), withCancel ? juce::translate ("Cancel") : juce::String(), {}, icon,
        withCancel ? 2 : 1, nullptr));

    for (auto* child : box->getChildren())
    {
        auto* button = dynamic_cast<juce::TextButton*> (child);

        if (button == nullptr)
            continue;

        // The answer comes after the click: a button must not delete itself while it clicks.
        button->onClick = [safePanel = SafePanel (this), safeBox = juce::Component::SafePointer<juce::AlertWindow> (box),
                           result = button->getCommandID(), onAnswer]
        {
            juce::MessageManager::callAsync ([safePanel, safeBox, result, onAnswer]
            {
                if (safePanel == nullptr || safeBox == nullptr)
                    return;

                safePanel->closeMessageBox (safeBox.getComponent());

                if (onAnswer != nullptr)
                    onAnswer (result);
            });
        };
    }

    // As a modal box would, the question keeps the panel's controls from the mouse; a
    // press on the panel reaches the editor instead, which brings the box to the front.
    setInterceptsMouseClicks (false, false);
    box->setVisible (true);
    box->toFront (true);
}

void ZarvexPluginWindow::closeMessageBox (juce::AlertWindow* box)
{
    messageBoxes.removeObject (box);

    if (messageBoxes.isEmpty())
        setInterceptsMouseClicks (true, true);
}

void ZarvexPluginWindow::bringMessageBoxesToFront()
{
    for (auto* box : messageBoxes)
        box->toFront (box == messageBoxes.getLast());
}
