// SPDX-License-Identifier: GPL-3.0-or-later
// What a host asks through the dispatcher besides audio: identity, capabilities,
// programs, parameter texts and values, speaker arrangements and state chunks.
#include "RawHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

namespace zarvex::test::vst2
{
namespace
{
// Every loop over parameters runs to this count, and the out-of-range checks below treat this
// index and anything past it as outside the plug-in.
constexpr int numParameters = 16;
constexpr int noiseIndex = 11;

/** A text opcode's answer read from a buffer filled with a marker byte: the text must
    end within the first 64 bytes and nothing past them may be written. */
::testing::AssertionResult answersWithin64Bytes (const RawEffect& e, VstInt32 opcode, VstInt32 index, std::string& text)
{
    // The buffer is far larger than the 64 bytes a text may take, so a plug-in that writes too far
    // lands in bytes this function still owns and can inspect.
    char buffer[512];
    // Every byte starts as the marker, so any byte that no longer holds it afterwards was written
    // by the plug-in.
    std::memset (buffer, 0x5a, sizeof (buffer));
    // The plug-in gets only the pointer, with no size, which is why the bounds are checked from
    // the outside afterwards.
    e.dispatch (opcode, index, 0, buffer, 0.0f);

    // Only the first 64 bytes are searched for the terminating zero: a text whose zero sits at
    // byte 64 or later fails here, even if it is otherwise correct.
    const void* end = std::memchr (buffer, 0, 64);

    if (end == nullptr)
        return ::testing::AssertionFailure() << "no terminating zero within 64 bytes";

    // Bytes 64 to 511 must all still hold the marker; the first one that does not is reported by
    // its index.
    for (size_t i = 64; i < sizeof (buffer); ++i)
        if (buffer[i] != 0x5a)
            return ::testing::AssertionFailure() << "byte " << i << " was written";

    // The copy stops at the zero found above, so it never reads past the first 64 bytes.
    text = buffer;
    return ::testing::AssertionSuccess();
}

// Builds a chunk as the tests expect it: a fixed four-byte header value, the XML length in the
// machine's byte order, the XML itself and one closing zero, so 10 bytes of XML give a 19-byte
// chunk whose length field reads 10.
std::vector<char> makeStateChunk (const std::string& xml)
{
    // The vector starts zeroed, so its last byte is already the closing zero and needs no write of
    // its own.
    std::vector<char> chunk (8 + xml.size() + 1, 0);
    const std::uint32_t magic = 0x21324356, length = (std::uint32_t) xml.size();
    std::memcpy (chunk.data(), &magic, 4);
    std::memcpy (chunk.data() + 4, &length, 4);
    std::memcpy (chunk.data() + 8, xml.data(), xml.size());
    return chunk;
}

std::string xmlOf (const std::vector<char>& chunk)
{
    // Skips the 8 header bytes and drops the closing byte without reading the length field; a
    // chunk of 9 bytes or fewer holds no text and gives an empty string.
    return chunk.size() > 9 ? std::string (chunk.data() + 8, chunk.size() - 9) : std::string();
}

/** The XML of a chunk with one attribute's value replaced. */
std::string withAttribute (std::string xml, const std::string& name, const std::string& value)
{
    // The leading space and the trailing =" keep the name from matching the end of a longer
    // attribute name or text inside a value.
    const auto start = xml.find (" " + name + "=\"");

    // An attribute that is not there leaves the XML unchanged, so the case built from it tests the
    // unmodified state.
    if (start == std::string::npos)
        return xml;

    // The 3 skips the space, the equals sign and the opening quote: for ` Noise="0.42"` found at
    // s, the value starts at s + 5 + 3, on the 0.
    const auto valueStart = start + name.size() + 3;
    const auto valueEnd = xml.find ('"', valueStart);
    return xml.replace (valueStart, valueEnd - valueStart, value);
}

// Values are read in index order, so comparing two of these vectors compares every parameter
// exactly, with no tolerance.
std::vector<float> parameterValues (const RawEffect& e)
{
    std::vector<float> values;

    for (int i = 0; i < numParameters; ++i)
        values.push_back (e.getParameter (i));

    return values;
}

::testing::AssertionResult allParametersInRange (const RawEffect& e)
{
    for (int i = 0; i < numParameters; ++i)
    {
        const float v = e.getParameter (i);

        // NaN fails every comparison, so it is caught by the isfinite test rather than by the
        // range checks.
        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            return ::testing::AssertionFailure() << "parameter " << i << " reads " << v;
    }

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult processesCleanly (const RawEffect& e, int frames = 256)
{
    // The input is a steady 0.25 on both channels; only the finiteness of one block of output is
    // judged.
    PlanarAudio in (2, frames, 0.25f), out (2, frames);
    e.process (in.channels(), out.channels(), frames);

    if (! out.isFinite (2, frames))
        return ::testing::AssertionFailure() << "output not finite";

    return ::testing::AssertionSuccess();
}
} // namespace

TEST (Vst2RawDispatcher, IdentityCapabilitiesAndFixedAnswers)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());

