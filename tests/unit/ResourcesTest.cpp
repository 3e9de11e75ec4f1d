// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded files: every identifier with its file name, format and pixel size, the
// film strips, the noise loop and the icons.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"
#include "core/resources/EmbeddedResources.h"
#include "core/resources/FilmStrips.h"
#include "core/ZarvexAudioProcessor.h"
#include "ui/editor/SharedPanelImages.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <thread>

namespace zr = zarvex::resources;

namespace
{
// Each kind selects the checks that EachFileHasItsFormatAndSize applies; the PNG kinds differ only
// in the header's bit depth and colour type.
enum class Kind
{
    png8Palette,
    png4Palette,
    png1Palette,
    pngRgba,
    pngGreyAlpha,
    progressiveJpeg,
    svg,
    trueType,
    wav
};

// One row per embedded file: its table identifier, its file name, the kind that picks its checks,
// and its expected size.
struct Expected
{
    const char* identifier;
    const char* fileName;
    Kind kind;
    // 0 for the fonts and the WAV file, whose sizes are not checked.
    int width, height; // pixels for images; view box size for icons
};

// HoldsExactlyTheExpectedFiles compares the resource count and each identifier against this table,
// so adding or removing a resource needs its row here. Each strip's height is 129 frames: 129 ×
// 140 = 18060, 129 × 120 = 15480, 129 × 98 = 12642 and 129 × 80 = 10320.
const Expected expectedResources[] = {
    { "big_knob_png", "big_knob.png", Kind::png8Palette, 140, 18060 },
    { "bare_png", "bare.png", Kind::png8Palette, 120, 15480 },
    { "small_knob_png", "small_knob.png", Kind::png8Palette, 98, 12642 },
    { "meter_png", "meter.png", Kind::png8Palette, 252, 10320 },
    { "background_png", "background.png", Kind::png8Palette, 2000, 380 },
    { "background_2_png", "background_2.png", Kind::png8Palette, 2000, 660 },
    { "Schematics_jpg", "Schematics.jpg", Kind::progressiveJpeg, 2000, 660 },
    { "brindlewaxLtd_png", "brindlewaxLtd.png", Kind::png1Palette, 635, 249 },
    { "green_on_png", "green_on.png", Kind::png8Palette, 119, 119 },
    { "green_off_png", "green_off.png", Kind::png8Palette, 119, 119 },
    { "blue_on_png", "blue_on.png", Kind::png8Palette, 119, 119 },
    { "blue_off_png", "blue_off.png", Kind::png8Palette, 119, 119 },
    { "white_on_png", "white_on.png", Kind::png8Palette, 119, 119 },
    { "white_off_png", "white_off.png", Kind::png8Palette, 119, 119 },
    { "orange_on_png", "orange_on.png", Kind::png8Palette, 119, 119 },
    { "orange_off_png", "orange_off.png", Kind::png8Palette, 119, 119 },
    { "red_on_png", "red_on.png", Kind::png8Palette, 119, 119 },
    { "red_off_png", "red_off.png", Kind::png8Palette, 119, 119 },
    { "yellow_on_png", "yellow_on.png", Kind::png8Palette, 119, 119 },
    { "yellow_off_png", "yellow_off.png", Kind::png8Palette, 119, 119 },
    { "switch_on_png", "switch_on.png", Kind::pngRgba, 186, 79 },
    { "switch_off_png", "switch_off.png", Kind::pngRgba, 186, 79 },
    { "shadow_png", "shadow.png", Kind::png8Palette, 64, 64 },
    { "big_knob_shadow_png", "big_knob_shadow.png", Kind::pngGreyAlpha, 141, 140 },
    { "small_knob_shadow_png", "small_knob_shadow.png", Kind::pngGreyAlpha, 98, 98 },
    { "prev_on_2x_png", "prev_on_2x.png", Kind::pngGreyAlpha, 42, 24 },
    { "prev_off_2x_png", "prev_off_2x.png", Kind::pngGreyAlpha, 42, 24 },
    { "next_on_2x_png", "next_on_2x.png", Kind::pngGreyAlpha, 42, 24 },
    { "next_off_2x_png", "next_off_2x.png", Kind::pngGreyAlpha, 42, 24 },
    { "save_on_2x_png", "save_on_2x.png", Kind::png8Palette, 62, 50 },
    { "save_off_2x_png", "save_off_2x.png", Kind::png8Palette, 62, 50 },
    { "delete_on_2x_png", "delete_on_2x.png", Kind::pngRgba, 62, 50 },
    { "delete_off_2x_png", "delete_off_2x.png", Kind::pngRgba, 62, 50 },
    { "random_on_2x_png", "random_on_2x.png", Kind::png8Palette, 62, 50 },
    { "random_off_2x_png", "random_off_2x.png", Kind::png8Palette, 62, 50 },
    { "bell_on_2x_png", "bell_on_2x.png", Kind::pngGreyAlpha, 40, 40 },
    { "bell_off_2x_png", "bell_off_2x.png", Kind::pngGreyAlpha, 40, 40 },
    { "more_on_2x_png", "more_on_2x.png", Kind::png4Palette, 40, 40 },
    { "more_off_2x_png", "more_off_2x.png", Kind::png4Palette, 40, 40 },
    { "bypass_on_2x_png", "bypass_on_2x.png", Kind::pngGreyAlpha, 40, 40 },
    { "bypass_off_2x_png", "bypass_off_2x.png", Kind::pngGreyAlpha, 40, 40 },
    { "lock_png", "lock.png", Kind::pngRgba, 64, 64 },
    { "unlock_png", "unlock.png", Kind::pngRgba, 64, 64 },
    { "brindlewaxlogo_svg", "brindlewax-logo.svg", Kind::svg, 1500, 1500 },
    { "discord_svg", "discord.svg", Kind::svg, 640, 512 },
    { "instagram_svg", "instagram.svg", Kind::svg, 448, 512 },
    { "twitter_svg", "twitter.svg", Kind::svg, 512, 512 },
    { "facebook_svg", "facebook.svg", Kind::svg, 512, 512 },
    { "youtube_svg", "youtube.svg", Kind::svg, 576, 512 },
    { "newspaper_svg", "newspaper.svg", Kind::svg, 576, 512 },
    { "download_svg", "download.svg", Kind::svg, 512, 512 },
    { "mehblank_svg", "meh-blank.svg", Kind::svg, 496, 512 },
    { "locksolid_svg", "lock-solid.svg", Kind::svg, 448, 512 },
    { "unlocksolid_svg", "unlock-solid.svg", Kind::svg, 448, 512 },
    { "corner_svg", "corner.svg", Kind::svg, 512, 512 },
    { "OpenSansRegular_ttf", "OpenSans-Regular.ttf", Kind::trueType, 0, 0 },
    { "OpenSansBold_ttf", "OpenSans-Bold.ttf", Kind::trueType, 0, 0 },
    { "noiserecording_wav", "noise-recording.wav", Kind::wav, 0, 0 },
};

// Reads the data as unsigned bytes, so comparisons with values such as 0x89 do not depend on
// whether char is signed.
const auto* bytesOf (const zr::EmbeddedResource& r)
{
    return reinterpret_cast<const juce::uint8*> (r.data);
}

// PNG stores its header integers big-endian, most significant byte first.
juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return juce::ByteOrder::bigEndianInt (p);
}

