// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZarvexPresetSaveWindow.h"

#include <utility>

namespace
{
constexpr int defaultWidth = 600, defaultHeight = 500;   // as JUCE's own file dialog
constexpr int buttonHeight = 26;
}

ZarvexPresetSaveWindow::Content::Content (const juce::String& titleToShow, juce::FileBrowserComponent& browserToShow)
    : title (titleToShow),
      browser (browserToShow),
      saveButton (browserToShow.getActionVerb()),
      cancelButton (juce::translate ("Cancel"))
{
    addAndMakeVisible (browser);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);
    saveButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
}

void ZarvexPresetSaveWindow::Content::paint (juce::Graphics& g)
{
    header.draw (g, getLocalBounds().reduced (6).removeFromTop ((int) header.getHeight()).toFloat());
}

void ZarvexPresetSaveWindow::Content::resized()
{
    auto area = getLocalBounds();

    header.createLayout (getLookAndFeel().createFileChooserHeaderText (title, {}), (float) getWidth() - 12.0f);
    area.removeFromTop (juce::roundToInt (header.getHeight()) + 10);

    browser.setBounds (area.removeFromTop (area.getHeight() - buttonHeight - 20));
    auto buttonArea = area.reduced (16, 10);

    saveButton.changeWidthToFitText (buttonHeight);
    saveButton.setBounds (buttonArea.removeFromRight (saveButton.getWidth() + 16));
    buttonArea.removeFromRight (16);

    cancelButton.changeWidthToFitText (buttonHeight);
    cancelButton.setBounds (buttonArea.removeFromRight (cancelButton.getWidth()));
}

//==============================================================================
ZarvexPresetSaveWindow::ZarvexPresetSaveWindow (const juce::String& title, const juce::File& proposal,
                                                const juce::String& filePattern,
                                                std::function<void (const juce::File&)> onAnswerToUse)
    : juce::ResizableWindow (title, true),
      filter (filePattern, {}, {}),
      browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, proposal, &filter, nullptr),
      content (title, browser),
      onAnswer (std::move (onAnswerToUse))
{
    setBackgroundColour (browser.findColour (juce::AlertWindow::backgroundColourId));
    setContentNonOwned (&content, false);
    setResizable (true, true);
    setResizeLimits (300, 300, 1200, 1000);

    content.saveButton.onClick = [this] { save(); };
    content.cancelButton.onClick = [this] { answer ({}); };

    if (auto* nameBox = getNameBox())
    {
        // The name is what the user is here for: first in the focus order.
        nameBox->setExplicitFocusOrder (1);

        // Escape in the name box, which keeps the key from the Cancel button's shortcut.
        nameBox->onEscapeKey = [this] { answer ({}); };
    }

    browser.addListener (this);
    selectionChanged();
}

ZarvexPresetSaveWindow::~ZarvexPresetSaveWindow()
{
    browser.removeListener (this);
    clearContentComponent();
}

void ZarvexPresetSaveWindow::show()
{
    // Above a host window that keeps itself on top, as JUCE places its own dialog.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != this && c->isAlwaysOnTop())
            setAlwaysOnTop (true);

    centreAroundComponent (nullptr, defaultWidth, defaultHeight);
    setVisible (true);
    toFront (true);
}

juce::TextEditor* ZarvexPresetSaveWindow::getNameBox() const
{
    for (auto* child : browser.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor;

    return nullptr;
}

void ZarvexPresetSaveWindow::focusGained (FocusChangeType)
{
    // The window takes the focus it is given; the name box is where it belongs.
    if (auto* nameBox = getNameBox())
        nameBox->grabKeyboardFocus();
}

void ZarvexPresetSaveWindow::userTriedToCloseWindow()
{
    answer ({});
}

//==============================================================================
void ZarvexPresetSaveWindow::selectionChanged()
{
    content.saveButton.setEnabled (browser.currentFileIsValid());
}

void ZarvexPresetSaveWindow::fileDoubleClicked (const juce::File&)
{
    // Return in the name box comes here too.
    save();
}

void ZarvexPresetSaveWindow::save()
{
    // A folder, or no name at all, is nothing to save to.
    if (! browser.currentFileIsValid())
        return;

    answer (browser.getSelectedFile (0));
}

void ZarvexPresetSaveWindow::answer (const juce::File& chosen)
{
    if (std::exchange (answered, true))
        return;

    juce::MessageManager::callAsync ([safeWindow = juce::Component::SafePointer<ZarvexPresetSaveWindow> (this), chosen]
    {
        if (safeWindow == nullptr)
            return;

        // The owner may delete the window while it is told: the function goes with it.
        const auto callback = safeWindow->onAnswer;

        if (callback != nullptr)
            callback (chosen);
    });
}
