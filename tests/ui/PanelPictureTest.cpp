// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the real editor, made by the snapshot program's own code: lamps lit and
// dark with their shadows, lock icons from a stored lock list, the meter switch, the
// colours of title and labels, and the whole panel against the README's picture.
#include "PanelSnapshot.h"
#include "PanelTestSupport.h"

#include "ui/toolkit/EmbeddedArt.h"

#include <gtest/gtest.h>

using namespace zarvex::test;
namespace snapshot = zarvex::snapshot;

namespace
{
using Rect = juce::Rectangle<int>;

/** Mean brightness (0 to 1) of a picture over an area. */
double meanBrightness (const juce::Image& image, Rect area)
{
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getPerceivedBrightness();

    // Averages the perceived brightness over every pixel of the area, so the result stays between
    // 0 and 1; a 21 x 21 area, for instance, divides by 441. An empty area would divide zero by
    // zero, so callers always pass a non-empty one.
    return sum / (area.getWidth() * area.getHeight());
}

/** Pixels of an area within a tolerance of a colour. */
int pixelsNear (const juce::Image& image, Rect area, juce::Colour colour, int tolerance)
{
    // Counts the area's pixels that coloursNear accepts for the colour and tolerance, so the
    // result runs from 0 up to the area's pixel count.
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += coloursNear (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

    return count;
}

/** A picture of a fresh instance's editor at scale 1, after the setup. */
juce::Image pictureOf (const std::function<void (ZarvexAudioProcessor&)>& setUp,
                       std::vector<std::pair<juce::String, juce::String>> parameters = {})
{
    // Each call has a fixture of its own, so each picture comes from a fresh processor in its own
    // data folder. Nothing set on one picture's instance can leak into the next.
    PanelFixture fixture;
    auto& processor = fixture.makeProcessor();

    // The setup runs on the processor before the picture is taken. The parameter pairs go
    // separately into the picture settings that takePicture receives.
    if (setUp)
        setUp (processor);

    snapshot::PictureSettings settings;
    settings.parameters = std::move (parameters);
    juce::String error;
    auto picture = snapshot::takePicture (processor, settings, error);
    // EXPECT rather than ASSERT, because this helper returns a value; callers check isValid again
    // and stop there.
    EXPECT_TRUE (picture.isValid()) << error;
    return picture;
}

// Lamps in panel coordinates, 59 x 59: NR in-out, Direct, Band 1 to 4.
const Rect lampAreas[] = { { 230, 99, 59, 59 }, { 292, 99, 59, 59 }, { 354, 99, 59, 59 },
                           { 416, 99, 59, 59 }, { 478, 99, 59, 59 }, { 540, 99, 59, 59 } };
// Indexed together with lampAreas: each name labels the area at the same index.
const char* const lampNames[] = { "NR in-out", "Direct", "Band 1", "Band 2", "Band 3", "Band 4" };
} // namespace

TEST (PanelPicture, LampsLightWhileTheirPathWorksAndShadowsLieOverTheDarkOnes)
{
    const std::vector<std::pair<juce::String, juce::String>> allOff { { "DSP Bypass", "0" }, { "Direct ", "0" },
                                                                      { "Band 2 Mute", "0" } };
    const std::vector<std::pair<juce::String, juce::String>> state { { "DSP Bypass", "1" }, { "Direct ", "1" },
                                                                     { "Band 2 Mute", "1" } };
    // The two pictures differ only in the three parameters, so any change between them comes from
    // those.
    const auto base = pictureOf ({}, allOff);
    const auto changed = pictureOf ({}, state);
    ASSERT_TRUE (base.isValid() && changed.isValid());

    // NR goes dark (bypassed), Direct lights, Band 2 goes dark (muted); the rest stays.
    const bool changes[] = { true, true, false, true, false, false };
    // Both tables follow lampAreas order. NR, for example, changes and is dark in the changed
    // picture, so its centre must lose more than 0.1 brightness.
    const bool litInChanged[] = { false, true, true, false, true, true };

    for (size_t i = 0; i < std::size (lampAreas); ++i)
    {
        SCOPED_TRACE (lampNames[i]);
        const auto lamp = lampAreas[i];
        // Only the lamp's middle is measured for brightness. For the NR lamp at (230, 99, 59, 59)
        // that is (249, 118, 21, 21), because (59 - 21) / 2 = 19.
        const auto centre = lamp.withSizeKeepingCentre (21, 21);

        if (changes[i])
        {
            EXPECT_GT (meanDifference (base, changed, lamp), 8.0);
            const double before = meanBrightness (base, centre), after = meanBrightness (changed, centre);
            EXPECT_GT (litInChanged[i] ? after - before : before - after, 0.1) << "lit is brighter than dark";
        }
        else
        {
            // Lamps whose state stays the same must look nearly identical, which also shows that
            // neighbouring lamps do not bleed into each other.
            EXPECT_LT (meanDifference (base, changed, lamp), 0.5);
        }
    }
}

TEST (PanelPicture, ShadowsShowExactlyOverTheDarkLamps)
{
    PanelFixture fixture;
    auto& processor = fixture.makeProcessor();

    for (const auto& [name, value] : { std::pair { "DSP Bypass", "1" }, std::pair { "Direct ", "1" }, std::pair { "Band 2 Mute", "1" } })
        ASSERT_TRUE (snapshot::setParameter (processor, name, value).wasOk());

    auto& editor = fixture.openEditor();
    juce::String error;
    const auto withShadows = snapshot::drawEditor (editor, snapshot::Rendering::software, error);
    ASSERT_TRUE (withShadows.isValid()) << error;

    for (auto& shadow : fixture.panel().lampShadows)
        shadow.setVisible (false);

    // The same editor is drawn again with every lamp shadow hidden, so the two pictures can differ
    // only where a shadow was drawn.
    const auto without = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
    const int shadowX[] = { 228, 289, 351, 412, 473, 534 };
    // The shadows must show over NR (bypassed) and Band 2 (muted), the dark lamps, and nowhere
    // else. Each area starts a few pixels left of and below its lamp and is 64 pixels square.
    const bool shadowShown[] = { true, false, false, true, false, false };

    for (size_t i = 0; i < std::size (shadowX); ++i)
    {
        SCOPED_TRACE (lampNames[i]);
        const Rect shadow (shadowX[i], 108, 64, 64);

        if (shadowShown[i])
        {
            EXPECT_GT (meanDifference (withShadows, without, shadow), 2.0);
            EXPECT_LT (meanBrightness (withShadows, shadow), meanBrightness (without, shadow)) << "a shadow darkens";
        }
        else
        {
            // Where no shadow was visible, hiding it must change no pixel at all, hence an exact
            // zero.
            EXPECT_EQ (meanDifference (withShadows, without, shadow), 0.0);
        }
    }
}

TEST (PanelPicture, StoredLocksShowLockIcons)
{
    const auto unlocked = pictureOf ({});
    const auto locked = pictureOf ([] (ZarvexAudioProcessor& p) { p.setLockedParameters ({ "Comp Attack", "Band 3 Mute", "Input" }); });
    ASSERT_TRUE (unlocked.isValid() && locked.isValid());

    // What a lock icon over the unlocked picture looks like.
    auto expected = unlocked.createCopy();
    const auto lockImage = quenzil::EmbeddedArt::loadImage ("lock.png");
    ASSERT_TRUE (lockImage.isValid());

    struct Place
    {
        const char* name;
        juce::Point<int> control;   // top-left corner of the control
        bool locked;
    };

    // Three locked controls and three unlocked ones of the same kinds (knob, lamp, big knob), so
    // each kind is checked both ways.
    const Place places[] = { { "Comp Attack", { 231, 242 }, true }, { "Band 3 Mute", { 478, 99 }, true },
                             { "Input", { 674, 94 }, true }, { "Comp Release", { 292, 242 }, false },
                             { "Band 2 Mute", { 416, 99 }, false }, { "Output", { 876, 94 }, false } };

    {
        // The block ends the Graphics before expected is read below.
        juce::Graphics g (expected);

        for (const auto& place : places)
            if (place.locked)
                g.drawImage (lockImage, Rect (place.control.x + 2, place.control.y + 2, 13, 13).toFloat(),
                             juce::RectanglePlacement::centred);
    }

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.name);
        const Rect icon (place.control.x + 2, place.control.y + 2, 13, 13);

