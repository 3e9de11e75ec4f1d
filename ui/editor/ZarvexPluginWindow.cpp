// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's construction, images, layout and destruction.
#include "ZarvexPluginWindow.h"

#include "ZarvexAudioProcessorEditor.h"
#include "core/ZarvexAudioProcessor.h"
#include "core/resources/FilmStrips.h"
#include "core/settings/SettingsKeys.h"
#include "ui/toolkit/EmbeddedArt.h"

namespace
{
constexpr int panelWidth = 1000;
constexpr int panelHeight = 330;
// Panel pictures are halved when placed: a 119 x 119 lamp picture gives a 59 x 59 button (integer
// division), and the 186 x 79 switch picture gives 93 x 39.
constexpr int controlScale = 2;                 // panel pictures are stored at twice their size

constexpr juce::uint32 darkLabelColour = 0xff252527;
constexpr juce::uint32 lightLabelColour = 0xffd2d2d2;

// Makes a 14-point bold font squeezed to 95 % of its width; the loop at the end of initComponents
// gives one to every dark and light label.
juce::Font labelFont()
{
    // The look-and-feel supplies the typeface (the embedded bold face).
    return juce::Font (14.0f, juce::Font::bold).withHorizontalScale (0.95f);
}
} // namespace

ZarvexPluginWindow::ZarvexPluginWindow (ZarvexAudioProcessor& processorToUse, ZarvexAudioProcessorEditor& editorToUse)
    : settings (QuenzilProcessor::productName, QuenzilProcessor::makerName),
      processor (processorToUse),
      editor (editorToUse)
{
    // The renderer callbacks do nothing: the context only draws the components. Before the
    // panel has a parent it is its own top-level component; the context attaches for real
    // once the editor is on screen.
    openGLContext.setRenderer (this);
    // Set before the possible attach below, so that multisampling is already on when the context
    // is first attached.
    openGLContext.setMultisamplingEnabled (true);

    // The global setting is off unless stored: without it the panel draws through the normal
    // renderer and the context stays unattached.
    if (settings.getGlobalBool (SettingsKeys::acceleratedDrawing, false))
        openGLContext.attachTo (*getTopLevelComponent());

    // Every control below is placed at fixed coordinates of the 1000 x 330 panel, so the panel
    // takes that size first.
    setSize (panelWidth, panelHeight);
    setOpaque (true);

    // Images first, because initTopBar and initComponents hand the decoded pictures to the
    // controls.
    loadImages();
    initTopBar();
    initComponents();
    initMorePopupMenu();

    // The look-and-feel belongs to the processor. The two popup menus are not children of the
    // panel, so each of them is given it here, apart from the panel itself.
    auto* quenzilLook = processor.lookAndFeel.get();
    linksMenu.setLookAndFeel (quenzilLook);
    optionsMenu.setLookAndFeel (quenzilLook);

    // The refresh is the panel's only timer, at the processor's interval.
    startTimer (refreshTimerId, processor.refreshIntervalMs);

    // Added last, so that they lie above every other child when shown.
    addChildComponent (aboutBox);
    aboutBox.setSize (panelWidth, panelHeight);
    addChildComponent (notificationWindow);
    notificationWindow.setSize (panelWidth, panelHeight);

    // Set after every child has been added, including the two boxes, so that the whole tree takes
    // the look-and-feel at once.
    setLookAndFeel (quenzilLook);
}

ZarvexPluginWindow::~ZarvexPluginWindow()
{
    // The render thread paints the children: it stops before any of them changes or goes.
    openGLContext.detach();

    // Stopped before the children go, so that no refresh runs over controls that are being
    // destroyed.
    stopTimer (refreshTimerId);
    // Closes any links or options menu still open, before the panel and its look-and-feel settings
    // go.
    juce::PopupMenu::dismissAllActiveMenus();

    // Boxes and the save dialog go with the panel, while the host is still deleting the
    // editor: nothing of ours stays on screen to be handled after the editor's window,
    // or the instance, has gone.
    messageBoxes.clear();
    fileChooser.reset();
    saveWindow.reset();
    // Runs after the dialog and save window have been reset, because the folder is removed only
    // once the dialog has ended and the folder is empty.
    removeFolderMadeForDialog();

    // The panel and both menus drop their reference to the processor's look-and-feel before the
    // panel is destroyed.
    setLookAndFeel (nullptr);
    linksMenu.setLookAndFeel (nullptr);
    optionsMenu.setLookAndFeel (nullptr);
}