// Returns false for data shorter than the magic, so it never reads past the end; an empty list
// matches anything.
bool startsWith (const zr::EmbeddedResource& r, std::initializer_list<int> magic)
{
    if (r.size < (int) magic.size())
        return false;

    size_t i = 0;
    for (int byte : magic)
        if (bytesOf (r)[i++] != (juce::uint8) byte)
            return false;

    return true;
}

// Bit depth and colour type of a PNG header: (8, 3) palette, (8, 6) RGBA, (8, 4) grey + alpha.
void expectPngHeader (const zr::EmbeddedResource& r, int width, int height, int bitDepth, int colourType)
{
    // Layout: an 8-byte signature, the chunk length at 8 and the chunk type at 12, then the IHDR
    // width at 16, height at 20, bit depth at 24 and colour type at 25; the signature, the IHDR
    // chunk and its CRC take 33 bytes. A failed ASSERT here returns only from this helper, and the
    // calling test goes on.
    ASSERT_TRUE (startsWith (r, { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }));
    ASSERT_GT (r.size, 33);
    const auto* p = bytesOf (r);
    EXPECT_EQ (std::memcmp (p + 12, "IHDR", 4), 0);
    EXPECT_EQ ((int) bigEndian32 (p + 16), width);
    EXPECT_EQ ((int) bigEndian32 (p + 20), height);
    EXPECT_EQ ((int) p[24], bitDepth);
    EXPECT_EQ ((int) p[25], colourType);
}

