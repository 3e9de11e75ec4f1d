// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The panel's save dialog for a desktop without a file dialog program (zenity or
    kdialog), where JUCE would show a file browser of its own in a modal window: the same
    file browser, in a window that the panel owns and that is not modal.

    While a modal component is active, JUCE's VST2 client puts off deleting an editor
    that the host closes; a modal save window would stay on screen, dead, until the host
    opened the editor again or deleted the instance. This window goes with the panel
    instead, and answers only while the panel lives.

    The answer comes once, through the message loop after the click or key that gave it:
    the chosen file for Save (Return in the name box, or a double-click on a file), an
    empty file for Cancel (Escape, or the window manager's close). The window does not
    ask about replacing a file that exists: its owner does. */
class ZarvexPresetSaveWindow : public juce::ResizableWindow,
                               private juce::FileBrowserListener
{
public:
    ZarvexPresetSaveWindow (const juce::String& title, const juce::File& proposal, const juce::String& filePattern,
                            std::function<void (const juce::File&)> onAnswer);
    ~ZarvexPresetSaveWindow() override;

    /** Centres the window on the screen and shows it in front of the others, asking for
        the keyboard focus, which goes to the name box. */
    void show();

    /** The file browser, its name box and the two buttons (for the owner's tests). */
    juce::FileBrowserComponent& getBrowser() noexcept { return browser; }
    juce::TextEditor* getNameBox() const;
    juce::TextButton& getSaveButton() noexcept { return content.saveButton; }
    juce::TextButton& getCancelButton() noexcept { return content.cancelButton; }

    void focusGained (FocusChangeType cause) override;
    void userTriedToCloseWindow() override;

private:
    /** Header, browser and buttons, laid out as JUCE lays out its own file dialog. */
    struct Content : public juce::Component
    {
        Content (const juce::String& title, juce::FileBrowserComponent& browserToShow);

        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::String title;                    // drawn as the header
        juce::FileBrowserComponent& browser;   // owned by the window
        juce::TextButton saveButton, cancelButton;
        juce::TextLayout header;               // the title, laid out
    };

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override {}

    /** Save: answers with the file named, when it is one that can be saved. */
    void save();

    /** Answers once, through the message loop: the owner may delete the window then. */
    void answer (const juce::File& chosen);

    juce::WildcardFileFilter filter;        // preset files; every folder is shown
    juce::FileBrowserComponent browser;     // the folders and the name box
    Content content;                        // the window's content, not owned by it
    std::function<void (const juce::File&)> onAnswer;
    bool answered = false;                  // the one answer has been given

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvexPresetSaveWindow)
};
