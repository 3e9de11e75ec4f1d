// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MenuOutline.h"
#include "PanelTestSupport.h"

#include "core/settings/SettingsKeys.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <memory>

namespace zarvex::test
{
/** The menu as text: each entry's text, " (disabled)" after a greyed one. */
inline juce::StringArray menuOutline (const juce::PopupMenu& menu)
{
    return menuOutline (menu, false, " (disabled)");
}

/** The entry reached by following the texts through the sub-menus, or null. */
inline const juce::PopupMenu::Item* findMenuItem (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    const juce::PopupMenu* level = &menu;

    for (int depth = 0; depth < path.size(); ++depth)
    {
        const juce::PopupMenu::Item* found = nullptr;

        for (juce::PopupMenu::MenuItemIterator it (*level); it.next();)
            if (! it.getItem().isSeparator && it.getItem().text == path[depth])
                found = &it.getItem();

        if (found == nullptr)
            return nullptr;

        if (depth == path.size() - 1)
            return found;

        if (found->subMenu == nullptr)
            return nullptr;

        level = found->subMenu.get();
    }

    return nullptr;
}

/** Every thread of this process by its id, with its name. */
inline std::map<juce::String, juce::String> threadsOfThisProcess()
{
    std::map<juce::String, juce::String> threads;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        threads[task.getFileName()] = task.getChildFile ("comm").loadFileAsString().trim();

    return threads;
}

/** Threads of the kinds an OpenGL context starts (JUCE's render thread, a thread pool's
    workers) that run now but did not at the baseline. Threads that the system's OpenGL
    driver starts on the render thread take its name; they belong to the driver's
    per-process screen and stay, which is why threads are compared by id. */
inline juce::StringArray renderThreadsStartedSince (const std::map<juce::String, juce::String>& baseline)
{
    juce::StringArray started;

    for (const auto& [id, name] : threadsOfThisProcess())
        if ((name == "OpenGL Renderer" || name.startsWith ("Pool")) && baseline.count (id) == 0)
            started.add (name + " (" + id + ")");

    return started;
}

/** True when this process has an OpenGL driver mapped (Mesa's DRI or gallium drivers):
    a context was made, not only libGL loaded. */
inline bool openGLDriverIsMapped()
{
    const auto maps = juce::File ("/proc/self/maps").loadFileAsString();
    return maps.contains ("_dri.so") || maps.contains ("gallium");
}

/** Fraction of pixels whose colours differ by more than the tolerance in some channel;
    1 when the sizes differ. */
inline double fractionOfPixelsDiffering (const juce::Image& a, const juce::Image& b, int tolerance = 24)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return 1.0;

    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! coloursNear (first.getPixelColour (x, y).withAlpha (1.0f), second.getPixelColour (x, y).withAlpha (1.0f), tolerance))
                ++differing;

    return differing / (double) (a.getWidth() * a.getHeight());
}

/** The value of one attribute of a settings file, or "(none)" when the file or the
    attribute is missing. */
inline juce::String settingInFile (const juce::File& file, const juce::String& key)
{
    const auto xml = juce::XmlDocument::parse (file);
    return xml != nullptr && xml->hasAttribute (key) ? xml->getStringAttribute (key) : juce::String ("(none)");
}

/** A processor with its editor in a real window on the display, holding the display's
    keyboard focus (popup menus close at once without it), a fake `xdg-open`, and the
    means to click the panel and choose options menu entries as a user does. */
