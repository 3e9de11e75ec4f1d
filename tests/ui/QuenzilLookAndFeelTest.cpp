// SPDX-License-Identifier: GPL-3.0-or-later
// The maker's look-and-feel: colours, the embedded fonts and their rules, menu, tooltip,
// button and corner drawing, read back from pixels rendered with juce::Graphics.
#include "UiTestSupport.h"

#include "ui/toolkit/QuenzilLookAndFeel.h"

#include <gtest/gtest.h>

using quenzil::QuenzilLookAndFeel;

namespace
{
// Used as the expected shade for most text, tick and dot colours in the palette table and in the
// drawing tests, while light is expected for menu and tooltip panels, the menu highlight colour
// and combo box text.
constexpr juce::uint32 dark = 0xff202020;
constexpr juce::uint32 light = 0xffd2d2d2;

/** A transparent ARGB picture of the given size with whatever draw() paints on it. */
template <typename Draw>
juce::Image render (int width, int height, Draw&& draw, juce::Colour background = juce::Colours::transparentBlack)
{
    // The image is created cleared, so any pixel draw() leaves alone keeps alpha 0, which isClear
    // depends on. The default transparent background keeps it that way, while the corner tests
    // pass black so a translucent mark becomes an opaque grey that can be read exactly.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

// toDisplayString(true) includes the alpha byte, so two colours that differ only in alpha still
// give different strings. Comparing strings also makes a failing EXPECT_EQ print both colours in
// readable hex.
std::string hex (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}

::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::uint32 expected, int tolerance = 0)
{
    // Each of the four channels is compared on its own against the tolerance. Tolerance 0 demands
    // an exact match; with tolerance 1, an expected 0x80202020 accepts alpha 0x7f to 0x81 and each
    // colour byte 0x1f to 0x21. Returning an AssertionResult lets a failure report the coordinates
    // and both colours.
    const auto actual = image.getPixelAt (x, y);
    const juce::Colour wanted (expected);
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (near (actual.getAlpha(), wanted.getAlpha()) && near (actual.getRed(), wanted.getRed())
        && near (actual.getGreen(), wanted.getGreen()) && near (actual.getBlue(), wanted.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << hex (actual)
                                         << ", expected " << hex (wanted) << " +-" << tolerance;
}

// Only alpha is read; a fully transparent pixel counts as clear whatever its colour bytes hold.
bool isClear (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() == 0;
}

// ---------------------------------------------------------------------------------------
struct ColourCase
{
    // Also becomes the test name suffix through the instantiation lambda, so each entry needs a
    // distinct name made only of characters gtest accepts in a test name.
    const char* name;
    // A JUCE colour ID that findColour looks up on a fresh look-and-feel.
    int id;
    juce::uint32 argb;
};

// Shown in test names instead of the bytes of the case.
void PrintTo (const ColourCase& c, std::ostream* os) { *os << c.name; }

class LookAndFeelColour : public ::testing::TestWithParam<ColourCase> {};

// Each case builds its own look-and-feel, so colours changed in one test cannot leak into another.
TEST_P (LookAndFeelColour, HasItsValue)
{
    QuenzilLookAndFeel lnf;
    // Comparing hex strings, which include alpha, means a translucent expected colour such as
    // 0xf2d2d2d2 must match its alpha as well as its RGB.
    EXPECT_EQ (hex (lnf.findColour (GetParam().id)), hex (juce::Colour (GetParam().argb)));
}

// Entries with alpha 0 expect a fully transparent colour, so the component paints nothing of that
// kind, for example no menu, editor or list background and no editor outline. The remaining
// entries expect an exact ARGB value, alpha included.
const ColourCase colourCases[] = {
    { "MenuBackground", juce::PopupMenu::backgroundColourId, 0x00000000 },
    { "MenuText", juce::PopupMenu::textColourId, dark },
    { "MenuHighlight", juce::PopupMenu::highlightedBackgroundColourId, light },
    { "MenuHighlightedText", juce::PopupMenu::highlightedTextColourId, 0xff151515 },
    { "MenuHeader", juce::PopupMenu::headerTextColourId, dark },
    { "LabelText", juce::Label::textColourId, dark },
    { "LabelEditing", juce::Label::textWhenEditingColourId, dark },
    { "ComboText", juce::ComboBox::textColourId, light },
    { "ComboArrow", juce::ComboBox::arrowColourId, light },
    { "BubbleBackground", juce::BubbleComponent::backgroundColourId, 0xf2d2d2d2 },
    { "BubbleOutline", juce::BubbleComponent::outlineColourId, 0x73969696 },
    { "TooltipBackground", juce::TooltipWindow::backgroundColourId, light },
    { "TooltipText", juce::TooltipWindow::textColourId, dark },
    { "TextButton", juce::TextButton::buttonColourId, 0x80d2d2d2 },
    { "TextButtonOn", juce::TextButton::buttonOnColourId, 0xff3b3b3b },
    { "TextButtonTextOff", juce::TextButton::textColourOffId, 0xff000000 },
    { "TextButtonTextOn", juce::TextButton::textColourOnId, dark },
    { "ToggleText", juce::ToggleButton::textColourId, dark },
    { "ToggleTick", juce::ToggleButton::tickColourId, dark },
    { "EditorBackground", juce::TextEditor::backgroundColourId, 0x00000000 },
    { "EditorText", juce::TextEditor::textColourId, dark },
    { "EditorOutline", juce::TextEditor::outlineColourId, 0x00000000 },
    { "EditorFocusedOutline", juce::TextEditor::focusedOutlineColourId, 0x00000000 },
    { "EditorHighlight", juce::TextEditor::highlightColourId, 0xffa1a1a1 },
    { "EditorHighlightedText", juce::TextEditor::highlightedTextColourId, 0xff181818 },
    { "Caret", juce::CaretComponent::caretColourId, 0xff535353 },
    { "ListBackground", juce::ListBox::backgroundColourId, 0x00000000 },
    { "ListText", juce::ListBox::textColourId, dark },
};

// The lambda turns each case name into the parameter suffix, giving names such as
// Palette/LookAndFeelColour.HasItsValue/MenuText.
INSTANTIATE_TEST_SUITE_P (Palette, LookAndFeelColour, ::testing::ValuesIn (colourCases),
                          [] (const auto& c) { return std::string (c.param.name); });

// Two colour IDs that are not in the table are compared against a stock juce::LookAndFeel_V3,
// which shows these IDs keep that class's values. Only these two IDs are checked.
TEST (LookAndFeel, KeepsTheOtherColoursOfVersion3)
{
    QuenzilLookAndFeel lnf;
    juce::LookAndFeel_V3 v3;

    EXPECT_EQ (lnf.findColour (juce::TooltipWindow::outlineColourId), v3.findColour (juce::TooltipWindow::outlineColourId));
    EXPECT_EQ (lnf.findColour (juce::Slider::thumbColourId), v3.findColour (juce::Slider::thumbColourId));
}

// ---------------------------------------------------------------------------------------
/** A font described without making it: fonts may only be made once JUCE is running. */
struct FontDescription
{
    // A null name selects the Font(height, styleFlags) constructor, so the font starts with JUCE's
    // default typeface name.
    const char* typefaceName; // null: none of its own
    float height;
    int styleFlags;
    float kerning = 0.0f;

    // Fonts are built inside the test body rather than in the static tables, so JUCE is already
    // running when they are made.
    juce::Font make() const
    {
        auto font = typefaceName != nullptr ? juce::Font (typefaceName, height, styleFlags) : juce::Font (height, styleFlags);
        // Kerning is applied last; the default of 0 gives a font with no extra kerning.
        return font.withExtraKerningFactor (kerning);
    }
};

struct FaceCase
{
    const char* name;
    FontDescription font;
    // Either "Regular" or "Bold"; the test also uses it to choose which of the look-and-feel's own
    // fonts to compare against.
    const char* style; // of the face the font resolves to
};

// Shown in test names instead of the bytes of the case.
void PrintTo (const FaceCase& c, std::ostream* os) { *os << c.name; }

class LookAndFeelFace : public ::testing::TestWithParam<FaceCase> {};

TEST_P (LookAndFeelFace, ResolvesToAnEmbeddedFace)
{
    QuenzilLookAndFeel lnf;
    const auto face = lnf.getTypefaceForFont (GetParam().font.make());

    // ASSERT stops the test before the face pointer is dereferenced below when no face comes back.
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "Open Sans");
    EXPECT_EQ (face->getStyle(), GetParam().style);

    // The very face the look-and-feel builds its own fonts on, not a system lookup.
    const auto own = juce::String (GetParam().style) == "Bold" ? lnf.getBoldFont (10.0f) : lnf.getRegularFont (10.0f);
    // Pointer equality requires the very same typeface object, not just an equal name and style.
    EXPECT_EQ (face.get(), own.getTypefacePtr().get());
}

// In these cases only a bold flag on its own resolves to the Bold face: adding italic or underline
// to bold gives Regular, as does italic alone. A typeface name in the font is ignored, since
// "DejaVu Serif" and "DejaVu Sans Mono" still resolve to Open Sans, with the style taken from the
// bold flag.
const FaceCase faceCases[] = {
    { "Plain", { nullptr, 12.0f, juce::Font::plain }, "Regular" },
    { "Bold", { nullptr, 12.0f, juce::Font::bold }, "Bold" },
    { "Italic", { nullptr, 12.0f, juce::Font::italic }, "Regular" },
    { "BoldItalic", { nullptr, 12.0f, juce::Font::bold | juce::Font::italic }, "Regular" },
    { "BoldUnderlined", { nullptr, 12.0f, juce::Font::bold | juce::Font::underlined }, "Regular" },
    { "NamedSerifBold", { "DejaVu Serif", 12.0f, juce::Font::bold }, "Bold" },
    { "NamedMonoPlain", { "DejaVu Sans Mono", 12.0f, juce::Font::plain }, "Regular" },
};

INSTANTIATE_TEST_SUITE_P (Fonts, LookAndFeelFace, ::testing::ValuesIn (faceCases),
                          [] (const auto& c) { return std::string (c.param.name); });

struct FontExpectation
{
    // Never null in the tables below; an empty string sends expectFont to the default-name branch,
    // where the style is not checked.
    const char* style; // "Regular", "Bold", or "" for a font with no embedded face
    float height;
    float kerning;
};

// Every call checks the typeface name, the exact height and kerning (EXPECT_FLOAT_EQ allows only a
// few ULPs), and that neither italic nor underline is set.
void expectFont (const juce::Font& font, const FontExpectation& expected)
{
    if (juce::String (expected.style).isEmpty())
    {
        // A font with no embedded face still carries JUCE's default sans-serif name, which is what
        // getSliderPopupFont is expected to return.
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    }
    else
    {
        EXPECT_EQ (font.getTypefaceName(), "Open Sans");
        EXPECT_EQ (font.getTypefaceStyle(), expected.style);
    }

    EXPECT_FLOAT_EQ (font.getHeight(), expected.height);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), expected.kerning);
    EXPECT_FALSE (font.isItalic());
    EXPECT_FALSE (font.isUnderlined());
}