    struct TextCase { VstInt32 opcode; const char* expected; };
    // Each text answer must both stay within its 64 bytes and match exactly.
    for (const auto& c : { TextCase { abi::effGetVendorString, "Brindlewax" },
                           TextCase { abi::effGetProductString, "Zarvex" },
                           TextCase { abi::effGetEffectName, "Zarvex" } })
    {
        SCOPED_TRACE (c.opcode);
        std::string text;
        EXPECT_TRUE (answersWithin64Bytes (e, c.opcode, 0, text));
        EXPECT_EQ (text, c.expected);
    }

    struct ValueCase { VstInt32 opcode; VstIntPtr expected; };
    // Opcode 9999 is in the list so that an opcode the plug-in does not know is shown to answer 0
    // rather than anything else.
    for (const auto& c : { ValueCase { abi::effGetVendorVersion, 0x00010301 },
                           ValueCase { abi::effGetVstVersion, 2400 },
                           ValueCase { abi::effGetPlugCategory, 1 },  // effect
                           ValueCase { abi::effGetTailSize, 0 },
                           ValueCase { abi::effKeysRequired, 0 },
                           ValueCase { abi::effGetNumMidiInputChannels, 0 },
                           ValueCase { abi::effGetNumMidiOutputChannels, 0 },
                           ValueCase { abi::effGetProgram, 0 },
                           ValueCase { 9999, 0 } })                  // an opcode nobody defined
    {
        SCOPED_TRACE (c.opcode);
        EXPECT_EQ (e.dispatch (c.opcode), c.expected);
    }

    struct CanDoCase { const char* text; VstIntPtr expected; };
    // The expected answers fall into three groups: 1 for what the plug-in does, -1 for the event
    // capabilities it refuses, and 0 for the offline capability, the empty string and an unknown
    // word.
    for (const auto& c : { CanDoCase { "bypass", 1 }, CanDoCase { "receiveVstTimeInfo", 1 },
                           CanDoCase { "receiveVstEvents", -1 }, CanDoCase { "receiveVstMidiEvent", -1 },
                           CanDoCase { "sendVstEvents", -1 }, CanDoCase { "sendVstMidiEvent", -1 },
                           CanDoCase { "offline", 0 }, CanDoCase { "", 0 }, CanDoCase { "noSuchThing", 0 } })
    {
        SCOPED_TRACE (c.text);
        // The dispatcher takes a writable pointer, so the string literal is cast; the test only
        // reads the returned value.
        EXPECT_EQ (e.dispatch (abi::effCanDo, 0, 0, const_cast<char*> (c.text)), c.expected);
    }

    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (e.dispatch (abi::effCanBeAutomated, i), 1) << i;

