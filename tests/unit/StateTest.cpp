// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "TestCaseNames.h"
#include "ProcessorTestHelpers.h"
#include "StateFixtureValues.h"
#include "TestEnvironment.h"

#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

namespace
{
using namespace zarvex::test;

// Returns exactly what getStateInformation writes, so tests can compare saved states byte for byte
// and pass them back through apply.
juce::MemoryBlock stateOf (ZarvexAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::MemoryBlock wrapText (const juce::String& xmlText)
{
    // The same layout copyXmlToBinary writes, for texts that no element can produce.
    juce::MemoryOutputStream out;
    // MemoryOutputStream writes both ints little-endian: the header value, then the text's UTF-8
    // byte count. The text and a terminating zero follow, and the zero is not counted, so a block
    // is always 9 bytes longer than its text.
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

void apply (ZarvexAudioProcessor& processor, const juce::MemoryBlock& block)
{
    // The size is narrowed to int, which setStateInformation takes.
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** A processor with every parameter and option away from its default. */
void makeDistinct (ZarvexAudioProcessor& processor)
{
    // Meter 0, oversampling 8 and stereo link off differ from the values
    // MissingOnesTakeTheirDefaults expects for absent attributes (1, 1, on), so a restore that
    // dropped a field would show up.
    setParameterValues (processor, otherValues);
    processor.meterSource = 0;
    processor.softClipEnabled = false;
    processor.stereoLink = false;
    processor.setOversampling (8);
    processor.setPresetName ("/presets/Wide Room.qxp");
    // "Direct " keeps its trailing blank, which the round-trip and layout tests check survives the
    // "|"-joined lock text.
    processor.setLockedParameters ({ "Input", "DSP Bypass", "Direct " });
}

/** Everything a state carries, for before/after comparisons. */
struct Snapshot
{
    ParameterValues values;
    int meter, oversampling;
    bool softClip, link;
    juce::String presetName, locked;

    // Copies every field a state carries, so the snapshot can still be compared after the
    // processor changes.
    explicit Snapshot (ZarvexAudioProcessor& p)
        : values (parameterValues (p)), meter (p.meterSource), oversampling (p.oversamplingFactor),
          softClip (p.softClipEnabled), link (p.stereoLink), presetName (p.getPresetName()),
          locked (p.getLockedParametersText()) {}

    // EXPECT rather than ASSERT reports every differing field in one run, each tagged with what to
    // show which step failed.
    void expectEqual (const Snapshot& other, const std::string& what) const
    {
        expectValues (values, other.values, what.c_str());
        EXPECT_EQ (meter, other.meter) << what;
        EXPECT_EQ (oversampling, other.oversampling) << what;
        EXPECT_EQ (softClip, other.softClip) << what;
        EXPECT_EQ (link, other.link) << what;
        EXPECT_EQ (presetName, other.presetName) << what;
        EXPECT_EQ (locked, other.locked) << what;
    }
};

//==============================================================================
TEST (StateRoundTrip, EverythingComesBack)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor source;
    makeDistinct (source);
    const auto block = stateOf (source);

    ZarvexAudioProcessor target;
    apply (target, block);

    // Snapshots from two different processors are compared, so the restored values must come from
    // the block alone.
    Snapshot (target).expectEqual (Snapshot (source), "restored");
    EXPECT_EQ (target.getLockedParameters(), juce::StringArray ({ "Input", "DSP Bypass", "Direct " }));
    // Saving the restored processor must give the same bytes, which catches a field that loads but
    // is written back differently.
    EXPECT_EQ (stateOf (target), block); // saving again gives the same bytes
}

/** What a format client hears from the processor: edits and the notices of changes. */
struct HostSide : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++values; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Only notices that flag parameterInfoChanged are counted; the restore test expects
        // exactly one for each restore.
        if (details.parameterInfoChanged)
            ++valuesChangedNotices;
    }

    // Sum of value changes, gesture starts and gesture ends. Anything above zero means the host
    // saw something it would treat as a user edit.
    int edits() const { return values + begins + ends; }

    std::atomic<int> values { 0 }, begins { 0 }, ends { 0 }, valuesChangedNotices { 0 };
};

TEST (StateHostRestore, SetsTheValuesWithoutEditsAndTellsTheHostOnce)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor source;
    makeDistinct (source);
    const auto block = stateOf (source);