// The button height of 40 passed to getTextButtonFont does not change the expected 16 px. The
// slider pop-up font is the only one here with no embedded face, yet it still has kerning 0.01.
TEST (LookAndFeel, FixedFonts)
{
    QuenzilLookAndFeel lnf;
    juce::TextButton button;
    juce::Slider slider;

    {
        // Each SCOPED_TRACE labels failures from the shared expectFont with the font being
        // checked.
        SCOPED_TRACE ("text button");
        expectFont (lnf.getTextButtonFont (button, 40), { "Regular", 16.0f, 0.0f });
    }
    {
        SCOPED_TRACE ("popup menu");
        expectFont (lnf.getPopupMenuFont(), { "Regular", 16.0f, 0.01f });
    }
    {
        SCOPED_TRACE ("slider pop-up");
        expectFont (lnf.getSliderPopupFont (slider), { "", 14.0f, 0.01f });
    }
}

// ---------------------------------------------------------------------------------------
struct ComboCase
{
    const char* name;
    // Passed to the ComboBox constructor as its component name; the case names show the font
    // height and column count are chosen from it.
    const char* componentName;
    float fontHeight;
    int columns;
};

// Shown in test names instead of the bytes of the case.
void PrintTo (const ComboCase& c, std::ostream* os) { *os << c.name; }