    // Each stereo pin is active, named after its bus and channel, and marks where a pair starts.
    for (const VstInt32 opcode : { abi::effGetInputProperties, abi::effGetOutputProperties })
    {
        // Pins 0 and 1 exist in each direction; only pin 0 carries the stereo flag, marking the
        // first pin of the pair.
        for (int pin = 0; pin < 2; ++pin)
        {
            abi::PinProperties properties {};
            ASSERT_EQ (e.dispatch (opcode, pin, 0, &properties), 1) << opcode << " " << pin;
            EXPECT_EQ (properties.flags, abi::kVstPinIsActive | abi::kVstPinUseSpeaker | (pin == 0 ? abi::kVstPinIsStereo : 0));
            EXPECT_EQ (properties.arrangementType, abi::kSpeakerArrStereo);
            // The label must end with a zero inside its own array, or a host reading it as a
            // string would run past it.
            EXPECT_NE (std::memchr (properties.label, 0, sizeof (properties.label)), nullptr);
        }

        abi::PinProperties properties {};
        // A third pin index is refused with 0.
        EXPECT_EQ (e.dispatch (opcode, 2, 0, &properties), 0) << "no third pin";
    }
}

TEST (Vst2RawDispatcher, OneProgramWithAnEmptyNameThatStaysEmpty)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());

    std::string name;
    EXPECT_TRUE (answersWithin64Bytes (e, abi::effGetProgramName, 0, name));
    EXPECT_EQ (name, "");

    // A writable array, because the dispatcher takes a non-const pointer.
    char newName[] = "My Sound";
    e.dispatch (abi::effSetProgramName, 0, 0, newName);
    EXPECT_TRUE (answersWithin64Bytes (e, abi::effGetProgramName, 0, name));
    // Setting a name has no effect: the single program's name reads empty afterwards too.
    EXPECT_EQ (name, "");

    // Every program index, including a negative one and one far past the end, leaves the current
    // program at 0.
    for (const VstIntPtr program : { 0, 1, -1, 1000 })
    {
        e.dispatch (abi::effSetProgram, 0, program);
        EXPECT_EQ (e.dispatch (abi::effGetProgram), 0) << program;
    }

    char indexed[64] = {};
    // Index 0 answers 1 and index 1 answers 0, since there is only one program.
    EXPECT_EQ (e.dispatch (abi::effGetProgramNameIndexed, 0, 0, indexed), 1);
    EXPECT_STREQ (indexed, "");
    EXPECT_EQ (e.dispatch (abi::effGetProgramNameIndexed, 1, 0, indexed), 0);
}

