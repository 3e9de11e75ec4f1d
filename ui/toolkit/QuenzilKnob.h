// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quenzil
{
/** A rotary control drawn as one frame of a pre-rendered film strip and bound to one
    plug-in parameter.

    Drags, wheel turns and resets only change the slider value: the owner listens to the
    slider (value changes, drag start and end) and writes the parameter inside its own
    gesture, and pushes parameter changes back into the knob. The one direct write is the
    edit box's Return key. Lock requests reach the owner as action messages
    ("LockParameterUpdate", "LockParameterAll", "unLockParameterAll"); every mouse entry
    sends "QuenzilKnobName".

    While it is used the knob shows its value under itself (display mode label), in a
    pop-up pointing at it (popup) or in a small bubble under it (bubble); the pop-up,
    bubble and edit box live in bubbleParent so that they can reach outside the knob.
*/
class QuenzilKnob : public juce::Slider,
                    public juce::ActionBroadcaster,
                    public juce::Label::Listener,
                    public juce::MultiTimer
{
public:
    /** How the knob shows its value while it is used. */
    enum DisplayMode
    {
        label = 0, // a label under the knob: the parameter's name, then its value text
        popup = 1, // a speech-bubble pop-up pointing at the knob
        bubble = 2, // a rounded bubble under the knob that fades in and out
        plain = 3   // no value display; initKnob leaves the knob neither editable nor lockable
    };

    class PopupDisplayComponent;
    class QuenzilBubbleKnob;
    class QuenzilBubbleEditValueKnob;

    explicit QuenzilKnob (const juce::String& knobName);
    ~QuenzilKnob() override;

    /** Binds the knob to a parameter (or none) and a film strip, and places it at (x, y).
        Called once; the owner may then change the public settings and call setKnobBounds
        again. The strip's frames may be given already cut (see setFilmStrip). */
    void initKnob (juce::AudioProcessorParameter* parameterToUse, const juce::Image& strip, int frameCount, int x, int y,
                   const juce::Array<juce::Image>& stripFrames = {});

    /** Stores the parameter and its name; a null parameter changes nothing. */
    void setParameter (juce::AudioProcessorParameter* parameterToUse);

    /** Uses the given strip (frames stacked vertically, frame 0 at the top). The image
        shares its pixels with the caller's: the strip is never copied.

        The knob paints one frame image, never the strip itself: a renderer that turns
        images into textures (OpenGL) allows no texture as tall as a strip, and caches
        textures by image, so the frame images are made once here, not per paint. Frames
        already cut from this strip (shared by every knob and editor in the process) are
        used when given: frameCount images of one frame's size; otherwise the knob cuts
        its own. */
    void setFilmStrip (const juce::Image& strip, int frameCount, const juce::Array<juce::Image>& stripFrames = {});

    /** Places the knob; in display mode label the bounds also hold the value label. */
    void setKnobBounds (int x, int y, int extraWidth, float newLabelX, float newExtraHeight);

    void setKnobRange (double minimum, double maximum, double interval);

    /** The parameter's normalised value for a text; 0 without a parameter. */
    float valueForText (const juce::String& text) const;

    void setLabelAndMenuLookAndFeel (juce::LookAndFeel* newLookAndFeel);

    /** The parameter's text for a normalised value; "na" without a parameter. */
    juce::String getTextFromValue (double value) override;

    /** Reads a typed value for the parameter. False, leaving normalised untouched, when
        there is no parameter or the text names a value that is not a number or is
        infinite (e.g. "nan", "inf", "1e400"), unless the text is the parameter's own
        text for the value it reads as (a gain shows silence as "-inf"). */
    bool readTypedValue (const juce::String& text, float& normalised) const;

    /** The film-strip frame for the current value, always within 0..lastFrame. */
    int getFrameIndex() const;

    /** Opens the edit box under the knob (Shift-click, "Edit Value"); needs a parameter. */
    void showEditBox();

    /** Shows the value bubble with the current value text (display mode bubble). */
    void showValueBubble();

    /** Builds and shows the value pop-up (display mode popup). */
    void showPopupDisplay();

    /** Acts on a context-menu result: 1 lock, 2 unlock, 3 lock all, 4 unlock all, 8 edit. */
    void handlePopupMenuResult (int result);

    /** The context menu's callback; drops results for a knob that was deleted meanwhile. */
    static void popupMenuCallback (int result, QuenzilKnob* knob);

    // Component and slider overrides.
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;

    // Value label.
    void labelTextChanged (juce::Label* labelThatHasChanged) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    void timerCallback (int timerID) override;

    /** Timer of the value label. */
    static constexpr int labelTimerId = 0;

    // Context-menu item ids beyond the lock items of LockMenu.h.
    static constexpr int editValueItem = 8; // "Edit Value": opens the edit box

    int scale = 1;                                              // strip drawn at frame size / scale (integer division)
    bool mouseHeld = false;                                     // a press is in progress; the owner's refresh leaves the knob alone
    bool editable = false;                                      // the menu offers "Edit Value"; a click closes the open edit box
    int editWidth = -1;                                         // edit box width; below 1 means max (50, knob width)
    bool lockable = false;                                      // the menu offers the "Parameter Lock" sub-menu
    bool locked = false;                                        // locked against presets and the randomizer
    juce::ImageComponent lockIcon;                              // "lock.png" at (2, 2, 13, 13) while a lockable knob is locked
    bool lockExcludesFromRandom = false;                        // locking also sets excludedFromRandom, even when not lockable
    bool excludedFromRandom = false;                            // the randomizer skips the knob
    int frameWidth = 0, frameHeight = 0;                        // size in pixels of one strip frame
    float stripX = 0.0f;                                        // x at which the frame is drawn
    float labelX = 0.0f;                                        // x of the value label (display mode label)
    float extraHeight = 10.0f;                                  // height below the frame (display mode label)
    bool swapMouseButtons = false;                              // left and right buttons exchange roles on a press
    juce::Image filmStrip;                                      // all frames stacked vertically, shared with the owner
    juce::Array<juce::Image> frameImages;                       // one sub-image of filmStrip per frame, the images painted
    int numFrames = 0, lastFrame = 0;                           // frame count and frame count - 1
    double valueSpan = 1.0;                                     // slider maximum - minimum
    int labelEditWidth = 70;                                    // centres the value label while its editor is open
    juce::PopupMenu popupMenu;                                  // the context menu, rebuilt on every right-click
    juce::String parameterName;                                 // the parameter's name, at most 50 characters
    juce::Label valueLabel;                                     // value text under the knob (display mode label)
    juce::Font labelFont { "QuenzilKnob", 14.0f, juce::Font::plain }; // font of valueLabel
    juce::AudioProcessorParameter* parameter = nullptr;         // the bound parameter; not owned, outlives the knob
    int displayMode = popup;                                    // one of DisplayMode
    float bubbleAlpha = 0.95f;                                  // opacity of the pop-up, bubble and edit box
    int popupDistance = 10, popupArrowLength = 15;              // distance and arrow length of the value pop-up
    std::unique_ptr<PopupDisplayComponent> popupDisplay;        // value pop-up, alive from a use until its timer fires
    std::unique_ptr<QuenzilBubbleKnob> valueBubble;             // value bubble, made on first use
    std::unique_ptr<QuenzilBubbleEditValueKnob> editBubble;     // edit box, made on first use
    float bubbleOffsetX = 0.0f, bubbleOffsetY = 0.0f;           // offset of the bubble and edit box from their place
    juce::Component* bubbleParent = nullptr;                    // holds the bubble components; not owned
    int popupPlacement = 15;                                    // allowed pop-up sides (juce::BubbleComponent bits)

private:
    /** The modifiers of the moment, with the press's own buttons when the realtime state
        no longer shows one (a quick click released before it is handled). */
    juce::ModifierKeys getModifiersOfTheMoment (const juce::MouseEvent& e) const;

    /** True for events of the value label's open text editor: they belong to the editor
        (placing the caret, selecting text), never to the knob. */
    bool isInValueLabelEditor (const juce::MouseEvent& e) const;

    /** True once the press in progress has moved dragDistance or more screen pixels from
        where it began; the event must be relative to the knob. */
    bool isDragging (const juce::MouseEvent& e);

    /** True when a bubble component's opacity is not above bubbleAlpha. JUCE keeps
        opacity in 8 bits, so a component shown at bubbleAlpha may read back up to half a
        step above it (0.98 reads 250/255 = 0.9804); that still counts as bubbleAlpha. */
    bool isNotAboveBubbleAlpha (const juce::Component& c) const;

    /** This knob's bounds in bubbleParent's coordinates. */
    juce::Rectangle<int> getBoundsInBubbleParent() const;

    void showContextMenu (const juce::MouseEvent& e);
    void rebuildPopupMenu();
    void updatePopupDisplay (bool withTimer);
    void updateValueLabel();
    void closeEditBoxAfter (int milliseconds);
    void setLocked (bool shouldBeLocked);
    juce::Rectangle<int> getValueLabelBounds (bool beingEdited) const;

    bool pressTurnsKnob = false; // the latest press went to the slider as an ordinary turn; only such presses reset on a double-click
    bool pressIsDrag = false;    // the latest press has moved dragDistance or more since it began

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenzilKnob)
};
} // namespace quenzil