class LookAndFeelComboBox : public ::testing::TestWithParam<ComboCase> {};

TEST_P (LookAndFeelComboBox, FontTextAreaAndListFollowTheName)
{
    QuenzilLookAndFeel lnf;
    juce::ComboBox box (GetParam().componentName);
    box.addItem ("one", 1);
    box.addItem ("two", 2);
    // Item 2 is selected, yet the popup options below expect initially selected ID 0 and
    // item-that-must-be-visible 0, so the options do not carry the box's selection.
    box.setSelectedId (2, juce::dontSendNotification);
    // The 120 px width is what the options' minimum width of 120 is checked against.
    box.setBounds (0, 0, 120, 22);
    juce::Label label;
    // The 50x19 starting size is replaced by positionComboBoxText, which sets (1, 1, 120, 20): the
    // full box width and a height of 20, although the box is 22 high.
    label.setSize (50, 19);

    expectFont (lnf.getComboBoxFont (box), { "Regular", GetParam().fontHeight, 0.01f });

    lnf.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 120, 20));
    // positionComboBoxText also gives the label the same height the combo box font has for this
    // name.
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), GetParam().fontHeight);

    const auto options = lnf.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getMinimumWidth(), 120);
    EXPECT_EQ (options.getMaximumNumColumns(), GetParam().columns);
    EXPECT_EQ (options.getStandardItemHeight(), 20);
    EXPECT_EQ (options.getInitiallySelectedItemId(), 0);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 0);
}

// In these cases only the exact names "Type", "SpringType" and "NoiseType" get 16 px, and matching
// is case-sensitive, so "type" and "noisetype" get 14. Only "NoiseType" opens its list in two
// columns. "Unnamed" and "Presets" show that other names fall back to 14 px and one column.
const ComboCase comboCases[] = {
    { "Type", "Type", 16.0f, 1 },
    { "SpringType", "SpringType", 16.0f, 1 },
    { "NoiseType", "NoiseType", 16.0f, 2 },
    { "LowerCaseType", "type", 14.0f, 1 },
    { "LowerCaseNoiseType", "noisetype", 14.0f, 1 },
    { "Unnamed", "", 14.0f, 1 },
    { "Presets", "Presets", 14.0f, 1 },
};

INSTANTIATE_TEST_SUITE_P (Names, LookAndFeelComboBox, ::testing::ValuesIn (comboCases),
                          [] (const auto& c) { return std::string (c.param.name); });

// ---------------------------------------------------------------------------------------
struct LabelCase
{
    const char* name;
    const char* componentName;
    FontDescription ownFont;
    FontExpectation expected; // height 0: the point height of the label's own font
};

// Shown in test names instead of the bytes of the case.
void PrintTo (const LabelCase& c, std::ostream* os) { *os << c.name; }

class LookAndFeelLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P (LookAndFeelLabel, Font)
{
    QuenzilLookAndFeel lnf;
    // The label is constructed with componentName as its name and "Zarvex" as its text.
    juce::Label label (GetParam().componentName, "Zarvex");
    const auto own = GetParam().ownFont.make();
    // Setting the label's own font first shows what getLabelFont keeps from it and what it
    // replaces.
    label.setFont (own);

    const auto font = lnf.getLabelFont (label);
    auto expected = GetParam().expected;

    // The label's own font may use another typeface, so what stays equal is its point height,
    // within 1e-3. After that check the actual height is copied into the expectation, so
    // expectFont only checks name, style, kerning and the italic and underline flags.
    if (expected.height == 0.0f)
    {
        EXPECT_NEAR (font.getHeightInPoints(), own.getHeightInPoints(), 1.0e-3f);
        expected.height = font.getHeight();
    }

    expectFont (font, expected);
}

