// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PanelTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvex::test
{
/** Restores the program's working folder when it ends: JUCE's file dialog moves it into
    the folder it proposes and never moves it back. */
class ScopedWorkingDirectory
{
public:
    ScopedWorkingDirectory() : saved (juce::File::getCurrentWorkingDirectory()) {}
    ~ScopedWorkingDirectory() { saved.setAsCurrentWorkingDirectory(); }

private:
    juce::File saved; // the working folder before
    JUCE_DECLARE_NON_COPYABLE (ScopedWorkingDirectory)
};

/** Collects ended children named gsettings. JUCE asks gsettings for the desktop's scale
    when it opens its first window and gives up after 200 ms, leaving the program
    uncollected when a loaded machine answers later. */
inline void collectAbandonedSettingsQueries()
{
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false, "[0-9]*"))
    {
        // The fields after the name in parentheses: state, parent.
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), true);

        if (stat.contains ("(gsettings)") && fields[0] == "Z" && fields[1].getIntValue() == (int) getpid())
            waitpid (entry.getFileName().getIntValue(), nullptr, WNOHANG);
    }
}

/** True once this program has no child process left, not even one that has ended and
    not been collected. JUCE's file dialog collects its dialog program in the same
    message-loop callback that then hands the result to the completion callback, so this
    becoming true means that callback has run. */
inline bool noChildProcessLeft()
{
    collectAbandonedSettingsQueries();
    siginfo_t info {};
    return waitid (P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

/** Collects every child that has ended, e.g. a dialog program whose chooser was deleted
    before it looked (JUCE then kills it and never collects it). */
inline void collectEndedChildren()
{
    int status = 0;
    while (waitpid (-1, &status, WNOHANG) > 0) {}
}

/** Every alert window (JUCE's message boxes on Linux) now on the desktop. */
inline juce::Array<juce::AlertWindow*> openAlertWindows()
{
    juce::Array<juce::AlertWindow*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            found.add (alert);

    return found;
}

/** The alert window with this title, once it is there (null if none comes). */
inline juce::AlertWindow* waitForAlertWindow (const juce::String& title)
{
    juce::AlertWindow* found = nullptr;

    pumpUntil ([&]
    {
        for (auto* alert : openAlertWindows())
            if (alert->getName() == title)
                found = alert;

        return found != nullptr;
    });

    return found;
}

/** The message an alert window shows (its accessible description is the title, ". "
    and the message). */
inline juce::String messageOf (juce::AlertWindow& alert)
{
    return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
}

/** Presses the alert's button with this text as a user would and waits until the alert
    has gone (its callback, if any, has run by then). False if there is no such button. */
inline bool answerAlert (juce::AlertWindow& alert, const juce::String& buttonText)
{
    juce::Component::SafePointer<juce::AlertWindow> safeAlert (&alert);
    juce::Button* button = nullptr;

    for (auto* child : alert.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            if (b->getButtonText() == buttonText)
                button = b;

    if (button == nullptr)
        return false;

    button->triggerClick();
    return pumpUntil ([&] { return safeAlert == nullptr; });
}

/** Closes whatever alert windows a test left open, answering each with 0 (Cancel, or
    OK when it is the only button): the button that answers 0 is pressed, and a modal box
    without one is ended with 0. */
inline void dismissAlertWindows()
{
    for (auto* alert : openAlertWindows())
    {
        juce::Button* answersZero = nullptr;

        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getCommandID() == 0)
                    answersZero = button;

        if (answersZero != nullptr)
            answersZero->triggerClick();
        else
            alert->exitModalState (0);
    }

    pumpUntil ([] { return openAlertWindows().isEmpty(); });
}

/** A real editor on a real processor inside a window on the display, with the
    desktop's opener replaced by a fake that records its runs. Clicks are JUCE mouse
    events through the window. Made with the keyboard focus for tests that open menus
    or message boxes: both need it, and message boxes take it from other test programs. */
class TopBarTest : public ::testing::Test
{
protected:
    explicit TopBarTest (DesktopHost::Focus focus = DesktopHost::Focus::keyboard)
        : host (std::make_unique<DesktopHost> (1000, 330, focus))
    {
    }

    ~TopBarTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        dismissAlertWindows();
        fixture.closeEditor();
        host.reset();
        pumpPending();
        collectEndedChildren();
    }

    /** Opens the editor in the window; call after planting files the processor reads. */
    ZarvexPluginWindow& openEditor()
    {
        auto& editor = fixture.openEditor();
        host->addAndMakeVisible (editor);
        editor.setTopLeftPosition (0, 0);
        return fixture.panel();
    }

    ZarvexPluginWindow& panel() const { return fixture.panel(); }
    ZarvexAudioProcessor& processor() { return fixture.makeProcessor(); }

    /** A left click at a point of the panel. */
    void clickPanelAt (juce::Point<int> position) { host->click (panel(), position); }

    /** A left click in the middle of a component. */
    void click (juce::Component& target) { host->click (target, target.getLocalBounds().getCentre()); }

    juce::File presetFolder() const { return SettingsStore ("Zarvex", "Brindlewax").getPresetFolder(); }
    juce::File homeFolder() const { return fixture.dataFolder.getFolder().getChildFile ("home"); }

    juce::Array<juce::StringArray> waitForOpenerRuns (int count) { return waitForCompleteRuns (opener, count); }

    PanelFixture fixture;                              // processor, editor and data folder
    ScopedWorkingDirectory workingDirectory;           // the dialog moves it
    ScopedFakeProgram opener { "xdg-open", fixture.dataFolder.getFolder().getChildFile ("opener") };
    std::unique_ptr<DesktopHost> host;                 // the window the editor sits in
};
} // namespace zarvex::test
