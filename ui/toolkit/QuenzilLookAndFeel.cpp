// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuenzilLookAndFeel.h"

#include "EmbeddedArt.h"

namespace quenzil
{
namespace
{
// Most colours set below are derived from these two greys, read once when the file's statics are
// initialised.
const juce::Colour dark (QuenzilLookAndFeel::darkGrey);
const juce::Colour light (QuenzilLookAndFeel::lightGrey);

// Extra kerning of the menu, combo-box, title and slider pop-up fonts.
constexpr float kerning = 0.01f;

// Outline of the menu panel: the light grey darkened and half see-through (0x73969696).
juce::Colour menuOutlineColour()
{
    // The same expression as the BubbleComponent outline colour set in the constructor, so menu
    // panels and bubbles share one outline.
    return light.darker (0.4f).withAlpha (0.45f);
}

// With no embedded typeface loaded, falls back to the default font at the same height; for
// example, getRegularFont (16.0f) with no regular face gives juce::Font (16.0f).
juce::Font fontOn (juce::Typeface::Ptr typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (height);

    return juce::Font (typeface).withHeight (height);
}

// Combo boxes with one of these exact component names get a 16-high font instead of 14 (see
// getComboBoxFont); the match is case-sensitive.
bool hasLargeComboBoxFont (const juce::String& name)
{
    return name == "SpringType" || name == "NoiseType" || name == "Type";
}
} // namespace

// menuHighlightDarkening darkens the highlighted menu row, menuOpacity sets the alpha of the menu
// panel and highlight fills, and menuTickOffsetY moves the tick dot vertically.
QuenzilLookAndFeel::QuenzilLookAndFeel()
    : menuHighlightDarkening (0.06f),
      menuOpacity (1.0f),
      menuTickOffsetY (0.0f)
{
    setUsingNativeAlertWindows (true);

    // A fully transparent colour, used so that menus, text editors and list boxes paint no
    // background or outline of their own and show whatever lies behind them.
    const juce::Colour transparent (0x00000000);

    setColour (juce::PopupMenu::backgroundColourId, transparent);
    setColour (juce::PopupMenu::textColourId, dark);
    // This light grey also fills the whole menu panel: drawPopupMenuBackground and the highlighted
    // row both read highlightedBackgroundColourId.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, light);
    setColour (juce::PopupMenu::highlightedTextColourId, dark.darker (0.5f));
    setColour (juce::PopupMenu::headerTextColourId, dark);
    setColour (juce::Label::textColourId, dark);
    setColour (juce::Label::textWhenEditingColourId, dark);
    setColour (juce::ComboBox::textColourId, light);
    setColour (juce::ComboBox::arrowColourId, light);
    // Components that draw bubbles from these two ids get a nearly opaque light body and the same
    // outline as menus.
    setColour (juce::BubbleComponent::backgroundColourId, light.withAlpha (0.95f));
    setColour (juce::BubbleComponent::outlineColourId, light.darker (0.4f).withAlpha (0.45f));
    setColour (juce::TooltipWindow::backgroundColourId, light);
    setColour (juce::TooltipWindow::textColourId, dark);
    setColour (juce::TextButton::buttonColourId, light.withAlpha (0.5f));
    setColour (juce::TextButton::buttonOnColourId, dark.brighter (0.14f));
    // drawButtonBackground strokes every button's outline in this colour; button text uses
    // textColourOnId instead.
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
    setColour (juce::TextButton::textColourOnId, dark);
    setColour (juce::ToggleButton::textColourId, dark);
    setColour (juce::ToggleButton::tickColourId, dark);
    setColour (juce::TextEditor::backgroundColourId, transparent);
    setColour (juce::TextEditor::textColourId, dark);
    setColour (juce::TextEditor::outlineColourId, transparent);
    setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    setColour (juce::TextEditor::highlightColourId, light.darker (0.3f));
    setColour (juce::TextEditor::highlightedTextColourId, dark.darker (0.3f));
    setColour (juce::CaretComponent::caretColourId, dark.brighter (0.3f));
    setColour (juce::ListBox::backgroundColourId, transparent);
    setColour (juce::ListBox::textColourId, dark);
}

QuenzilLookAndFeel::~QuenzilLookAndFeel() = default;

juce::Font QuenzilLookAndFeel::getRegularFont (float height) const
{
    return fontOn (typefaces.getRegular(), height);
}

juce::Font QuenzilLookAndFeel::getBoldFont (float height) const
{
    return fontOn (typefaces.getBold(), height);
}

// The thumb is kept at least twice the bar's thickness; for example, a 10×200 vertical bar gets a
// minimum thumb length of 20 pixels.
int QuenzilLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollBar)
{
    return 2 * juce::jmin (scrollBar.getWidth(), scrollBar.getHeight());
}