// Uses the explicit size, so the data needs no terminating zero.
juce::String textOf (const zr::EmbeddedResource& r)
{
    return juce::String::fromUTF8 (r.data, r.size);
}

// The stream reads the embedded bytes in place without copying them, and the reader owns the
// stream; the result is null when the data does not parse as WAV, which each caller checks.
std::unique_ptr<juce::AudioFormatReader> openNoiseLoop()
{
    const auto r = zr::findByIdentifier ("noiserecording_wav");
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (r.data, (size_t) r.size, false), true));
}
} // namespace

TEST (ResourcesTable, HoldsExactlyTheExpectedFiles)
{
    // An extra resource fails the count and is also named by the loop below; a missing one shows
    // only in the count.
    EXPECT_EQ (zr::getNumResources(), (int) std::size (expectedResources));

    for (int i = 0; i < zr::getNumResources(); ++i)
    {
        const juce::String id (zr::getIdentifier (i));
        const auto* match = std::find_if (std::begin (expectedResources), std::end (expectedResources),
                                          [&] (const Expected& e) { return id == e.identifier; });
        EXPECT_NE (match, std::end (expectedResources)) << "unexpected resource " << id;
    }

    // Indexes -1 and getNumResources() are the first out of range on each side, and both must give
    // nullptr; unknown or null names give an invalid resource.
    EXPECT_EQ (zr::getIdentifier (-1), nullptr);
    EXPECT_EQ (zr::getIdentifier (zr::getNumResources()), nullptr);
    EXPECT_FALSE (zr::findByIdentifier ("missing_png").isValid());
    EXPECT_FALSE (zr::findByIdentifier (nullptr).isValid());
    EXPECT_FALSE (zr::findByFileName ("missing.png").isValid());
}

// Identifiers follow the file names with dashes dropped and the dot turned into an underscore,
// e.g. "meh-blank.svg" becomes "mehblank_svg". The mapping must hold both ways, and both lookups
// must return the same pointer and size, not merely equal bytes.
TEST (ResourcesTable, IdentifiersFollowFileNames)
{
    for (const auto& e : expectedResources)
    {
        SCOPED_TRACE (e.identifier);
        EXPECT_EQ (zr::identifierForFileName (e.fileName), e.identifier);
        EXPECT_EQ (zr::getFileName (e.identifier), e.fileName);

        const auto byId = zr::findByIdentifier (e.identifier);
        const auto byName = zr::findByFileName (e.fileName);
        ASSERT_TRUE (byId.isValid());
        EXPECT_EQ (byId.data, byName.data);
        EXPECT_EQ (byId.size, byName.size);
    }

    // The generated constants are the same bytes the table hands out.
    EXPECT_EQ (zr::findByIdentifier ("big_knob_png").data, BinaryData::big_knob_png);
    // Sizes are compared for a font and for the WAV file, besides the PNG's data pointer.
    EXPECT_EQ (zr::findByIdentifier ("OpenSansBold_ttf").size, BinaryData::OpenSansBold_ttfSize);
    EXPECT_EQ (zr::findByIdentifier ("noiserecording_wav").size, BinaryData::noiserecording_wavSize);
}