// The name "pluginName" gives Bold 27 px with kerning 0.01, whatever the label's font, even a 40
// px italic, underlined serif. Other names keep the point height, are Bold only for a bold flag on
// its own, and drop the typeface name, italic, underline and kerning (0.2 becomes 0). "PluginName"
// shows that the name match is case-sensitive.
const LabelCase labelCases[] = {
    { "TitleGetsBold27WithKerning", "pluginName", { nullptr, 12.0f, juce::Font::plain }, { "Bold", 27.0f, 0.01f } },
    { "TitleWhateverItsFont", "pluginName", { "DejaVu Serif", 40.0f, juce::Font::italic | juce::Font::underlined },
      { "Bold", 27.0f, 0.01f } },
    { "OtherKeepsPointHeight", "value", { nullptr, 20.0f, juce::Font::plain }, { "Regular", 0.0f, 0.0f } },
    { "OtherExactlyBold", "value", { nullptr, 18.0f, juce::Font::bold }, { "Bold", 0.0f, 0.0f } },
    { "OtherDropsNameItalicUnderline", "value",
      { "DejaVu Serif", 30.0f, juce::Font::bold | juce::Font::italic | juce::Font::underlined }, { "Regular", 0.0f, 0.0f } },
    { "OtherDropsKerning", "value", { nullptr, 15.0f, juce::Font::plain, 0.2f }, { "Regular", 0.0f, 0.0f } },
    { "TitleNameIsCaseSensitive", "PluginName", { nullptr, 12.0f, juce::Font::plain }, { "Regular", 0.0f, 0.0f } },
};

INSTANTIATE_TEST_SUITE_P (Names, LookAndFeelLabel, ::testing::ValuesIn (labelCases),
                          [] (const auto& c) { return std::string (c.param.name); });

// ---------------------------------------------------------------------------------------
TEST (LookAndFeel, SimpleAnswers)
{
    // The scrollbars are 8 px and 11 px thick, and the expected minimum thumb sizes are 16 and 22,
    // twice the thickness in both cases, whether the bar is vertical or horizontal.
    QuenzilLookAndFeel lnf;
    juce::ScrollBar vertical (true);
    vertical.setSize (8, 200);
    juce::ScrollBar horizontal (false);
    horizontal.setSize (300, 11);

    EXPECT_EQ (lnf.getMinimumScrollbarThumbSize (vertical), 16);
    EXPECT_EQ (lnf.getMinimumScrollbarThumbSize (horizontal), 22);
    EXPECT_EQ (lnf.getDefaultMenuBarHeight(), 24);
    EXPECT_EQ (lnf.getPopupMenuBorderSize(), 2);
    // These are public data members, read directly rather than through getters.
    EXPECT_FLOAT_EQ (lnf.menuHighlightDarkening, 0.06f);
    EXPECT_FLOAT_EQ (lnf.menuOpacity, 1.0f);
    EXPECT_FLOAT_EQ (lnf.menuTickOffsetY, 0.0f);
}

TEST (LookAndFeel, MenusOpenInTheParentOfTheirTarget)
{
    QuenzilLookAndFeel lnf;
    // addChildComponent makes the button a child without showing it; only the parent link matters
    // here. lonelyTarget has no parent, and elsewhere is never added to anything.
    juce::Component window, button, lonelyTarget, elsewhere;
    window.addChildComponent (button);

    using Options = juce::PopupMenu::Options;
    // A target with a parent gives that parent, even when the options name another parent
    // component. Without a parent on the target, an explicit parent is used; with neither, the
    // result is null.
    EXPECT_EQ (lnf.getParentComponentForMenuOptions (Options().withTargetComponent (&button)), &window);
    EXPECT_EQ (lnf.getParentComponentForMenuOptions (Options().withTargetComponent (&button).withParentComponent (&elsewhere)),
               &window);
    EXPECT_EQ (lnf.getParentComponentForMenuOptions (Options().withTargetComponent (&lonelyTarget).withParentComponent (&elsewhere)),
               &elsewhere);
    EXPECT_EQ (lnf.getParentComponentForMenuOptions (Options().withTargetComponent (&lonelyTarget)), nullptr);
    EXPECT_EQ (lnf.getParentComponentForMenuOptions (Options()), nullptr);
}

// ---------------------------------------------------------------------------------------
TEST (LookAndFeelPopupMenu, BackgroundIsARoundedLightPanelWithAFaintOutline)
{
    QuenzilLookAndFeel lnf;
    // The size passed to drawPopupMenuBackground matches the image, so the panel's edges fall on
    // the image's edges.
    const auto image = render (60, 40, [&] (juce::Graphics& g) { lnf.drawPopupMenuBackground (g, 60, 40); });

    // An exact match both at the centre and 3 px inside the left edge shows the panel is a single
    // opaque colour, with no gradient.
    EXPECT_TRUE (pixelIs (image, 30, 20, light));
    EXPECT_TRUE (pixelIs (image, 3, 20, light));
    // The outline (0x73969696, 1 px centred on the edge) over the panel darkens the border.
    EXPECT_LT (image.getPixelAt (0, 20).getRed(), 0xd2);
    // The bottom edge at y 39 is darkened as well, so the outline runs all round the panel.
    EXPECT_LT (image.getPixelAt (30, 39).getRed(), 0xd2);
    // Rounded corners: the very corner is more transparent than the edge beside it.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), image.getPixelAt (0, 20).getAlpha());
}

/** One menu item drawn at the origin of a transparent picture. */
juce::Image renderItem (QuenzilLookAndFeel& lnf, int w, int h, bool separator, bool active, bool highlighted, bool ticked,
                        bool subMenu, const juce::String& text, const juce::Drawable* icon = nullptr,
                        const juce::String& shortcut = {})
{
    // The item area is the whole picture. renderItem takes the icon before the shortcut, but the
    // call passes them in drawPopupMenuItem's order, shortcut first. The final null passes no text
    // colour of its own.
    return render (w, h, [&] (juce::Graphics& g)
                   { lnf.drawPopupMenuItem (g, { 0, 0, w, h }, separator, active, highlighted, ticked, subMenu, text,
                                            shortcut, icon, nullptr); });
}

