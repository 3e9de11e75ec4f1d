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

// fst gives every name whose number it has not confirmed a made-up value of 100000
// plus its line number, and every flag it has not confirmed the value 0. A plug-in
// built on those never hears a real host's bypass, tail or key-focus requests, never
// tells the host that its latency changed, and reports its pins as inactive. Those
// names are moved aside here and declared again below with the numbers that hosts
// actually send and expect.
#define audioMasterIdle                         fst_unconfirmed_audioMasterIdle
// Each of these macros is live only while fst's header is read: fst's own enumerator ends up under
// the fst_unconfirmed_ name, the #undef block right after the include frees the plain name again,
// and the constexpr at the end of this file then takes it with the number hosts use.
#define audioMasterPinConnected                 fst_unconfirmed_audioMasterPinConnected
#define audioMasterSetTime                      fst_unconfirmed_audioMasterSetTime
#define audioMasterGetNumAutomatableParameters  fst_unconfirmed_audioMasterGetNumAutomatableParameters
#define audioMasterGetParameterQuantization     fst_unconfirmed_audioMasterGetParameterQuantization
#define audioMasterIOChanged                    fst_unconfirmed_audioMasterIOChanged
#define audioMasterNeedIdle                     fst_unconfirmed_audioMasterNeedIdle
// Names fst declares that are not in these lists keep fst's declarations and numbers unchanged;
// only the listed ones are declared again.
#define audioMasterGetInputLatency              fst_unconfirmed_audioMasterGetInputLatency
#define audioMasterGetOutputLatency             fst_unconfirmed_audioMasterGetOutputLatency
#define audioMasterGetPreviousPlug              fst_unconfirmed_audioMasterGetPreviousPlug
#define audioMasterGetNextPlug                  fst_unconfirmed_audioMasterGetNextPlug
#define audioMasterWillReplaceOrAccumulate      fst_unconfirmed_audioMasterWillReplaceOrAccumulate
#define audioMasterGetAutomationState           fst_unconfirmed_audioMasterGetAutomationState
#define audioMasterOfflineStart                 fst_unconfirmed_audioMasterOfflineStart
#define audioMasterOfflineRead                  fst_unconfirmed_audioMasterOfflineRead
#define audioMasterOfflineWrite                 fst_unconfirmed_audioMasterOfflineWrite
#define audioMasterOfflineGetCurrentPass        fst_unconfirmed_audioMasterOfflineGetCurrentPass
#define audioMasterOfflineGetCurrentMetaPass    fst_unconfirmed_audioMasterOfflineGetCurrentMetaPass
#define audioMasterSetOutputSampleRate          fst_unconfirmed_audioMasterSetOutputSampleRate
#define audioMasterGetOutputSpeakerArrangement  fst_unconfirmed_audioMasterGetOutputSpeakerArrangement
#define audioMasterVendorSpecific               fst_unconfirmed_audioMasterVendorSpecific
#define audioMasterSetIcon                      fst_unconfirmed_audioMasterSetIcon
#define audioMasterGetLanguage                  fst_unconfirmed_audioMasterGetLanguage
#define audioMasterOpenWindow                   fst_unconfirmed_audioMasterOpenWindow
#define audioMasterCloseWindow                  fst_unconfirmed_audioMasterCloseWindow
#define audioMasterGetDirectory                 fst_unconfirmed_audioMasterGetDirectory
#define audioMasterUpdateDisplay                fst_unconfirmed_audioMasterUpdateDisplay
#define audioMasterOpenFileSelector             fst_unconfirmed_audioMasterOpenFileSelector
#define audioMasterCloseFileSelector            fst_unconfirmed_audioMasterCloseFileSelector
#define audioMasterEditFile                     fst_unconfirmed_audioMasterEditFile
#define audioMasterGetChunkFile                 fst_unconfirmed_audioMasterGetChunkFile
// This list and the declarations below must match name for name: a name renamed here but not
// declared again leaves code that uses the plain name unable to compile, and one declared again
// but not renamed here collides with fst's enumerator of the same name.
#define audioMasterGetInputSpeakerArrangement   fst_unconfirmed_audioMasterGetInputSpeakerArrangement