TEST (ResourcesFormats, EachFileHasItsFormatAndSize)
{
    for (const auto& e : expectedResources)
    {
        SCOPED_TRACE (e.fileName);
        const auto r = zr::findByIdentifier (e.identifier);
        ASSERT_TRUE (r.isValid());

        switch (e.kind)
        {
            // IHDR colour type 3 is a palette; 8, 4 and 1 are its bit depths.
            case Kind::png8Palette: expectPngHeader (r, e.width, e.height, 8, 3); break;
            case Kind::png4Palette: expectPngHeader (r, e.width, e.height, 4, 3); break;
            case Kind::png1Palette: expectPngHeader (r, e.width, e.height, 1, 3); break;
            // Colour type 6 is RGBA and colour type 4 is grey with alpha, both at 8 bits.
            case Kind::pngRgba: expectPngHeader (r, e.width, e.height, 8, 6); break;
            case Kind::pngGreyAlpha: expectPngHeader (r, e.width, e.height, 8, 4); break;
            case Kind::progressiveJpeg:
            {
                // A JPEG starts with the start-of-image marker followed by the next marker's 0xff;
                // the search then looks for 0xff 0xc2, the progressive frame marker, anywhere in
                // the file.
                ASSERT_TRUE (startsWith (r, { 0xff, 0xd8, 0xff }));
                // The casts keep 0xff from being a narrowing error inside braces where char is
                // signed.
                const char progressiveFrame[] = { (char) 0xff, (char) 0xc2 };
                EXPECT_NE (std::search (r.data, r.data + r.size, progressiveFrame, progressiveFrame + 2),
                           r.data + r.size);
                break;
            }
            case Kind::svg:
            {
                // The root must be svg, and viewBox must be exactly "0 0 W H", e.g. "0 0 640 512"
                // for the 640 × 512 icon.
                const auto xml = juce::parseXML (textOf (r));
                ASSERT_NE (xml, nullptr);
                EXPECT_TRUE (xml->hasTagName ("svg"));
                EXPECT_EQ (xml->getStringAttribute ("viewBox"),
                           "0 0 " + juce::String (e.width) + " " + juce::String (e.height));
                break;
            }
            // A TrueType file begins with version 0x00010000, and a WAV file with the RIFF chunk
            // id.
            case Kind::trueType: EXPECT_TRUE (startsWith (r, { 0x00, 0x01, 0x00, 0x00 })); break;
            case Kind::wav: EXPECT_TRUE (startsWith (r, { 'R', 'I', 'F', 'F' })); break;
        }

        // The raster kinds are also decoded by JUCE, so the size read from the header must agree
        // with what the decoder produces.
        if (e.kind != Kind::svg && e.kind != Kind::trueType && e.kind != Kind::wav)
        {
            const auto image = juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), e.width);
            EXPECT_EQ (image.getHeight(), e.height);
        }
    }
}

// Samples every 7th pixel along each axis and requires alpha 0; the first sample that is not fully
// transparent ends the test and prints its coordinates.
TEST (ResourcesFormats, HotspotIsFullyTransparent)
{
    const auto r = zr::findByIdentifier ("brindlewaxLtd_png");
    const auto image = juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size);
    ASSERT_TRUE (image.isValid());
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

// Each font is loaded from memory, and its reported name must contain the expected family name.
TEST (ResourcesFormats, FontsLoadAsTypefaces)
{
    for (const char* id : { "OpenSansRegular_ttf", "OpenSansBold_ttf" })
    {
        const auto r = zr::findByIdentifier (id);
        const auto typeface = juce::Typeface::createSystemTypefaceFor (r.data, (size_t) r.size);
        ASSERT_NE (typeface, nullptr) << id;
        EXPECT_TRUE (typeface->getName().containsIgnoreCase ("Open Sans")) << id;
    }
}

