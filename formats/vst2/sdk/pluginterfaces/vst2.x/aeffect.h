// SPDX-License-Identifier: GPL-3.0-or-later
// JUCE's VST2 code includes pluginterfaces/vst2.x/aeffect(x).h; this shim serves them
// from Debian's free fst declarations of the VST2 ABI.
#pragma once

// fst declares the speaker arrangement with an open-ended array, while the VST2 ABI
// has eight entries built in and JUCE sizes its allocations by that (sizeof plus
// n - 8 further entries); with the open array every arrangement JUCE builds would
// be written past its end. The fst type is renamed here and the ABI's layout restored.
#define VstSpeakerArrangement VstSpeakerArrangementOpenEnded
#define FST_DONT_DEPRECATE_UNKNOWN 1

#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wcpp"
#endif
#include <pluginterfaces/fst/aeffectx.h>
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif

#undef VstSpeakerArrangement

typedef struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;