// Opcodes the host sends to the plug-in, declared again below as plain VstInt32 constants rather
// than in fst's enum type as the host opcodes are.
#define effEditDraw                 fst_unconfirmed_effEditDraw
#define effEditMouse                fst_unconfirmed_effEditMouse
#define effEditTop                  fst_unconfirmed_effEditTop
#define effEditSleep                fst_unconfirmed_effEditSleep
#define effConnectInput             fst_unconfirmed_effConnectInput
#define effConnectOutput            fst_unconfirmed_effConnectOutput
#define effSetBypass                fst_unconfirmed_effSetBypass
#define effGetTailSize              fst_unconfirmed_effGetTailSize
#define effIdle                     fst_unconfirmed_effIdle
#define effKeysRequired             fst_unconfirmed_effKeysRequired
#define effBeginSetProgram          fst_unconfirmed_effBeginSetProgram
#define effEndSetProgram            fst_unconfirmed_effEndSetProgram
#define effGetNumMidiInputChannels  fst_unconfirmed_effGetNumMidiInputChannels
#define effGetNumMidiOutputChannels fst_unconfirmed_effGetNumMidiOutputChannels

// Speaker arrangement codes, the values found in an arrangement's type and a pin's
// arrangementType.
#define kSpeakerArrStereoSurround fst_unconfirmed_kSpeakerArrStereoSurround
#define kSpeakerArrStereoCenter   fst_unconfirmed_kSpeakerArrStereoCenter
#define kSpeakerArrStereoSide     fst_unconfirmed_kSpeakerArrStereoSide
#define kSpeakerArrStereoCLfe     fst_unconfirmed_kSpeakerArrStereoCLfe
#define kSpeakerArr30Cine         fst_unconfirmed_kSpeakerArr30Cine
#define kSpeakerArr30Music        fst_unconfirmed_kSpeakerArr30Music
#define kSpeakerArr31Cine         fst_unconfirmed_kSpeakerArr31Cine
#define kSpeakerArr31Music        fst_unconfirmed_kSpeakerArr31Music
#define kSpeakerArr40Cine         fst_unconfirmed_kSpeakerArr40Cine
#define kSpeakerArr40Music        fst_unconfirmed_kSpeakerArr40Music
#define kSpeakerArr41Cine         fst_unconfirmed_kSpeakerArr41Cine
#define kSpeakerArr41Music        fst_unconfirmed_kSpeakerArr41Music
#define kSpeakerArr50             fst_unconfirmed_kSpeakerArr50
#define kSpeakerArr51             fst_unconfirmed_kSpeakerArr51
#define kSpeakerArr60Cine         fst_unconfirmed_kSpeakerArr60Cine
#define kSpeakerArr60Music        fst_unconfirmed_kSpeakerArr60Music
#define kSpeakerArr61Cine         fst_unconfirmed_kSpeakerArr61Cine
#define kSpeakerArr61Music        fst_unconfirmed_kSpeakerArr61Music
#define kSpeakerArr70Cine         fst_unconfirmed_kSpeakerArr70Cine
#define kSpeakerArr70Music        fst_unconfirmed_kSpeakerArr70Music
#define kSpeakerArr71Cine         fst_unconfirmed_kSpeakerArr71Cine
#define kSpeakerArr71Music        fst_unconfirmed_kSpeakerArr71Music
#define kSpeakerArr80Cine         fst_unconfirmed_kSpeakerArr80Cine
#define kSpeakerArr80Music        fst_unconfirmed_kSpeakerArr80Music
#define kSpeakerArr81Cine         fst_unconfirmed_kSpeakerArr81Cine
#define kSpeakerArr81Music        fst_unconfirmed_kSpeakerArr81Music

// Speaker types of single channels within an arrangement.
#define kSpeakerC    fst_unconfirmed_kSpeakerC
#define kSpeakerLfe  fst_unconfirmed_kSpeakerLfe
#define kSpeakerLs   fst_unconfirmed_kSpeakerLs
#define kSpeakerRs   fst_unconfirmed_kSpeakerRs
#define kSpeakerLc   fst_unconfirmed_kSpeakerLc
#define kSpeakerRc   fst_unconfirmed_kSpeakerRc
#define kSpeakerS    fst_unconfirmed_kSpeakerS
#define kSpeakerSl   fst_unconfirmed_kSpeakerSl
#define kSpeakerSr   fst_unconfirmed_kSpeakerSr
#define kSpeakerTm   fst_unconfirmed_kSpeakerTm
#define kSpeakerTfl  fst_unconfirmed_kSpeakerTfl
#define kSpeakerTfc  fst_unconfirmed_kSpeakerTfc
#define kSpeakerTfr  fst_unconfirmed_kSpeakerTfr
#define kSpeakerTrl  fst_unconfirmed_kSpeakerTrl
#define kSpeakerTrc  fst_unconfirmed_kSpeakerTrc
#define kSpeakerTrr  fst_unconfirmed_kSpeakerTrr
#define kSpeakerLfe2 fst_unconfirmed_kSpeakerLfe2
#define kSpeakerUndefined fst_unconfirmed_kSpeakerUndefined

