// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The part of the CLAP 1.1 binary interface that this plug-in speaks, declared in
// our own words. Every structure is laid out exactly as the host expects on x86-64
// Linux: plain C types in C order, natural alignment, no packing. The static_asserts
// at the end pin each size and each field offset so that a careless edit fails to
// compile instead of corrupting a host's memory.
//
// The names follow the interface's own vocabulary (in CamelCase, in our namespace);
// the comment on each structure names the interface's structure it mirrors.

#include <cstddef>
#include <cstdint>

namespace zarvex::clap
{
using Id = std::uint32_t;                                  // clap_id
// Being the largest value a uint32 can hold, 4294967295, this value cannot clash with any id
// counted up from zero.
inline constexpr Id invalidId = 0xffffffffu;              // CLAP_INVALID_ID
// This is the byte length of every fixed name array below (AudioPortInfo::name,
// AudioPortsConfig::name, ParamInfo::name). As a C string it leaves room for at most 255
// characters and the terminating zero, so longer text must be cut before it is copied in.
inline constexpr std::uint32_t nameSize = 256;            // CLAP_NAME_SIZE
// This is the byte length of ParamInfo::module. In the layout checks it is the step from module at
// 272 to minValue at 1296, since 272 + 1024 = 1296.
inline constexpr std::uint32_t pathSize = 1024;           // CLAP_PATH_SIZE
using BeatTime = std::int64_t;                             // clap_beattime: beats x 2^31
using SecTime = std::int64_t;                              // clap_sectime: seconds x 2^31
// Both BeatTime and SecTime store a real number multiplied by this factor. For example, 1.5 beats
// is stored as 1.5 x 2147483648 = 3221225472, and dividing a stored value by the factor gives the
// beats or seconds back as a double.
inline constexpr double fixedPointFactor = 2147483648.0;  // 2^31, both time scales

//==============================================================================
// Version

/** clap_version */
struct Version
{
    // Three 4-byte fields with 4-byte alignment make 12 bytes, so a pointer or function pointer
    // that follows a Version lands at offset 16 after 4 unused bytes.
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};

/** The interface version this plug-in is written against. */
inline constexpr Version ourVersion { 1, 1, 8 };

/** Hosts of any 1.x version speak the same binary interface. */
constexpr bool isCompatible (const Version& v) noexcept { return v.major >= 1; }

//==============================================================================
// Forward declarations

struct Host;
// These types are declared ahead so that the function-pointer members below can name them before
// they are defined. Pointer parameters need only an incomplete type.
struct Plugin;
struct Process;
struct InputEvents;
struct OutputEvents;
struct InputStream;
struct OutputStream;

//==============================================================================
// Entry and factory

/** clap_plugin_entry: the one exported symbol. */
struct PluginEntry
{
    Version clapVersion;
    // Function pointers need 8-byte alignment, so init sits at 16 rather than 12, right after the
    // 12-byte clapVersion. With three pointers the structure ends at 16 + 3 x 8 = 40.
    bool (*init) (const char* pluginPath);
    void (*deinit)();
    const void* (*getFactory) (const char* factoryId);
};

// This is the text passed as the factoryId argument of PluginEntry::getFactory to ask for the
// plug-in factory.
inline constexpr const char* pluginFactoryId = "clap.plugin-factory";

/** clap_plugin_descriptor */
struct PluginDescriptor
{
    Version clapVersion;
    // The nine string pointers run from offset 16 to 80 in steps of 8, giving the checked size of
    // 88.
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* version;
    const char* description;
    // A list with one feature holds two entries: the feature string and a null pointer.
    const char* const* features; // null-terminated list
};

/** clap_plugin_factory */
struct PluginFactory
{
    // Every callback receives, as its first argument, the table it was called through.
    std::uint32_t (*getPluginCount) (const PluginFactory* factory);
    const PluginDescriptor* (*getPluginDescriptor) (const PluginFactory* factory, std::uint32_t index);
    const Plugin* (*createPlugin) (const PluginFactory* factory, const Host* host, const char* pluginId);
};

//==============================================================================
// Plug-in and host

/** clap_plugin */
struct Plugin
{
    const PluginDescriptor* desc;
    // This is an untyped per-instance slot. Because every callback below receives the Plugin
    // itself, a callback can get back to its own object through this slot.
    void* pluginData;
    bool (*init) (const Plugin* plugin);
    void (*destroy) (const Plugin* plugin);
    bool (*activate) (const Plugin* plugin, double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void (*deactivate) (const Plugin* plugin);
    bool (*startProcessing) (const Plugin* plugin);
    void (*stopProcessing) (const Plugin* plugin);
    void (*reset) (const Plugin* plugin);
    // The int32 result carries a ProcessStatus value; that enum is declared with the same
    // underlying type.
    std::int32_t (*process) (const Plugin* plugin, const Process* process);
    const void* (*getExtension) (const Plugin* plugin, const char* id);
    void (*onMainThread) (const Plugin* plugin);
};

/** clap_host */
struct Host
{
    Version clapVersion;
    // Declared 12 bytes into the structure, this field still starts at 16, because Version is
    // followed by 4 unused bytes before a pointer can begin.
    void* hostData;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // The result is untyped, so the caller must cast it to the table that belongs to the requested
    // extension id, for example HostParams for extParams.
    const void* (*getExtension) (const Host* host, const char* extensionId);
    void (*requestRestart) (const Host* host);
    void (*requestProcess) (const Host* host);
    void (*requestCallback) (const Host* host);
};

//==============================================================================
// Events

inline constexpr std::uint16_t coreEventSpace = 0;

// The underlying type is uint16 so that a value fits EventHeader::type exactly. The values run
// without gaps from 0 to 12.
enum EventType : std::uint16_t
{
    eventNoteOn = 0,
    eventNoteOff = 1,
    eventNoteChoke = 2,
    eventNoteEnd = 3,
    eventNoteExpression = 4,
    eventParamValue = 5,
    eventParamMod = 6,
    eventParamGestureBegin = 7,
    eventParamGestureEnd = 8,
    eventTransport = 9,
    eventMidi = 10,
    eventMidiSysex = 11,
    eventMidi2 = 12
};

// These are single bits meant to be combined with | into EventHeader::flags; setting both gives 3.
enum EventFlags : std::uint32_t
{
    eventIsLive = 1u << 0,
    eventDontRecord = 1u << 1
};

/** clap_event_header: starts every event. */
struct EventHeader
{
    // This equals sizeof the whole event structure, for example 56 for EventParamValue or 104 for
    // EventTransport.
    std::uint32_t size;    // bytes of the whole event
    std::uint32_t time;    // frame offset within the block
    // The two 16-bit fields spaceId and type share one 4-byte slot (offsets 8 and 10), so the
    // header stays 16 bytes with no gaps.
    std::uint16_t spaceId; // event space
    std::uint16_t type;    // EventType within the core space
    std::uint32_t flags;   // EventFlags
};

/** clap_event_param_value */
struct EventParamValue
{
    EventHeader header;
    // The 4-byte paramId at 16 is followed by 4 unused bytes so that the 8-byte cookie pointer
    // starts at 24.
    Id paramId;
    void* cookie;
    std::int32_t noteId;
    // The three int16 fields sit at 36, 38 and 40 and end at 42. Six unused bytes then follow so
    // that the double value starts at 48, and the total comes to 56.
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

/** clap_event_param_mod */
struct EventParamMod
{
    EventHeader header;
    // This structure has the same layout as EventParamValue field for field, with amount in the
    // place of value, so both are 56 bytes.
    Id paramId;
    void* cookie;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    double amount;
};

/** clap_event_param_gesture */
struct EventParamGesture
{
    EventHeader header;
    // The largest alignment here is 4, so nothing is padded and the size is 16 + 4 = 20.
    Id paramId;
};

// These are single bits combined into EventTransport::flags. For example, transportHasTempo |
// transportIsPlaying is 1 + 16 = 17.
enum TransportFlags : std::uint32_t
{
    transportHasTempo = 1u << 0,
    transportHasBeatsTimeline = 1u << 1,
    transportHasSecondsTimeline = 1u << 2,
    transportHasTimeSignature = 1u << 3,
    transportIsPlaying = 1u << 4,
    transportIsRecording = 1u << 5,
    transportIsLoopActive = 1u << 6,
    transportIsWithinPreRoll = 1u << 7
};

/** clap_event_transport */
struct EventTransport
{
    EventHeader header;
    // A 4-byte field at 16 leaves 4 unused bytes, so the first 8-byte time value starts at 24.
    std::uint32_t flags;
    // The value is in fixed point scaled by fixedPointFactor: beat 4 is stored as 4 x 2^31 =
    // 8589934592.
    BeatTime songPosBeats;
    SecTime songPosSeconds;
    double tempo;
    double tempoInc;
    BeatTime loopStartBeats;
    BeatTime loopEndBeats;
    SecTime loopStartSeconds;
    SecTime loopEndSeconds;
    BeatTime barStart;
    // The 4-byte barNumber at 96 and the two 2-byte time-signature fields at 100 and 102 fill
    // exactly up to 104. That is a multiple of 8, so no padding follows at the end.
    std::int32_t barNumber;
    std::uint16_t timeSigNumerator;
    std::uint16_t timeSigDenominator;
};

/** clap_input_events: sorted by time. */
struct InputEvents
{
    void* ctx;
    // Valid indexes for get run from 0 to size() - 1.
    std::uint32_t (*size) (const InputEvents* list);
    // Only the header is typed. A reader checks spaceId and type before treating the pointer as a
    // specific event structure such as EventParamValue.
    const EventHeader* (*get) (const InputEvents* list, std::uint32_t index);
};

/** clap_output_events: the host copies each pushed event. */
struct OutputEvents
{
    void* ctx;
    // A false result means the event was not taken. Since the host copies what it takes, the event
    // may be built in a local variable.
    bool (*tryPush) (const OutputEvents* list, const EventHeader* event);
};

//==============================================================================
// Processing

/** clap_audio_buffer */
struct AudioBuffer
{
    // Each of data32 and data64 is an array of channelCount channel pointers, one per channel.
    float** data32;
    double** data64;
    std::uint32_t channelCount;
    std::uint32_t latency;
    // Being 64 bits wide, this mask has one bit for each of at most 64 channels.
    std::uint64_t constantMask;
};

/** clap_process */
struct Process
{
    std::int64_t steadyTime;
    // The framesCount field is a 4-byte field at 8. Pointers come next, so the transport field
    // starts at 16.
    std::uint32_t framesCount;
    const EventTransport* transport;
    const AudioBuffer* audioInputs;
    AudioBuffer* audioOutputs;
    // The two 4-byte counts share the 8-byte slot at 40 and 44; audioInputs and audioOutputs point
    // to arrays of that many buffers.
    std::uint32_t audioInputsCount;
    std::uint32_t audioOutputsCount;
    const InputEvents* inEvents;
    const OutputEvents* outEvents;
};

// The int32 underlying type matches the return type of Plugin::process.
enum ProcessStatus : std::int32_t
{
    processError = 0,
    processContinue = 1,
    processContinueIfNotQuiet = 2,
    processTail = 3,
    processSleep = 4
};

//==============================================================================
// Streams

/** clap_istream: read returns the bytes read, 0 at the end, -1 on error. */
struct InputStream
{
    void* ctx;
    // The result is signed and 64 bits wide so that -1 can sit beside any byte count. Because it
    // can be below size, a reader keeps calling until it gets 0 or -1; for example, asking for
    // 4096 bytes may return 1000, and the next call continues from there.
    std::int64_t (*read) (const InputStream* stream, void* buffer, std::uint64_t size);
};

/** clap_ostream: write returns the bytes written, -1 on error. */
struct OutputStream
{
    void* ctx;
    // The result may be below size, so a writer calls again with the rest of the buffer until all
    // bytes are written or -1 is returned.
    std::int64_t (*write) (const OutputStream* stream, const void* buffer, std::uint64_t size);
};

//==============================================================================
// Extension: audio ports

inline constexpr const char* extAudioPorts = "clap.audio-ports";
// These are the texts used for AudioPortInfo::portType and the main port types of
// AudioPortsConfig.
inline constexpr const char* portMono = "mono";
inline constexpr const char* portStereo = "stereo";

// These are bits combined into AudioPortInfo::flags.
enum AudioPortFlags : std::uint32_t
{
    audioPortIsMain = 1u << 0,
    audioPortSupports64Bits = 1u << 1,
    audioPortPrefers64Bits = 1u << 2,
    audioPortRequiresCommonSampleSize = 1u << 3
};

// These are bits passed to HostAudioPorts::rescan. The host is asked about each bit on its own
// through isRescanFlagSupported.
enum AudioPortsRescanFlags : std::uint32_t
{
    audioPortsRescanNames = 1u << 0,
    audioPortsRescanFlags = 1u << 1,
    audioPortsRescanChannelCount = 1u << 2,
    audioPortsRescanPortType = 1u << 3,
    audioPortsRescanInPlacePair = 1u << 4,
    audioPortsRescanList = 1u << 5
};

/** clap_audio_port_info */
struct AudioPortInfo
{
    Id id;
    // The 256-byte name runs from offset 4 to 259, so flags lands at 260 and channelCount at 264.
    // Four unused bytes then bring portType to 272.
    char name[nameSize];
    std::uint32_t flags;
    std::uint32_t channelCount;
    const char* portType;
    // The 4-byte Id at 280 is followed by 4 unused bytes at the end, which makes the structure 288
    // bytes, a multiple of the 8-byte pointer alignment.
    Id inPlacePair;
};

/** clap_plugin_audio_ports */
struct PluginAudioPorts
{
    // The isInput argument picks the input or the output list. Valid indexes for get run from 0 to
    // count - 1 of the same list.
    std::uint32_t (*count) (const Plugin* plugin, bool isInput);
    // The plug-in fills the caller's info structure. The bool result tells whether the index was
    // answered.
    bool (*get) (const Plugin* plugin, std::uint32_t index, bool isInput, AudioPortInfo* info);
};

/** clap_host_audio_ports */
struct HostAudioPorts
{
    bool (*isRescanFlagSupported) (const Host* host, std::uint32_t flag);
    void (*rescan) (const Host* host, std::uint32_t flags);
};

//==============================================================================
// Extension: audio ports configurations

inline constexpr const char* extAudioPortsConfig = "clap.audio-ports-config";

/** clap_audio_ports_config */
struct AudioPortsConfig
{
    Id id;
    char name[nameSize];
    std::uint32_t inputPortCount;
    std::uint32_t outputPortCount;
    // A bool is one byte at 268. Three unused bytes follow so that mainInputChannelCount starts at
    // 272, and then 4 more so that the pointer lands on 280.
    bool hasMainInput;
    std::uint32_t mainInputChannelCount;
    const char* mainInputPortType;
    // The same pattern repeats: the bool at 288, its count at 292 and the pointer at 296, for 304
    // bytes in all.
    bool hasMainOutput;
    std::uint32_t mainOutputChannelCount;
    const char* mainOutputPortType;
};

/** clap_plugin_audio_ports_config */
struct PluginAudioPortsConfig
{
    std::uint32_t (*count) (const Plugin* plugin);
    // Configurations are listed by index here, but select takes the Id stored in a configuration,
    // not its index.
    bool (*get) (const Plugin* plugin, std::uint32_t index, AudioPortsConfig* config);
    bool (*select) (const Plugin* plugin, Id configId);
};

/** clap_host_audio_ports_config */
struct HostAudioPortsConfig
{
    // This is a table holding a single function pointer, so it is 8 bytes.
    void (*rescan) (const Host* host);
};

//==============================================================================
// Extension: parameters

inline constexpr const char* extParams = "clap.params";

// These are sixteen bits, 0 to 15, combined into ParamInfo::flags. For example, paramIsStepped |
// paramIsAutomatable is 1 + 32 = 33.
enum ParamInfoFlags : std::uint32_t
{
    paramIsStepped = 1u << 0,
    paramIsPeriodic = 1u << 1,
    paramIsHidden = 1u << 2,
    paramIsReadOnly = 1u << 3,
    paramIsBypass = 1u << 4,
    paramIsAutomatable = 1u << 5,
    paramIsAutomatablePerNoteId = 1u << 6,
    paramIsAutomatablePerKey = 1u << 7,
    paramIsAutomatablePerChannel = 1u << 8,
    paramIsAutomatablePerPort = 1u << 9,
    paramIsModulatable = 1u << 10,
    paramIsModulatablePerNoteId = 1u << 11,
    paramIsModulatablePerKey = 1u << 12,
    paramIsModulatablePerChannel = 1u << 13,
    paramIsModulatablePerPort = 1u << 14,
    paramRequiresProcess = 1u << 15
};

// These are bits passed to HostParams::rescan.
enum ParamRescanFlags : std::uint32_t
{
    paramRescanValues = 1u << 0,
    paramRescanText = 1u << 1,
    paramRescanInfo = 1u << 2,
    paramRescanAll = 1u << 3
};

// These are bits passed to HostParams::clear.
enum ParamClearFlags : std::uint32_t
{
    paramClearAll = 1u << 0,
    paramClearAutomations = 1u << 1,
    paramClearModulations = 1u << 2
};

/** clap_param_info */
struct ParamInfo
{
    Id id;
    // The id and flags fields fill the first 8 bytes, so cookie starts at 8 with no padding. The
    // name then spans 16 to 271, module spans 272 to 1295, and the three doubles sit at 1296, 1304
    // and 1312, for a total of 1320.
    std::uint32_t flags;
    void* cookie;
    char name[nameSize];
    char module[pathSize];
    double minValue;
    double maxValue;
    double defaultValue;
};

/** clap_plugin_params */
struct PluginParams
{
    std::uint32_t (*count) (const Plugin* plugin);
    // Parameters are listed by index here, while getValue, valueToText and textToValue take the
    // paramId reported in ParamInfo.
    bool (*getInfo) (const Plugin* plugin, std::uint32_t paramIndex, ParamInfo* info);
    bool (*getValue) (const Plugin* plugin, Id paramId, double* value);
    // The size argument is the byte capacity of display, and the text written must fit within it.
    bool (*valueToText) (const Plugin* plugin, Id paramId, double value, char* display, std::uint32_t size);
    bool (*textToValue) (const Plugin* plugin, Id paramId, const char* display, double* value);
    // This uses the same event-list types as Process::inEvents and Process::outEvents.
    void (*flush) (const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

/** clap_host_params */
struct HostParams
{
    void (*rescan) (const Host* host, std::uint32_t flags);
    // The flags argument takes ParamClearFlags bits.
    void (*clear) (const Host* host, Id paramId, std::uint32_t flags);
    void (*requestFlush) (const Host* host);
};

//==============================================================================
// Extension: state

inline constexpr const char* extState = "clap.state";

/** clap_plugin_state */
struct PluginState
{
    // The plug-in's data travels through the stream callbacks, whose partial reads and writes are
    // described at InputStream and OutputStream.
    bool (*save) (const Plugin* plugin, const OutputStream* stream);
    bool (*load) (const Plugin* plugin, const InputStream* stream);
};

/** clap_host_state */
struct HostState
{
    void (*markDirty) (const Host* host);
};

//==============================================================================
// Extensions: latency, tail, render

inline constexpr const char* extLatency = "clap.latency";
// Like every extension id here, these are passed as the id argument of Plugin::getExtension or
// Host::getExtension.
inline constexpr const char* extTail = "clap.tail";
inline constexpr const char* extRender = "clap.render";

/** clap_plugin_latency */
struct PluginLatency
{
    // This is a table holding one function pointer, so it is 8 bytes.
    std::uint32_t (*get) (const Plugin* plugin);
};

/** clap_host_latency */
struct HostLatency
{
    void (*changed) (const Host* host);
};

/** clap_plugin_tail */
struct PluginTail
{
    std::uint32_t (*get) (const Plugin* plugin);
};

/** clap_host_tail */
struct HostTail
{
    void (*changed) (const Host* host);
};

// PluginRender::set takes a plain int32 rather than this enum, so a value of this type converts to
// that parameter.
enum RenderMode : std::int32_t
{
    renderRealtime = 0,
    renderOffline = 1
};

/** clap_plugin_render */
struct PluginRender
{
    // The two function pointers sit at 0 and 8, making 16 bytes.
    bool (*hasHardRealtimeRequirement) (const Plugin* plugin);
    bool (*set) (const Plugin* plugin, std::int32_t mode);
};

//==============================================================================
// Extensions: timers and file descriptors on the host's main thread

inline constexpr const char* extTimerSupport = "clap.timer-support";
// This is an extension id in the same form as the others, used to look up the posix fd tables.
inline constexpr const char* extPosixFdSupport = "clap.posix-fd-support";

/** clap_plugin_timer_support */
struct PluginTimerSupport
{
    // The timerId argument is the value that HostTimerSupport::registerTimer wrote through its
    // timerId pointer.
    void (*onTimer) (const Plugin* plugin, Id timerId);
};

/** clap_host_timer_support */
struct HostTimerSupport
{
    // The new id comes back through the timerId pointer, and the bool result tells whether
    // registration succeeded.
    bool (*registerTimer) (const Host* host, std::uint32_t periodMs, Id* timerId);
    bool (*unregisterTimer) (const Host* host, Id timerId);
};

// These bits are combined for registerFd and modifyFd; for example, posixFdRead | posixFdError is
// 5.
enum PosixFdFlags : std::uint32_t
{
    posixFdRead = 1u << 0,
    posixFdWrite = 1u << 1,
    posixFdError = 1u << 2
};

/** clap_plugin_posix_fd_support */
struct PluginPosixFdSupport
{
    // The flags argument carries PosixFdFlags bits.
    void (*onFd) (const Plugin* plugin, int fd, std::uint32_t flags);
};

/** clap_host_posix_fd_support */
struct HostPosixFdSupport
{
    // The fd is the key for later modifyFd and unregisterFd calls.
    bool (*registerFd) (const Host* host, int fd, std::uint32_t flags);
    bool (*modifyFd) (const Host* host, int fd, std::uint32_t flags);
    bool (*unregisterFd) (const Host* host, int fd);
};

//==============================================================================
// Extension: which thread the host calls from

inline constexpr const char* extThreadCheck = "clap.thread-check";

/** clap_host_thread_check: both may be asked from any thread. */
struct HostThreadCheck
{
    // Each of these two is an 8-byte function pointer, so the table is 16 bytes.
    bool (*isMainThread) (const Host* host);
    bool (*isAudioThread) (const Host* host);
};

//==============================================================================
// Extension: editor window

inline constexpr const char* extGui = "clap.gui";
// This is the text compared with Window::api.
inline constexpr const char* windowApiX11 = "x11";

/** clap_window */
struct Window
{
    // The api text tells which member of the union is in use; with windowApiX11 the x11 member is
    // the one to read.
    const char* api;
    union
    {
        void* cocoa;
        // On LP64, unsigned long is 8 bytes, like the three pointers, so the union is 8 bytes
        // starting at 8 and the whole Window is 16 bytes.
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

/** clap_gui_resize_hints */
struct GuiResizeHints
{
    // The three one-byte bools sit at 0, 1 and 2. One unused byte follows so that aspectRatioWidth
    // starts at 4, and the structure ends at 12.
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    std::uint32_t aspectRatioWidth;
    std::uint32_t aspectRatioHeight;
};

/** clap_plugin_gui */
struct PluginGui
{
    bool (*isApiSupported) (const Plugin* plugin, const char* api, bool isFloating);
    // The answer comes back through the two pointer arguments, and the bool result tells whether
    // they were filled.
    bool (*getPreferredApi) (const Plugin* plugin, const char** api, bool* isFloating);
    bool (*create) (const Plugin* plugin, const char* api, bool isFloating);
    void (*destroy) (const Plugin* plugin);
    bool (*setScale) (const Plugin* plugin, double scale);
    // The width and height are reported through the pointer arguments.
    bool (*getSize) (const Plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*canResize) (const Plugin* plugin);
    bool (*getResizeHints) (const Plugin* plugin, GuiResizeHints* hints);
    bool (*adjustSize) (const Plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*setSize) (const Plugin* plugin, std::uint32_t width, std::uint32_t height);
    // The window argument uses the Window layout checked below; its api text selects the union
    // member.
    bool (*setParent) (const Plugin* plugin, const Window* window);
    bool (*setTransient) (const Plugin* plugin, const Window* window);
    void (*suggestTitle) (const Plugin* plugin, const char* title);
    bool (*show) (const Plugin* plugin);
    bool (*hide) (const Plugin* plugin);
};

/** clap_host_gui */
struct HostGui
{
    void (*resizeHintsChanged) (const Host* host);
    // The width and height are passed by value here, unlike PluginGui::getSize.
    bool (*requestResize) (const Host* host, std::uint32_t width, std::uint32_t height);
    bool (*requestShow) (const Host* host);
    bool (*requestHide) (const Host* host);
    // The five function pointers make 40 bytes.
    void (*closed) (const Host* host, bool wasDestroyed);
};

//==============================================================================
// Layout checks for x86-64 (LP64): sizes and every field offset.

#if defined(__x86_64__) || defined(_M_X64)
 #define ZARVEX_CLAP_AT(type, field, offset) static_assert (offsetof (type, field) == (offset), #type "::" #field)

// Each check below turns a layout mismatch on x86-64 into a compile error, so none of these
// structures can silently drift from the sizes and offsets asserted here.
static_assert (sizeof (Version) == 12);
// The macro's message is the stringized "Type::field", so a failing check names the field whose
// offset moved.
ZARVEX_CLAP_AT (Version, major, 0);
ZARVEX_CLAP_AT (Version, minor, 4);
ZARVEX_CLAP_AT (Version, revision, 8);

// The size is 12 bytes of Version, 4 unused bytes, and 3 x 8 bytes of function pointers, giving
// 40.
static_assert (sizeof (PluginEntry) == 40);
ZARVEX_CLAP_AT (PluginEntry, clapVersion, 0);
ZARVEX_CLAP_AT (PluginEntry, init, 16);
ZARVEX_CLAP_AT (PluginEntry, deinit, 24);
ZARVEX_CLAP_AT (PluginEntry, getFactory, 32);

// The size is 16 + 9 x 8 = 88.
static_assert (sizeof (PluginDescriptor) == 88);
ZARVEX_CLAP_AT (PluginDescriptor, clapVersion, 0);
ZARVEX_CLAP_AT (PluginDescriptor, id, 16);
ZARVEX_CLAP_AT (PluginDescriptor, name, 24);
ZARVEX_CLAP_AT (PluginDescriptor, vendor, 32);
ZARVEX_CLAP_AT (PluginDescriptor, url, 40);
ZARVEX_CLAP_AT (PluginDescriptor, manualUrl, 48);
ZARVEX_CLAP_AT (PluginDescriptor, supportUrl, 56);
ZARVEX_CLAP_AT (PluginDescriptor, version, 64);
ZARVEX_CLAP_AT (PluginDescriptor, description, 72);
ZARVEX_CLAP_AT (PluginDescriptor, features, 80);

static_assert (sizeof (PluginFactory) == 24);
ZARVEX_CLAP_AT (PluginFactory, getPluginCount, 0);
ZARVEX_CLAP_AT (PluginFactory, getPluginDescriptor, 8);
ZARVEX_CLAP_AT (PluginFactory, createPlugin, 16);

// Twelve 8-byte pointers make 96.
static_assert (sizeof (Plugin) == 96);
ZARVEX_CLAP_AT (Plugin, desc, 0);
ZARVEX_CLAP_AT (Plugin, pluginData, 8);
ZARVEX_CLAP_AT (Plugin, init, 16);
ZARVEX_CLAP_AT (Plugin, destroy, 24);
ZARVEX_CLAP_AT (Plugin, activate, 32);
ZARVEX_CLAP_AT (Plugin, deactivate, 40);
ZARVEX_CLAP_AT (Plugin, startProcessing, 48);
ZARVEX_CLAP_AT (Plugin, stopProcessing, 56);
ZARVEX_CLAP_AT (Plugin, reset, 64);
ZARVEX_CLAP_AT (Plugin, process, 72);
ZARVEX_CLAP_AT (Plugin, getExtension, 80);
ZARVEX_CLAP_AT (Plugin, onMainThread, 88);

// The size is 16 + 9 x 8 = 88.
static_assert (sizeof (Host) == 88);
ZARVEX_CLAP_AT (Host, clapVersion, 0);
ZARVEX_CLAP_AT (Host, hostData, 16);
ZARVEX_CLAP_AT (Host, name, 24);
ZARVEX_CLAP_AT (Host, vendor, 32);
ZARVEX_CLAP_AT (Host, url, 40);
ZARVEX_CLAP_AT (Host, version, 48);
ZARVEX_CLAP_AT (Host, getExtension, 56);
ZARVEX_CLAP_AT (Host, requestRestart, 64);
ZARVEX_CLAP_AT (Host, requestProcess, 72);
ZARVEX_CLAP_AT (Host, requestCallback, 80);

// The header is 4 + 4 + 2 + 2 + 4 = 16 with no padding.
static_assert (sizeof (EventHeader) == 16);
ZARVEX_CLAP_AT (EventHeader, size, 0);
ZARVEX_CLAP_AT (EventHeader, time, 4);
ZARVEX_CLAP_AT (EventHeader, spaceId, 8);
ZARVEX_CLAP_AT (EventHeader, type, 10);
ZARVEX_CLAP_AT (EventHeader, flags, 12);

// The padding gaps are at 20 to 23 and 42 to 47.
static_assert (sizeof (EventParamValue) == 56);
ZARVEX_CLAP_AT (EventParamValue, header, 0);
ZARVEX_CLAP_AT (EventParamValue, paramId, 16);
ZARVEX_CLAP_AT (EventParamValue, cookie, 24);
ZARVEX_CLAP_AT (EventParamValue, noteId, 32);
ZARVEX_CLAP_AT (EventParamValue, portIndex, 36);
ZARVEX_CLAP_AT (EventParamValue, channel, 38);
ZARVEX_CLAP_AT (EventParamValue, key, 40);
ZARVEX_CLAP_AT (EventParamValue, value, 48);

static_assert (sizeof (EventParamMod) == 56);
ZARVEX_CLAP_AT (EventParamMod, paramId, 16);
ZARVEX_CLAP_AT (EventParamMod, cookie, 24);
ZARVEX_CLAP_AT (EventParamMod, noteId, 32);
ZARVEX_CLAP_AT (EventParamMod, portIndex, 36);
ZARVEX_CLAP_AT (EventParamMod, channel, 38);
ZARVEX_CLAP_AT (EventParamMod, key, 40);
ZARVEX_CLAP_AT (EventParamMod, amount, 48);

// This size has no padding because every field is at most 4-byte aligned.
static_assert (sizeof (EventParamGesture) == 20);
ZARVEX_CLAP_AT (EventParamGesture, header, 0);
ZARVEX_CLAP_AT (EventParamGesture, paramId, 16);

// The only gap is 20 to 23, after flags.
static_assert (sizeof (EventTransport) == 104);
ZARVEX_CLAP_AT (EventTransport, header, 0);
ZARVEX_CLAP_AT (EventTransport, flags, 16);
ZARVEX_CLAP_AT (EventTransport, songPosBeats, 24);
ZARVEX_CLAP_AT (EventTransport, songPosSeconds, 32);
ZARVEX_CLAP_AT (EventTransport, tempo, 40);
ZARVEX_CLAP_AT (EventTransport, tempoInc, 48);
ZARVEX_CLAP_AT (EventTransport, loopStartBeats, 56);
ZARVEX_CLAP_AT (EventTransport, loopEndBeats, 64);
ZARVEX_CLAP_AT (EventTransport, loopStartSeconds, 72);
ZARVEX_CLAP_AT (EventTransport, loopEndSeconds, 80);
ZARVEX_CLAP_AT (EventTransport, barStart, 88);
ZARVEX_CLAP_AT (EventTransport, barNumber, 96);
ZARVEX_CLAP_AT (EventTransport, timeSigNumerator, 100);
ZARVEX_CLAP_AT (EventTransport, timeSigDenominator, 102);

// These sizes are an 8-byte ctx plus one 8-byte function pointer per callback.
static_assert (sizeof (InputEvents) == 24);
ZARVEX_CLAP_AT (InputEvents, ctx, 0);
ZARVEX_CLAP_AT (InputEvents, size, 8);
ZARVEX_CLAP_AT (InputEvents, get, 16);

static_assert (sizeof (OutputEvents) == 16);
ZARVEX_CLAP_AT (OutputEvents, ctx, 0);
ZARVEX_CLAP_AT (OutputEvents, tryPush, 8);

// The size is two pointers, two 4-byte counts and an 8-byte mask, 32 bytes with no gap.
static_assert (sizeof (AudioBuffer) == 32);
ZARVEX_CLAP_AT (AudioBuffer, data32, 0);
ZARVEX_CLAP_AT (AudioBuffer, data64, 8);
ZARVEX_CLAP_AT (AudioBuffer, channelCount, 16);
ZARVEX_CLAP_AT (AudioBuffer, latency, 20);
ZARVEX_CLAP_AT (AudioBuffer, constantMask, 24);

// The only gap is 12 to 15, after framesCount.
static_assert (sizeof (Process) == 64);
ZARVEX_CLAP_AT (Process, steadyTime, 0);
ZARVEX_CLAP_AT (Process, framesCount, 8);
ZARVEX_CLAP_AT (Process, transport, 16);
ZARVEX_CLAP_AT (Process, audioInputs, 24);
ZARVEX_CLAP_AT (Process, audioOutputs, 32);
ZARVEX_CLAP_AT (Process, audioInputsCount, 40);
ZARVEX_CLAP_AT (Process, audioOutputsCount, 44);
ZARVEX_CLAP_AT (Process, inEvents, 48);
ZARVEX_CLAP_AT (Process, outEvents, 56);

// The stream tables are each an 8-byte ctx plus one function pointer, so both are 16 bytes.
static_assert (sizeof (InputStream) == 16);
ZARVEX_CLAP_AT (InputStream, ctx, 0);
ZARVEX_CLAP_AT (InputStream, read, 8);
static_assert (sizeof (OutputStream) == 16);
ZARVEX_CLAP_AT (OutputStream, ctx, 0);
ZARVEX_CLAP_AT (OutputStream, write, 8);

// The gaps are 268 to 271 and 284 to 287.
static_assert (sizeof (AudioPortInfo) == 288);
ZARVEX_CLAP_AT (AudioPortInfo, id, 0);
ZARVEX_CLAP_AT (AudioPortInfo, name, 4);
ZARVEX_CLAP_AT (AudioPortInfo, flags, 260);
ZARVEX_CLAP_AT (AudioPortInfo, channelCount, 264);
ZARVEX_CLAP_AT (AudioPortInfo, portType, 272);
ZARVEX_CLAP_AT (AudioPortInfo, inPlacePair, 280);
static_assert (sizeof (PluginAudioPorts) == 16);
ZARVEX_CLAP_AT (PluginAudioPorts, count, 0);
ZARVEX_CLAP_AT (PluginAudioPorts, get, 8);
static_assert (sizeof (HostAudioPorts) == 16);
ZARVEX_CLAP_AT (HostAudioPorts, isRescanFlagSupported, 0);
ZARVEX_CLAP_AT (HostAudioPorts, rescan, 8);

// The gaps are 269 to 271, 276 to 279, 289 to 291 and 300 to 303 is not a gap; mainOutputPortType
// fills 296 to 303.
static_assert (sizeof (AudioPortsConfig) == 304);
ZARVEX_CLAP_AT (AudioPortsConfig, id, 0);
ZARVEX_CLAP_AT (AudioPortsConfig, name, 4);
ZARVEX_CLAP_AT (AudioPortsConfig, inputPortCount, 260);
ZARVEX_CLAP_AT (AudioPortsConfig, outputPortCount, 264);
ZARVEX_CLAP_AT (AudioPortsConfig, hasMainInput, 268);
ZARVEX_CLAP_AT (AudioPortsConfig, mainInputChannelCount, 272);
ZARVEX_CLAP_AT (AudioPortsConfig, mainInputPortType, 280);
ZARVEX_CLAP_AT (AudioPortsConfig, hasMainOutput, 288);
ZARVEX_CLAP_AT (AudioPortsConfig, mainOutputChannelCount, 292);
ZARVEX_CLAP_AT (AudioPortsConfig, mainOutputPortType, 296);
static_assert (sizeof (PluginAudioPortsConfig) == 24);
ZARVEX_CLAP_AT (PluginAudioPortsConfig, count, 0);
ZARVEX_CLAP_AT (PluginAudioPortsConfig, get, 8);
ZARVEX_CLAP_AT (PluginAudioPortsConfig, select, 16);
static_assert (sizeof (HostAudioPortsConfig) == 8);

// The size is 8 + 8 + 256 + 1024 + 3 x 8 = 1320.
static_assert (sizeof (ParamInfo) == 1320);
ZARVEX_CLAP_AT (ParamInfo, id, 0);
ZARVEX_CLAP_AT (ParamInfo, flags, 4);
ZARVEX_CLAP_AT (ParamInfo, cookie, 8);
ZARVEX_CLAP_AT (ParamInfo, name, 16);
ZARVEX_CLAP_AT (ParamInfo, module, 272);
ZARVEX_CLAP_AT (ParamInfo, minValue, 1296);
ZARVEX_CLAP_AT (ParamInfo, maxValue, 1304);
ZARVEX_CLAP_AT (ParamInfo, defaultValue, 1312);
// Six function pointers make 48.
static_assert (sizeof (PluginParams) == 48);
ZARVEX_CLAP_AT (PluginParams, count, 0);
ZARVEX_CLAP_AT (PluginParams, getInfo, 8);
ZARVEX_CLAP_AT (PluginParams, getValue, 16);
ZARVEX_CLAP_AT (PluginParams, valueToText, 24);
ZARVEX_CLAP_AT (PluginParams, textToValue, 32);
ZARVEX_CLAP_AT (PluginParams, flush, 40);
static_assert (sizeof (HostParams) == 24);
ZARVEX_CLAP_AT (HostParams, rescan, 0);
ZARVEX_CLAP_AT (HostParams, clear, 8);
ZARVEX_CLAP_AT (HostParams, requestFlush, 16);

// Tables with a single function pointer are 8 bytes, and those with two are 16.
static_assert (sizeof (PluginState) == 16);
ZARVEX_CLAP_AT (PluginState, save, 0);
ZARVEX_CLAP_AT (PluginState, load, 8);
static_assert (sizeof (HostState) == 8);

// Each of these tables holds one function pointer, so each is 8 bytes.
static_assert (sizeof (PluginLatency) == 8);
static_assert (sizeof (HostLatency) == 8);
static_assert (sizeof (PluginTail) == 8);
static_assert (sizeof (HostTail) == 8);
static_assert (sizeof (PluginRender) == 16);
ZARVEX_CLAP_AT (PluginRender, hasHardRealtimeRequirement, 0);
ZARVEX_CLAP_AT (PluginRender, set, 8);

// The timer and fd tables are sized by their count of function pointers: 1, 2, 1 and 3.
static_assert (sizeof (PluginTimerSupport) == 8);
static_assert (sizeof (HostTimerSupport) == 16);
ZARVEX_CLAP_AT (HostTimerSupport, registerTimer, 0);
ZARVEX_CLAP_AT (HostTimerSupport, unregisterTimer, 8);
static_assert (sizeof (PluginPosixFdSupport) == 8);
static_assert (sizeof (HostPosixFdSupport) == 24);
ZARVEX_CLAP_AT (HostPosixFdSupport, registerFd, 0);
ZARVEX_CLAP_AT (HostPosixFdSupport, modifyFd, 8);
ZARVEX_CLAP_AT (HostPosixFdSupport, unregisterFd, 16);

// The thread-check table is two function pointers, 16 bytes.
static_assert (sizeof (HostThreadCheck) == 16);
ZARVEX_CLAP_AT (HostThreadCheck, isMainThread, 0);
ZARVEX_CLAP_AT (HostThreadCheck, isAudioThread, 8);

// Only api and x11 are checked. The other union members share offset 8 by the rules of a union.
static_assert (sizeof (Window) == 16);
ZARVEX_CLAP_AT (Window, api, 0);
ZARVEX_CLAP_AT (Window, x11, 8);
static_assert (sizeof (GuiResizeHints) == 12);
ZARVEX_CLAP_AT (GuiResizeHints, canResizeHorizontally, 0);
ZARVEX_CLAP_AT (GuiResizeHints, canResizeVertically, 1);
ZARVEX_CLAP_AT (GuiResizeHints, preserveAspectRatio, 2);
ZARVEX_CLAP_AT (GuiResizeHints, aspectRatioWidth, 4);
ZARVEX_CLAP_AT (GuiResizeHints, aspectRatioHeight, 8);
// Fifteen function pointers make 120.
static_assert (sizeof (PluginGui) == 120);
ZARVEX_CLAP_AT (PluginGui, isApiSupported, 0);
ZARVEX_CLAP_AT (PluginGui, getPreferredApi, 8);
ZARVEX_CLAP_AT (PluginGui, create, 16);
ZARVEX_CLAP_AT (PluginGui, destroy, 24);
ZARVEX_CLAP_AT (PluginGui, setScale, 32);
ZARVEX_CLAP_AT (PluginGui, getSize, 40);
ZARVEX_CLAP_AT (PluginGui, canResize, 48);
ZARVEX_CLAP_AT (PluginGui, getResizeHints, 56);
ZARVEX_CLAP_AT (PluginGui, adjustSize, 64);
ZARVEX_CLAP_AT (PluginGui, setSize, 72);
ZARVEX_CLAP_AT (PluginGui, setParent, 80);
ZARVEX_CLAP_AT (PluginGui, setTransient, 88);
ZARVEX_CLAP_AT (PluginGui, suggestTitle, 96);
ZARVEX_CLAP_AT (PluginGui, show, 104);
ZARVEX_CLAP_AT (PluginGui, hide, 112);
// Five function pointers make 40.
static_assert (sizeof (HostGui) == 40);
ZARVEX_CLAP_AT (HostGui, resizeHintsChanged, 0);
ZARVEX_CLAP_AT (HostGui, requestResize, 8);
ZARVEX_CLAP_AT (HostGui, requestShow, 16);
ZARVEX_CLAP_AT (HostGui, requestHide, 24);
ZARVEX_CLAP_AT (HostGui, closed, 32);

 #undef ZARVEX_CLAP_AT
#endif
} // namespace zarvex::clap