    ZarvexAudioProcessor target;
    HostSide host;
    target.addListener (&host);

    // The host restores a state: it must not look like sixteen user edits (a changed
    // project, undo steps, automation written in touch or latch modes).
    apply (target, block);
    EXPECT_EQ (host.edits(), 0) << host.begins << " begins, " << host.values << " values, " << host.ends << " ends";
    // The restore sets all values and sends a single change notice instead of one per parameter.
    EXPECT_EQ (host.valuesChangedNotices, 1);
    Snapshot (target).expectEqual (Snapshot (source), "restored");

    // Restoring its own unchanged state is just as quiet.
    apply (target, stateOf (target));
    EXPECT_EQ (host.edits(), 0);
    EXPECT_EQ (host.valuesChangedNotices, 2);

    // A block that holds no settings element tells nothing.
    apply (target, wrapText ("<Other/>"));
    // The wrapper is valid but the root is not a settings element, so no notice is sent and the
    // count stays at 2.
    EXPECT_EQ (host.valuesChangedNotices, 2);

    target.removeListener (&host);
}

TEST (StateHostRestore, PresetLoadsStillReachTheHostAsEdits)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor source;
    makeDistinct (source);
    const auto file = source.settings.getPresetFolder().getChildFile ("Edits.qxp");
    ASSERT_TRUE (source.savePresetFile (file).wasOk());

    ZarvexAudioProcessor target;
    HostSide host;
    target.addListener (&host);
    target.loadPresetFile (file.getFullPathName());

    // Every parameter but the bypass, each as one gesture with its value.
    const int applied = ZarvexAudioProcessor::numParameters - 1;
    EXPECT_EQ (host.begins, applied);
    EXPECT_EQ (host.values, applied);
    EXPECT_EQ (host.ends, applied);
    EXPECT_EQ (host.valuesChangedNotices, 0);
    target.removeListener (&host);
}

TEST (StateReconfiguration, ProcessingResumesOnlyWhenTheLastReconfigurationEnds)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor p;
    using Suspension = QuenzilProcessor::ScopedSuspension;

    // Two threads, in either order of ending.
    {
        // The second suspension is taken on another thread, and join waits for it, so both are
        // held before the first is released.
        auto first = std::make_unique<Suspension> (p);
        std::unique_ptr<Suspension> second;
        std::thread ([&] { second = std::make_unique<Suspension> (p); }).join();

        first.reset();
        // Suspensions are counted across threads: releasing one leaves processing suspended while
        // the other is still held.
        EXPECT_TRUE (p.isSuspended()) << "the other thread is still reconfiguring";
        std::thread ([&] { second.reset(); }).join();
        EXPECT_FALSE (p.isSuspended());
    }

    // The options menu changes the oversampling while a state load on another thread is
    // in the middle of its values: the load must still be suspended afterwards.
    struct Probe : juce::AudioProcessorListener
    {
        explicit Probe (ZarvexAudioProcessor& z) : processor (z) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            // std::exchange disarms the probe on the first value the load reports, so the nested
            // reconfiguration runs only once, partway through the load's values.
            if (std::exchange (armed, false))
            {
                // setOversampling takes and releases its own suspension on another thread while
                // the load still holds one; join makes the check below follow that release.
                std::thread ([this] { processor.setOversampling (4); }).join();
                suspendedAfterwards = processor.isSuspended();
            }
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        ZarvexAudioProcessor& processor;
        bool armed = true;
        bool suspendedAfterwards = false;
    } probe (p);

    const auto xml = p.createSettingsXml();
    p.addListener (&probe);
    p.loadSettingsXml (xml.get(), true);
    p.removeListener (&probe);

    // armed being false proves the load reported at least one parameter change, so the nested
    // reconfiguration actually ran.
    EXPECT_FALSE (probe.armed);
    EXPECT_TRUE (probe.suspendedAfterwards);
    // Processing resumes once both the nested reconfiguration and the load have ended.
    EXPECT_FALSE (p.isSuspended()) << "resumed once the load ended";
}

