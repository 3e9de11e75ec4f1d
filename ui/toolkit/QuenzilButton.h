// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quenzil
{
/** The toolkit's image button: an off picture (the normal image) and an on picture (the
    down image), chosen by the toggle state alone.

    Three uses: momentary buttons (initImageButton) that show their on picture from the
    press until 80 ms after the release and click on release; switches bound to a switch
    parameter (initParameterButton) that toggle and click on the press, follow the wheel
    and can be locked from a right-click menu; and image-only hot spots (an unbound
    initParameterButton). The button never writes its parameter: its owner listens to the
    clicks and writes it, and hears about lock requests through action messages
    ("LockParameterUpdate", "LockParameterAll", "unLockParameterAll").

    The owner reads and sets the lock fields directly (lock all, unlock all, the saved
    lock list, switches that must stay locked). Message thread only. */
class QuenzilButton : public juce::ImageButton,
                      public juce::ActionBroadcaster,
                      public juce::Timer
{
public:
    QuenzilButton();
    ~QuenzilButton() override;

    /** Installs the pictures: the button takes the normal image's size, rescales them
        with its size keeping their proportions, draws both at the given opacity and is
        clickable over its whole rectangle. With applyScale the button keeps its position
        and takes the image size divided by `scale`. */
    void setButtonImages (const juce::Image& normal, const juce::Image& down, bool applyScale, float opacity);

    /** A momentary button at (x, y) with the normal image's size. */
    void initImageButton (const juce::Image& normal, const juce::Image& down, int x, int y,
                          juce::Button::Listener* listener);

    /** A switch at (x, y) sized image / scale that toggles and clicks on the press. With a
        parameter it is lockable, shows the parameter's state and carries its name;
        without one it is an unbound toggle. */
    void initParameterButton (juce::AudioProcessorParameter* parameterToUse, const juce::Image& normal,
                              const juce::Image& down, int x, int y);

    /** Registers either listener that is given. */
    void addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener);

    /** Shows the bound parameter's state (on from 0.5) without a click; nothing when unbound. */
    void updateFromParameter();

    /** The picture of the moment: the down image while on, the normal image while off. */
    juce::Image getCurrentImage() const;

    /** Acts on a lock-menu choice: 1 lock, 2 unlock, 3 lock all, 4 unlock all, else nothing. */
    void handleLockMenuResult (int result);

    /** Where the lock menu's choice arrives; a choice for a deleted button is dropped. */
    static void lockMenuCallback (int result, QuenzilButton* button);

    /** The lock menu as last shown. */
    const juce::PopupMenu& getLockMenu() const noexcept { return lockMenu; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void lookAndFeelChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Time the on picture of a momentary button stays after the release. */
    static constexpr int flashMilliseconds = 80;

    int scale = 1;                                       // image size divisor, 1 to 3 (others count as 1)
    int imageWidth = 1, imageHeight = 1;                 // size of the normal image
    juce::ImageComponent lockIcon;                       // lock picture at (2, 2, 13, 13) while a lockable button is locked
    bool lockable = false;                               // offers the lock menu and shows the lock icon
    bool locked = false;                                 // parameter locked against presets and the randomizer
    bool swapMouseButtons = false;                       // left and right buttons exchange roles on a press
    juce::AudioProcessorParameter* parameter = nullptr;  // bound switch parameter, not owned

protected:
    /** Draws getCurrentImage(): hover and press leave the picture alone. */
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void timerCallback() override;
    void showLockMenu();
    void normaliseScale() noexcept;
    bool parameterIsOn() const;

    juce::PopupMenu lockMenu;  // rebuilt on every menu press
    bool shownPressed = false; // a momentary button shows its on picture for the press in progress
    float imageOpacity = 1.0f; // opacity of both pictures

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenzilButton)
};
} // namespace quenzil