        if (place.locked)
        {
            EXPECT_GT (meanDifference (unlocked, locked, icon), 5.0);
            // Locked areas must change a good deal, and they must match the expected icon drawing
            // closely.
            EXPECT_LT (meanDifference (expected, locked, icon), 3.0);
        }
        else
        {
            EXPECT_EQ (meanDifference (unlocked, locked, icon), 0.0);
        }
    }
}

TEST (PanelPicture, MeterSwitchShowsItsSource)
{
    // The switch area in panel coordinates. meterSource 0 and 1 are the input and output positions
    // this test compares.
    const Rect switchArea (51, 251, 93, 39);
    const auto input = pictureOf ([] (ZarvexAudioProcessor& p) { p.meterSource = 0; });
    const auto output = pictureOf ([] (ZarvexAudioProcessor& p) { p.meterSource = 1; });
    ASSERT_TRUE (input.isValid() && output.isValid());

    EXPECT_GT (meanDifference (input, output, switchArea), 5.0);

    // Each picture shows its own switch image, scaled to the switch: where that image is
    // opaque the picture is much nearer to it than to the other image.
    const auto scaledImage = [&] (const char* fileName)
    {
        const auto source = quenzil::EmbeddedArt::loadImage (fileName);
        EXPECT_TRUE (source.isValid()) << fileName;
        // Rescaled to the switch's 93 x 39 and converted to ARGB, so its pixels line up one to one
        // with the switch area of the picture.
        return source.rescaled (switchArea.getWidth(), switchArea.getHeight(), juce::Graphics::highResamplingQuality)
                   .convertedToFormat (juce::Image::ARGB);
    };

    const auto offImage = scaledImage ("switch_off.png");
    const auto onImage = scaledImage ("switch_on.png");

    // Mean channel difference (0 to 255) between the picture's switch area and the expected image.
    // Only pixels opaque in both switch images count, so the panel behind any transparent part
    // plays no role.
    const auto distance = [&] (const juce::Image& picture, const juce::Image& expected)
    {
        double sum = 0.0;
        int opaque = 0;

        for (int y = 0; y < expected.getHeight(); ++y)
        {
            for (int x = 0; x < expected.getWidth(); ++x)
            {
                const auto e = expected.getPixelAt (x, y);
                // The other image is picked by address, which works because expected is always
                // offImage or onImage passed by reference.
                const auto o = (&expected == &offImage ? onImage : offImage).getPixelAt (x, y);

                if (e.getAlpha() < 255 || o.getAlpha() < 255)
                    continue;

                const auto actual = picture.getPixelAt (switchArea.getX() + x, switchArea.getY() + y);
                sum += (std::abs (e.getRed() - actual.getRed()) + std::abs (e.getGreen() - actual.getGreen())
                        + std::abs (e.getBlue() - actual.getBlue())) / 3.0;
                ++opaque;
            }
        }

        // At least 1000 of the 3627 pixels must be compared, so the mean does not rest on a few
        // pixels; jmax guards the division if none are.
        EXPECT_GT (opaque, 1000);
        return sum / juce::jmax (1, opaque);
    };

    const double inputToOff = distance (input, offImage), inputToOn = distance (input, onImage);
    const double outputToOn = distance (output, onImage), outputToOff = distance (output, offImage);
    EXPECT_LT (inputToOff, 8.0);
    EXPECT_LT (outputToOn, 8.0);
    // Each picture must be less than half as far from its own image as from the other one.
    EXPECT_LT (inputToOff * 2.0, inputToOn) << "input shows the off picture";
    EXPECT_LT (outputToOn * 2.0, outputToOff) << "output shows the on picture";
}