TEST (ResourcesFilmStrips, DecodeTo129FramesOfTheirSize)
{
    using zr::FilmStrip;
    const zr::SharedFilmStrips strips;

    struct Case
    {
        FilmStrip strip;
        int frameWidth, frameHeight;
    };

    // The frame size of each strip; the meter frame is wider than it is tall, 252 × 80.
    for (const auto& c : { Case { FilmStrip::bigKnob, 140, 140 }, Case { FilmStrip::bare, 120, 120 },
                           Case { FilmStrip::smallKnob, 98, 98 }, Case { FilmStrip::meter, 252, 80 } })
    {
        SCOPED_TRACE (zr::getFilmStripFileName (c.strip));
        const auto image = strips.get (c.strip);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.frameWidth);
        // Frames are stacked vertically, so the strip is filmStripFrames frame heights tall.
        EXPECT_EQ (image.getHeight(), zr::filmStripFrames * c.frameHeight);
        EXPECT_EQ (zr::getFilmStripFrameSize (c.strip), juce::Rectangle<int> (c.frameWidth, c.frameHeight));

        // The first and the last frame show the control at opposite ends.
        const auto first = image.getClippedImage ({ 0, 0, c.frameWidth, c.frameHeight });
        // The last frame starts at row 128 × the frame height, e.g. row 17920 for the 140-pixel
        // knob.
        const auto last = image.getClippedImage ({ 0, 128 * c.frameHeight, c.frameWidth, c.frameHeight });
        int differing = 0;
        for (int y = 0; y < c.frameHeight; ++y)
            for (int x = 0; x < c.frameWidth; ++x)
                differing += first.getPixelAt (x, y) != last.getPixelAt (x, y) ? 1 : 0;
        // More than 1 % of the pixels must differ, e.g. over 196 of the 19600 in a 140 × 140
        // frame.
        EXPECT_GT (differing, c.frameWidth * c.frameHeight / 100);
    }
}

// Equal pixel data pointers mean both holders hand out one decoded copy, not two equal ones.
TEST (ResourcesFilmStrips, SecondHolderSharesTheDecodedPixels)
{
    using zr::FilmStrip;
    const zr::SharedFilmStrips first;
    const zr::SharedFilmStrips second;

    for (auto strip : { FilmStrip::bigKnob, FilmStrip::bare, FilmStrip::smallKnob, FilmStrip::meter })
    {
        const auto a = first.get (strip);
        const auto b = second.get (strip);
        ASSERT_TRUE (a.isValid());
        EXPECT_EQ (a.getPixelData(), b.getPixelData());
    }
}

// areDecoded is process-wide, so it starts false only if no holder from an earlier test is still
// alive.
TEST (ResourcesFilmStrips, DecodedOnTheFirstRequestNotByMakingAnInstance)
{
    // A host's scan makes an instance and never opens its editor: that must decode nothing.
    ASSERT_FALSE (zr::SharedFilmStrips::areDecoded()) << "nothing else in this test holds the strips";

    {
        // Making the processor alone must not decode; asking it for the big knob strip must.
        ZarvexAudioProcessor processor;
        EXPECT_FALSE (zr::SharedFilmStrips::areDecoded());

        const auto strip = processor.getBigKnobImage();
        EXPECT_TRUE (zr::SharedFilmStrips::areDecoded());
        EXPECT_EQ (strip.getHeight(), zr::filmStripFrames * 140);
    }

    EXPECT_FALSE (zr::SharedFilmStrips::areDecoded()) << "freed with the last holder that asked";
}

