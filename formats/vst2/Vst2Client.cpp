// SPDX-License-Identifier: GPL-3.0-or-later
// JUCE's VST2 client, compiled here rather than from its module, and the instances our
// entry points (Vst2Entry.cpp) make with it.
//
// JUCE's wrapper works on the host's output buffers in place. An output that is null (a
// disabled channel) or the same buffer as an earlier output cannot be worked on in place,
// so for it the wrapper allocates a channel of its own, on the audio thread at the first
// such block, of twice the block size in force then, and copies the whole block into it:
// a block longer than that is written past its end. Our instances therefore never hand
// JUCE such an output, nor a block longer than the one it was prepared for: outputs of
// that kind are replaced by channels allocated when the host switches processing on, and
// a longer block goes to JUCE in pieces of the prepared size. The same holds for the
// double-precision call, which the AEffect offers although the plug-in does not ask for it.

#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>

// JUCE's own entry points give way to ours, which make the instances below.
#pragma weak VSTPluginMain
#pragma weak main_plugin

#include "formats/vst2/Vst2Client.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace zarvex::vst2
{
namespace
{
/** JuceVSTWrapper's block size until the host sets one. */
constexpr int unsetBlockSize = 1024;

/** The block size a processor prepares for when told less than one frame (as
    ZarvexAudioProcessor does). */
constexpr int blockSizeForNone = 256;

/** The channel pointers one piece of a block goes to JUCE with, and the channels that
    stand in for outputs JUCE cannot work on in place. */
template <typename Sample>
class PieceChannels
{
public:
    PieceChannels (int numInputs, int numOutputs)
        : inputs ((size_t) std::max (numInputs, 0)), outputs ((size_t) std::max (numOutputs, 0))
    {
    }

    int getMaxInputs() const noexcept { return (int) inputs.size(); }
    int getMaxOutputs() const noexcept { return (int) outputs.size(); }

    /** Frames each stand-in channel holds. */
    int getCapacity() const noexcept { return capacity; }

    /** Makes room for this many frames per stand-in channel; never shrinks. Not on the
        audio thread. False when the memory could not be had (the old room stays). */
    bool reserve (int frames)
    {
        if (frames <= capacity)
            return true;

        try
        {
            std::vector<Sample> larger (outputs.size() * (size_t) frames, Sample());
            standIns.swap (larger);
            capacity = frames;
            return true;
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }

    /** Hands JUCE the host's block in pieces of at most pieceFrames, through process. Of
        the first numInputs inputs and numOutputs outputs, null inputs stay null; each
        output that is null or the same buffer as an earlier one gets a stand-in, whose
        content is copied to the host's buffer when there is one (so the last output
        sharing a buffer fills it, as JUCE does). */
    template <typename Process>
    void feed (Vst2::AEffect* effect, Sample** hostInputs, Sample** hostOutputs, int frames,
               int numInputs, int numOutputs, int pieceFrames, Process process)
    {
        int done = 0;

        do
        {
            const int n = std::min (frames - done, pieceFrames);

            for (int c = 0; c < numInputs; ++c)
                inputs[(size_t) c] = hostInputs[c] != nullptr ? hostInputs[c] + done : nullptr;

            for (int c = 0; c < numOutputs; ++c)
                outputs[(size_t) c] = isDistinct (hostOutputs, c) ? hostOutputs[c] + done : standIn (c);

            process (effect, inputs.data(), outputs.data(), n);

            for (int c = 0; c < numOutputs; ++c)
                if (hostOutputs[c] != nullptr && ! isDistinct (hostOutputs, c))
                    std::copy_n (standIn (c), n, hostOutputs[c] + done);

            done += n;
        }
        while (done < frames);
    }

private:
    /** A buffer of the host's that no earlier output uses. */
    static bool isDistinct (Sample* const* hostOutputs, int c) noexcept
    {
        if (hostOutputs[c] == nullptr)
            return false;

        for (int earlier = 0; earlier < c; ++earlier)
            if (hostOutputs[earlier] == hostOutputs[c])
                return false;

        return true;
    }

    Sample* standIn (int c) noexcept { return standIns.data() + (size_t) c * (size_t) capacity; }

    std::vector<Sample*> inputs, outputs; // what JUCE gets for one piece
    std::vector<Sample> standIns;         // one channel of capacity frames per output
    int capacity = 0;
};

/** JUCE's VST2 wrapper with its dispatcher and audio calls passed through this first:
    switching processing on sizes the stand-in channels for the block size the processor
    was prepared with, and every block reaches JUCE through PieceChannels::feed. */
class PieceFeedingWrapper final : public JuceVSTWrapper
{
public:
    PieceFeedingWrapper (Vst2::audioMasterCallback host, std::unique_ptr<AudioProcessor> ownedProcessor)
        : PieceFeedingWrapper (host, *ownedProcessor, std::move (ownedProcessor))
    {
    }

private:
    PieceFeedingWrapper (Vst2::audioMasterCallback host, AudioProcessor& processorToFeed,
                         std::unique_ptr<AudioProcessor>&& ownedProcessor)
        : JuceVSTWrapper (host, std::move (ownedProcessor)),
          fed (processorToFeed),
          floatChannels (getAEffect()->numInputs, getAEffect()->numOutputs),
          doubleChannels (getAEffect()->numInputs, getAEffect()->numOutputs)
    {
        // A host that processes without ever setting a block size gets JUCE's default.
        if (! floatChannels.reserve (unsetBlockSize) || ! doubleChannels.reserve (unsetBlockSize))
            throw std::bad_alloc();

        auto& effect = *getAEffect();
        effect.dispatcher = (Vst2::AEffectDispatcherProc) dispatcherCallback;
        effect.processReplacing = (Vst2::AEffectProcessProc) processCallback;
        effect.processDoubleReplacing = (Vst2::AEffectProcessDoubleProc) processDoubleCallback;
    }

    static PieceFeedingWrapper& of (Vst2::AEffect* effect) noexcept
    {
        return static_cast<PieceFeedingWrapper&> (*static_cast<JuceVSTWrapper*> (effect->object));
    }

    static pointer_sized_int dispatcherCallback (Vst2::AEffect* effect, int32 opcode, int32 index,
                                                 pointer_sized_int value, void* ptr, float opt)
    {
        // effClose deletes the wrapper inside JUCE's dispatcher: nothing of it is used after.
        if (opcode != Vst2::effMainsChanged)
            return JuceVSTWrapper::dispatcherCB (effect, opcode, index, value, ptr, opt);

        auto& self = of (effect);

        if (value != 0)
            return self.switchOn (index, value, ptr, opt, true);

        const auto result = JuceVSTWrapper::dispatcherCB (effect, opcode, index, value, ptr, opt);
        self.switchedOn.store (false);
        return result;
    }

    /** Lets JUCE switch processing on (it prepares the processor), then sizes the pieces
        for the block size the processor was prepared with and, when allowed, the
        stand-in channels too. Pieces never exceed the stand-ins. */
    pointer_sized_int switchOn (int32 index, pointer_sized_int value, void* ptr, float opt, bool mayAllocate)
    {
        const auto result = JuceVSTWrapper::dispatcherCB (getAEffect(), Vst2::effMainsChanged, index, value, ptr, opt);
        const int prepared = fed.getBlockSize() >= 1 ? fed.getBlockSize() : blockSizeForNone;

        if (mayAllocate)
        {
            floatChannels.reserve (prepared);
            doubleChannels.reserve (prepared);
        }

        pieceFrames.store (std::max (1, std::min ({ prepared, floatChannels.getCapacity(), doubleChannels.getCapacity() })));
        switchedOn.store (true);
        return result;
    }

    template <typename Sample, typename Process>
    void feed (Vst2::AEffect* effect, Sample** inputs, Sample** outputs, int32 frames,
               PieceChannels<Sample>& channels, Process process)
    {
        // A negative length is nothing to process (JUCE would copy that many frames).
        if (frames < 0)
            return;

        // A host that processes without switching processing on (JUCE switches it on
        // itself then, on the audio thread, at the first block): it is switched on here
        // first, so that the pieces know the prepared size. The stand-ins keep their
        // size, so nothing of ours is allocated here.
        if (! switchedOn.load())
            switchOn (0, 1, nullptr, 0.0f, false);

        const int numInputs = fed.getTotalNumInputChannels();
        const int numOutputs = fed.getTotalNumOutputChannels();

        // Channel arrays that cannot be what JUCE reads (missing, or holding more channels
        // than the AEffect declares) go to JUCE as they came.
        if ((numInputs > 0 && inputs == nullptr) || (numOutputs > 0 && outputs == nullptr)
            || numInputs > channels.getMaxInputs() || numOutputs > channels.getMaxOutputs())
        {
            process (effect, inputs, outputs, frames);
            return;
        }

        channels.feed (effect, inputs, outputs, (int) frames, numInputs, numOutputs, pieceFrames.load(), process);
    }

    static void processCallback (Vst2::AEffect* effect, float** inputs, float** outputs, int32 frames)
    {
        auto& self = of (effect);
        self.feed (effect, inputs, outputs, frames, self.floatChannels, JuceVSTWrapper::processReplacingCB);
    }

    static void processDoubleCallback (Vst2::AEffect* effect, double** inputs, double** outputs, int32 frames)
    {
        auto& self = of (effect);
        self.feed (effect, inputs, outputs, frames, self.doubleChannels, JuceVSTWrapper::processDoubleReplacingCB);
    }

    AudioProcessor& fed;                             // the processor, owned by JuceVSTWrapper
    PieceChannels<float> floatChannels;              // for processReplacing
    PieceChannels<double> doubleChannels;            // for processDoubleReplacing
    std::atomic<int> pieceFrames { unsetBlockSize }; // longest piece JUCE gets
    std::atomic<bool> switchedOn { false };          // effMainsChanged on, and not off since
};
} // namespace

Vst2::AEffect* createEffect (Vst2::audioMasterCallback host)
{
    // As JUCE's own entry point does, with our wrapper.
    ScopedJuceInitialiser_GUI libraryInitialiser;
    SharedResourcePointer<HostDrivenEventLoop> hostDrivenEventLoop;

    try
    {
        if (host (nullptr, Vst2::audioMasterVersion, 0, 0, nullptr, 0) == 0)
            return nullptr;

        std::unique_ptr<AudioProcessor> processor { createPluginFilterOfType (AudioProcessor::wrapperType_VST) };
        auto* processorPtr = processor.get();

        if (processorPtr == nullptr)
            return nullptr;

        auto* effect = (new PieceFeedingWrapper (host, std::move (processor)))->getAEffect();

        if (auto* callbackHandler = dynamic_cast<VSTCallbackHandler*> (processorPtr))
        {
            callbackHandler->handleVstHostCallbackAvailable ([host, effect] (int32 opcode, int32 index, pointer_sized_int value,
                                                                             void* ptr, float opt)
                                                             { return host (effect, opcode, index, value, ptr, opt); });
        }

        return effect;
    }
    catch (...)
    {
    }

    return nullptr;
}
} // namespace zarvex::vst2