TEST (PanelPicture, TitleAndLabelsInTheirColours)
{
    const auto picture = pictureOf ({});
    ASSERT_TRUE (picture.isValid());

    struct Text
    {
        const char* name;
        Rect area;          // inside the label, clear of other drawings
        juce::Colour colour; // the text colour
        bool dark;           // dark text on a light ground
    };

    const Text texts[] = {
        { "title", { 45, 5, 90, 36 }, juce::Colour (0xff252527), true },
        { "BANDS above the lamps", { 354, 59, 248, 24 }, juce::Colour (0xff252527), true },
        { "COMP", { 230, 200, 125, 24 }, juce::Colour (0xff252527), true },
        { "input", { 664, 66, 90, 24 }, juce::Colour (0xffd2d2d2), false },
        { "output", { 866, 66, 90, 24 }, juce::Colour (0xffd2d2d2), false },
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.name);

        // Glyph cores take the text colour exactly; edges blend towards the ground.
        EXPECT_GT (pixelsNear (picture, text.area, text.colour, 4), 25);

        // The search starts at the opposite end, 1 for dark text and 0 for light text, and then
        // keeps the darkest or lightest pixel of the area. That extreme must match the text
        // colour, so nothing in the area goes beyond the glyph cores.
        float extreme = text.dark ? 1.0f : 0.0f;

        for (int y = text.area.getY(); y < text.area.getBottom(); ++y)
            for (int x = text.area.getX(); x < text.area.getRight(); ++x)
            {
                const float b = picture.getPixelAt (x, y).getPerceivedBrightness();
                extreme = text.dark ? juce::jmin (extreme, b) : juce::jmax (extreme, b);
            }

        EXPECT_NEAR (extreme, text.colour.getPerceivedBrightness(), 0.02f) << "nothing darker or lighter than the text";
    }
}

TEST (PanelPicture, WholePanelMatchesTheReadmePicture)
{
    // ZARVEX_SOURCE_DIR is pasted in front of the path as a string literal. The reference is
    // converted to ARGB so its pixels read the same way as the picture's.
    const auto reference = juce::ImageFileFormat::loadFrom (juce::File (ZARVEX_SOURCE_DIR "/docs/zarvex-panel.png"))
                               .convertedToFormat (juce::Image::ARGB);
    ASSERT_TRUE (reference.isValid());

    const auto picture = pictureOf ({});
    ASSERT_TRUE (picture.isValid());
    // Equal bounds are needed because the loop below reads both images at the same coordinates.
    ASSERT_EQ (picture.getBounds(), reference.getBounds());

    // Small differences in font rendering between machines are tolerated: the picture
    // must agree nearly everywhere, and on average very closely.
    int farOff = 0;

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            farOff += coloursNear (picture.getPixelAt (x, y), reference.getPixelAt (x, y), 40) ? 0 : 1;

    EXPECT_LT (meanDifference (picture, reference, picture.getBounds()), 1.5);
    // Integer division: a 1000 x 400 picture, for example, allows fewer than 2000 pixels outside
    // the tolerance of 40.
    EXPECT_LT (farOff, picture.getWidth() * picture.getHeight() / 200) << "more than 0.5 % of the pixels differ clearly";
}
