// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SharedTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quenzil
{
/** The maker's look-and-feel for every plug-in window.

    Two greys (dark text, light menus, tooltips and bubbles), the two embedded Open Sans
    faces for all text it draws, and its own popup menus (a rounded light panel, a rounded
    highlight, a dot for ticked items, a triangle for sub-menus), tooltips, text buttons,
    toggle buttons with round tick boxes and the editor's corner mark. It draws nothing
    for the combo-box body, the resizable-window frame and the menu scroll arrows.
    Everything else comes from juce::LookAndFeel_V3.

    It is installed per component (the editor and its panel, the menus of the controls)
    and never made JUCE's default look-and-feel, so a font that names no typeface and is
    drawn directly by a component still resolves through JUCE's default. */
class QuenzilLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** The light grey of menus, tooltips and bubbles. */
    static constexpr juce::uint32 lightGrey = 0xffd2d2d2;
    /** The dark grey of text. */
    static constexpr juce::uint32 darkGrey = 0xff202020;

    QuenzilLookAndFeel();
    ~QuenzilLookAndFeel() override;

    const float menuHighlightDarkening; // how much darker than the menu's highlight colour an item's highlight is
    const float menuOpacity;            // alpha of the menu panel and item highlight; horizontal scale of shortcut texts
    const float menuTickOffsetY;        // vertical offset of the tick dot of ticked menu items

    /** Open Sans Regular (from the shared embedded faces) at the given height. */
    juce::Font getRegularFont (float height) const;
    /** Open Sans Bold (from the shared embedded faces) at the given height. */
    juce::Font getBoldFont (float height) const;

    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    int getDefaultMenuBarHeight() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isMouseButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

private:
    /** The tooltip text laid out in the menu font, centred, lines balanced up to 400 px. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    SharedTypefaces typefaces; // keeps the process-wide Open Sans faces alive while this exists

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuenzilLookAndFeel)
};
} // namespace quenzil