TEST (ResourcesFilmStrips, FramesAreSubImagesOfTheStripSharedByEveryHolder)
{
    using zr::FilmStrip;
    const zr::SharedFilmStrips first;
    const zr::SharedFilmStrips second;

    for (auto strip : { FilmStrip::bigKnob, FilmStrip::bare, FilmStrip::smallKnob, FilmStrip::meter })
    {
        SCOPED_TRACE (zr::getFilmStripFileName (strip));
        const auto image = first.get (strip);
        const auto& frames = first.getFrames (strip);
        const auto size = zr::getFilmStripFrameSize (strip);
        ASSERT_EQ (frames.size(), zr::filmStripFrames);

        const juce::Image::BitmapData whole (image, juce::Image::BitmapData::readOnly);

        for (int frame = 0; frame < frames.size(); ++frame)
        {
            ASSERT_EQ (frames[frame].getBounds(), size);

            // Frame k is the strip's pixels from row k x frame height, not a copy.
            const juce::Image::BitmapData part (frames[frame], juce::Image::BitmapData::readOnly);
            // Frame k's first row must be the strip's row k × the frame height, e.g. row 240 for
            // frame 3 of the 80-pixel meter, which shows that frames share the strip's memory.
            EXPECT_EQ (part.data, whole.getLinePointer (frame * size.getHeight()));

            // Every holder gets the very same frame images.
            EXPECT_EQ (second.getFrames (strip)[frame].getPixelData(), frames[frame].getPixelData());
        }
    }
}

// ---------------------------------------------------------------------------------------
// Two editors opening at once

struct TimeSpent
{
    double cpuMs = 0.0;  // on the asking thread
    double wallMs = 0.0;
};

// Reads the POSIX per-thread CPU clock and converts it to milliseconds: 1 s plus 500000 ns gives
// 1000.5 ms.
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/** Two threads ask at the same moment, each through its own holder; what each spent
    in its request. */
std::array<TimeSpent, 2> askTogether (const std::function<void (int)>& ask)
{
    // Start barrier: each thread counts itself into ready and yields until go is set, and the main
    // thread sets go only once both have counted in, so both requests start as close together as
    // the scheduler allows.
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    std::array<TimeSpent, 2> spent;

    const auto run = [&] (int which)
    {
        ++ready;

        while (! go.load())
            std::this_thread::yield();

        // Timing starts after the barrier, so time spent waiting on go is not counted.
        const double cpu = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        ask (which);
        // Each thread writes only its own slot, and the main thread reads both slots after
        // joining.
        spent[(size_t) which].wallMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        spent[(size_t) which].cpuMs = threadCpuMs() - cpu;
    };

    // The threads capture locals by reference; joining both before returning keeps those locals
    // alive while they are used.
    std::thread first (run, 0), second (run, 1);

    while (ready.load() < 2)
        std::this_thread::yield();

    go = true;
    first.join();
    second.join();
    return spent;
}

/** True when a thread used no more than a small share of the time it spent asking:
    a thread that sleeps while it waits, even on a loaded machine, where a sleeping
    thread still uses no processor time. One that spins uses all it is given. */
bool usedLittleProcessorTime (const TimeSpent& spent)
{
    // Allows 5 ms plus a quarter of the wall time, e.g. 30 ms of processor time for a 100 ms
    // request; a thread that spins through the whole request uses close to its wall time and
    // fails.
    return spent.cpuMs < 5.0 + 0.25 * spent.wallMs;
}

// Used in failure messages: processor and wall time for thread 0, then for thread 1.
std::string describe (const std::array<TimeSpent, 2>& spent)
{
    std::string text;

    for (const auto& s : spent)
        text += std::to_string (s.cpuMs) + " ms of processor time in " + std::to_string (s.wallMs) + " ms; ";

    return text;
}