juce::Typeface::Ptr QuenzilLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only a plain bold font gets the bold face: bold italic or bold underlined text is
    // drawn in the regular face, as everything that is not exactly bold.
    auto typeface = font.getStyleFlags() == juce::Font::bold ? typefaces.getBold() : typefaces.getRegular();

    // Without the embedded face, the base look-and-feel chooses the typeface.
    if (typeface == nullptr)
        return juce::LookAndFeel_V3::getTypefaceForFont (font);

    return typeface;
}

void QuenzilLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Enabled buttons keep 90% of the fill's alpha and disabled ones 50%; hovering then darkens
    // the fill by 15%.
    auto base = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
    // The outline comes from this look-and-feel's colour, not from the button's own colour.
    auto outline = findColour (juce::TextButton::textColourOffId);

    if (shouldDrawButtonAsHighlighted)
        base = base.darker (0.15f);

    // One pixel less than the size, so the 1-pixel stroke drawn from a 0.5 offset stays inside the
    // component; buttons 1 pixel wide or high draw nothing.
    const int w = button.getWidth() - 1;
    const int h = button.getHeight() - 1;

    if (w <= 0 || h <= 0)
        return;

    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();

    juce::Path path;
    // A corner is rounded only when the button is connected on neither side meeting there; for
    // example, connected on the left, the two left corners are square.
    path.addRoundedRectangle (0.5f, 0.5f, (float) w, (float) h, 3.0f, 3.0f,
                              ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    g.setColour (base);
    g.fillPath (path);

    // Pressing darkens only the outline; the fill is left as it is.
    if (shouldDrawButtonAsDown)
        outline = outline.darker (0.2f);

    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

juce::Font QuenzilLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return getRegularFont (16.0f);
}

void QuenzilLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    // The "on" text colour whatever the toggle state: text buttons read the same either way.
    g.setColour (button.findColour (juce::TextButton::textColourOnId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // For example, a 100×30 button with a 16-high font gives yIndent = min (4, 15) = 4 and indent
    // = min (30/8 + 2, 16) = 5, so the text fits in a 90×22 area.
    const int width = button.getWidth();
    const int height = button.getHeight();
    const int yIndent = juce::jmin (4, juce::roundToInt ((float) height * 0.5f));
    const int indent = juce::jmin (juce::jmin (width, height) / 8 + 2, juce::roundToInt (font.getHeight()));

    g.drawText (button.getButtonText(), indent, yIndent, width - 2 * indent, height - 2 * yIndent,
                juce::Justification::centred, true);
}

void QuenzilLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Drawn in focusedOutlineColourId, which the constructor sets to transparent, so nothing shows
    // unless that colour is changed.
    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, button.getWidth(), button.getHeight());
    }

    // Scales with the button up to a cap; for example, a 16-high button gives size 12 and a tick
    // width of 13.2, while a 20-high one is capped at 14 and gives 15.4.
    const float fontSize = juce::jmin (14.0f, (float) button.getHeight() * 0.75f);
    const float tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (getRegularFont (16.0f));

    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The text starts 5 pixels past the truncated tick width and stops 7 pixels short of the right
    // edge; it may wrap to as many as 10 lines.
    const int t = (int) tickWidth;
    g.drawFittedText (button.getButtonText(), t + 5, 0, button.getWidth() - t - 7, button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

void QuenzilLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                      bool ticked, bool, bool, bool)
{
    // Draws a ring, not a box: its diameter is 70% of w and it is shifted 2 pixels left; for w =
    // 15.4 the ring is 10.78 wide and the tick dot inside it 4.78.
    const float box = 0.7f * w;
    const float bx = x - 2.0f;
    const float by = y - 0.5f + (h - box) * 0.5f + 1.0f;

    g.setColour (findColour (juce::ToggleButton::textColourId));
    g.drawEllipse (bx, by, box, box, 1.0f);

    if (ticked)
    {
        // The dot sits 3 pixels inside the ring, so rings 6 pixels or smaller show no dot.
        const float d = juce::jmax (0.0f, box - 6.0f);
        g.setColour (findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (bx + 3.0f, by + 3.0f, d, d);
    }
}

void QuenzilLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The menu window is transparent; only the rounded panel shows.
    g.fillAll (juce::Colours::transparentBlack);

    const juce::Rectangle<float> panel (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (menuOpacity));
    g.fillRoundedRectangle (panel, 2.0f);

    g.setColour (menuOutlineColour());
    g.drawRoundedRectangle (panel, 2.0f, 1.0f);
}

void QuenzilLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                            bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColour)
{
    // A 1-pixel inset on every side, clamped so that tiny rows never give a negative size.
    juce::Rectangle<float> r ((float) area.getX() + 1.0f, (float) area.getY() + 1.0f,
                              (float) juce::jmax (0, area.getWidth() - 2), (float) juce::jmax (0, area.getHeight() - 2));
    const auto font = getPopupMenuFont();
    g.setFont (font);

    if (isSeparator)
    {
        // A separator is a line at most 1 pixel high, drawn across the row's vertical middle at
        // half the text colour's alpha.
        r.removeFromTop (r.getHeight() * 0.5f);
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.5f));
        g.fillRect (r.getX(), r.getY(), r.getWidth(), juce::jmin (1.0f, r.getHeight()));
        return;
    }

    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId)
                         .darker (menuHighlightDarkening)
                         .withAlpha (menuOpacity));
        g.fillRoundedRectangle (5.0f, 3.0f, r.getWidth() - 8.0f, r.getHeight() - 4.0f, 3.0f);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour);
    }

    // Applied after the text colour is chosen, so inactive items draw text, tick and arrow at 30%
    // opacity.
    if (! isActive)
        g.setOpacity (0.3f);

    // A square column as wide as the row is tall is cut from the left, so the text starts after
    // it; for example, a 200×24 row gives r = 198×22, a 22-wide column and a 20×20 icon space.
    const auto iconColumn = r.removeFromLeft (juce::jmin (r.getWidth(), r.getHeight()));
    const float iconWidth = juce::jmax (0.0f, iconColumn.getWidth() - 2.0f);
    const float iconHeight = juce::jmax (0.0f, r.getHeight() - 2.0f);

    if (icon != nullptr)
    {
        icon->drawWithin (g,
                          { iconColumn.getX() + 8.0f, r.getY() + 4.0f,
                            juce::jmax (0.0f, iconWidth - 6.0f), juce::jmax (0.0f, iconHeight - 6.0f) },
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        // A 6-pixel dot centred from the icon size; with iconWidth 20 it starts at x = 14.
        g.fillEllipse (iconWidth * 0.5f + 4.0f, iconHeight * 0.5f - 2.0f + menuTickOffsetY, 6.0f, 6.0f);
    }

    if (hasSubMenu)
    {
        // The submenu arrow is a right-pointing triangle, 0.65 of the font's ascent high and 0.6
        // of that wide, placed 5 pixels left of a strip cut from the right.
        const float a = 0.65f * font.getAscent();
        const auto strip = r.removeFromRight (juce::jmin (r.getWidth(), (float) (int) a));
        const float x0 = strip.getX() - 5.0f;
        const float cy = r.getY() + r.getHeight() * 0.5f;

        juce::Path triangle;
        triangle.addTriangle (x0, cy - a * 0.5f, x0, cy + a * 0.5f, x0 + 0.6f * a, cy);
        g.fillPath (triangle);
    }

    const juce::Rectangle<float> textArea (r.getX() + 7.0f, r.getY() - 1.0f,
                                           r.getWidth() - juce::jmin (r.getWidth(), 9.0f), r.getHeight());
    g.drawFittedText (text, textArea.toNearestInt(), juce::Justification::centredLeft, 1);

    // The shortcut text is right-aligned in the same area as the item text, at three-quarters of
    // its height.
    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (menuOpacity);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

void QuenzilLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& sectionName)
{
    g.setFont (getBoldFont (16.0f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The header sits on the bottom of the top 80% of its area, indented 12 pixels.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Font QuenzilLookAndFeel::getPopupMenuFont()
{
    return getRegularFont (16.0f).withExtraKerningFactor (kerning);
}

// Menus draw no scroll arrows.
void QuenzilLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics&, int, int, bool) {}

int QuenzilLookAndFeel::getDefaultMenuBarHeight()
{
    return 24;
}

juce::Component* QuenzilLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // Menus open inside the plug-in's window, beside the component they belong to, rather
    // than as windows of their own on the desktop.
    if (auto* target = options.getTargetComponent())
        if (auto* parent = target->getParentComponent())
            return parent;

    // Used when there is no target or it has no parent; if the options set no parent either, JUCE
    // opens the menu on the desktop.
    return options.getParentComponent();
}

int QuenzilLookAndFeel::getPopupMenuBorderSize()
{
    return 2;
}

// Combo boxes draw no background or arrow; only their label text is drawn.
void QuenzilLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

juce::Font QuenzilLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return getRegularFont (hasLargeComboBoxFont (box.getName()) ? 16.0f : 14.0f).withExtraKerningFactor (kerning);
}

void QuenzilLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label spans the box's full width and is inset 1 pixel at the top and bottom.
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.repaint();
}

juce::PopupMenu::Options QuenzilLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The menu is at least as wide as the box and its items are as tall as the label; only the
    // "NoiseType" box may lay its items out in two columns.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (box.getName() == "NoiseType" ? 2 : 1)
        .withStandardItemHeight (label.getHeight());
}

juce::Font QuenzilLookAndFeel::getLabelFont (juce::Label& label)
{
    // The label named "pluginName" gets the bold face at 27 with extra kerning, whatever its own
    // font.
    if (label.getName() == "pluginName")
        return getBoldFont (27.0f).withExtraKerningFactor (kerning);

    // The label keeps its size in points; its typeface name, italic and underline go.
    const auto& own = label.getFont();
    auto typeface = getTypefaceForFont (own);

    // With no typeface available, the label's own font is used unchanged.
    if (typeface == nullptr)
        return own;

    return juce::Font (typeface).withPointHeight (own.getHeightInPoints());
}

juce::Font QuenzilLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    // Uses the default typeface, not the embedded faces, at height 14.
    return juce::Font (14.0f).withExtraKerningFactor (kerning);
}

juce::TextLayout QuenzilLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, getPopupMenuFont(), colour);

    juce::TextLayout layout;
    // Lines are balanced within a 400-pixel width; getTooltipBounds and drawTooltip both build
    // this layout, so the window's size fits the drawn text.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

juce::Rectangle<int> QuenzilLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // 18 pixels of horizontal and 9 of vertical padding around the text.
    const int w = (int) (layout.getWidth() + 18.0f);
    const int h = (int) (layout.getHeight() + 9.0f);

    // The tip goes left of or above the pointer when the pointer is past the area's centre; for
    // example, with the centre at x 400 and w 100, a pointer at 500 gives x 388 and one at 300
    // gives x 324.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 6;

    // A tip larger than the area is cut to it and starts at the area's edge.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void QuenzilLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);

    // The outline colour is not set by the constructor, so it comes from the base look-and-feel.
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), 3.0f, 1.0f);

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, { (float) width, (float) height });
}

void QuenzilLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    // JUCE's resizer passes isMouseOver while the mouse is over it or drags it.
    const juce::Colour grey (0xffd3d3d3);
    // The icon is loaded on each paint: fully opaque light grey while hovered, 30% alpha
    // otherwise.
    auto mark = EmbeddedArt::loadIcon ("corner.svg", isMouseOver ? grey : grey.withAlpha (0.3f));

    // If the icon can't be loaded, no resizer mark is drawn.
    if (mark == nullptr)
        return;

    // Stretched, not kept in proportion, to the component inset by 2 pixels on each side.
    mark->setTransformToFit ({ 2.0f, 2.0f, (float) (w - 4), (float) (h - 4) }, juce::RectanglePlacement::stretchToFit);
    mark->draw (g, 1.0f);
}

// Resizable frames draw no border.
void QuenzilLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}
} // namespace quenzil