TEST (Vst2RawDispatcher, ParameterTextsEndInsideTheirBuffersAndParseBack)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());

    // The longest display text seen is recorded as a test property rather than checked.
    size_t longestDisplay = 0;

    for (int i = 0; i < numParameters; ++i)
    {
        SCOPED_TRACE (i);
        std::string name, label;
        EXPECT_TRUE (answersWithin64Bytes (e, abi::effGetParamName, i, name));
        EXPECT_FALSE (name.empty());
        EXPECT_TRUE (answersWithin64Bytes (e, abi::effGetParamLabel, i, label));

        // Seven values across the whole range, both ends included, so each parameter's text is
        // seen at its extremes.
        for (const float value : { 0.0f, 0.013f, 0.25f, 0.5f, 0.77f, 0.999f, 1.0f })
        {
            SCOPED_TRACE (value);
            e.setParameter (i, value);
            std::string display;
            EXPECT_TRUE (answersWithin64Bytes (e, abi::effGetParamDisplay, i, display));
            EXPECT_FALSE (display.empty());
            longestDisplay = std::max (longestDisplay, display.size());

            // A host that lets the user type a value sends the shown text back.
            std::vector<char> typed (display.begin(), display.end());
            // The display string carries no zero of its own, so one is appended before it is
            // handed to the plug-in as a C string.
            typed.push_back (0);
            // Kept only for the failure message, which shows how the value moved when the text did
            // not survive the round trip.
            const float before = e.getParameter (i);
            EXPECT_EQ (e.dispatch (abi::effString2Parameter, i, 0, typed.data()), 1);
            std::string again;
            EXPECT_TRUE (answersWithin64Bytes (e, abi::effGetParamDisplay, i, again));
            // Only the text must come back unchanged; a typed text that sets a slightly different
            // value still passes if it shows the same.
            EXPECT_EQ (again, display) << "value " << before << " became " << e.getParameter (i);
        }
    }

    // Out-of-range indices answer nothing and write nothing.
    for (const VstInt32 index : { -1, numParameters, 1000 })
    {
        // For each out-of-range index, all three text opcodes must leave the whole 64-byte buffer
        // holding the marker.
        for (const VstInt32 opcode : { abi::effGetParamDisplay, abi::effGetParamName, abi::effGetParamLabel })
        {
            char buffer[64];
            std::memset (buffer, 0x5a, sizeof (buffer));
            e.dispatch (opcode, index, 0, buffer);
            EXPECT_EQ (std::count (buffer, buffer + 64, 0x5a), 64) << "index " << index << ", opcode " << opcode;
        }

        // Setting a value at an out-of-range index is ignored, and reading one there gives 0.
        e.setParameter (index, 0.5f);
        EXPECT_EQ (e.getParameter (index), 0.0f);
    }

    RecordProperty ("longestDisplayText", (int) longestDisplay);
}

TEST (Vst2RawDispatcher, ValuesOutsideTheRangeAreHeldInsideIt)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // A negative expected value is a sentinel: for NaN and the infinities, the value read after
    // the bad set must equal the one read before it.
    struct Case { float sent; float expected; }; // expected < 0: the value stays as it was
    const Case cases[] = { { 1.5f, 1.0f }, { -0.5f, 0.0f }, { 1.0e30f, 1.0f }, { -1.0e30f, 0.0f },
                           { nan, -1.0f }, { inf, -1.0f }, { -inf, -1.0f } };

    for (int i = 0; i < numParameters; ++i)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::to_string (i) + " " + std::to_string (c.sent));
            // Each case starts from 0.5, and the value is read back rather than assumed, so a
            // parameter that holds 0.5 as a nearby value still compares exactly.
            e.setParameter (i, 0.5f);
            const float before = e.getParameter (i);
            e.setParameter (i, c.sent);
            const float after = e.getParameter (i);
            EXPECT_EQ (after, c.expected < 0.0f ? before : c.expected);
            std::string display;
            // The display text must stay within its bounds even after an out-of-range or
            // non-finite set.
            EXPECT_TRUE (answersWithin64Bytes (e, abi::effGetParamDisplay, i, display));
        }
    }
}