TEST (ResourcesSharedImages, FilmStripsAskedByTwoThreadsAtOnceDecodeOnceWhileTheOtherSleeps)
{
    // areDecoded is process-wide, so this fails if an earlier test left a holder alive.
    ASSERT_FALSE (zr::SharedFilmStrips::areDecoded()) << "nothing else in this test holds the strips";

    std::array<zr::SharedFilmStrips, 2> holders;
    std::array<juce::Image, 2> images;
    // Each thread asks its own holder for the meter strip at the same moment.
    const auto spent = askTogether ([&] (int which) { images[(size_t) which] = holders[(size_t) which].get (zr::FilmStrip::meter); });

    // The strips decode on threads of their own: the thread that started them waits
    // for them, and the other one waits for it.
    EXPECT_TRUE (usedLittleProcessorTime (spent[0]) && usedLittleProcessorTime (spent[1])) << describe (spent);
    ASSERT_TRUE (images[0].isValid());
    EXPECT_EQ (images[0].getPixelData(), images[1].getPixelData()) << "decoded once, shared by both";
}

TEST (ResourcesSharedImages, PanelPicturesAskedByTwoThreadsAtOnceDecodeOnceWhileTheOtherSleeps)
{
    // A picture decodes on the thread that asked first; the other one waits for it. A
    // waiter that spins does not always show it (a lock may spin only while its holder
    // runs), so the pictures are decoded afresh several times.
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        // Each round's holders are destroyed at the end of the loop body, and the count must be
        // back at 0 before the next round, so every round decodes afresh.
        ASSERT_EQ (SharedPanelImages::getNumDecoded(), 0) << "nothing else in this test holds the pictures";

        std::array<SharedPanelImages, 2> holders;
        std::array<juce::Image, 2> images;
        const auto spent = askTogether ([&] (int which) { images[(size_t) which] = holders[(size_t) which].get ("background_2.png"); });

        // OR rather than AND: the thread that decodes does real work, so only the waiting one must
        // stay idle, and which thread decodes varies.
        ASSERT_TRUE (usedLittleProcessorTime (spent[0]) || usedLittleProcessorTime (spent[1])) << describe (spent);
        ASSERT_TRUE (images[0].isValid());
        ASSERT_EQ (images[0].getPixelData(), images[1].getPixelData()) << "decoded once, shared by both";
        // Exactly one picture was decoded for the two requests.
        ASSERT_EQ (SharedPanelImages::getNumDecoded(), 1);
    }
}

TEST (ResourcesNoise, WavHasTheRecordedFormat)
{
    // The exact byte size of the embedded file; any change to its encoding changes this number.
    EXPECT_EQ (zr::findByIdentifier ("noiserecording_wav").size, 859578);

    const auto reader = openNoiseLoop();
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    // 286511 samples at 44100 Hz is about 6.5 s of mono audio.
    EXPECT_EQ (reader->lengthInSamples, 286511);
}

