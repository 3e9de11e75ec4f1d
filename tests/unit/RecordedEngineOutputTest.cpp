// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's output for a set of scenes, recorded once and kept in tests/data/engine:
// every build of the kernel and of the oversampler must give those very samples, bit for
// bit, and report the same latency. Rearranging the arithmetic for speed must never
// change the sound.
//
// To record the files again (only when the sound is meant to change):
//   ZARVEX_RECORD_ENGINE_OUTPUT=1 build/tests/zarvex_tests --gtest_filter='*RecordedEngineOutput*'
#include "EngineTestSupport.h"

#include "core/engine/HalfBandOversampler.h"
#include "core/engine/SoftClipper.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace zarvex::test;

namespace
{
using Instructions = zarvex::InstructionSet;

// read() rejects files of any other length, so changing this needs every file recorded again.
constexpr int recordedFrames = 3072;

/** Something done to the processor before a given block. */
struct SceneEvent
{
    // The index of the block before which change runs; several events may share one index.
    int beforeBlock;
    std::function<void (ZarvexAudioProcessor&)> change;
};

struct Scene
{
    const char* name;
    int factor;                            // oversampling
    EngineSettings settings;
    double rate = 48000.0;
    int preparedBlockSize = 512;
    // Sizes are used in turn and wrap around; the last block is cut to the frames left.
    std::vector<int> blockSizes { 512 };   // repeated until the recording is full
    std::vector<SceneEvent> events;
};

// gtest prints a failing parameter through this, showing the scene name instead of raw bytes.
void PrintTo (const Scene& scene, std::ostream* os) { *os << scene.name; }

// Starts from the default EngineSettings and applies one change, so each scene lists only what
// differs.
EngineSettings with (std::function<void (EngineSettings&)> change)
{
    EngineSettings s;
    change (s);
    return s;
}

void glide (ZarvexAudioProcessor& p)
{
    // Uses setValue rather than setValueNotifyingHost.
    p.inputParam->setValue (0.8f);
    p.mixParam->setValue (0.9f);
    p.bandVolumeParams[2]->setValue (0.1f);
    p.outputParam->setValue (0.35f);
}

void bypassOn (ZarvexAudioProcessor& p)  { p.dspBypassParam->setValue (1.0f); }
void bypassOff (ZarvexAudioProcessor& p) { p.dspBypassParam->setValue (0.0f); }

const std::vector<Scene>& scenes()
{
    // Built once and shared by every instantiation; names use only letters, digits and
    // underscores, as gtest parameter names require.
    static const std::vector<Scene> all {
        { "1x_linked_noise_glides", 1, with ([] (EngineSettings& s) { s.noise = 0.1f; }),
          48000.0, 512, { 512 }, { { 2, glide } } },
        { "1x_unlinked_softclip_oddBlocks", 1, with ([] (EngineSettings& s) { s.link = false; s.softClip = true; s.input = 0.9f; }),
          48000.0, 512, { 1, 7, 511, 64, 700 }, { { 4, glide } } },
        { "2x_linked_glides", 2, EngineSettings {}, 44100.0, 512, { 512 }, { { 1, glide } } },
        { "4x_unlinked_muted_directOff_noise", 4,
          with ([] (EngineSettings& s) { s.link = false; s.muted = { true, false, false, true }; s.direct = false; s.mix = 1.0f; s.noise = 0.3f; }),
          48000.0, 256, { 256 }, { { 3, glide } } },
        { "8x_linked_softclip_hot", 8, with ([] (EngineSettings& s) { s.softClip = true; s.input = 1.0f; s.output = 1.0f; s.mix = 1.0f; }),
          48000.0, 512, { 512 }, {} },
        { "16x_unlinked_glides", 16, with ([] (EngineSettings& s) { s.link = false; s.mix = 1.0f; s.attack = 1.0f; s.release = 0.0f; }),
          48000.0, 512, { 512 }, { { 2, glide } } },
        { "16x_linked_bypassFades", 16, with ([] (EngineSettings& s) { s.noise = 0.2f; }),
          48000.0, 512, { 512 }, { { 1, bypassOn }, { 4, bypassOff } } },
        { "16x_unlinked_oddBlocks_longerThanPrepared", 16, with ([] (EngineSettings& s) { s.link = false; s.volume = { 0.2f, 0.7f, 1.0f, 0.0f }; }),
          48000.0, 512, { 1, 7, 511, 900, 33 }, { { 3, glide } } },
        { "8x_unlinked_bypassMidFade_oddBlocks", 8, with ([] (EngineSettings& s) { s.link = false; s.softClip = true; }),
          96000.0, 300, { 300, 77, 211 }, { { 2, bypassOn }, { 4, bypassOff }, { 9, bypassOn } } },
    };
    return all;
}

/** The noise loader runs on its own thread; waiting for it before the first block makes
    the noise start at the beginning of the recording, the same in every run. */
void waitForNoiseLoader (ZarvexAudioProcessor& p)
{
    // Waits at most ten seconds so a stuck loader fails the test instead of hanging it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (p.noisePlayer.isThreadRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    // Like any ASSERT in a void helper, this returns only from the helper, and render keeps going.
    ASSERT_FALSE (p.noisePlayer.isThreadRunning());
}

struct Recording
{
    int latency = 0;
    juce::AudioBuffer<float> audio;
};

Recording render (const Scene& scene)
{
    auto settings = scene.settings;
    settings.factor = scene.factor;
    auto p = makeProcessor (settings, scene.rate, scene.preparedBlockSize);
    EXPECT_EQ (p->oversamplingFactor, scene.factor);
    waitForNoiseLoader (*p);

    Recording r;
    // The test signal is processed in place, so r.audio ends up holding the engine's output.
    r.audio = makeSignal (recordedFrames, scene.rate, 3);
    juce::MidiBuffer midi;
    int start = 0;

    for (int block = 0; start < recordedFrames; ++block)
    {
        for (const auto& e : scene.events)
            if (e.beforeBlock == block)
                e.change (*p);

        // For the second scene the sizes 1, 7, 511, 64 and 700 sum to 1283, so after two rounds
        // 2566 frames are done, then 1 and 7 bring it to 2574, and the next 511 is cut to 498.
        const int n = std::min (scene.blockSizes[(size_t) block % scene.blockSizes.size()], recordedFrames - start);
        // A view starting at frame start; no audio is copied.
        juce::AudioBuffer<float> view (r.audio.getArrayOfWritePointers(), 2, start, n);
        p->processBlock (view, midi);
        start += n;
    }

    // Latency is read after processing, once any change of factor has settled.
    r.latency = p->getLatencySamples();
    return r;
}

juce::File fileFor (const Scene& scene)
{
    // Resolves to ZARVEX_TEST_DATA_DIR/engine/<scene name>.f32.
    return juce::File (ZARVEX_TEST_DATA_DIR).getChildFile ("engine").getChildFile (juce::String (scene.name) + ".f32");
}

// File layout: "ZXEO", then int32 frames, channels and latency, then the channels one
// after the other as 32-bit floats; all little-endian.
void write (const juce::File& file, const Recording& r)
{
    file.getParentDirectory().createDirectory();
    // A juce::FileOutputStream opened on an existing file writes at its end, so the old recording
    // is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    out.write ("ZXEO", 4);
    out.writeInt (r.audio.getNumSamples());
    out.writeInt (r.audio.getNumChannels());
    out.writeInt (r.latency);

    for (int c = 0; c < r.audio.getNumChannels(); ++c)
        for (int i = 0; i < r.audio.getNumSamples(); ++i)
            out.writeFloat (r.audio.getSample (c, i));
}

bool read (const juce::File& file, Recording& r)
{
    juce::FileInputStream in (file);
    char magic[4] {};
    // Fails on a missing file or a wrong tag before any number is read.
    if (! in.openedOk() || in.read (magic, 4) != 4 || std::memcmp (magic, "ZXEO", 4) != 0)
        return false;

    const int frames = in.readInt(), channels = in.readInt();
    r.latency = in.readInt();
    // The latency is read before this check, so it is overwritten even when the file is then
    // rejected.
    if (frames != recordedFrames || channels != 2)
        return false;

    r.audio.setSize (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            r.audio.setSample (c, i, in.readFloat());

    return ! in.isExhausted() || in.getPosition() == in.getTotalLength();
}

bool selectEverywhere (Instructions instructions)
{
    // True only if all three components accept the set; && stops at the first refusal, and the
    // later components keep their previous choice.
    return zarvex::StereoKernel::selectInstructions (instructions)
        && zarvex::HalfBandOversampler::selectInstructions (instructions)
        && zarvex::SoftClipper::selectInstructions (instructions);
}

void selectWidest()
{
    // Ignores the result; it restores each component's widest choice after every test.
    selectEverywhere (zarvex::widestInstructionSet());
}

class RecordedEngineOutput : public ::testing::TestWithParam<std::tuple<Scene, Instructions>>
{
protected:
    // Resets every component after each test, so a narrower set chosen by one test never leaks
    // into the next.
    void TearDown() override { selectWidest(); }
};

TEST_P (RecordedEngineOutput, EveryBuildGivesTheRecordedSamplesAndLatency)
{
    const auto& [scene, instructions] = GetParam();
    // Skipped, not failed, where the CPU or the build lacks the instructions.
    if (! selectEverywhere (instructions))
        GTEST_SKIP() << "instructions not available here";

    const auto ours = render (scene);

    if (std::getenv ("ZARVEX_RECORD_ENGINE_OUTPUT") != nullptr)
    {
        // Only the baseline render is written; the other sets are checked against it on later
        // runs.
        if (instructions == Instructions::baseline)
            write (fileFor (scene), ours);
        GTEST_SKIP() << "recorded";
    }

    Recording recorded;
    ASSERT_TRUE (read (fileFor (scene), recorded)) << fileFor (scene).getFullPathName();
    EXPECT_EQ (ours.latency, recorded.latency);
    // Only oversampled scenes report latency.
    EXPECT_EQ (recorded.latency > 0, scene.factor > 1);
    // Guards against a recording of silence, which would match a broken engine just as well.
    EXPECT_GT (recorded.audio.getMagnitude (0, 0, recordedFrames), 0.01f) << "the scene should make sound";

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < recordedFrames; ++i)
        {
            const float a = ours.audio.getSample (c, i), b = recorded.audio.getSample (c, i);
            // memcmp compares bit patterns, so +0 and -0 count as different, which EXPECT_FLOAT_EQ
            // would let pass.
            ASSERT_EQ (std::memcmp (&a, &b, sizeof a), 0)
                << "channel " << c << ", frame " << i << ": " << a << " instead of " << b;
        }
}

std::string sceneName (const ::testing::TestParamInfo<std::tuple<Scene, Instructions>>& info)
{
    // Indexed by the enum value, so the order here must follow baseline, avx2, avx512 as 0, 1, 2.
    static const char* const names[] = { "baseline", "avx2", "avx512" };
    return std::string (std::get<0> (info.param).name) + "_" + names[(int) std::get<1> (info.param)];
}

// Nine scenes times three instruction sets give 27 tests, named as in "2x_linked_glides_avx2".
INSTANTIATE_TEST_SUITE_P (Scenes, RecordedEngineOutput,
                          ::testing::Combine (::testing::ValuesIn (scenes()),
                                              ::testing::Values (Instructions::baseline, Instructions::avx2, Instructions::avx512)),
                          sceneName);
} // namespace