//==============================================================================
void ZarvexPluginWindow::paint (juce::Graphics&)
{
    // The background is an image component.
}

void ZarvexPluginWindow::newOpenGLContextCreated() {}
void ZarvexPluginWindow::renderOpenGL() {}
void ZarvexPluginWindow::openGLContextClosing() {}

//==============================================================================
juce::Image ZarvexPluginWindow::loadPanelImage (const char* fileName)
{
    return processor.panelImages.get (fileName);
}

// The "_2x" files are the top-bar pictures. Every picture is drawn at half its stored size
// (controlScale).
void ZarvexPluginWindow::loadImages()
{

    prevOnImage = loadPanelImage ("prev_on_2x.png");
    prevOffImage = loadPanelImage ("prev_off_2x.png");
    nextOnImage = loadPanelImage ("next_on_2x.png");
    nextOffImage = loadPanelImage ("next_off_2x.png");
    saveOnImage = loadPanelImage ("save_on_2x.png");
    saveOffImage = loadPanelImage ("save_off_2x.png");
    deleteOnImage = loadPanelImage ("delete_on_2x.png");
    deleteOffImage = loadPanelImage ("delete_off_2x.png");
    randomOnImage = loadPanelImage ("random_on_2x.png");
    randomOffImage = loadPanelImage ("random_off_2x.png");
    bellOnImage = loadPanelImage ("bell_on_2x.png");
    bellOffImage = loadPanelImage ("bell_off_2x.png");
    moreOnImage = loadPanelImage ("more_on_2x.png");
    moreOffImage = loadPanelImage ("more_off_2x.png");
    bypassOnImage = loadPanelImage ("bypass_on_2x.png");
    bypassOffImage = loadPanelImage ("bypass_off_2x.png");

    topBarBackgroundImage = loadPanelImage ("background.png");
    fullBackgroundImage = loadPanelImage ("background_2.png");

    blueOnImage = loadPanelImage ("blue_on.png");
    blueOffImage = loadPanelImage ("blue_off.png");
    greenOnImage = loadPanelImage ("green_on.png");
    greenOffImage = loadPanelImage ("green_off.png");
    orangeOnImage = loadPanelImage ("orange_on.png");
    orangeOffImage = loadPanelImage ("orange_off.png");
    redOnImage = loadPanelImage ("red_on.png");
    redOffImage = loadPanelImage ("red_off.png");
    whiteOnImage = loadPanelImage ("white_on.png");
    whiteOffImage = loadPanelImage ("white_off.png");
    yellowOnImage = loadPanelImage ("yellow_on.png");
    yellowOffImage = loadPanelImage ("yellow_off.png");

    lampShadowImage = loadPanelImage ("shadow.png");
    bigKnobShadowImage = loadPanelImage ("big_knob_shadow.png");
    smallKnobShadowImage = loadPanelImage ("small_knob_shadow.png");
    switchOffImage = loadPanelImage ("switch_off.png");
    switchOnImage = loadPanelImage ("switch_on.png");

    // The hotspot's picture only gives the hotspot its size, which is half the picture's size. The
    // schematic covers the whole panel when shown.
    hotspotImage = loadPanelImage ("brindlewaxLtd.png");
    schematicImage = loadPanelImage ("Schematics.jpg");
}