// Flag and enumeration values for automation state, pin properties, SMPTE frame rates, process
// level and host language, all declared again with plain VstInt32 type.
#define kVstAutomationReading     fst_unconfirmed_kVstAutomationReading
#define kVstAutomationWriting     fst_unconfirmed_kVstAutomationWriting
#define kVstAutomationUnsupported fst_unconfirmed_kVstAutomationUnsupported
#define kVstPinIsActive           fst_unconfirmed_kVstPinIsActive
#define kVstPinUseSpeaker         fst_unconfirmed_kVstPinUseSpeaker
#define kVstPinIsStereo           fst_unconfirmed_kVstPinIsStereo
#define kVstSmpte239fps           fst_unconfirmed_kVstSmpte239fps
#define kVstSmpte24fps            fst_unconfirmed_kVstSmpte24fps
#define kVstSmpte249fps           fst_unconfirmed_kVstSmpte249fps
#define kVstSmpte25fps            fst_unconfirmed_kVstSmpte25fps
#define kVstSmpte2997dfps         fst_unconfirmed_kVstSmpte2997dfps
#define kVstSmpte2997fps          fst_unconfirmed_kVstSmpte2997fps
#define kVstSmpte30dfps           fst_unconfirmed_kVstSmpte30dfps
#define kVstSmpte30fps            fst_unconfirmed_kVstSmpte30fps
#define kVstSmpte599fps           fst_unconfirmed_kVstSmpte599fps
#define kVstSmpte60fps            fst_unconfirmed_kVstSmpte60fps
#define kVstSmpteFilm16mm         fst_unconfirmed_kVstSmpteFilm16mm
#define kVstSmpteFilm35mm         fst_unconfirmed_kVstSmpteFilm35mm
#define kVstProcessLevelUser      fst_unconfirmed_kVstProcessLevelUser
#define kVstLangEnglish           fst_unconfirmed_kVstLangEnglish

// fst's time info puts the SMPTE offset and frame rate after the flags, past the end
// of the 88 bytes a host hands over, and its pin properties lack the reserved tail.
#define VstTimeInfo VstTimeInfoFst
// Both are renamed like the speaker arrangement: fst's structs stay declared under the Fst names,
// and the plain names are defined below with the layout hosts use.
#define VstPinProperties VstPinPropertiesFst

#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wcpp"
#endif
#include <pluginterfaces/fst/aeffectx.h>
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif

#undef VstSpeakerArrangement
#undef VstTimeInfo
#undef VstPinProperties

#undef audioMasterIdle
#undef audioMasterPinConnected
#undef audioMasterSetTime
#undef audioMasterGetNumAutomatableParameters
#undef audioMasterGetParameterQuantization
#undef audioMasterIOChanged
#undef audioMasterNeedIdle
#undef audioMasterGetInputLatency
#undef audioMasterGetOutputLatency
#undef audioMasterGetPreviousPlug
#undef audioMasterGetNextPlug
#undef audioMasterWillReplaceOrAccumulate
#undef audioMasterGetAutomationState
#undef audioMasterOfflineStart
#undef audioMasterOfflineRead
#undef audioMasterOfflineWrite
#undef audioMasterOfflineGetCurrentPass
#undef audioMasterOfflineGetCurrentMetaPass
#undef audioMasterSetOutputSampleRate
#undef audioMasterGetOutputSpeakerArrangement
#undef audioMasterVendorSpecific
#undef audioMasterSetIcon
#undef audioMasterGetLanguage
#undef audioMasterOpenWindow
#undef audioMasterCloseWindow
#undef audioMasterGetDirectory
#undef audioMasterUpdateDisplay
#undef audioMasterOpenFileSelector
#undef audioMasterCloseFileSelector
#undef audioMasterEditFile
#undef audioMasterGetChunkFile
#undef audioMasterGetInputSpeakerArrangement

#undef effEditDraw
#undef effEditMouse
#undef effEditTop
#undef effEditSleep
#undef effConnectInput
#undef effConnectOutput
#undef effSetBypass
#undef effGetTailSize
#undef effIdle
#undef effKeysRequired
#undef effBeginSetProgram
#undef effEndSetProgram
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels

#undef kSpeakerArrStereoSurround
#undef kSpeakerArrStereoCenter
#undef kSpeakerArrStereoSide
#undef kSpeakerArrStereoCLfe
#undef kSpeakerArr30Cine
#undef kSpeakerArr30Music
#undef kSpeakerArr31Cine
#undef kSpeakerArr31Music
#undef kSpeakerArr40Cine
#undef kSpeakerArr40Music
#undef kSpeakerArr41Cine
#undef kSpeakerArr41Music
#undef kSpeakerArr50
#undef kSpeakerArr51
#undef kSpeakerArr60Cine
#undef kSpeakerArr60Music
#undef kSpeakerArr61Cine
#undef kSpeakerArr61Music
#undef kSpeakerArr70Cine
#undef kSpeakerArr70Music
#undef kSpeakerArr71Cine
#undef kSpeakerArr71Music
#undef kSpeakerArr80Cine
#undef kSpeakerArr80Music
#undef kSpeakerArr81Cine
#undef kSpeakerArr81Music

#undef kSpeakerC
#undef kSpeakerLfe
#undef kSpeakerLs
#undef kSpeakerRs
#undef kSpeakerLc
#undef kSpeakerRc
#undef kSpeakerS
#undef kSpeakerSl
#undef kSpeakerSr
#undef kSpeakerTm
#undef kSpeakerTfl
#undef kSpeakerTfc
#undef kSpeakerTfr
#undef kSpeakerTrl
#undef kSpeakerTrc
#undef kSpeakerTrr
#undef kSpeakerLfe2
#undef kSpeakerUndefined

#undef kVstAutomationReading
#undef kVstAutomationWriting
#undef kVstAutomationUnsupported
#undef kVstPinIsActive
#undef kVstPinUseSpeaker
#undef kVstPinIsStereo
#undef kVstSmpte239fps
#undef kVstSmpte24fps
#undef kVstSmpte249fps
#undef kVstSmpte25fps
#undef kVstSmpte2997dfps
#undef kVstSmpte2997fps
#undef kVstSmpte30dfps
#undef kVstSmpte30fps
#undef kVstSmpte599fps
#undef kVstSmpte60fps
#undef kVstSmpteFilm16mm
#undef kVstSmpteFilm35mm
#undef kVstProcessLevelUser
#undef kVstLangEnglish