TEST (StateRoundTrip, LayoutIsJucesXmlWrapperOnOneLine)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    makeDistinct (processor);
    const auto block = stateOf (processor);

    // The 8 header bytes and the terminating zero make 9, so a block of 9 bytes or fewer holds no
    // text.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), 0x21324356u);
    // The length field equals the block size minus 9: it counts neither the header nor the
    // trailing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4), block.getSize() - 9);
    EXPECT_EQ (block[block.getSize() - 1], 0);

    // The text is read between the 8-byte header and the final zero.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    // The saved XML is one line, with no carriage return or line feed.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Zarvex_SETTINGS");

    juce::StringArray expected;

    for (int i = 0; i < ZarvexAudioProcessor::numParameters; ++i)
        expected.add (blankFreeName (processor, i));

    // The attribute order is fixed: every parameter by index under its blank-free name, then the
    // options in this order.
    expected.addArray ({ "Version", "Meter", "Oversample", "Limiter", "StereoLink", "Preset", "ParameterLock" });

    juce::StringArray actual;

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        actual.add (xml->getAttributeName (i));

    EXPECT_EQ (actual, expected);
    EXPECT_EQ (xml->getStringAttribute ("Version"), "1.3.1");
    // The lock text keeps the order given to setLockedParameters and the trailing blank of "Direct
    // ".
    EXPECT_EQ (xml->getStringAttribute ("ParameterLock"), "Input|DSP Bypass|Direct ");
    EXPECT_EQ (xml->getIntAttribute ("Oversample"), 8);
}

TEST (StateFixture, AStateSavedByVersion131StillLoads)
{
    using F = SavedStateFixture;
    ScopedDataFolder data;
    juce::MemoryBlock block;
    // ZARVEX_TEST_DATA_DIR is a macro naming the folder of test data; the saved file is loaded
    // without any change.
    ASSERT_TRUE (juce::File (juce::String (ZARVEX_TEST_DATA_DIR) + "/" + F::fileName).loadFileAsData (block));

    ZarvexAudioProcessor processor;
    apply (processor, block);

    ParameterValues expected {};
    // Copies the fixture's 16 normalised values into the type expectValues compares.
    std::copy (F::values.begin(), F::values.end(), expected.begin());
    expectValues (parameterValues (processor), expected, "fixture");
    EXPECT_EQ (processor.meterSource, F::meterSource);
    EXPECT_EQ (processor.oversamplingFactor, F::oversamplingFactor);
    EXPECT_EQ (processor.softClipEnabled, F::softClip);
    EXPECT_EQ (processor.stereoLink, F::stereoLink);
    EXPECT_EQ (processor.getPresetName(), F::presetName);
    EXPECT_EQ (processor.getLockedParametersText(), F::lockedText);
    // The lock text is split on "|" alone, so "Direct " keeps its trailing blank.
    EXPECT_EQ (processor.getLockedParameters(), juce::StringArray ({ "Input", "Direct ", "Band 2 Volume" }));
}

TEST (StateAttributes, MissingOnesTakeTheirDefaults)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    makeDistinct (processor);

    // Only Mix and Preset are present. Every other attribute is absent, so each value falls back
    // to its default instead of keeping what makeDistinct set.
    apply (processor, wrapText ("<Zarvex_SETTINGS Mix=\"0.75\" Preset=\"p\"/>"));

    auto expected = codedDefaults;
    // Index 13 is Mix in parameter order: Noise, Input, Mix and Output sit at 11 to 14.
    expected[13] = 0.75f;
    expectValues (parameterValues (processor), expected);
    EXPECT_EQ (processor.meterSource, 1);
    EXPECT_EQ (processor.oversamplingFactor, 1);
    EXPECT_FALSE (processor.softClipEnabled);
    EXPECT_TRUE (processor.stereoLink);
    EXPECT_EQ (processor.getPresetName(), "p");
    // An absent ParameterLock attribute clears the lock list.
    EXPECT_EQ (processor.getLockedParametersText(), "");
}