class OptionsMenuFixture : public ::testing::Test
{
protected:
    ~OptionsMenuFixture() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        parkTheMouse();
        pumpPending();
    }

    juce::File settingsFolder() const
    {
        return fixture.dataFolder.getDataRoot().getChildFile ("Brindlewax").getChildFile ("Settings");
    }

    juce::File makerWideFile() const { return settingsFolder().getChildFile ("Brindlewax.qxs"); }
    juce::File productFile() const { return fixture.productSettingsFile(); }

    /** Replaces the maker-wide settings file. The news service stays pointed at a closed
        loopback port, so that tests with the news switched on never leave the machine. */
    void writeMakerWideSettings (const juce::String& attributes) const
    {
        settingsFolder().createDirectory();
        makerWideFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRINDLEWAX_GLOBAL_SETTINGS "
                                         "QX-pnUrl=\"http://127.0.0.1:9/\" " + attributes + "/>\n");
    }

    ZarvexAudioProcessor& processor() { return fixture.makeProcessor(); }
    ZarvexAudioProcessorEditor& editor() const { return *fixture.editor; }
    ZarvexPluginWindow& panel() const { return fixture.panel(); }

    /** Opens the editor in a window at the given place on the screen and gives it the
        keyboard focus. */
    void openEditor (juce::Point<int> screenPosition = {})
    {
        if (focusTurn == nullptr)
            focusTurn = std::make_unique<ScopedKeyboardFocusTurn>();

        fixture.openEditor();
        fixture.putEditorOnDesktop();
        editor().setTopLeftPosition (screenPosition);
        takeFocus();
    }

    void takeFocus()
    {
        ASSERT_TRUE (pumpUntil ([this]
        {
            auto* peer = editor().getPeer();

            if (peer != nullptr)
                peer->grabFocus();

            return juce::Process::isForegroundProcess() && peer != nullptr && peer->isFocused();
        }));
    }

    void closeEditor()
    {
        parkTheMouse();
        fixture.closeEditor();
    }

    /** Moves JUCE's mouse far off the screen. Its last position outlives the editor, and a
        window that a later test opens under it would get a mouse entry nobody made. */
    void parkTheMouse()
    {
        if (fixture.editor == nullptr)
            return;

        if (auto* peer = editor().getPeer())
            send (peer->globalToLocal (juce::Point<float> (-10000.0f, -10000.0f)), {});
    }

    /** Waits until the editor has stored its scale once after opening, so that the files
        change afterwards only through what a test does. */
    void waitForTheEditorsOwnSave()
    {
        ASSERT_TRUE (pumpUntil ([this] { return ! editor().isTimerRunning(); }));
    }

    /** A press and release of the left button at a point of a component inside the
        editor (its centre by default), through the window as the X server delivers them. */
    void click (juce::Component& target, std::optional<juce::Point<int>> where = {})
    {
        const auto position = where.value_or (target.getLocalBounds().getCentre());
        const auto inEditor = editor().getLocalPoint (&target, position.toFloat());
        send (inEditor, {});
        send (inEditor, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send (inEditor, {});
    }

    /** Clicks Options and waits for the menu. */
    void openOptionsMenu()
    {
        click (panel().optionsButton);
        ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    }

    /** Opens the options menu and walks to the entry with the keys, opening sub-menus on
        the way, without choosing it. */
    void walkTo (const juce::StringArray& path)
    {
        openOptionsMenu();
        const juce::PopupMenu* level = &panel().optionsMenu;

        for (int depth = 0; depth < path.size(); ++depth)
        {
            int steps = -1;
            const juce::PopupMenu::Item* found = nullptr;

            for (juce::PopupMenu::MenuItemIterator it (*level); it.next() && found == nullptr;)
            {
                const auto& item = it.getItem();

                if (item.isSeparator || ! item.isEnabled)
                    continue;

                ++steps;

                if (item.text == path[depth])
                    found = &item;
            }

            ASSERT_NE (found, nullptr) << path[depth];

            // The first Down highlights the first entry of the menu; a sub-menu opens with
            // its first entry highlighted.
            for (int i = 0; i < steps + (depth == 0 ? 1 : 0); ++i)
                ASSERT_TRUE (pressKeyInOpenMenu (juce::KeyPress::downKey));

            if (depth < path.size() - 1)
            {
                ASSERT_NE (found->subMenu, nullptr) << path[depth];
                auto* parentMenu = findOpenMenu();
                ASSERT_TRUE (pressKeyInOpenMenu (juce::KeyPress::rightKey));
                ASSERT_TRUE (pumpUntil ([parentMenu] { return findOpenMenu() != parentMenu; }));
                level = found->subMenu.get();
            }
        }
    }

    /** Chooses the highlighted entry: the menu closes and its action is queued. */
    void chooseHighlighted()
    {
        ASSERT_TRUE (pressKeyInOpenMenu (juce::KeyPress::returnKey));
        ASSERT_EQ (findOpenMenu(), nullptr);
    }

    /** Chooses an entry of the options menu as a user does, and lets its action run. */
    void choose (const juce::StringArray& path)
    {
        walkTo (path);
        chooseHighlighted();
        pumpPending();
    }

    /** Whether the entry at the path is ticked in the menu as it was last built. */
    bool isTicked (const juce::StringArray& path)
    {
        const auto* item = findMenuItem (panel().optionsMenu, path);
        EXPECT_NE (item, nullptr) << path.joinIntoString (" > ");
        return item != nullptr && item->isTicked;
    }

    /** Builds the menu as the Options button does and says whether the entry is ticked. */
    bool isTickedAtOpening (const juce::StringArray& path)
    {
        panel().initMorePopupMenu();
        return isTicked (path);
    }

    PanelFixture fixture;                                         // data folder, processor, editor
    ScopedFakeProgram opener { "xdg-open", fixture.dataFolder.getFolder() }; // records what would open
    std::unique_ptr<ScopedKeyboardFocusTurn> focusTurn;           // held while the editor needs the focus

private:
    void send (juce::Point<float> inEditor, juce::ModifierKeys mods)
    {
        if (auto* peer = editor().getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inEditor, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }
};
} // namespace zarvex::test