// A pixel counts as ink only if it is more than half opaque and its HSB brightness, the largest
// channel over 255, is below 0.3. The light panel (0xd2, about 0.82) and the highlight (0xc6,
// about 0.78) are never counted. The area's right and bottom edges are excluded.
int darkPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128 && image.getPixelAt (x, y).getBrightness() < 0.3f)
                ++count;

    return count;
}

TEST (LookAndFeelPopupMenu, HighlightIsARoundedPanelSlightlyDarkerThanTheMenu)
{
    QuenzilLookAndFeel lnf;
    const auto highlighted = renderItem (lnf, 200, 24, false, true, true, false, false, {});
    const auto plain = renderItem (lnf, 200, 24, false, true, false, false, false, {});

    // Highlight (5, 3, r.w - 8, r.h - 4) with r = (1, 1, 198, 22): x 5..195, y 3..21.
    EXPECT_TRUE (pixelIs (highlighted, 100, 12, 0xffc6c6c6));
    // (8, 6) lies 3 px inside the highlight's top-left corner, and the exact match there shows the
    // corner rounding leaves that pixel fully covered.
    EXPECT_TRUE (pixelIs (highlighted, 8, 6, 0xffc6c6c6));
    // x 3 and 197 fall left and right of the highlight, and y 1 and 22 above and below it, so the
    // panel stops short of the item's edges.
    EXPECT_TRUE (isClear (highlighted, 3, 12));
    EXPECT_TRUE (isClear (highlighted, 197, 12));
    EXPECT_TRUE (isClear (highlighted, 100, 1));
    EXPECT_TRUE (isClear (highlighted, 100, 22));
    // An item that is not highlighted and has no text draws nothing, so the menu background shows
    // through.
    EXPECT_TRUE (isClear (plain, 100, 12));
}

TEST (LookAndFeelPopupMenu, InactiveHighlightedItemKeepsItsHighlightButFadesItsText)
{
    QuenzilLookAndFeel lnf;
    const auto active = renderItem (lnf, 200, 24, false, true, true, false, false, "MMMMMMMM");
    const auto inactive = renderItem (lnf, 200, 24, false, false, true, false, false, "MMMMMMMM");
    // The text area starts at x 30, past the icon column, so only the item text can put ink there.
    const juce::Rectangle<int> textArea (30, 4, 100, 16);

    // The inactive item still has its highlight panel, checked near the right end where there is
    // no text.
    EXPECT_TRUE (pixelIs (inactive, 190, 12, 0xffc6c6c6));
    EXPECT_GT (darkPixelsIn (active, textArea), 30);
    // The inactive text leaves no pixel that is both more than half opaque and darker than 0.3,
    // while the same text in the active item leaves more than 30.
    EXPECT_EQ (darkPixelsIn (inactive, textArea), 0);
}

TEST (LookAndFeelPopupMenu, TickedItemShowsADotInTheIconColumn)
{
    QuenzilLookAndFeel lnf;
    const auto ticked = renderItem (lnf, 200, 24, false, true, false, true, false, {});
    const auto unticked = renderItem (lnf, 200, 24, false, true, false, false, false, {});

    // Icon column 22 x 22: iw = 20, ih = 20, dot (14, 8, 6, 6).
    EXPECT_TRUE (pixelIs (ticked, 17, 11, dark));
    // x 11 lies left of the dot's start at 14, and x 22 lies right of its end at 20, so the dot is
    // no wider than its 6 px square.
    EXPECT_TRUE (isClear (ticked, 11, 11));
    EXPECT_TRUE (isClear (ticked, 22, 11));
    // Without the tick, the dot's centre stays transparent.
    EXPECT_TRUE (isClear (unticked, 17, 11));
}

TEST (LookAndFeelPopupMenu, AnIconReplacesTheTickDot)
{
    QuenzilLookAndFeel lnf;
    juce::DrawableRectangle icon;
    // A 10x10 red square at the origin, given as a parallelogram built from the rectangle.
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    icon.setFill (juce::Colours::red);

    // The item is ticked as well as given an icon, so the check below shows the icon is drawn in
    // place of the dot.
    const auto image = renderItem (lnf, 200, 24, false, true, false, true, false, {}, &icon);

    // Icon area (column x + 8, r.y + 4, iw - 6, ih - 6) = (9, 5, 14, 14), icon centred at 10 x 10.
    EXPECT_TRUE (pixelIs (image, 16, 12, 0xffff0000));
    // No dark ink in the first 40 columns means no tick dot was drawn alongside the icon.
    EXPECT_EQ (darkPixelsIn (image, { 0, 0, 40, 24 }), 0);
}

TEST (LookAndFeelPopupMenu, SeparatorIsOneFaintLineAtHalfHeight)
{
    QuenzilLookAndFeel lnf;
    // Every other flag is true and text is given, yet only the line appears, so the separator flag
    // overrides highlight, tick, sub-menu and text.
    const auto image = renderItem (lnf, 100, 10, true, true, true, true, true, "ignored");

    // r = (1, 1, 98, 8); the lower half starts at y 5.
    for (int x : { 1, 50, 98 })
        EXPECT_TRUE (pixelIs (image, x, 5, 0x80202020, 1)) << x;

    // Columns 0 and 99 lie outside r, so the line stops at r's edges.
    EXPECT_TRUE (isClear (image, 0, 5));
    EXPECT_TRUE (isClear (image, 99, 5));

    // Every other row, checked at four columns, stays clear, so the line is exactly 1 px high.
    for (int y : { 0, 1, 2, 3, 4, 6, 7, 8, 9 })
        for (int x : { 1, 20, 50, 98 })
            EXPECT_TRUE (isClear (image, x, y)) << x << ", " << y;
}