TEST (StateAttributes, AnotherTagChangesOnlyTheNameAndTheLocks)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    makeDistinct (processor);
    const Snapshot before (processor);

    // The root tag is not Zarvex_SETTINGS. The test expects the preset name and locks to be read
    // from it anyway, while Mix and Meter are ignored.
    apply (processor, wrapText ("<Other_SETTINGS Mix=\"0.75\" Meter=\"1\" Preset=\"other\" ParameterLock=\"Mix|Noise\"/>"));

    Snapshot after (processor);
    EXPECT_EQ (after.presetName, "other");
    EXPECT_EQ (after.locked, "Mix|Noise");
    // Copying back the two fields that were meant to change lets expectEqual check that every
    // other field stayed the same.
    after.presetName = before.presetName;
    after.locked = before.locked;
    after.expectEqual (before, "other tag");

    // With neither attribute present, the name becomes empty and the lock list is cleared.
    apply (processor, wrapText ("<Other_SETTINGS/>"));
    EXPECT_EQ (processor.getPresetName(), "");
    EXPECT_TRUE (processor.getLockedParameters().isEmpty());
}

TEST (StateAttributes, TagCaseDoesNotMatter)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    apply (processor, wrapText ("<zarvex_settings Mix=\"0.75\"/>"));
    // Tag matching ignores case, so the lower-case root still sets Mix.
    EXPECT_NEAR (processor.mixParam->getValue(), 0.75f, 1.0e-6f);
}

//==============================================================================
struct BadValueCase
{
    const char* text;
    float parameter;  // expected for Mix (default 0.5) and Band 1 Mute (default 0): -1 means the default
    int meter;
    int oversampling;
    bool softClip;
    bool link;
};

class StateBadValueTest : public ::testing::TestWithParam<BadValueCase> {};

TEST_P (StateBadValueTest, NothingLeavesItsRange)
{
    const auto& c = GetParam();
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    makeDistinct (processor);

    // Whatever the host hears must be in range as well.
    struct HostEar : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            // Every value the load reports to listeners is checked to be finite and within 0 to 1,
            // not just the values the processor ends up holding.
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << "index " << index << " got " << value;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } host;
    processor.addListener (&host);

    const juce::String v (c.text);
    juce::String text ("<Zarvex_SETTINGS");

    // Each parameter attribute and each option gets the same text, so one case tests how that text
    // is parsed everywhere.
    for (int i = 0; i < ZarvexAudioProcessor::numParameters; ++i)
        text << " " << blankFreeName (processor, i) << "=\"" << v << "\"";

    text << " Meter=\"" << v << "\" Oversample=\"" << v << "\" Limiter=\"" << v << "\" StereoLink=\"" << v << "\"/>";
    apply (processor, wrapText (text));
    processor.removeListener (&host);

    // A table value of -1 stands for each parameter's default (Mix 0.5, Band 1 Mute 0). Any other
    // value is expected for both.
    const float mix = c.parameter < 0.0f ? 0.5f : c.parameter;
    const float mute = c.parameter < 0.0f ? 0.0f : c.parameter;
    EXPECT_NEAR (processor.mixParam->getValue(), mix, 1.0e-6f);
    EXPECT_NEAR (processor.bandMuteParams[0]->getValue(), mute, 1.0e-6f);
    EXPECT_EQ (processor.meterSource, c.meter);
    EXPECT_EQ (processor.oversamplingFactor, c.oversampling);
    EXPECT_EQ (processor.softClipEnabled, c.softClip);
    EXPECT_EQ (processor.stereoLink, c.link);
    expectSane (processor);

    // And the state saved next is clean enough to load again unchanged.
    const Snapshot first (processor);
    // The state saved after a bad load must reload to identical values.
    apply (processor, stateOf (processor));
    Snapshot (processor).expectEqual (first, "reloaded");
}

