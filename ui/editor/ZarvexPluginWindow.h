// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ZarvexPresetSaveWindow.h"
#include "core/settings/SettingsStore.h"
#include "ui/toolkit/AboutWindow.h"
#include "ui/toolkit/ComboboxSubmenu.h"
#include "ui/toolkit/NotificationWindow.h"
#include "ui/toolkit/QuenzilButton.h"
#include "ui/toolkit/QuenzilKnob.h"
#include "ui/toolkit/QuenzilTopBox.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <array>
#include <functional>
#include <memory>

class ZarvexAudioProcessor;
class ZarvexAudioProcessorEditor;

/** The product's panel: one component of 1000 x 330 logical pixels holding the top bar
    and every control, lamp, meter and label, drawn from images compiled into the plug-in.
    The editor owns it and scales it as a whole with one transform.

    The work is split over several files by area:
      ZarvexPluginWindow.cpp           construction, images, layout, destruction
      ZarvexPluginWindowTopBar.cpp     the top bar and the links menu
      ZarvexPluginWindowBehaviour.cpp  refresh timer, listeners, locks, randomizer
      ZarvexPluginWindowOptions.cpp    the options menu
      ZarvexPluginWindowPresets.cpp    save, delete, bell and randomize actions

    Everything runs on the message thread. */