// Holds eight speaker entries inline. For an arrangement of 10 channels JUCE allocates sizeof
// (VstSpeakerArrangement) plus 2 further VstSpeakerProperties, and speakers[8] and speakers[9]
// land in that extra space; a shorter array would shift those entries past the allocation.
typedef struct VstSpeakerArrangement
{
    // One of the speaker arrangement codes, such as kSpeakerArr51, which is 15.
    int type;
    // Number of entries of speakers in use; above eight only when the storage was allocated larger
    // than sizeof.
    int numChannels;
    // Fixed at eight so that sizeof matches the ABI layout the allocations are sized from.
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;

// Eight doubles take bytes 0 to 63 and six 32-bit fields bytes 64 to 87, so sizeof is the 88 bytes
// a host hands over, with no padding since 88 is a multiple of the doubles' alignment of 8.
typedef struct VstTimeInfo
{
    // No padding falls between the doubles, so each sits at a multiple of 8, samplePos at byte 0.
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    // Time signature as numerator and denominator, for example 6 and 8 for 6/8.
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    // smpteOffset sits at byte 72 and smpteFrameRate at byte 76, both before flags.
    VstInt32 smpteOffset;
    // Takes one of the kVstSmpte codes declared at the end of this file.
    VstInt32 smpteFrameRate;
    // At byte 80, between the SMPTE fields and flags.
    VstInt32 samplesToNextClock;
    // Last field, at byte 84, ending the struct at 88.
    VstInt32 flags;
} VstTimeInfo;

// 64 + 4 + 4 + 8 + 48 = 128 bytes; the 48-byte future tail brings it to that size.
typedef struct VstPinProperties
{
    // A fixed-size character buffer, not a pointer: the text is copied into the struct itself.
    char label[64];
    // A combination of the kVstPin bits below, for example an active stereo pin is 1 | 2 = 3.
    VstInt32 flags;
    // A speaker arrangement code, as in VstSpeakerArrangement::type.
    VstInt32 arrangementType;
    char shortLabel[8];
    // Reserved bytes after the used fields, counted only in the size.
    char future[48];
} VstPinProperties;

// Host opcodes: typed as fst's opcode enum, which JUCE stores them in.
#define ZARVEX_VST2_HOST_OPCODE(name, number) static constexpr AudioMasterOpcodesX name = static_cast<AudioMasterOpcodesX> (number);
// Each line expands to a static constexpr of type AudioMasterOpcodesX set through static_cast,
// needed because an integer does not convert implicitly to an enumeration type; being static, each
// translation unit that includes this header gets its own copy, so nothing clashes at link time.
ZARVEX_VST2_HOST_OPCODE (audioMasterIdle, 3)
ZARVEX_VST2_HOST_OPCODE (audioMasterPinConnected, 4)
ZARVEX_VST2_HOST_OPCODE (audioMasterSetTime, 9)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetNumAutomatableParameters, 11)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetParameterQuantization, 12)
ZARVEX_VST2_HOST_OPCODE (audioMasterIOChanged, 13)
ZARVEX_VST2_HOST_OPCODE (audioMasterNeedIdle, 14)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetInputLatency, 18)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetOutputLatency, 19)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetPreviousPlug, 20)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetNextPlug, 21)
ZARVEX_VST2_HOST_OPCODE (audioMasterWillReplaceOrAccumulate, 22)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetAutomationState, 24)
ZARVEX_VST2_HOST_OPCODE (audioMasterOfflineStart, 25)
ZARVEX_VST2_HOST_OPCODE (audioMasterOfflineRead, 26)
ZARVEX_VST2_HOST_OPCODE (audioMasterOfflineWrite, 27)
ZARVEX_VST2_HOST_OPCODE (audioMasterOfflineGetCurrentPass, 28)
ZARVEX_VST2_HOST_OPCODE (audioMasterOfflineGetCurrentMetaPass, 29)
ZARVEX_VST2_HOST_OPCODE (audioMasterSetOutputSampleRate, 30)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetOutputSpeakerArrangement, 31)
ZARVEX_VST2_HOST_OPCODE (audioMasterVendorSpecific, 35)
ZARVEX_VST2_HOST_OPCODE (audioMasterSetIcon, 36)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetLanguage, 38)
ZARVEX_VST2_HOST_OPCODE (audioMasterOpenWindow, 39)
ZARVEX_VST2_HOST_OPCODE (audioMasterCloseWindow, 40)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetDirectory, 41)
ZARVEX_VST2_HOST_OPCODE (audioMasterUpdateDisplay, 42)
ZARVEX_VST2_HOST_OPCODE (audioMasterOpenFileSelector, 45)
ZARVEX_VST2_HOST_OPCODE (audioMasterCloseFileSelector, 46)
ZARVEX_VST2_HOST_OPCODE (audioMasterEditFile, 47)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetChunkFile, 48)
ZARVEX_VST2_HOST_OPCODE (audioMasterGetInputSpeakerArrangement, 49)
#undef ZARVEX_VST2_HOST_OPCODE

static constexpr VstInt32 effEditDraw = 16;
// Plain VstInt32 constants, unlike the host opcodes above, so they compare directly with any
// integer opcode.
static constexpr VstInt32 effEditMouse = 17;
static constexpr VstInt32 effEditTop = 20;
static constexpr VstInt32 effEditSleep = 21;
static constexpr VstInt32 effConnectInput = 31;
static constexpr VstInt32 effConnectOutput = 32;
static constexpr VstInt32 effSetBypass = 44;
static constexpr VstInt32 effGetTailSize = 52;
static constexpr VstInt32 effIdle = 53;
static constexpr VstInt32 effKeysRequired = 57;
static constexpr VstInt32 effBeginSetProgram = 67;
static constexpr VstInt32 effEndSetProgram = 68;
static constexpr VstInt32 effGetNumMidiInputChannels = 78;
static constexpr VstInt32 effGetNumMidiOutputChannels = 79;

