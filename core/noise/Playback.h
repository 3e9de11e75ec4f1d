// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace quenzil
{
/** Plays a recording decoded in memory, one mono sample per processed frame: looped,
    resampled to the processing rate by linear interpolation and scaled by a smoothed
    gain.

    Decoding happens once per request on the player's own short-lived thread
    ("FilePlaybackThread"), started by requestStart(); until the loader has handed the
    decoded samples over, readMonoSample() returns silence.

    Threads:
    - setReader, requestStart and prepare run on a control thread (processor
      construction, prepareToPlay, the oversampling change) and never while the audio
      thread is inside readMonoSample: the processor suspends processing around them.
    - readMonoSample and setGainTarget run on the audio thread. readMonoSample takes no
      lock, allocates nothing and never touches the reader.
    - The loader thread writes only the decoded buffer and the load results, then
      publishes them with one release store of the request state; the audio thread
      takes them over after an acquire load of that state. Until then it does not look
      at the buffer, and the loader never touches anything the audio thread plays from.
*/
class Playback : public juce::Thread
{
public:
    Playback();

    /** Asks a running loader to stop at its next block and waits for it; the loader is
        never killed, so nothing it writes into is freed under it. */
    ~Playback() override;

    /** Installs the source of the recording, deleting any earlier one. A requested load
        that playback has not taken over yet is stopped and done again from the new
        reader. */
    void setReader (std::unique_ptr<juce::AudioFormatReader> newReader);

    /** Stops playback and starts decoding the reader's recording on the loader thread;
        playback resumes, from the start of the recording, once it is decoded. */
    void requestStart();

    /** Wraps at the end of the recording when on; stops there when off. */
    void setLooping (bool shouldLoop) noexcept { looping.store (shouldLoop, std::memory_order_relaxed); }

    /** Sets the gain the output glides to over one hundredth of a second. The first
        target is taken at once: the gain starts at 0 and never glides down from a value
        nobody asked for. An unchanged target leaves a running glide alone. */
    void setGainTarget (float newTarget) noexcept;

    /** Follows a new processing rate: playback rate, glide lengths and, for a recording
        that is already playing, a new random start position. */
    void prepare (double newProcessingRate);

    /** The next output sample (already multiplied by the gain). Audio thread only. */
    inline float readMonoSample() noexcept;

    /** The next n output samples, the same as n calls of readMonoSample, with the
        playback state kept in locals for the span instead of being loaded and stored
        per sample. A load that is handed over during the span is taken over at the
        next span. Audio thread only. */
    void readSamples (float* destination, int n) noexcept;

    /** The WAV format the processor makes the reader of the embedded recording with. */
    juce::WavAudioFormat& getWavFormat() noexcept { return wavFormat; }

    // Read-outs for the engine and for tests.
    bool isPlaying() const noexcept        { return playing.load (std::memory_order_relaxed); }
    bool isLoaded() const noexcept         { return loaded.load (std::memory_order_relaxed); }
    bool hasFinished() const noexcept      { return finished.load (std::memory_order_relaxed); }
    bool isLooping() const noexcept        { return looping.load (std::memory_order_relaxed); }
    double getPosition() const noexcept    { return position.load (std::memory_order_relaxed); }
    double getRate() const noexcept        { return rate.load (std::memory_order_relaxed); }
    double getProcessingRate() const noexcept { return processingRate.load (std::memory_order_relaxed); }
    double getFileRate() const noexcept    { return fileRate.load (std::memory_order_relaxed); }
    int getNumChannels() const noexcept    { return channels.load (std::memory_order_relaxed); }
    int getLength() const noexcept         { return length.load (std::memory_order_relaxed); }
    float getGain() const noexcept         { return gainRamp.current; }
    float getGainTarget() const noexcept   { return gainRamp.target; }
    int getGainSteps() const noexcept      { return gainRamp.steps; }

    /** Speed factor applied on top of the ratio of file rate to processing rate. */
    static constexpr double speed = 1.0;

    /** Below this rate the position would hardly move; it is the slowest allowed. */
    static constexpr double minimumRate = 0.001;

    /** Recordings up to this length keep their position when the rate changes. */
    static constexpr int randomStartMargin = 100;

    /** Samples the loader decodes between checks for a stop request. */
    static constexpr int loadBlockSize = 32768;

private:
    /** The loader thread: decodes the whole recording, then ends. */
    void run() override;

    /** Decodes the reader's recording into the buffer and records the results for the
        hand-over. Loader thread. Returns false when asked to stop part way. */
    bool loadSampleFromReader();

    /** Takes over what the loader published. Audio thread, once per load. */
    void takeOverLoadedSample() noexcept;

    /** Hands the buffer to the loader and starts it. Control thread. */
    void startLoader();

    /** Stops a running loader cleanly and waits for it to end. Control thread. */
    void stopLoader();

    /** Moves the position to a random place of a recording longer than the margin. */
    void moveToRandomPosition();

    /** The position modulo the length; for the rare wraps, kept out of the per-sample path. */
    static double wrapInto (double pos, int len) noexcept;

    static double rateFor (double ratio) noexcept { return juce::jmax (ratio * speed, minimumRate); }

    /** A linear glide of the gain or the pan towards its last target, advanced once per
        output sample. Plain fields: only the audio thread moves and retargets them
        (prepare, which also touches them, never runs during playback). */
    struct Glide
    {
        float current = 0.0f; // value produced last
        float target = 0.0f;  // value being approached
        float step = 0.0f;    // increment per sample while gliding
        int countdown = -1;   // samples left; idle at 0 or below
        int steps = 441;      // samples a new target takes

        explicit Glide (float initialValue) noexcept : current (initialValue), target (initialValue) {}

        void setTarget (float v) noexcept
        {
            countdown = steps;
            target = v;

            if (steps > 0)
                step = (v - current) / (float) steps;
            else
                current = v;
        }

        void reset (int newSteps) noexcept
        {
            steps = newSteps;
            countdown = -1;
            current = target;
        }

        void jumpTo (float v) noexcept
        {
            target = current = v;
            countdown = -1;
            step = 0.0f;
        }

        float next() noexcept
        {
            if (countdown > 0)
            {
                --countdown;
                current = countdown == 0 ? target : current + step;
                return current;
            }

            return target;
        }
    };

    enum class RequestState : int
    {
        nothingRequested, // constructed, no load requested yet
        loading,          // the loader owns the buffer and the load results
        handOver,         // the loader has published; the audio thread takes over next
        idle              // taken over; the audio thread plays from the buffer
    };

    // Playback state, read by the audio thread per sample; written by it, by the control
    // thread's prepare/requestStart (never during readMonoSample) or at the take-over.
    std::atomic<double> position { 0.0 };            // read position in samples of the recording
    std::atomic<double> rate { 1.0 };                // position increment per output sample
    std::atomic<double> processingRate { 44100.0 };  // rate at which samples are requested
    std::atomic<double> fileRate { 44100.0 };        // sample rate of the recording being played
    std::atomic<double> ratio { 1.0 };               // file rate / processing rate
    std::atomic<int> channels { 0 };                 // channel count of the recording being played
    std::atomic<int> length { 0 };                   // samples per channel of the recording being played
    std::atomic<bool> looping { false };             // wrap at the end of the recording
    std::atomic<bool> finished { false };            // a non-looping read reached the end
    std::atomic<bool> playing { false };             // samples are returned
    std::atomic<bool> loaded { false };              // the last load found a reader
    const float* playData = nullptr;                 // channel 0 of the recording; audio thread only
    Glide gainRamp { 0.0f };                         // output gain; 0 until the first target
    Glide panRamp { 0.5f };                          // pan position; 0.5 is the centre
    bool gainTargetSet = false;                      // the first target has been taken

    // Hand-over from the loader.
    std::atomic<RequestState> requestState { RequestState::nothingRequested }; // who owns the load results
    juce::AudioBuffer<float> samples;                // the whole recording, decoded, then its first sample again; written by the loader only
    int loadedChannels = 0;                          // load results, valid once published
    int loadedLength = 0;
    double loadedFileRate = 44100.0;
    bool loadedFoundReader = false;
    const float* loadedData = nullptr;

    // Control thread and loader; the loader reads the reader only while it runs.
    std::unique_ptr<juce::AudioFormatReader> reader; // source of the recording
    juce::WavAudioFormat wavFormat;                  // makes the reader of the embedded recording
    juce::Random random;                             // random start positions

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Playback)
};

