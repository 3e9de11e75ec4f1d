// SPDX-License-Identifier: GPL-3.0-or-later
// The panel as a host opens it: every control, shadow, separator and label at its
// rectangle, found through the component tree; the lists the behaviour walks; the
// stored locks and lamp states applied at construction.
#include "PanelTestSupport.h"

#include <gtest/gtest.h>

using namespace zarvex::test;

namespace
{
using Rect = juce::Rectangle<int>;

// Pairs a title with the rectangle its control must occupy; the test looks each one up by title,
// so each title has to match exactly one child of the panel.
struct TitledControl
{
    const char* title;  // accessible title: the parameter's name, or the top-bar button's
    Rect bounds;        // in panel coordinates
};

/** Controls that carry a title of their own, each found once among the panel's children. */
const TitledControl titledControls[] = {
    { "Prev Preset", { 301, 9, 21, 12 } },
    { "Next Preset", { 301, 23, 21, 12 } },
    { "Preset Box", { 322, 9, 202, 25 } },
    { "Save Preset", { 525, 9, 31, 25 } },
    { "Delete Preset", { 557, 9, 31, 25 } },
    { "Randomizer", { 589, 9, 31, 25 } },
    { "Notifications", { 894, 12, 20, 20 } },
    { "Options", { 924, 12, 20, 20 } },
    { "Bypass", { 954, 12, 20, 20 } },
    { "DSP Bypass", { 230, 99, 59, 59 } },
    { "Direct ", { 292, 99, 59, 59 } },
    { "Band 1 Mute", { 354, 99, 59, 59 } },
    { "Band 2 Mute", { 416, 99, 59, 59 } },
    { "Band 3 Mute", { 478, 99, 59, 59 } },
    { "Band 4 Mute", { 540, 99, 59, 59 } },
    { "Comp Attack", { 231, 242, 60, 60 } },
    { "Comp Release", { 292, 242, 60, 60 } },
    { "Band 1 Volume", { 354, 242, 60, 60 } },
    { "Band 2 Volume", { 415, 242, 60, 60 } },
    { "Band 3 Volume", { 477, 242, 60, 60 } },
    { "Band 4 Volume", { 539, 242, 60, 60 } },
    { "Noise", { 162, 248, 49, 49 } },
    { "Input", { 674, 94, 70, 70 } },
    { "Mix", { 775, 94, 70, 70 } },
    { "Output", { 876, 94, 70, 70 } },
};

// Pairs a label's expected text with its rectangle; the arrays below are matched to the panel's
// label lists by index, so their order must follow the order those lists hold.
struct LabelPlace
{
    const char* text;
    Rect bounds;
};

// Entries are checked by position against the dark label list, so repeated texts such as "BANDS",
// "VU Meter" and the digits are fine; duplicates differ only in their rectangles.
const LabelPlace darkLabelPlaces[] = {
    { "NR", { 230, 59, 59, 24 } },       { "in-out", { 230, 74, 59, 24 } },   { "direct", { 292, 74, 59, 24 } },
    { "BANDS", { 354, 59, 248, 24 } },   { "1", { 354, 74, 59, 24 } },        { "2", { 416, 74, 59, 24 } },
    { "3", { 478, 74, 59, 24 } },        { "4", { 540, 74, 59, 24 } },        { "COMP", { 230, 200, 125, 24 } },
    { "atk", { 230, 215, 59, 24 } },     { "rel", { 292, 215, 59, 24 } },     { "BANDS", { 354, 200, 248, 24 } },
    { "1", { 354, 215, 59, 24 } },       { "2", { 416, 215, 59, 24 } },       { "3", { 478, 215, 59, 24 } },
    { "4", { 540, 215, 59, 24 } },       { "VU Meter", { 62, 85, 146, 12 } }, { "VU Meter", { 46, 211, 103, 24 } },
    { "input - output", { 36, 231, 123, 24 } }, { "noise", { 152, 223, 69, 24 } },
};

// Checked by position against the light label list, with a different text colour from the dark
// group.
const LabelPlace lightLabelPlaces[] = {
    { "input", { 664, 66, 90, 24 } }, { "mix", { 765, 66, 90, 24 } }, { "output", { 866, 66, 90, 24 } },
};

/** True when the component itself takes mouse clicks. */
bool takesClicks (const juce::Component& component)
{
    // getInterceptsMouseClicks reports through two out-parameters; only the flag for the component
    // itself is returned, and the one for its children is ignored.
    bool self = false, children = false;
    component.getInterceptsMouseClicks (self, children);
    return self;
}

// Each test here starts with the editor already open, so panel() can be used from the first line
// of every TEST_F in this fixture.
class PanelLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixture.openEditor();
    }

    ZarvexPluginWindow& panel() { return fixture.panel(); }

    PanelFixture fixture;
};
} // namespace