TEST (LookAndFeelPopupMenu, SubMenuShowsATriangleAtTheRight)
{
    QuenzilLookAndFeel lnf;
    const auto withSubMenu = renderItem (lnf, 200, 24, false, true, false, false, true, {});
    const auto without = renderItem (lnf, 200, 24, false, true, false, false, false, {});

    // a = 0.65 x ascent of the 16 px menu font; the strip of trunc(a) px at the right of r
    // (which ends at 199) starts at 199 - trunc(a); the triangle's base is 5 px left of it.
    const float a = 0.65f * lnf.getPopupMenuFont().getAscent();
    const int x0 = 199 - (int) a - 5;
    const int tipX = (int) ((float) x0 + 0.6f * a);

    // Row 12 is half the 24 px height, where the triangle is widest. Two pixels right of its base
    // lies inside it, and tolerance 40 allows for antialiasing.
    EXPECT_TRUE (pixelIs (withSubMenu, x0 + 2, 12, dark, 40));
    // No ink from two pixels past the tip to the right edge means the triangle ends at its tip.
    EXPECT_EQ (darkPixelsIn (withSubMenu, { tipX + 2, 0, 200 - tipX - 2, 24 }), 0);
    // Without a sub-menu, nothing dark is drawn from just left of where the triangle's base would
    // be to the right edge.
    EXPECT_EQ (darkPixelsIn (without, { x0 - 2, 0, 200 - x0 + 2, 24 }), 0);
}

TEST (LookAndFeelPopupMenu, ShortcutTextIsDrawnAtTheRight)
{
    QuenzilLookAndFeel lnf;
    const auto with = renderItem (lnf, 240, 24, false, true, false, false, false, "A", nullptr, "Ctrl+Q");
    const auto without = renderItem (lnf, 240, 24, false, true, false, false, false, "A");

    // The text "A" alone puts no ink in the rightmost 60 columns, so dark pixels there in the
    // other item come from the shortcut text.
    EXPECT_GT (darkPixelsIn (with, { 180, 0, 60, 24 }), 5);
    EXPECT_EQ (darkPixelsIn (without, { 180, 0, 60, 24 }), 0);
}

// ---------------------------------------------------------------------------------------
struct TooltipCase
{
    const char* name;
    juce::Point<int> mouse;
    bool left;  // placed left of the mouse (else right)
    bool above; // placed above the mouse (else below)
};

// Shown in test names instead of the bytes of the case.
void PrintTo (const TooltipCase& c, std::ostream* os) { *os << c.name; }

class LookAndFeelTooltipPlacement : public ::testing::TestWithParam<TooltipCase> {};

TEST_P (LookAndFeelTooltipPlacement, SidesFollowTheMouseAgainstTheCentre)
{
    QuenzilLookAndFeel lnf;
    // The centre is (100 + 1000 / 2, 50 + 600 / 2).
    const juce::Rectangle<int> area (100, 50, 1000, 600); // centre (600, 350)
    const juce::String tip ("Attack time of the compressors");

    // Size from a placement well inside the area.
    const auto reference = lnf.getTooltipBounds (tip, { 300, 200 }, area);
    const int w = reference.getWidth(), h = reference.getHeight();
    // These ASSERTs stop the test if the reference size is not larger than these minimums.
    ASSERT_GT (w, 18);
    ASSERT_GT (h, 9);

    const auto mouse = GetParam().mouse;
    const auto bounds = lnf.getTooltipBounds (tip, mouse, area);

    EXPECT_EQ (bounds.getWidth(), w);
    EXPECT_EQ (bounds.getHeight(), h);
    // A mouse right of the centre puts the tooltip 12 px to its left, otherwise 24 px to its
    // right; one below the centre puts it 6 px above, otherwise 6 px below. For (601, 351) that
    // gives x = 601 - w - 12 and y = 351 - h - 6.
    EXPECT_EQ (bounds.getX(), GetParam().left ? mouse.x - w - 12 : mouse.x + 24);
    EXPECT_EQ (bounds.getY(), GetParam().above ? mouse.y - h - 6 : mouse.y + 6);
}

// The comparison is strict: a mouse exactly on the centre is placed like one left of and above it,
// right of and below the mouse.
const TooltipCase tooltipCases[] = {
    { "ExactlyOnTheCentre", { 600, 350 }, false, false },
    { "RightOfAndBelowTheCentre", { 601, 351 }, true, true },
    { "LeftOfAndAboveTheCentre", { 599, 349 }, false, false },
    { "RightOfAndAboveTheCentre", { 900, 200 }, true, false },
    { "LeftOfAndBelowTheCentre", { 300, 500 }, false, true },
};

INSTANTIATE_TEST_SUITE_P (Mouse, LookAndFeelTooltipPlacement, ::testing::ValuesIn (tooltipCases),
                          [] (const auto& c) { return std::string (c.param.name); });

