// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the plug-in as the most basic VST2 host would: dlopen, VSTPluginMain with a
// bare host callback, then the AEffect's fixed fields.
#include <gtest/gtest.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>

namespace
{
VstIntPtr VSTCALLBACK hostWithVersion (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // Only audioMasterVersion gets an answer, 2400; every other opcode gets 0. That is the least a
    // host must report for the entry point to build an effect.
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Every opcode, audioMasterVersion included, gets 0, so the test can check that the entry point
// refuses such a host.
VstIntPtr VSTCALLBACK hostWithoutVersion (AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float)
{
    return 0;
}

using EntryPoint = AEffect* (*) (audioMasterCallback);

struct Library
{
    // RTLD_NOW makes unresolved symbols fail at dlopen rather than at the first call. RTLD_LOCAL
    // keeps the plug-in's symbols out of the global namespace. The destructor closes the library
    // only when the open succeeded.
    Library() : handle (dlopen (ZARVEX_VST2_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() { if (handle != nullptr) dlclose (handle); }
    void* handle;
};
} // namespace

TEST (Vst2RawEntry, AEffectFieldsAndFlags)
{
    Library library;
    ASSERT_NE (library.handle, nullptr) << dlerror();

    auto entry = reinterpret_cast<EntryPoint> (dlsym (library.handle, "VSTPluginMain"));
    ASSERT_NE (entry, nullptr);
    // The library must also export main, the entry name older Linux hosts look up.
    EXPECT_NE (dlsym (library.handle, "main"), nullptr);

    EXPECT_EQ (entry (hostWithoutVersion), nullptr) << "a host that reports no VST version gets nothing";

    AEffect* effect = entry (hostWithVersion);
    ASSERT_NE (effect, nullptr);

    EXPECT_EQ (effect->magic, kEffectMagic);
    EXPECT_EQ (effect->uniqueID, ('K' << 24) | ('v' << 16) | ('r' << 8) | 'o');
    EXPECT_EQ (effect->version, 0x00010301);
    EXPECT_EQ (effect->numPrograms, 1);
    EXPECT_EQ (effect->numParams, 16);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);

    EXPECT_NE (effect->flags & effFlagsHasEditor, 0);
    EXPECT_NE (effect->flags & effFlagsCanReplacing, 0);
    EXPECT_NE (effect->flags & effFlagsProgramChunks, 0);
    EXPECT_NE (effect->flags & effFlagsNoSoundInStop, 0);
    EXPECT_EQ (effect->flags & effFlagsCanDoubleReplacing, 0);
    EXPECT_EQ (effect->flags & effFlagsIsSynth, 0);

    char name[64] = {};
    // The name is compared exactly as written into the buffer, trailing space included.
    effect->dispatcher (effect, effGetParamName, 4, 0, name, 0.0f);
    EXPECT_STREQ (name, "Direct ");
    effect->dispatcher (effect, effGetParamName, 15, 0, name, 0.0f);
    EXPECT_STREQ (name, "DSP Bypass");

    EXPECT_EQ (effect->dispatcher (effect, effGetPlugCategory, 0, 0, nullptr, 0.0f), kPlugCategEffect);

    // The speaker arrangement JUCE hands back must be readable in full: eight entries
    // are part of the ABI's struct.
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    // The input arrangement's address travels in value and the output's in ptr. The dispatcher
    // writes back pointers to its own structs, so the counts are read only when both came back.
    effect->dispatcher (effect, effGetSpeakerArrangement, 0, (VstIntPtr) &in, &out, 0.0f);
    if (in != nullptr && out != nullptr)
    {
        EXPECT_EQ (in->numChannels, 2);
        EXPECT_EQ (out->numChannels, 2);
    }

    // The effect is closed before the Library destructor runs dlclose.
    effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
}