TEST_F (PanelLayout, TitledControlsSitAtTheirRectangles)
{
    for (const auto& control : titledControls)
    {
        SCOPED_TRACE (control.title);
        // ASSERT_EQ returns from the whole test on the first title found zero or several times, so
        // found[0] is only read when exactly one match exists.
        const auto found = childrenTitled (panel(), control.title);
        ASSERT_EQ (found.size(), 1);
        EXPECT_EQ (found[0]->getBounds(), control.bounds);
        EXPECT_TRUE (found[0]->isVisible());
    }
}

TEST_F (PanelLayout, UntitledPiecesSitAtTheirRectangles)
{
    auto& p = panel();

    // Holds a reference to the panel member, so each row checks the real component's bounds and
    // visibility.
    struct Piece
    {
        const char* name;
        juce::Component& component;
        Rect bounds;
        bool visible;
    };

    // The three full-panel rows (schematic overlay, about box, notification window) are expected
    // hidden when the editor opens; every other piece is expected visible.
    const Piece pieces[] = {
        { "background", p.background, { 0, 0, 1000, 330 }, true },
        { "title label", p.titleLabel, { 39, 0, 150, 46 }, true },
        { "title button", p.titleButton, { 0, 0, 185, 46 }, true },
        { "preset box", p.presetBox, { 299, 8, 322, 29 }, true },
        { "right box", p.rightBox, { 889, 8, 92, 29 }, true },
        { "unread badge", p.unreadBadge, { 906, 9, 11, 16 }, true },
        { "meter", p.meterKnob, { 71, 110, 126, 40 }, true },
        { "meter-source switch", p.meterSourceSwitch, { 51, 251, 93, 39 }, true },
        { "separator 1", p.separator1, { 352, 67, 2, 33 }, true },
        { "separator 2", p.separator2, { 352, 207, 2, 33 }, true },
        { "hotspot", p.hotspot, { 649, 194, 317, 124 }, true },
        { "schematic overlay", p.schematicOverlay, { 0, 0, 1000, 330 }, false },
        { "about box", p.aboutBox, { 0, 0, 1000, 330 }, false },
        { "notification window", p.notificationWindow, { 0, 0, 1000, 330 }, false },
    };

    for (const auto& piece : pieces)
    {
        SCOPED_TRACE (piece.name);
        // Each piece must be a direct child of the panel, so its bounds are in panel coordinates
        // like the expected rectangles.
        EXPECT_EQ (piece.component.getParentComponent(), &p);
        EXPECT_EQ (piece.component.getBounds(), piece.bounds);
        EXPECT_EQ (piece.component.isVisible(), piece.visible);
    }

    // Lamp shadows step by 61 or 62 pixels (228 to 289 is 61, 289 to 351 is 62), and each is 64 by
    // 64 at y 108.
    const int lampShadowX[] = { 228, 289, 351, 412, 473, 534 };

    for (size_t i = 0; i < p.lampShadows.size(); ++i)
    {
        EXPECT_EQ (p.lampShadows[i].getParentComponent(), &p);
        // i is zero-based; the message adds one so a failure names shadows 1 to 6.
        EXPECT_EQ (p.lampShadows[i].getBounds(), Rect (lampShadowX[i], 108, 64, 64)) << "lamp shadow " << i + 1;
        EXPECT_FALSE (takesClicks (p.lampShadows[i]));
    }
}