// Per the table, non-finite texts such as "nan", "1e400" or an escaped "nan" leave both parameters
// at their defaults. Finite numbers are clamped: "-5" gives 0, while "5" and "1e30" give 1.
// Unparsable texts such as "abc" or "" give 0. Exponents and digit strings beyond 32 bits are
// treated as huge or tiny values rather than wrapping. caseName turns each text into a legal test
// name.
INSTANTIATE_TEST_SUITE_P (
    State, StateBadValueTest,
    ::testing::Values (
        //          text         param  meter os  clip   link
        BadValueCase { "nan",      -1.0f, 1, 1,  false, true },
        BadValueCase { "NaN",      -1.0f, 1, 1,  false, true },
        BadValueCase { "inf",      -1.0f, 1, 1,  false, true },
        BadValueCase { "-inf",     -1.0f, 1, 1,  false, true },
        BadValueCase { "1e400",    -1.0f, 1, 1,  false, true },
        BadValueCase { "-1e400",   -1.0f, 1, 1,  false, true },
        BadValueCase { "&#110;an", -1.0f, 1, 1,  false, true },
        BadValueCase { "-5",       0.0f,  1, 1,  false, false },
        BadValueCase { "5",        1.0f,  1, 1,  false, false },
        BadValueCase { "16",       1.0f,  1, 16, true,  true },
        BadValueCase { "2",        1.0f,  1, 2,  false, false },
        BadValueCase { "1e30",     1.0f,  1, 1,  true,  true },
        BadValueCase { "0.25",     0.25f, 0, 1,  false, false },
        BadValueCase { "abc",      0.0f,  0, 1,  false, false },
        BadValueCase { "",         0.0f,  0, 1,  false, false },
        BadValueCase { "&unknown;", 0.0f, 0, 1,  false, false },
        // Exponents and digit strings past the range of a 32-bit count: out of range,
        // never wrapped round to a small number.
        BadValueCase { "5e4294967297",    -1.0f, 1, 1, false, true },
        BadValueCase { "1e10000000140",   -1.0f, 1, 1, false, true },
        BadValueCase { "5e-4294967297",   0.0f,  1, 1, false, false },
        BadValueCase { "4294967298",      1.0f,  1, 1, false, false },
        BadValueCase { "-2147483648",     0.0f,  1, 1, false, false },
        BadValueCase { "1000000000000000000000000000000e-30", 1.0f, 1, 1, true, true }),
    [] (const auto& c) { return "Text" + zarvex::test::caseName (c.param.text); });

//==============================================================================
/** Blocks that hold no usable state: nothing at all may change. */
TEST (StateBadBlocks, ChangeNothing)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    makeDistinct (processor);
    const Snapshot before (processor);
    const auto good = stateOf (processor);

    std::vector<std::pair<std::string, juce::MemoryBlock>> blocks;
    blocks.push_back ({ "empty", {} });
    // Eight bytes hold only the header, with neither text nor terminating zero.
    blocks.push_back ({ "eight bytes", juce::MemoryBlock (good.getData(), 8) });
    // 26 is the byte count of the literal without its terminating zero, so the block is bare XML
    // with no header.
    blocks.push_back ({ "text without wrapper", juce::MemoryBlock ("<Zarvex_SETTINGS Mix=\"1\"/>", 26) });

    auto wrongMagic = good;
    // Changing the first header byte makes the header value wrong while the length and text stay
    // intact.
    wrongMagic[0] = 0x57;
    blocks.push_back ({ "wrong magic", wrongMagic });

    // A zero length, a length with the top bit set, all ones, and the whole block's size each
    // disagree with the text actually present.
    for (juce::uint32 length : { 0u, 0x80000000u, 0xffffffffu, (juce::uint32) good.getSize() })
    {
        auto b = good;
        juce::ByteOrder::littleEndianInt (b.begin() + 4); // layout check only
        // swapIfBigEndian makes the stored field little-endian on every host, matching how the
        // header is read.
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        memcpy (b.begin() + 4, &le, 4);
        blocks.push_back ({ "length " + std::to_string (length), b });
    }

    blocks.push_back ({ "broken text", wrapText ("<Zarvex_SETTINGS Mix=\"1\" Noise=") });
    blocks.push_back ({ "unclosed root", wrapText ("<Zarvex_SETTINGS Mix=\"1\" Preset=\"x\"") });
    {
        auto b = wrapText ("<Zarvex_SETTINGS Mix=\"1\" Preset=\"x\"/>");
        // Offset 30 lies 22 bytes into the text, on the "1" of Mix's value. A 0xc3 lead byte
        // followed by a quote is not valid UTF-8.
        b[30] = (char) 0xc3; // a lead byte without its continuation
        blocks.push_back ({ "invalid utf-8", b });
    }

    // A system entity, a self-referencing entity and a lower-case doctype: in each case the test
    // expects nothing to change.
    blocks.push_back ({ "external entity", wrapText ("<!DOCTYPE r [<!ENTITY m SYSTEM \"/etc/hostname\">]><Zarvex_SETTINGS Mix=\"&m;\" Preset=\"x\"/>") });
    blocks.push_back ({ "entity bomb", wrapText ("<!DOCTYPE r [<!ENTITY a \"&a;&a;\">]><Zarvex_SETTINGS Mix=\"&a;\" Preset=\"x\"/>") });
    blocks.push_back ({ "lower-case doctype", wrapText ("<!doctype r [<!entity a \"0.9\">]><Zarvex_SETTINGS Mix=\"&a;\" Preset=\"x\"/>") });

    // Every cut of a good block, down to the header: a state cut short loads nothing.
    for (size_t cut = 9; cut + 1 < good.getSize(); ++cut)
        blocks.push_back ({ "cut at " + std::to_string (cut), juce::MemoryBlock (good.getData(), cut) });

    for (const auto& [name, block] : blocks)
    {
        apply (processor, block);
        Snapshot (processor).expectEqual (before, name);
    }

    // A null pointer with a nonzero size must also leave the state untouched.
    processor.setStateInformation (nullptr, 100);
    Snapshot (processor).expectEqual (before, "null data");
}