TEST (LookAndFeelTooltip, StaysInsideItsArea)
{
    QuenzilLookAndFeel lnf;
    const juce::String tip ("Attack time of the compressors");
    const juce::Rectangle<int> area (100, 50, 1000, 600);

    // A mouse beyond the top-right corner: moved back inside, against the corner.
    const auto w = lnf.getTooltipBounds (tip, { 300, 200 }, area).getWidth();
    const auto outside = lnf.getTooltipBounds (tip, { 1150, 40 }, area);
    // The area's right edge is 100 + 1000 = 1100, so the tooltip ends there, and y is pulled down
    // to the area's top at 50.
    EXPECT_EQ (outside.getX(), 1100 - w);
    EXPECT_EQ (outside.getY(), 50);

    // Wider than its area: cut to the area's width, starting at its left edge.
    const juce::Rectangle<int> narrow (40, 20, 60, 300);
    const auto cut = lnf.getTooltipBounds (tip, { 45, 30 }, narrow);
    // The mouse (45, 30) is left of and above narrow's centre (70, 170), so the tooltip goes below
    // at 30 + 6 = 36. Its width is cut to the area's 60 px and it starts at x 40.
    EXPECT_EQ (cut.getX(), 40);
    EXPECT_EQ (cut.getWidth(), 60);
    EXPECT_EQ (cut.getY(), 36);

    // A long text is laid out on balanced lines no wider than 400 px.
    const auto longTip = lnf.getTooltipBounds (juce::String::repeatedString ("a few words ", 40), { 300, 200 }, area);
    // The long text is checked only through the result: no wider than 418 px and taller than 48
    // px, so it is broken onto more than one line.
    EXPECT_LE (longTip.getWidth(), 400 + 18);
    EXPECT_GT (longTip.getHeight(), 3 * 16);
}

TEST (LookAndFeelTooltip, LightRoundedPanelWithDarkText)
{
    QuenzilLookAndFeel lnf;
    const auto image = render (160, 30, [&] (juce::Graphics& g) { lnf.drawTooltip (g, "MMMM", 160, 30); });

    // Points 5 px in from both ends are opaque light, so the panel fills the width; the middle
    // columns hold the dark text.
    EXPECT_TRUE (pixelIs (image, 5, 15, light));
    EXPECT_TRUE (pixelIs (image, 155, 15, light));
    EXPECT_GT (darkPixelsIn (image, { 40, 0, 80, 30 }), 20);
    // The corner pixel is less than half opaque because of the rounding.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x80);
}

// ---------------------------------------------------------------------------------------
TEST (LookAndFeelButtons, TextButtonBackgroundOutlineAndCorners)
{
    QuenzilLookAndFeel lnf;
    juce::TextButton button;
    button.setSize (40, 20);
    // An opaque colour, so the 0.9 and 0.5 alpha factors show up directly as the fill's alpha.
    const auto background = juce::Colour (0xff4080c0);

    const auto drawn = [&] (bool highlighted, bool down)
    {
        return render (40, 20, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, background, highlighted, down); });
    };

    const auto normal = drawn (false, false);
    // The fill at the centre is the given colour at 0.9 alpha; when highlighted, that colour is
    // darkened by 0.15. Tolerance 2 allows for rounding.
    EXPECT_TRUE (pixelIs (normal, 20, 10, background.withMultipliedAlpha (0.9f).getARGB(), 2));
    EXPECT_TRUE (pixelIs (drawn (true, false), 20, 10, background.withMultipliedAlpha (0.9f).darker (0.15f).getARGB(), 2));

    // The outline along the top edge: black, and a darker black is still black when down.
    EXPECT_EQ (normal.getPixelAt (20, 0).getBrightness(), 0.0f);
    EXPECT_GT (normal.getPixelAt (20, 0).getAlpha(), 0);

    // Rounded corners unless connected on a side next to them.
    EXPECT_LT (normal.getPixelAt (0, 0).getAlpha(), 0x20);
    // With the left edge connected, both left corners become square and mostly opaque, while the
    // top-right corner stays rounded.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    const auto connected = drawn (false, false);
    EXPECT_GT (connected.getPixelAt (0, 0).getAlpha(), 0x20);
    EXPECT_GT (connected.getPixelAt (0, 19).getAlpha(), 0x20);
    EXPECT_LT (connected.getPixelAt (39, 0).getAlpha(), 0x20);

    // Disabled: half the alpha instead of 0.9.
    button.setConnectedEdges (0);
    button.setEnabled (false);
    // The fill alpha is 0.5 when disabled.
    EXPECT_TRUE (pixelIs (drawn (false, false), 20, 10, background.withMultipliedAlpha (0.5f).getARGB(), 2));
}

TEST (LookAndFeelButtons, ButtonOnePixelWideOrHighGetsNoBackground)
{
    QuenzilLookAndFeel lnf;

    // The picture is larger than the button in both directions, so the whole 30x20 area is
    // checked. ASSERT stops at the first drawn pixel to avoid a flood of failures.
    for (auto size : { juce::Point<int> (1, 20), juce::Point<int> (30, 1) })
    {
        juce::TextButton button;
        button.setSize (size.x, size.y);
        // The button is drawn pressed and bright red, yet nothing may appear.
        const auto image = render (30, 20, [&] (juce::Graphics& g)
                                   { lnf.drawButtonBackground (g, button, juce::Colours::red, false, true); });

        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_TRUE (isClear (image, x, y)) << size.toString() << " at " << x << ", " << y;
    }
}