TEST_F (PanelLayout, BigAndNoiseKnobsHaveAShadowDirectlyBehindThem)
{
    auto& p = panel();
    // Four shadows: one for each big knob (Input, Mix, Output) and one for Noise.
    ASSERT_EQ (p.knobShadows.size(), 4);

    const auto& children = p.getChildren();
    int shadowed = 0;

    for (auto* knob : p.knobs)
    {
        // The shadow must be the child just before its knob in child order, so it is painted
        // directly beneath it; the index must be above zero for children[index - 1] to exist.
        const int index = children.indexOf (knob);
        ASSERT_GT (index, 0);
        // dynamic_cast yields null when the neighbour is not an ImageComponent, which makes
        // hasShadow false.
        auto* below = dynamic_cast<juce::ImageComponent*> (children[index - 1]);
        const bool hasShadow = below != nullptr && p.knobShadows.contains (below);

        const bool big = knob == &p.inputKnob || knob == &p.mixKnob || knob == &p.outputKnob;
        EXPECT_EQ (hasShadow, big || knob == &p.noiseKnob) << knob->getTitle();

        if (hasShadow)
        {
            ++shadowed;
            // The shadow is square and shares the knob's top-left corner. For example, Input at
            // (674, 94) expects Rect (674, 94, 70, 70), and Noise at (162, 248) expects a 49 by 49
            // square.
            const int size = big ? 70 : 49;
            EXPECT_EQ (below->getBounds(), Rect (knob->getX(), knob->getY(), size, size)) << knob->getTitle();
            EXPECT_FALSE (takesClicks (*below));
        }
    }

    // Confirms that each of the four shadows was reached through a knob.
    EXPECT_EQ (shadowed, 4);
}

TEST_F (PanelLayout, LabelsCarryTheirTextsAtTheirRectangles)
{
    auto& p = panel();

    const auto check = [] (const juce::OwnedArray<juce::Label>& group, const auto& places, juce::Colour colour)
    {
        // An ASSERT inside the lambda returns only from the lambda, so a size mismatch in the dark
        // group still lets the light group be checked.
        ASSERT_EQ ((size_t) group.size(), std::size (places));

        for (size_t i = 0; i < std::size (places); ++i)
        {
            SCOPED_TRACE (places[i].text);
            // The size assertion above keeps i within the group, so label is never read past its
            // end.
            const auto* label = group[(int) i];
            EXPECT_EQ (label->getText(), places[i].text);
            EXPECT_EQ (label->getBounds(), places[i].bounds);
            EXPECT_EQ (label->findColour (juce::Label::textColourId), colour);
            EXPECT_TRUE (label->getFont().isBold());
            EXPECT_FALSE (takesClicks (*label));
            // Passes on the visible flag alone, because isShowing also needs every parent to be
            // visible and on screen.
            EXPECT_TRUE (label->isShowing() || label->isVisible());
        }
    };

    check (p.darkLabels, darkLabelPlaces, juce::Colour (0xff252527));
    check (p.lightLabels, lightLabelPlaces, juce::Colour (0xffd2d2d2));
}