class ZarvexPluginWindow : public juce::Component,
                           public juce::MultiTimer,
                           public juce::Slider::Listener,
                           public juce::Button::Listener,
                           public juce::ChangeListener,
                           public juce::ActionListener,
                           public juce::OpenGLRenderer
{
public:
    /** Builds the whole panel; called by the editor's constructor before the panel has a
        parent. */
    ZarvexPluginWindow (ZarvexAudioProcessor& processorToUse, ZarvexAudioProcessorEditor& editorToUse);
    ~ZarvexPluginWindow() override;

    //==============================================================================
    // Component, timer, listener and renderer overrides.
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    void timerCallback (int timerID) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void actionListenerCallback (const juce::String& message) override;

    //==============================================================================
    // Behaviour: refresh, locks and randomizer.

    /** Id of the refresh timer, the only timer the panel runs. */
    static constexpr int refreshTimerId = 0;

    /** Moves every knob that is not held to its parameter's value, without notification. */
    void updateKnobsFromParameters();

    /** Shows every parameter button's parameter state, without notification. */
    void updateButtonsFromParameters();

    /** Shows each lamp shadow exactly while its lamp shows its dark picture. */
    void updateLampShadows();

    /** Rebuilds the processor's locked-parameter list from the lock flags of the knob and
        button lists. */
    void updateLockedParameters();

    /** Gives every unlocked knob and button of the lists a random value, with processing
        suspended. */
    void randomizeParameters();

    /** Shows the processor's locked-parameter list in the lock flags and icons of the knob
        and button lists, once the list has changed behind the panel (a host restoring its
        state). */
    void updateLocksFromProcessor();

    /** Shows the processor's current preset in the preset browser, once it has changed
        behind the panel (a host restoring its state). */
    void updatePresetNameFromProcessor();

    //==============================================================================
    // Top bar.

    /** Shows the links menu under the title button. */
    void showLinksMenu();

    //==============================================================================
    // Options menu.

    /** Clears and refills the options menu from the current state. */
    void initMorePopupMenu();

    /** Rebuilds the options menu and shows it at the Options button. */
    void showOptionsMenu();

    /** Sets the interface scale and the editor's size, and stores the scale at once. */
    void setInterfaceSize (double newScale);

    /** Draws through OpenGL (attaching the context to the top-level component) or not. */
    void setAcceleratedDrawing (bool shouldBeOn);

    //==============================================================================
    // Save, delete, bell and randomize actions of the top bar.
    void onSavePresetClicked();
    void onSavePresetFileChosen (const juce::FileChooser& chooser);

    /** The answer of the panel's own save window (an empty file for Cancel). */
    void onSavePresetWindowAnswered (const juce::File& chosen);
    void onDeletePresetClicked();
    void onDeletePresetConfirmed (int result, const juce::File& preset);
    void onNotificationsClicked();
    void onRandomizeClicked();

    /** Full path of the preset file the browser's label shows: its current item, when that
        is the processor's current preset. Empty for "Init", a name without an item, or an
        item the processor has not loaded. */
    juce::String getShownPresetPath() const;

    /** Shows a message box of the panel's own (OK, and Cancel when asked for). The box
        goes when the panel goes; its answer (1 for OK, 0 for Cancel or a box taken away)
        reaches onAnswer only while the panel lives. */
    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                         bool withCancel, std::function<void (int)> onAnswer = {});

    /** Raises the open message boxes above other windows, the newest on top with the
        keyboard focus. */
    void bringMessageBoxesToFront();

    //==============================================================================
    // Members, in construction order. Public like the toolkit's fields: the editor, the
    // panel's parts in other files and the tests reach them directly.

    AboutWindow aboutBox;                                         // hidden child covering the panel
    quenzil::NotificationWindow notificationWindow { 300 };       // hidden child covering the panel

    juce::Image topBarBackgroundImage;                            // "background.png": the top bar alone
    juce::Image fullBackgroundImage;                              // "background_2.png": the whole panel
    juce::ImageComponent background;                              // first child, lets clicks pass

    juce::PopupMenu linksMenu;                                    // links to the maker's pages, under the title
    juce::PopupMenu optionsMenu;                                  // rebuilt on every Options click

    // Top bar.
    juce::Image prevOnImage, prevOffImage;                        // previous preset pictures
    juce::Image nextOnImage, nextOffImage;                        // next preset pictures
    juce::Image saveOnImage, saveOffImage;                        // save preset pictures
    juce::Image deleteOnImage, deleteOffImage;                    // delete preset pictures
    juce::Image randomOnImage, randomOffImage;                    // randomizer pictures
    juce::Image bellOnImage, bellOffImage;                        // notifications pictures
    juce::Image moreOnImage, moreOffImage;                        // options pictures
    juce::Image bypassOnImage, bypassOffImage;                    // bypass pictures ("on": effect running)
    juce::Label titleLabel;                                       // "ZARVEX", named "pluginName" for its font
    std::unique_ptr<juce::Drawable> logo;                         // the maker's logo left of the title
    quenzil::QuenzilTopBox presetBox;                             // box behind the preset group
    quenzil::QuenzilTopBox rightBox;                              // box behind bell, options and bypass
    quenzil::QuenzilTopNotificationAmount unreadBadge;            // unread news count on the bell
    quenzil::ComboboxSubmenu presetBrowser;                       // current preset; menu of preset files
    quenzil::QuenzilButton titleButton;                           // logo and title: opens the links menu
    quenzil::QuenzilButton prevPresetButton;                      // steps to the previous preset
    quenzil::QuenzilButton nextPresetButton;                      // steps to the next preset
    quenzil::QuenzilButton savePresetButton;                      // saves a preset file
    quenzil::QuenzilButton deletePresetButton;                    // moves the current preset to the trash
    quenzil::QuenzilButton randomizeButton;                       // runs the randomizer
    quenzil::QuenzilButton notificationsButton;                   // the bell: shows the news
    quenzil::QuenzilButton optionsButton;                         // opens the options menu
    quenzil::QuenzilButton bypassButton;                          // "DSP Bypass"

    juce::Array<quenzil::QuenzilKnob*> knobs;                     // Attack, Release, Band 1-4 volume, Noise, Input, Mix, Output; not owned

    quenzil::QuenzilKnob inputKnob { juce::String() };            // "Input"
    quenzil::QuenzilKnob outputKnob { juce::String() };           // "Output"
    quenzil::QuenzilKnob mixKnob { juce::String() };              // "Mix"
    quenzil::QuenzilKnob attackKnob { juce::String() };           // "Comp Attack"
    quenzil::QuenzilKnob releaseKnob { juce::String() };          // "Comp Release"
    quenzil::QuenzilKnob band1VolumeKnob { juce::String() };      // "Band 1 Volume"
    quenzil::QuenzilKnob band2VolumeKnob { juce::String() };      // "Band 2 Volume"
    quenzil::QuenzilKnob band3VolumeKnob { juce::String() };      // "Band 3 Volume"
    quenzil::QuenzilKnob band4VolumeKnob { juce::String() };      // "Band 4 Volume"
    quenzil::QuenzilKnob noiseKnob { juce::String() };            // "Noise"
    quenzil::QuenzilKnob meterKnob { juce::String() };            // the level meter: display only

    juce::Image blueOnImage, blueOffImage;                        // lamp pictures, 119 x 119
    juce::Image greenOnImage, greenOffImage;
    juce::Image orangeOnImage, orangeOffImage;
    juce::Image redOnImage, redOffImage;
    juce::Image whiteOnImage, whiteOffImage;
    juce::Image yellowOnImage, yellowOffImage;
    juce::Image lampShadowImage;                                  // "shadow.png", 64 x 64
    juce::Image switchOffImage, switchOnImage;                    // meter-source switch, 186 x 79

    juce::Array<quenzil::QuenzilButton*> buttons;                 // bypass, NR in-out, Direct, Band 1-4 lamps; not owned

    std::array<quenzil::QuenzilButton, 4> bandLamps;              // "Band 1 Mute" to "Band 4 Mute": lit while the band plays
    quenzil::QuenzilButton nrLamp;                                // "DSP Bypass": lit while processing
    quenzil::QuenzilButton directLamp;                            // "Direct ": lit while the direct signal is mixed in
    quenzil::QuenzilButton meterSourceSwitch;                     // meter follows the input (off) or the output (on)

    std::array<juce::ImageComponent, 6> lampShadows;              // over the dark NR, Direct and Band 1-4 lamps

    juce::Image bigKnobShadowImage;                               // "big_knob_shadow.png", 141 x 140
    juce::Image smallKnobShadowImage;                             // "small_knob_shadow.png", 98 x 98
    juce::OwnedArray<juce::ImageComponent> knobShadows;           // behind Noise, Input, Mix and Output

    LineUp separator1, separator2;                                // between lamp groups and knob groups

    juce::Image schematicImage;                                   // "Schematics.jpg", 2000 x 660
    juce::Image hotspotImage;                                     // "brindlewaxLtd.png", transparent
    quenzil::QuenzilButton schematicOverlay;                      // the schematic over the whole panel
    quenzil::QuenzilButton hotspot;                               // invisible area that shows the schematic

    juce::OwnedArray<juce::Label> darkLabels;                     // twenty labels on the light panel
    juce::OwnedArray<juce::Label> lightLabels;                    // "input", "mix", "output"

    juce::Random random;                                          // the randomizer's values
    SettingsStore settings;                                       // the panel's own store
    juce::ComponentAnimator animator;                             // fades of the schematic overlay

    ZarvexAudioProcessor& processor;                              // the instance shown; outlives the panel
    ZarvexAudioProcessorEditor& editor;                           // the editor that owns and scales the panel

    std::unique_ptr<juce::FileChooser> fileChooser;               // the open save dialog, if any
    std::unique_ptr<ZarvexPresetSaveWindow> saveWindow;           // the open save window, without a desktop dialog
    juce::File folderMadeForDialog;                               // the user folder a save dialog made to open in, until the dialog ends
    juce::File workingFolderBeforeDialog;                         // the host's working folder before the dialog moved it there
    juce::OwnedArray<juce::AlertWindow> messageBoxes;             // boxes the panel shows, until answered
    juce::OpenGLContext openGLContext;                            // optional accelerated drawing

    //==============================================================================
    // Behaviour.
    int randomizerKnobWritesPending = 0;                          // randomizer runs whose knob writes may still be queued: the refresh leaves the knobs alone
    juce::StringArray locksShown;                                 // the processor's lock list as the controls show it
    juce::String presetNameShown;                                 // the processor's preset name as the browser shows it