//==============================================================================
void ZarvexPluginWindow::initComponents()
{
    using quenzil::QuenzilKnob;
    using zarvex::resources::FilmStrip;
    using zarvex::resources::filmStripFrames;

    // The meter: a knob that only displays.
    addAndMakeVisible (meterKnob);
    // The meter has no parameter and stays out of the knobs list. Because of that, it sets its own
    // scale and bounds here, and the bubble mode, listeners and locks of the loop below never
    // reach it.
    meterKnob.displayMode = QuenzilKnob::plain;
    meterKnob.valueLabel.setVisible (false);
    meterKnob.setEnabled (false);
    meterKnob.initKnob (nullptr, processor.getFilmStrip (FilmStrip::meter), filmStripFrames, 71, 110,
                        processor.getFilmStripFrames (FilmStrip::meter));
    meterKnob.scale = controlScale;
    meterKnob.setKnobBounds (meterKnob.getX(), meterKnob.getY(), 0, 0.0f, 0.0f);

    // Lamps go into the buttons list. A later loop gives every item in that list its listeners,
    // its scale and half its picture's size.
    const auto addLamp = [this] (quenzil::QuenzilButton& lamp, juce::AudioProcessorParameter* parameter,
                                 const juce::Image& normal, const juce::Image& toggled, int x, int y)
    {
        buttons.add (&lamp);
        addAndMakeVisible (lamp);
        lamp.initParameterButton (parameter, normal, toggled, x, y);
    };

    // Knobs paint frames cut once per process from the shared strips.
    const auto addKnob = [this] (QuenzilKnob& knob, juce::AudioProcessorParameter* parameter, FilmStrip strip, int x, int y)
    {
        knobs.add (&knob);
        addAndMakeVisible (knob);
        knob.initKnob (parameter, processor.getFilmStrip (strip), filmStripFrames, x, y, processor.getFilmStripFrames (strip));
    };

    const auto bubbleOffset = [] (QuenzilKnob& knob, float x, float y)
    {
        knob.bubbleOffsetX = x;
        knob.bubbleOffsetY = y;
    };

    // Lamps: lit while their part of the signal path works.
    const int lampY = 99;
    // Unlike the other lamps, the lit picture is the normal state and the dark picture is the
    // toggled state. The parameter is a bypass, so switching it on darkens the lamp.
    addLamp (nrLamp, processor.dspBypassParam, yellowOnImage, yellowOffImage, 230, lampY);
    // Lamps are spaced 62 px apart: NR at 230, Direct at 292, then the band lamps.
    addLamp (directLamp, processor.directParam, redOffImage, redOnImage, nrLamp.getX() + 62, lampY);

    addAndMakeVisible (separator1);
    // Placed at Direct's x plus 60, which is 352. It sits just left of the first band lamp.
    separator1.setBounds (directLamp.getX() + 60, 67, 2, 33);

    // The bands run green, blue, white and orange. Each entry is a (normal, toggled) pair, so a
    // muted band shows its dark picture.
    const std::array<std::pair<const juce::Image*, const juce::Image*>, 4> bandLampImages { {
        { &greenOnImage, &greenOffImage },
        { &blueOnImage, &blueOffImage },
        { &whiteOnImage, &whiteOffImage },
        { &orangeOnImage, &orangeOffImage },
    } };

    // For band 0 the lamp sits at 292 + 62 = 354, and for band 3 at 540. The same index picks the
    // band's mute parameter.
    for (size_t band = 0; band < bandLamps.size(); ++band)
        addLamp (bandLamps[band], processor.bandMuteParams[band], *bandLampImages[band].first,
                 *bandLampImages[band].second, directLamp.getX() + 62 * (int) (band + 1), lampY);

    const auto bareStrip = FilmStrip::bare;

    addKnob (attackKnob, processor.compAttackParam, bareStrip, 231, 242);
    attackKnob.editWidth = 60;
    bubbleOffset (attackKnob, 0.0f, -8.0f);

    addKnob (releaseKnob, processor.compReleaseParam, bareStrip, 292, 242);
    releaseKnob.editWidth = 75;
    bubbleOffset (releaseKnob, 0.0f, -8.0f);

    addAndMakeVisible (separator2);
    separator2.setBounds (separator1.getX(), 207, 2, 33);

    const std::array<QuenzilKnob*, 4> bandVolumeKnobs { &band1VolumeKnob, &band2VolumeKnob, &band3VolumeKnob, &band4VolumeKnob };
    // These positions place each volume knob under its band lamp, in the same order as
    // bandVolumeParams.
    const std::array<int, 4> bandVolumeX { 354, 415, 477, 539 };

    for (size_t band = 0; band < bandVolumeKnobs.size(); ++band)
    {
        auto& knob = *bandVolumeKnobs[band];
        addKnob (knob, processor.bandVolumeParams[band], bareStrip, bandVolumeX[band], 242);
        knob.editWidth = 58;
        bubbleOffset (knob, 0.0f, -8.0f);
    }

    // The meter-source switch belongs to neither list: locks and the randomizer leave it alone.
    addAndMakeVisible (meterSourceSwitch);
    // The switch has no parameter. Its state comes from the processor's atomic meterSource
    // (non-zero means on), and it is set without notification so that nothing is written back.
    meterSourceSwitch.initParameterButton (nullptr, switchOffImage, switchOnImage, 51, 251);
    meterSourceSwitch.setToggleState (processor.meterSource.load() != 0, juce::dontSendNotification);
    meterSourceSwitch.addListeners (this, this);
    meterSourceSwitch.scale = controlScale;
    // The switch is outside the buttons list, so it is scaled and sized here by hand.
    meterSourceSwitch.setSize (meterSourceSwitch.imageWidth / controlScale, meterSourceSwitch.imageHeight / controlScale);

    addKnob (noiseKnob, processor.noiseParam, FilmStrip::smallKnob, 162, 248);

    const auto bigStrip = FilmStrip::bigKnob;
    addKnob (inputKnob, processor.inputParam, bigStrip, 674, 94);
    addKnob (mixKnob, processor.mixParam, bigStrip, 775, 94);
    addKnob (outputKnob, processor.outputParam, bigStrip, 876, 94);

    // There is one shadow per lamp: NR, Direct, then bands 1 to 4.
    const std::array<int, 6> lampShadowX { 228, 289, 351, 412, 473, 534 };

    for (size_t i = 0; i < lampShadows.size(); ++i)
    {
        auto& shadow = lampShadows[i];
        addAndMakeVisible (shadow);
        shadow.setImage (lampShadowImage);
        shadow.setInterceptsMouseClicks (false, false);
        shadow.setBounds (lampShadowX[i], 108, 64, 64);
    }

    // All shadows start hidden. showControls then calls updateLampShadows, which shows the ones
    // whose lamp is dark.
    for (auto& shadow : lampShadows)
        shadow.setVisible (false);

    // The hotspot: an invisible area over the maker's name that shows the schematic.
    addAndMakeVisible (hotspot);
    hotspot.initParameterButton (nullptr, hotspotImage, hotspotImage, 649, 194);
    hotspot.scale = controlScale;
    hotspot.setSize (hotspot.imageWidth / controlScale, hotspot.imageHeight / controlScale);
    // The hotspot is hidden until showControls makes it visible. It cannot be locked, so lock
    // commands leave it alone.
    hotspot.setVisible (false);
    hotspot.lockIcon.setVisible (false);
    hotspot.lockable = false;
    hotspot.locked = true;
    hotspot.addListeners (this, this);

    // Starts empty, so the loop below adds exactly one shadow for each of Noise, Input, Mix and
    // Output.
    knobShadows.clear();

    for (auto* knob : knobs)
    {
        knob->displayMode = QuenzilKnob::bubble;
        knob->valueLabel.setVisible (false);
        knob->bubbleParent = this;
        knob->addListener (this);
        knob->addActionListener (this);
        knob->bubbleAlpha = 0.95f;
        knob->scale = controlScale;
        knob->setKnobBounds (knob->getX(), knob->getY(), 0, 0.0f, 0.0f);

        const bool bigKnob = knob == &inputKnob || knob == &mixKnob || knob == &outputKnob;
        const bool smallKnob = knob == &noiseKnob;

        if (bigKnob || smallKnob)
        {
            // Each shadow is half its picture: 141 / 2 gives 70 for the big knobs and 98 / 2 gives
            // 49 for Noise.
            const int size = bigKnob ? 70 : 49;
            auto* shadow = knobShadows.add (new juce::ImageComponent());
            shadow->setImage (bigKnob ? bigKnobShadowImage : smallKnobShadowImage);
            shadow->setBounds (knob->getX(), knob->getY(), size, size);
            addAndMakeVisible (shadow);
            shadow->setInterceptsMouseClicks (false, false);
            // The shadow was added after the knob and would cover it, so it is moved directly
            // behind the knob.
            shadow->toBehind (knob);
        }
    }

    for (auto* button : buttons)
    {
        button->addListeners (this, this);
        button->scale = controlScale;
        // Sized to half the picture, for example 119 / 2 = 59 px for a lamp.
        button->setSize (button->imageWidth / controlScale, button->imageHeight / controlScale);
    }

    // Both DSP Bypass buttons stay locked: neither the randomizer nor the lock commands
    // may switch the effect off.
    nrLamp.lockable = false;
    nrLamp.locked = true;
    nrLamp.lockIcon.setVisible (false);

    bubbleOffset (noiseKnob, -1.0f, 0.0f);

    // This comes after the knobs loop, so these three keep 0.98 instead of the 0.95 the loop gave
    // every knob.
    for (auto* knob : { &inputKnob, &mixKnob, &outputKnob })
        knob->bubbleAlpha = 0.98f;

    // The lock list stored with the instance.
    updateLocksFromProcessor();

    // Only listed knobs and buttons follow the setting. The meter-source switch, the hotspot and
    // the schematic overlay keep their own.
    const bool swapButtons = processor.swapMouseButtons.load();

    for (auto* knob : knobs)
        knob->swapMouseButtons = swapButtons;

    for (auto* button : buttons)
        button->swapMouseButtons = swapButtons;

    // Labels: twenty dark ones on the light panel, three light ones over the big knobs.
    const auto lampW = nrLamp.getWidth();
    const auto lampTopY = nrLamp.getY();
    const std::array<const char*, 4> bandNumbers { "1", "2", "3", "4" };

    makeLabel (darkLabels, "NR", nrLamp.getX(), lampTopY - 40, lampW, 24);
    makeLabel (darkLabels, "in-out", nrLamp.getX(), lampTopY - 25, lampW, 24);
    makeLabel (darkLabels, "direct", directLamp.getX(), lampTopY - 25, lampW, 24);
    // The width 248 is four lamp spacings of 62, so the title spans all four band lamps.
    makeLabel (darkLabels, "BANDS", bandLamps[0].getX(), lampTopY - 40, 248, 24);

    for (size_t band = 0; band < bandLamps.size(); ++band)
        makeLabel (darkLabels, bandNumbers[band], bandLamps[band].getX(), lampTopY - 25, lampW, 24);

    makeLabel (darkLabels, "COMP", nrLamp.getX(), lampTopY + 101, 125, 24);
    makeLabel (darkLabels, "atk", nrLamp.getX(), lampTopY + 116, lampW, 24);
    makeLabel (darkLabels, "rel", directLamp.getX(), lampTopY + 116, lampW, 24);
    makeLabel (darkLabels, "BANDS", bandLamps[0].getX(), lampTopY + 101, 248, 24);

    for (size_t band = 0; band < bandLamps.size(); ++band)
        makeLabel (darkLabels, bandNumbers[band], bandLamps[band].getX(), lampTopY + 116, lampW, 24);

    // This label is only 12 px high, unlike the others' 24.
    makeLabel (darkLabels, "VU Meter", meterKnob.getX() - 9, meterKnob.getY() - 25, meterKnob.getWidth() + 20, 12);
    makeLabel (darkLabels, "VU Meter", meterSourceSwitch.getX() - 5, meterSourceSwitch.getY() - 40,
               meterSourceSwitch.getWidth() + 10, 24);
    makeLabel (darkLabels, "input - output", meterSourceSwitch.getX() - 15, meterSourceSwitch.getY() - 20,
               meterSourceSwitch.getWidth() + 30, 24);
    makeLabel (darkLabels, "noise", noiseKnob.getX() - 10, noiseKnob.getY() - 25, noiseKnob.getWidth() + 20, 24);

    for (auto* knob : { &inputKnob, &mixKnob, &outputKnob })
    {
        const char* text = knob == &inputKnob ? "input" : (knob == &mixKnob ? "mix" : "output");
        makeLabel (lightLabels, text, knob->getX() - 10, knob->getY() - 28, knob->getWidth() + 20, 24);
    }

    // makeLabel only creates and places each label. This loop adds the labels as children, centres
    // them, gives them the font and colour of their group, and lets clicks pass through.
    for (auto [group, colour] : { std::pair { &darkLabels, darkLabelColour }, std::pair { &lightLabels, lightLabelColour } })
    {
        for (auto* label : *group)
        {
            addAndMakeVisible (label);
            label->setJustificationType (juce::Justification::centred);
            label->setFont (labelFont());
            label->setColour (juce::Label::textColourId, juce::Colour (colour));
            label->setInterceptsMouseClicks (false, false);
        }
    }

    // The schematic, over everything else (the top bar included) while shown.
    addAndMakeVisible (schematicOverlay);
    schematicOverlay.initParameterButton (nullptr, schematicImage, schematicImage, 0, 0);
    schematicOverlay.scale = controlScale;
    // Sized to the panel directly. The 2000 x 660 picture is halved to exactly 1000 x 330.
    schematicOverlay.setSize (panelWidth, panelHeight);
    schematicOverlay.setVisible (false);
    schematicOverlay.lockIcon.setVisible (false);
    schematicOverlay.lockable = false;
    schematicOverlay.locked = true;
    // The overlay cannot be locked, so lock commands and the randomizer never touch it.
    schematicOverlay.addListeners (this, this);

    showControls();
}