TEST_F (PanelLayout, ListsHoldTheParameterControlsInOrder)
{
    auto& p = panel();
    const juce::StringArray knobTitles { "Comp Attack", "Comp Release", "Band 1 Volume", "Band 2 Volume", "Band 3 Volume",
                                         "Band 4 Volume", "Noise", "Input", "Mix", "Output" };
    ASSERT_EQ (p.knobs.size(), knobTitles.size());

    for (int i = 0; i < knobTitles.size(); ++i)
    {
        // Order of the knob list: the compressor pair, the four band volumes, Noise, then the
        // three big knobs.
        EXPECT_EQ (p.knobs[i]->getTitle(), knobTitles[i]);
        // Every listed knob shows its value in a bubble whose parent is the panel, and every
        // listed knob can be locked.
        EXPECT_EQ (p.knobs[i]->displayMode, quenzil::QuenzilKnob::bubble);
        EXPECT_EQ (p.knobs[i]->bubbleParent, &p);
        EXPECT_TRUE (p.knobs[i]->lockable);
    }

    // Titles compare as exact strings, so "Direct " keeps its trailing space here, just as in
    // titledControls.
    const juce::StringArray buttonTitles { "Bypass", "DSP Bypass", "Direct ", "Band 1 Mute", "Band 2 Mute", "Band 3 Mute", "Band 4 Mute" };
    ASSERT_EQ (p.buttons.size(), buttonTitles.size());

    for (int i = 0; i < buttonTitles.size(); ++i)
        EXPECT_EQ (p.buttons[i]->getTitle(), buttonTitles[i]);

    // The top-bar Bypass button leads the list and drives the same parameter as the second button,
    // DSP Bypass.
    EXPECT_EQ (p.buttons[0], &p.bypassButton);
    EXPECT_EQ (p.buttons[0]->parameter, p.buttons[1]->parameter);

    // Neither DSP Bypass button can be unlocked; no list holds the meter, its switch,
    // the hotspot or the schematic.
    for (auto* bypass : { p.buttons[0], p.buttons[1] })
    {
        // Not lockable, yet locked: the lock is fixed, and its icon stays hidden.
        EXPECT_FALSE (bypass->lockable);
        EXPECT_TRUE (bypass->locked);
        EXPECT_FALSE (bypass->lockIcon.isVisible());
    }

    for (auto* other : { static_cast<juce::Component*> (&p.meterSourceSwitch), static_cast<juce::Component*> (&p.hotspot),
                         static_cast<juce::Component*> (&p.schematicOverlay) })
        EXPECT_FALSE (p.buttons.contains (dynamic_cast<quenzil::QuenzilButton*> (other)));

    EXPECT_FALSE (p.knobs.contains (&p.meterKnob));
    // The meter knob is disabled, so it displays a value without taking user input.
    EXPECT_FALSE (p.meterKnob.isEnabled());
}

TEST_F (PanelLayout, PopupsLieAboveEverythingAndTheSchematicAboveTheControls)
{
    auto& p = panel();
    const auto& children = p.getChildren();
    const int count = children.size();

    // In JUCE, child order is paint order: index 0 is drawn first, at the bottom, and the last
    // child is on top. Here the notification window is on top, then the about box, then the
    // schematic overlay above all controls.
    EXPECT_EQ (children[0], &p.background);
    EXPECT_EQ (children[count - 1], &p.notificationWindow);
    EXPECT_EQ (children[count - 2], &p.aboutBox);
    EXPECT_EQ (children[count - 3], &p.schematicOverlay);
}