//==============================================================================
inline float Playback::readMonoSample() noexcept
{
    if (! playing.load (std::memory_order_relaxed))
    {
        if (requestState.load (std::memory_order_acquire) != RequestState::handOver)
            return 0.0f;

        takeOverLoadedSample();

        if (! playing.load (std::memory_order_relaxed))
            return 0.0f;
    }

    const float gain = gainRamp.next();

    if (gain <= 0.0f)
        return 0.0f;

    const int len = length.load (std::memory_order_relaxed);
    double pos = position.load (std::memory_order_relaxed);
    float s0, s1;
    float f;

    if (looping.load (std::memory_order_relaxed))
    {
        // Only reachable after a non-looping run past the end was switched to looping.
        if (pos >= (double) len)
            pos = wrapInto (pos, len);

        const int i = (int) pos;
        const int j = i + 1;
        f = (float) (pos - (double) i);
        finished.store (false, std::memory_order_relaxed);
        s0 = playData[i];
        s1 = playData[j < len ? j : j - len];

        pos += rate.load (std::memory_order_relaxed);

        if (pos >= (double) len)
        {
            pos -= (double) len;

            if (pos >= (double) len) // a rate above the length: still land inside
                pos = wrapInto (pos, len);
        }

        position.store (pos, std::memory_order_relaxed);
    }
    else
    {
        const int i = (int) juce::jmin (pos, (double) len);
        const int j = i + 1;

        if (j >= len)
        {
            finished.store (true, std::memory_order_relaxed);
            return 0.0f;
        }

        f = (float) (pos - (double) i);
        s0 = playData[i];
        s1 = playData[j];
        pos += rate.load (std::memory_order_relaxed);
        position.store (pos, std::memory_order_relaxed);

        if (pos >= (double) len)
        {
            finished.store (true, std::memory_order_relaxed);
            return 0.0f;
        }
    }

    const float pan = panRamp.next();
    float y = ((1.0f - f) * s0 + f * s1) * gain;

    if (pan >= 0.5f)
        y *= 2.0f * (1.0f - pan);

    return y;
}
} // namespace quenzil