TEST (Vst2RawDispatcher, SpeakerArrangementsOfferedByTheHost)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());

    struct Case
    {
        const char* what;
        VstInt32 inType; int inChannels; VstInt32 outType; int outChannels;
        bool accepted;
    };

    const Case cases[] = {
        { "mono to mono",              abi::kSpeakerArrMono, 1, abi::kSpeakerArrMono, 1, true },
        { "stereo to mono",            abi::kSpeakerArrStereo, 2, abi::kSpeakerArrMono, 1, false },
        { "mono to stereo",            abi::kSpeakerArrMono, 1, abi::kSpeakerArrStereo, 2, true },
        { "5.1 to 5.1",                abi::kSpeakerArr51, 6, abi::kSpeakerArr51, 6, false },
        { "stereo to stereo",          abi::kSpeakerArrStereo, 2, abi::kSpeakerArrStereo, 2, true },
        { "quad to quad",              abi::kSpeakerArr40Music, 4, abi::kSpeakerArr40Music, 4, false },
        { "nothing to stereo",         abi::kSpeakerArrEmpty, 0, abi::kSpeakerArrStereo, 2, false },
        { "stereo to nothing",         abi::kSpeakerArrStereo, 2, abi::kSpeakerArrEmpty, 0, false },
        { "mono type with 2 channels", abi::kSpeakerArrMono, 2, abi::kSpeakerArrStereo, 2, false },
        { "stereo to quad",            abi::kSpeakerArrStereo, 2, abi::kSpeakerArr40Music, 4, false },
    };

    // The plug-in starts as stereo in and stereo out, and this pair tracks the arrangement the
    // plug-in should report after each case.
    std::pair<int, int> current { 2, 2 };
    EXPECT_EQ (e.getArrangementChannels(), current);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A nonzero answer from the plug-in counts as acceptance.
        EXPECT_EQ (e.setArrangement (c.inType, c.inChannels, c.outType, c.outChannels) != 0, c.accepted);

        // Only an accepted case moves the expected pair, so a refused one must leave the previous
        // arrangement in place.
        if (c.accepted)
            current = { c.inChannels, c.outChannels };

        EXPECT_EQ (e.getArrangementChannels(), current) << "a refused arrangement leaves the last one";

        // The plug-in reads only the inputs of its arrangement: a second input that a
        // mono host never provides is poison here.
        e.resume (44100.0f, 64);
        PlanarAudio in (2, 64, 0.1f), out (2, 64, 0.0f);
        // With a mono input the second input channel is all NaN, so any read of it would show up
        // in the output.
        if (current.first == 1)
            std::fill (in.channel (1), in.channel (1) + 64, std::numeric_limits<float>::quiet_NaN());
        e.process (in.channels(), out.channels(), 64);
        // Only as many output channels as the current arrangement has are checked.
        EXPECT_TRUE (out.isFinite (current.second, 64));
        e.suspend();
    }
}

TEST (Vst2RawDispatcher, BankAndProgramChunksRoundTrip)
{
    // The values to store in the chunk, with exact 0s and 1s at some indices and fractions
    // elsewhere.
    const float set[numParameters] = { 1, 0, 1, 0, 0, 0.3f, 0.7f, 0.2f, 0.9f, 0.4f, 0.6f, 0.35f, 0.8f, 0.15f, 0.55f, 0 };

    // The same round trip runs twice: first through a bank chunk, then through a program chunk.
    for (const bool programOnly : { false, true })
    {
        SCOPED_TRACE (programOnly ? "program chunk" : "bank chunk");
        RawEffect e;
        ASSERT_TRUE (e.isValid());

        for (int i = 0; i < numParameters; ++i)
            e.setParameter (i, set[i]);

        std::vector<std::string> texts;
        // The display texts are taken before the chunk so the restore can be checked against them
        // as well as against the values.
        for (int i = 0; i < numParameters; ++i)
            texts.push_back (e.text (abi::effGetParamDisplay, i));

        const auto chunk = e.getChunk (programOnly);
        ASSERT_GT (chunk.size(), 9u);

        // Even indices go to 0.05 and odd ones to 0.95, which differs from every stored value, so
        // a restore that skips any parameter fails below.
        for (int i = 0; i < numParameters; ++i)
            e.setParameter (i, i % 2 == 0 ? 0.05f : 0.95f);

        e.setChunk (chunk, programOnly);

        for (int i = 0; i < numParameters; ++i)
        {
            EXPECT_NEAR (e.getParameter (i), set[i], 1.0e-6f) << i;
            EXPECT_EQ (e.text (abi::effGetParamDisplay, i), texts[(size_t) i]) << i;
        }

        // The other kind of chunk carries the same state.
        RawEffect other;
        ASSERT_TRUE (other.isValid());
        // The chunk is restored as the other kind, and every value must equal what the first
        // instance holds, exactly.
        other.setChunk (chunk, ! programOnly);
        EXPECT_EQ (parameterValues (other), parameterValues (e));
    }
}