// Codes 2 to 27 follow one another without gaps; any lower codes are not declared again here and
// stay as fst declares them.
static constexpr VstInt32 kSpeakerArrStereoSurround = 2;
static constexpr VstInt32 kSpeakerArrStereoCenter = 3;
static constexpr VstInt32 kSpeakerArrStereoSide = 4;
static constexpr VstInt32 kSpeakerArrStereoCLfe = 5;
static constexpr VstInt32 kSpeakerArr30Cine = 6;
static constexpr VstInt32 kSpeakerArr30Music = 7;
static constexpr VstInt32 kSpeakerArr31Cine = 8;
static constexpr VstInt32 kSpeakerArr31Music = 9;
static constexpr VstInt32 kSpeakerArr40Cine = 10;
static constexpr VstInt32 kSpeakerArr40Music = 11;
static constexpr VstInt32 kSpeakerArr41Cine = 12;
static constexpr VstInt32 kSpeakerArr41Music = 13;
// kSpeakerArr50 and kSpeakerArr51 have no Cine and Music pair, so they take one number each, 14
// and 15.
static constexpr VstInt32 kSpeakerArr50 = 14;
static constexpr VstInt32 kSpeakerArr51 = 15;
static constexpr VstInt32 kSpeakerArr60Cine = 16;
static constexpr VstInt32 kSpeakerArr60Music = 17;
static constexpr VstInt32 kSpeakerArr61Cine = 18;
static constexpr VstInt32 kSpeakerArr61Music = 19;
static constexpr VstInt32 kSpeakerArr70Cine = 20;
static constexpr VstInt32 kSpeakerArr70Music = 21;
static constexpr VstInt32 kSpeakerArr71Cine = 22;
static constexpr VstInt32 kSpeakerArr71Music = 23;
static constexpr VstInt32 kSpeakerArr80Cine = 24;
static constexpr VstInt32 kSpeakerArr80Music = 25;
static constexpr VstInt32 kSpeakerArr81Cine = 26;
static constexpr VstInt32 kSpeakerArr81Music = 27;

// Speaker types start at 3 here; lower types are not declared again.
static constexpr VstInt32 kSpeakerC = 3;
static constexpr VstInt32 kSpeakerLfe = 4;
static constexpr VstInt32 kSpeakerLs = 5;
static constexpr VstInt32 kSpeakerRs = 6;
static constexpr VstInt32 kSpeakerLc = 7;
static constexpr VstInt32 kSpeakerRc = 8;
static constexpr VstInt32 kSpeakerS = 9;
static constexpr VstInt32 kSpeakerSl = 10;
static constexpr VstInt32 kSpeakerSr = 11;
static constexpr VstInt32 kSpeakerTm = 12;
static constexpr VstInt32 kSpeakerTfl = 13;
static constexpr VstInt32 kSpeakerTfc = 14;
static constexpr VstInt32 kSpeakerTfr = 15;
static constexpr VstInt32 kSpeakerTrl = 16;
static constexpr VstInt32 kSpeakerTrc = 17;
static constexpr VstInt32 kSpeakerTrr = 18;
static constexpr VstInt32 kSpeakerLfe2 = 19;
// 0x7fffffff, that is 2147483647, is the largest value a VstInt32 holds, far above every other
// speaker type here.
static constexpr VstInt32 kSpeakerUndefined = 0x7fffffff;

// Zero, so no bit is set; the writing and reading bits are separate and can be combined, 64 | 128
// = 192.
static constexpr VstInt32 kVstAutomationUnsupported = 0;
static constexpr VstInt32 kVstAutomationWriting = 1 << 6;
static constexpr VstInt32 kVstAutomationReading = 1 << 7;
// Pin flags are the single bits 1, 2 and 4, so a pin can carry any combination of them.
static constexpr VstInt32 kVstPinIsActive = 1 << 0;
static constexpr VstInt32 kVstPinIsStereo = 1 << 1;
static constexpr VstInt32 kVstPinUseSpeaker = 1 << 2;
// Frame-rate codes 0 to 7 run without gaps; the next ones start at 10, with 8 and 9 not named
// here.
static constexpr VstInt32 kVstSmpte24fps = 0;
static constexpr VstInt32 kVstSmpte25fps = 1;
static constexpr VstInt32 kVstSmpte2997fps = 2;
static constexpr VstInt32 kVstSmpte30fps = 3;
static constexpr VstInt32 kVstSmpte2997dfps = 4;
static constexpr VstInt32 kVstSmpte30dfps = 5;
static constexpr VstInt32 kVstSmpteFilm16mm = 6;
static constexpr VstInt32 kVstSmpteFilm35mm = 7;
static constexpr VstInt32 kVstSmpte239fps = 10;
static constexpr VstInt32 kVstSmpte249fps = 11;
static constexpr VstInt32 kVstSmpte599fps = 12;
static constexpr VstInt32 kVstSmpte60fps = 13;
// kVstProcessLevelUser and kVstLangEnglish both equal 1 but belong to unrelated fields.
static constexpr VstInt32 kVstProcessLevelUser = 1;
static constexpr VstInt32 kVstLangEnglish = 1;