TEST (PanelConstruction, StoredStateShowsInLampsAndShadowsAndLocks)
{
    PanelFixture fixture;
    auto& processor = fixture.makeProcessor();
    // Values are normalised, so 1.0 switches on DSP bypass, Direct, and the mute at
    // bandMuteParams[1], which is Band 2 in zero-based order.
    processor.dspBypassParam->setValueNotifyingHost (1.0f);
    processor.directParam->setValueNotifyingHost (1.0f);
    processor.bandMuteParams[1]->setValueNotifyingHost (1.0f);
    // "band 1 volume" differs from the title only in letter case and must not lock. "DSP Bypass"
    // is also listed, although those buttons are already locked.
    processor.setLockedParameters ({ "Comp Attack", "Noise", "band 1 volume", "Band 3 Mute", "DSP Bypass" });

    fixture.openEditor();
    auto& p = fixture.panel();

    // Shadow 1 over the dark NR lamp (bypassed), shadow 4 over the dark Band 2 lamp.
    const bool expectedShadows[] = { true, false, false, true, false, false };

    // Six lamp shadows; only indices 0 and 3 are expected visible.
    for (size_t i = 0; i < p.lampShadows.size(); ++i)
        EXPECT_EQ (p.lampShadows[i].isVisible(), expectedShadows[i]) << "lamp shadow " << i + 1;

    EXPECT_TRUE (p.nrLamp.getToggleState());
    EXPECT_TRUE (p.directLamp.getToggleState());
    // bandLamps[1] is Band 2's lamp, matching the muted parameter above.
    EXPECT_TRUE (p.bandLamps[1].getToggleState());

    // Exact names lock; another letter case does not. DSP Bypass shows no icon.
    for (auto* knob : p.knobs)
    {
        const bool shouldLock = knob == &p.attackKnob || knob == &p.noiseKnob;
        EXPECT_EQ (knob->locked, shouldLock) << knob->getTitle();
        EXPECT_EQ (knob->lockIcon.isVisible(), shouldLock) << knob->getTitle();
        // A locked knob also shows its lock icon and is left out by the randomizer.
        EXPECT_EQ (knob->excludedFromRandom, shouldLock) << knob->getTitle();
    }

    // "Band 3 Mute" locks bandLamps[2], while Band 1's lamp at index 0 stays unlocked.
    EXPECT_TRUE (p.bandLamps[2].locked);
    EXPECT_TRUE (p.bandLamps[2].lockIcon.isVisible());
    EXPECT_FALSE (p.bandLamps[0].locked);
    EXPECT_FALSE (p.nrLamp.lockIcon.isVisible());
    EXPECT_FALSE (p.bypassButton.lockIcon.isVisible());
}

TEST (PanelConstruction, StoredSwapOfMouseButtonsReachesEveryListedControl)
{
    PanelFixture fixture;
    // The flag is set on the processor before the editor opens, so construction reads it.
    fixture.makeProcessor().swapMouseButtons = true;
    fixture.openEditor();
    auto& p = fixture.panel();

    for (auto* knob : p.knobs)
        EXPECT_TRUE (knob->swapMouseButtons) << knob->getTitle();

    for (auto* button : p.buttons)
        EXPECT_TRUE (button->swapMouseButtons) << button->getTitle();

    // The Options button is not in the buttons list and keeps the default mouse mapping.
    EXPECT_FALSE (p.optionsButton.swapMouseButtons);
}

TEST (PanelConstruction, OpeningAgainDecodesNoPicture)
{
    {
        // Both fixtures live inside this block, so both are destroyed before the final count is
        // read.
        PanelFixture fixture;
        fixture.openEditor();
        // The pixel-data pointers identify the decoded bitmaps; equal pointers later show that the
        // same images are reused.
        const auto* background = fixture.panel().fullBackgroundImage.getPixelData();
        const auto* schematic = fixture.panel().schematicImage.getPixelData();
        const int decoded = SharedPanelImages::getNumDecoded();
        EXPECT_EQ (decoded, 37) << "every picture of the panel, once";

        fixture.closeEditor();
        // Closing and reopening within one fixture must decode nothing new, because the shared
        // images outlive the editor.
        fixture.openEditor();
        EXPECT_EQ (SharedPanelImages::getNumDecoded(), decoded);
        EXPECT_EQ (fixture.panel().fullBackgroundImage.getPixelData(), background);

        // Another instance's editor shows the same pictures.
        PanelFixture other;
        other.openEditor();
        EXPECT_EQ (SharedPanelImages::getNumDecoded(), decoded);
        EXPECT_EQ (other.panel().schematicImage.getPixelData(), schematic);
    }

    // The count returns to zero once the last fixture using the images is gone.
    EXPECT_EQ (SharedPanelImages::getNumDecoded(), 0) << "freed with the last instance";
}