TEST (Vst2RawDispatcher, DamagedChunksLeaveValuesInRange)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());
    e.resume (48000.0f, 256);

    // A distinct noise value, so the good state is recognisable when it is compared after each
    // damaged chunk.
    e.setParameter (noiseIndex, 0.42f);
    const auto good = e.getChunk (false);
    ASSERT_GT (good.size(), 9u);
    const auto goodValues = parameterValues (e);
    const std::string xml = xmlOf (good);

    std::mt19937 random (1234);
    auto randomBytes = [&] (size_t n)
    {
        std::vector<char> bytes (n);
        for (auto& b : bytes)
            b = (char) (random() & 0xff);
        return bytes;
    };

    // Every seventh byte from byte 20 on is inverted, leaving the header and the first part of the
    // XML intact.
    auto flipped = good;
    for (size_t i = 20; i < flipped.size(); i += 7)
        flipped[i] = (char) ~flipped[i];

    // The length field claims 0x7fffffff bytes, far more than the chunk holds.
    auto hugeLength = good;
    const std::uint32_t huge = 0x7fffffff;
    std::memcpy (hugeLength.data() + 4, &huge, 4);

    struct Case { const char* what; std::vector<char> chunk; bool mayChangeValues; };
    // Cases with mayChangeValues false must leave every value exactly as the good state set it;
    // the true cases are well-formed XML with one odd attribute, which may move values but must
    // keep them in range.
    const Case cases[] = {
        { "empty", {}, false },
        { "one byte", { 'x' }, false },
        { "random bytes", randomBytes (1000), false },
        { "random bytes after the state marker", [&] { auto c = randomBytes (400); std::memcpy (c.data(), good.data(), 8); return c; }(), false },
        { "header only", std::vector<char> (good.begin(), good.begin() + 8), false },
        { "cut after 9 bytes", std::vector<char> (good.begin(), good.begin() + 9), false },
        { "cut in half", std::vector<char> (good.begin(), good.begin() + (long) good.size() / 2), false },
        { "cut by one byte", std::vector<char> (good.begin(), good.end() - 1), false },
        { "bytes flipped", flipped, false },
        { "announced length far too long", hugeLength, false },
        { "not XML", makeStateChunk ("this is no state"), false },
        { "another element", makeStateChunk ("<SOMETHING_ELSE Noise=\"1.0\"/>"), false },
        { "not a number", makeStateChunk (withAttribute (xml, "Noise", "nan")), true },
        { "infinite", makeStateChunk (withAttribute (xml, "Noise", "inf")), true },
        { "too large to hold", makeStateChunk (withAttribute (xml, "Noise", "1e400")), true },
        { "below the range", makeStateChunk (withAttribute (xml, "Noise", "-5")), true },
        { "above the range", makeStateChunk (withAttribute (xml, "Input", "17")), true },
        { "words", makeStateChunk (withAttribute (xml, "Mix", "loud")), true },
        { "odd options", makeStateChunk (withAttribute (withAttribute (xml, "Oversample", "3"), "Meter", "-7")), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from the good state, so no earlier case carries over into the next.
        e.setChunk (good, false);

        // The same damaged chunk is tried as a bank chunk and then as a program chunk.
        for (const bool programOnly : { false, true })
        {
            e.setChunk (c.chunk, programOnly);
            EXPECT_TRUE (allParametersInRange (e));
            if (! c.mayChangeValues)
            {
                EXPECT_EQ (parameterValues (e), goodValues);
            }
            EXPECT_TRUE (processesCleanly (e));
            // After any damaged chunk the plug-in must still give a state with more than a header
            // and a closing zero.
            EXPECT_GT (e.getChunk (false).size(), 9u) << "still gives a state";
        }
    }

    // The pointer may be missing when a host announces no data.
    e.dispatch (abi::effSetChunk, 0, 0, nullptr);
    // A null pointer with an announced size of 100 is tried as well as one with no size.
    e.dispatch (abi::effSetChunk, 1, 100, nullptr);
    EXPECT_EQ (parameterValues (e), goodValues);
}