juce::Label* ZarvexPluginWindow::makeLabel (juce::OwnedArray<juce::Label>& group, const juce::String& text,
                                            int x, int y, int width, int height)
{
    // The text goes through JUCE's translate, which returns it unchanged when no translation for
    // it is loaded. The group owns the label, and the raw pointer is only for placing it.
    auto* label = group.add (new juce::Label (juce::String(), juce::translate (text)));
    label->setBounds (x, y, width, height);
    return label;
}

// Shows the controls that initComponents left hidden or had not yet made visible, fixes the panel
// size and background, and sizes the editor from the stored scale.
void ZarvexPluginWindow::showControls()
{
    for (auto* component : std::initializer_list<juce::Component*> { &band1VolumeKnob, &band2VolumeKnob, &band3VolumeKnob,
                                                                     &band4VolumeKnob, &attackKnob, &releaseKnob,
                                                                     &meterSourceSwitch, &noiseKnob, &hotspot })
        component->setVisible (true);

    updateLampShadows();

    setSize (panelWidth, panelHeight);
    // The full-panel background goes behind everything. The top-bar-only image is left for
    // initTopBar.
    background.setImage (fullBackgroundImage);
    background.setBounds (0, 0, panelWidth, panelHeight);

    // The editor is not this panel's parent yet, so its scale rule leaves it alone here.
    const double scale = processor.interfaceScale;
    // The size is truncated like sizeForScale. A scale of 1.25, for example, gives 1250 x 412,
    // since 330 × 1.25 = 412.5.
    editor.setSize ((int) (panelWidth * scale), (int) (panelHeight * scale));

    // These bubble offsets for the big knobs are set only here. The other knobs received theirs in
    // initComponents.
    inputKnob.bubbleOffsetX = -2.0f;
    inputKnob.bubbleOffsetY = 0.0f;
    mixKnob.bubbleOffsetX = 1.0f;
    mixKnob.bubbleOffsetY = -2.0f;
    outputKnob.bubbleOffsetX = 1.0f;
    outputKnob.bubbleOffsetY = -1.0f;
}