TEST (LookAndFeelButtons, TextButtonTextInItsOnColourWhateverItsState)
{
    QuenzilLookAndFeel lnf;
    juce::TextButton button ("MMMM");
    // The button is given the look-and-feel so it is used while the button draws; it is detached
    // again before the test ends.
    button.setLookAndFeel (&lnf);
    button.setSize (120, 30);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::red);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::blue);

    const auto countTextPixels = [&] (juce::Colour colour)
    {
        const auto image = render (120, 30, [&] (juce::Graphics& g) { lnf.drawButtonText (g, button, false, false); });
        int count = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 120; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 200 && image.getPixelAt (x, y).withAlpha (1.0f) == colour)
                    ++count;
        return count;
    };

    for (bool on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        // In both toggle states the text comes out in the on colour (red) and never in the off
        // colour (blue).
        EXPECT_GT (countTextPixels (juce::Colours::red), 30) << on;
        EXPECT_EQ (countTextPixels (juce::Colours::blue), 0) << on;
    }

    button.setLookAndFeel (nullptr);
}

TEST (LookAndFeelButtons, ToggleButtonDrawsARoundTickBoxWithADotWhenTicked)
{
    QuenzilLookAndFeel lnf;
    juce::ToggleButton button ("Soft clip");
    button.setLookAndFeel (&lnf);
    button.setBounds (0, 0, 120, 20);

    // fontSize 14, tick box 15.4 at (4, 2.3): circle 10.78 at (2, 5.11), dot 4.78 at (5, 8.11).
    const auto off = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);

    // (7, 10) lies inside the dot from the geometry above, so it is dark only when ticked.
    EXPECT_TRUE (pixelIs (on, 7, 10, dark, 8));
    // The same pixel is clear when unticked, so the circle is hollow.
    EXPECT_TRUE (isClear (off, 7, 10));
    // The circle's edge near x 2 can fall on either pixel column, so the stronger of the two is
    // checked.
    EXPECT_GT (juce::jmax (off.getPixelAt (1, 10).getAlpha(), off.getPixelAt (2, 10).getAlpha()), 0x60); // the circle's left edge
    EXPECT_GT (darkPixelsIn (on, { 20, 0, 100, 20 }), 10); // the text right of the box
    button.setLookAndFeel (nullptr);
}

TEST (LookAndFeelButtons, SmallTickBoxShowsOnlyItsCircle)
{
    QuenzilLookAndFeel lnf;
    juce::Component owner;

    // w 8: box 5.6 under 6, so the dot has size 0.
    const auto image = render (20, 20, [&] (juce::Graphics& g)
                               { lnf.drawTickBox (g, owner, 6.0f, 6.0f, 8.0f, 8.0f, true, true, false, false); });
    // With these numbers by = 6 - 0.5 + 1.2 + 1 = 7.7, so cx = (int) (4 + 2.8) = 6 and cy = (int)
    // (7.7 + 2.8) = 10.
    const float box = 5.6f, bx = 4.0f, by = 6.0f - 0.5f + (8.0f - box) * 0.5f + 1.0f;
    const int cx = (int) (bx + box * 0.5f), cy = (int) (by + box * 0.5f);

    // The box is ticked, yet its centre stays mostly transparent because there is no dot, while
    // the circle's left edge at bx is drawn.
    EXPECT_LT (image.getPixelAt (cx, cy).getAlpha(), 0x40);
    EXPECT_GT (image.getPixelAt ((int) bx, cy).getAlpha(), 0x40);
}

// ---------------------------------------------------------------------------------------
TEST (LookAndFeelCorner, LightGreyMarkOpaqueWithMouseOverElseFaint)
{
    QuenzilLookAndFeel lnf;
    // The black background turns the mark's translucency into a grey level that can be compared
    // exactly.
    const auto over = render (20, 20, [&] (juce::Graphics& g) { lnf.drawCornerResizer (g, 20, 20, true, false); },
                              juce::Colours::black);
    const auto away = render (20, 20, [&] (juce::Graphics& g) { lnf.drawCornerResizer (g, 20, 20, false, false); },
                              juce::Colours::black);
    const auto dragging = render (20, 20, [&] (juce::Graphics& g) { lnf.drawCornerResizer (g, 20, 20, false, true); },
                                  juce::Colours::black);

    // The mark's outer triangle fills the corner of (2, 2, 16, 16).
    EXPECT_TRUE (pixelIs (over, 17, 17, 0xffd3d3d3));
    EXPECT_TRUE (pixelIs (away, 17, 17, 0xff3f3f3f, 1)); // 0x4cd3d3d3 over black
    // Dragging without the mouse over gives the same faint pixel, so dragging alone does not make
    // the mark opaque.
    EXPECT_EQ (dragging.getPixelAt (17, 17), away.getPixelAt (17, 17));

    for (auto* image : { &over, &away })
    {
        // Pixels outside (2, 2, 16, 16) and the corner-side pixel at (6, 6) stay black, so the
        // mark only covers the triangle toward the bottom-right corner.
        EXPECT_TRUE (pixelIs (*image, 1, 1, 0xff000000));
        EXPECT_TRUE (pixelIs (*image, 19, 19, 0xff000000));
        EXPECT_TRUE (pixelIs (*image, 6, 6, 0xff000000));
    }
}

TEST (LookAndFeel, DrawsNothingForComboBoxBodyFrameAndMenuArrows)
{
    QuenzilLookAndFeel lnf;
    juce::ComboBox box;
    box.setSize (50, 20);

    // All three drawing calls share one picture, so a single clear check covers each of them.
    const auto image = render (50, 20, [&] (juce::Graphics& g)
    {
        lnf.drawComboBox (g, 50, 20, true, 30, 0, 20, 20, box);
        lnf.drawResizableFrame (g, 50, 20, juce::BorderSize<int> (3));
        lnf.drawPopupMenuUpDownArrow (g, 50, 20, true);
    });

    // ASSERT stops at the first drawn pixel and reports its coordinates.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_TRUE (isClear (image, x, y)) << x << ", " << y;
}
} // namespace