TEST (ResourcesNoise, IsQuietNoiseThatLoopsWithoutAClick)
{
    const auto reader = openNoiseLoop();
    ASSERT_NE (reader, nullptr);
    const int n = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (1, n);
    // Reads every sample of the single channel into channel 0 of the buffer.
    ASSERT_TRUE (reader->read (&buffer, 0, n, 0, true, false));
    const float* x = buffer.getReadPointer (0);

    // For uncorrelated samples each step's mean square is twice the signal's, so the step RMS is
    // about 1.41 times the signal RMS; the last check's limit of 0.7 therefore needs strongly
    // correlated neighbouring samples.
    double sumSquares = 0.0, stepSquares = 0.0, peak = 0.0;
    // One pass sums the squares, the peak magnitude and the squared differences between
    // neighbours; the first sample has no predecessor, so there are n - 1 steps.
    for (int i = 0; i < n; ++i)
    {
        sumSquares += (double) x[i] * x[i];
        peak = std::max (peak, (double) std::abs (x[i]));
        if (i > 0)
            stepSquares += (double) (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    }

    // The mean square in dB equals the RMS in dB; -24 dB is an RMS of about 0.063.
    const double rmsDb = 10.0 * std::log10 (sumSquares / n);
    EXPECT_NEAR (rmsDb, -24.0, 1.0);
    // A peak below -6 dB means every sample's magnitude is under about 0.501.
    EXPECT_LT (juce::Decibels::gainToDecibels (peak), -6.0);

    // The jump from the last sample back to the first is an ordinary step of the noise,
    // within three times the RMS of the sample-to-sample changes.
    const double stepRms = std::sqrt (stepSquares / (n - 1));
    EXPECT_LT (std::abs ((double) x[0] - x[n - 1]), 3.0 * stepRms);

    // Tape-like, not white: the steps are much smaller than the signal itself.
    EXPECT_LT (stepRms, 0.7 * std::sqrt (sumSquares / n));
}

// Runs text checks first, then a recursive walk over every element, then a real SVG parse into a
// Drawable whose bounds must not be empty.
TEST (ResourcesIcons, ParseAsDrawablesWithoutScript)
{
    for (const auto& e : expectedResources)
    {
        if (e.kind != Kind::svg)
            continue;

        SCOPED_TRACE (e.fileName);
        const auto text = textOf (zr::findByIdentifier (e.identifier));
        EXPECT_FALSE (text.containsIgnoreCase ("<script"));
        EXPECT_FALSE (text.containsIgnoreCase ("javascript:"));

        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);

        // Drawing elements only, and no event handler attributes.
        const juce::StringArray drawingTags { "svg", "g", "path", "circle", "ellipse", "rect", "polygon" };
        // Held in a std::function so that the lambda can call itself for child elements.
        std::function<void (const juce::XmlElement&)> check = [&] (const juce::XmlElement& element)
        {
            EXPECT_TRUE (drawingTags.contains (element.getTagName())) << element.getTagName();
            for (int i = 0; i < element.getNumAttributes(); ++i)
                EXPECT_FALSE (element.getAttributeName (i).startsWithIgnoreCase ("on")) << element.getAttributeName (i);
            for (auto* child : element.getChildIterator())
                check (*child);
        };
        check (*xml);

        const auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr);
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty());
    }
}

TEST (ResourcesIcons, RecolourableIconsArePureBlack)
{
    // Each icon is rendered before and after its black is replaced with light grey.
    for (const char* id : { "locksolid_svg", "unlocksolid_svg", "corner_svg", "brindlewaxlogo_svg" })
    {
        SCOPED_TRACE (id);
        const auto r = zr::findByIdentifier (id);
        const auto drawable = juce::Drawable::createFromImageData (r.data, (size_t) r.size);
        ASSERT_NE (drawable, nullptr);

        // Replacing black must change the picture: paint before and after and compare.
        auto render = [&] (juce::Drawable& d)
        {
            // A 32 × 32 ARGB image cleared to transparent, with the icon fitted centred inside it.
            juce::Image image (juce::Image::ARGB, 32, 32, true);
            juce::Graphics g (image);
            d.drawWithin (g, { 0.0f, 0.0f, 32.0f, 32.0f }, juce::RectanglePlacement::centred, 1.0f);
            return image;
        };

        const auto before = render (*drawable);
        // replaceColour must return true, which it does only when something black was replaced.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colour (0xffd3d3d3)));
        const auto after = render (*drawable);

        int opaqueBefore = 0, greyAfter = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const auto b = before.getPixelAt (x, y);
                const auto a = after.getPixelAt (x, y);
                // Only fully opaque pixels count, which leaves antialiased edges out; each must be
                // black before and have red within 2 of 0xd3 after.
                if (b.getAlpha() == 255)
                {
                    ++opaqueBefore;
                    EXPECT_EQ (b.getRed(), 0);
                    greyAfter += std::abs (a.getRed() - 0xd3) <= 2 ? 1 : 0;
                }
            }

        // At least 21 opaque pixels are required, so the check cannot pass on an empty rendering.
        EXPECT_GT (opaqueBefore, 20);
        EXPECT_EQ (greyAfter, opaqueBefore);
    }
}