private:
    /** Closes a message box (one that is already gone is ignored); the panel takes the
        mouse again once no box is left. */
    void closeMessageBox (juce::AlertWindow* box);

    /** Saves to the file a save dialog or window chose (an empty path: cancelled), with
        the preset extension; a file that exists is replaced only after a question, unless
        the dialog asked about that very file already. */
    void savePresetChosen (const juce::File& chosen, bool dialogAskedAboutReplacing);

    /** Removes the user folder a save dialog made, when the dialog has ended and left it
        empty, and takes the host's working folder out of it first. */
    void removeFolderMadeForDialog();

    /** A picture of the panel by file name, decoded once per process (see SharedPanelImages). */
    juce::Image loadPanelImage (const char* fileName);

    // Construction steps, in the order the constructor runs them.
    void loadImages();
    void initTopBar();
    void initComponents();
    void showControls();

    /** Makes one label of a group; placed, not yet added. */
    static juce::Label* makeLabel (juce::OwnedArray<juce::Label>& group, const juce::String& text,
                                   int x, int y, int width, int height);

    /** Sets up a momentary top-bar button at (x, y), sized half its picture. */
    void initTopBarButton (quenzil::QuenzilButton& button, const juce::Image& normal, const juce::Image& down,
                           int x, int y, const juce::String& title);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvexPluginWindow)
};