TEST (Vst2RawDispatcher, RestoringAChunkSendsNoEditsAndOneDisplayUpdate)
{
    // A host restoring the plug-in's own state must not see it as edits: hosts would
    // mark the project changed, add undo steps or write automation in touch or latch
    // modes. It hears once that the values changed.
    RawEffect e;
    ASSERT_TRUE (e.isValid());
    e.resume (48000.0f, 256);

    // Runs twice: once restoring the plug-in's own unchanged state, then a state with Mix and
    // Oversample changed.
    for (const bool changed : { false, true })
    {
        SCOPED_TRACE (changed ? "a different state" : "its own unchanged state");
        auto chunk = e.getChunk (false);

        if (changed)
            chunk = makeStateChunk (withAttribute (withAttribute (xmlOf (chunk), "Mix", "0.25"), "Oversample", "2"));

        // Host callback counters are taken before the restore so only the calls it causes are
        // counted.
        const int automateBefore = hostLog().automate.load(), beginBefore = hostLog().beginEdit.load();
        const int endBefore = hostLog().endEdit.load(), displayBefore = hostLog().updateDisplay.load();

        e.setChunk (chunk, false);

        // The display update comes from the plug-in's message thread; the deadline only
        // guards a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        // Waits up to five seconds for the display update; the edit counts are read after this
        // wait, so edits sent late are counted too.
        while (hostLog().updateDisplay.load() == displayBefore && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();

        // All three edit callbacks together must sum to zero for the restore to pass.
        const int edits = (hostLog().automate.load() - automateBefore) + (hostLog().beginEdit.load() - beginBefore)
                          + (hostLog().endEdit.load() - endBefore);
        EXPECT_EQ (edits, 0) << "begin-edit, automate and end-edit callbacks";
        EXPECT_GE (hostLog().updateDisplay.load() - displayBefore, 1);

        if (changed)
        {
            // The test expects parameter 13 to read the Mix value written into the chunk above.
            EXPECT_FLOAT_EQ (e.getParameter (13), 0.25f);
        }

        RecordProperty (changed ? "editsOnRestoringAnotherState" : "editsOnRestoringItsOwnState", edits);
    }
}

TEST (Vst2RawDispatcher, StateChunksFromAnotherThreadWhileProcessing)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());
    e.resume (48000.0f, 128);

    // stateA is the state as the plug-in started; stateB has the noise parameter at 0 and
    // parameter 13 at 1.
    const auto stateA = e.getChunk (false);
    e.setParameter (noiseIndex, 0.0f);
    e.setParameter (13, 1.0f);
    const auto stateB = e.getChunk (false);

    std::atomic<int> stateCalls { 0 };
    std::atomic<bool> audioDone { false }, clean { true };

    std::thread audio ([&]
    {
        PlanarAudio in (2, 128, 0.3f), out (2, 128);

        // The audio thread runs at least 200 blocks and keeps going until 100 state calls are
        // done, so the two threads overlap.
        for (int block = 0; block < 200 || stateCalls.load() < 100; ++block)
        {
            e.process (in.channels(), out.channels(), 128);
            // clean is an atomic because both threads lower it.
            if (! out.isFinite (2, 128))
                clean = false;
        }

        audioDone = true;
    });

    while (! audioDone.load())
    {
        // Even call counts read a program chunk and odd ones a bank chunk.
        const auto copy = e.getChunk (stateCalls % 2 == 0);
        if (copy.size() <= 9)
            clean = false;
        // Calls 0, 3, 6 and so on restore stateA; all other calls restore stateB.
        e.setChunk (stateCalls % 3 == 0 ? stateA : stateB, false);
        ++stateCalls;
    }

    audio.join();
    EXPECT_TRUE (clean.load());
    EXPECT_TRUE (allParametersInRange (e));
}
} // namespace zarvex::test::vst2