TEST (StateBadBlocks, RandomBytesNeitherCrashNorLeaveTheRange)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;
    // A fixed seed makes any crashing round repeatable.
    std::mt19937 random (1234);
    const auto good = [&] { juce::MemoryBlock b; processor.getStateInformation (b); return b; }();

    for (int round = 0; round < 2000; ++round)
    {
        auto block = good;

        // Either flip a few bytes of a good block or replace it by noise behind a good header.
        if (round % 2 == 0)
        {
            // Even rounds overwrite 1 to 7 bytes (1 + round % 7) past the header, so the header
            // stays valid while the text is damaged.
            for (int flips = 0; flips < 1 + round % 7; ++flips)
                block[(size_t) (8 + random() % (block.getSize() - 8))] = (char) random();
        }
        else
        {
            // Odd rounds keep the good 8-byte header but replace the rest with up to 699 random
            // bytes, so the length field rarely matches.
            block.setSize (8 + random() % 700, false);

            for (size_t i = 8; i < block.getSize(); ++i)
                block[i] = (char) random();
        }

        apply (processor, block);
    }

    // The processor is checked only once, after all 2000 loads.
    expectSane (processor);
}

TEST (StateBadBlocks, HugeBlocksAreHandled)
{
    ScopedDataFolder data;
    ZarvexAudioProcessor processor;

    // A long preset name and a long lock list are kept as they are.
    const auto longName = juce::String::repeatedString ("x", 1 << 20);
    juce::StringArray manyLocks;

    for (int i = 0; i < 5000; ++i)
        manyLocks.add ("Lock " + juce::String (i));

    processor.setPresetName (longName);
    processor.setLockedParameters (manyLocks);
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    ZarvexAudioProcessor other;
    apply (other, block);
    EXPECT_EQ (other.getPresetName(), longName);
    // All 5000 locks come back as separate entries.
    EXPECT_EQ (other.getLockedParameters().size(), 5000);

    // Deep nesting and a flood of attributes: no stack exhaustion, nothing out of range.
    std::string nested ("<Zarvex_SETTINGS Mix=\"0.2\">");

    // 100000 nested child elements under the root are ignored, and Mix on the root still loads.
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";

    for (int i = 0; i < 100000; ++i)
        nested += "</a>";

    nested += "</Zarvex_SETTINGS>";
    apply (other, wrapText (juce::String::fromUTF8 (nested.data(), (int) nested.size())));
    EXPECT_NEAR (other.mixParam->getValue(), 0.2f, 1.0e-6f);

    std::string flood ("<Zarvex_SETTINGS");

    for (int i = 0; i < 50000; ++i)
        flood += " A" + std::to_string (i) + "=\"nan\"";

    flood += " Mix=\"0.3\"/>";
    apply (other, wrapText (juce::String::fromUTF8 (flood.data(), (int) flood.size())));
    EXPECT_NEAR (other.mixParam->getValue(), 0.3f, 1.0e-6f);
    expectSane (other);
}
} // namespace
