// SPDX-License-Identifier: GPL-3.0-or-later
// Each entry point runs on the thread CLAP gives it. A main-thread entry that a host
// calls from another of its threads is refused, in every build, as if it could not be
// served; the same call on the main thread is carried out. The main thread is the one
// the host's thread-check names, or, from a host without it, the one that called init.
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace zarvex::test::clap
{
namespace
{
    // The mix parameter's id. Fixture::id hashes index − 1, so the mix at index 13 hashes "12",
    // which is the same id.
    const abi::Id mixId = hashOfIdentifier ("12");

    /** Runs call on a thread of its own (a host's worker thread) and returns its answer. */
    bool onHostThread (const std::function<bool()>& call)
    {
        // The worker writes answer. join() returns only after that write, so the value read
        // afterwards is the call's own answer.
        bool answer = false;
        // The lambda captures call and answer by reference. This is sound only because join()
        // follows before either goes out of scope.
        std::thread worker ([&] { answer = call(); });
        worker.join();
        return answer;
    }

    /** One main-thread entry point. prepare runs on the main thread first; call makes
        the entry's call and tells whether it said yes; carriedOut, on the main thread
        afterwards, whether it took effect. */
    struct MainThreadCall
    {
        // Becomes the test's name, through PrintTo and the naming lambda of
        // INSTANTIATE_TEST_SUITE_P. It must therefore be unique and hold only characters that
        // gtest accepts in a name.
        const char* name;
        // Runs on the main thread before call, in both the host-thread pass and the main-thread
        // pass, so each pass starts from the same state.
        std::function<void (Instance&)> prepare;
        std::function<bool (Instance&)> call;
        // Checked on the main thread only when call answered yes, because the test ands the two
        // together.
        std::function<bool (Instance&)> carriedOut;
    };

    // Lets gtest print a parameter by its name instead of as raw bytes in failure messages.
    void PrintTo (const MainThreadCall& c, std::ostream* os) { *os << c.name; }

    // For entries that need no setup before their call.
    const auto nothingFirst = [] (Instance&) {};
    // For entries whose effect cannot be checked apart from their answer, so a refusal shows only
    // as call returning false.
    const auto answerSuffices = [] (Instance&) { return true; };

    // Each entry is run four times by the parameterised test: on a host thread and on the main
    // thread, each with and without the host's thread-check.
    std::vector<MainThreadCall> mainThreadCalls()
    {
        using I = Instance&;

        return {
            { "activate", nothingFirst,
              [] (I i) { return i.plugin->activate (i.plugin, 48000.0, 1, 256); },
              [] (I i)
              {
                  // Activation counts as carried out when a 64-frame block then processes with
                  // processContinue.
                  AudioIo io (2, 2, 64, false);
                  return processBlock (i, io, 64) == abi::processContinue;
              } },
            { "deactivate", [] (I i) { i.activate (48000.0, 256); },
              [] (I i) { i.plugin->deactivate (i.plugin); return true; },
              [] (I i)
              {
                  // prepare activated the instance. After a real deactivate, a block must come
                  // back as processError.
                  AudioIo io (2, 2, 64, false);
                  return processBlock (i, io, 64) == abi::processError;
              } },
            { "destroy", nothingFirst,
              [] (I i)
              {
                  // Through a copy of the functions: once destroyed, the instance's own
                  // structure must not be read.
                  const abi::Plugin calls = *i.plugin;
                  // The copy made above supplies the function pointers. The plugin pointer is
                  // passed on but not read through.
                  calls.destroy (i.plugin);
                  // The wrapper answering null for its params extension after destroy is taken as
                  // proof that the instance is gone.
                  const bool gone = calls.getExtension (i.plugin, abi::extParams) == nullptr;

                  // Only a destroy that took effect clears the pointer. A refused one leaves the
                  // Instance holding a live plugin.
                  if (gone)
                      i.plugin = nullptr;

                  return gone;
              },
              answerSuffices },
            { "audio_ports_count", nothingFirst, [] (I i) { return i.audioPorts->count (i.plugin, true) == 1; }, answerSuffices },
            { "audio_ports_get", nothingFirst,
              [] (I i) { abi::AudioPortInfo info {}; return i.audioPorts->get (i.plugin, 0, true, &info); }, answerSuffices },
            { "audio_ports_config_count", nothingFirst, [] (I i) { return i.portsConfig->count (i.plugin) > 0; }, answerSuffices },
            { "audio_ports_config_get", nothingFirst,
              [] (I i) { abi::AudioPortsConfig config {}; return i.portsConfig->get (i.plugin, 0, &config); }, answerSuffices },
            { "audio_ports_config_select", nothingFirst,
              [] (I i)
              {
                  // An id is read from config 0 first. If either get or select is refused, the
                  // entry counts as refused.
                  abi::AudioPortsConfig config {};
                  return i.portsConfig->get (i.plugin, 0, &config) && i.portsConfig->select (i.plugin, config.id);
              },
              answerSuffices },
            { "params_count", nothingFirst, [] (I i) { return i.params->count (i.plugin) == 16; }, answerSuffices },
            { "params_get_info", nothingFirst,
              [] (I i) { abi::ParamInfo info {}; return i.params->getInfo (i.plugin, 0, &info); }, answerSuffices },
            { "params_get_value", nothingFirst,
              [] (I i) { double v = -1.0; return i.params->getValue (i.plugin, mixId, &v); }, answerSuffices },
            { "params_value_to_text", nothingFirst,
              [] (I i)
              {
                  // A zeroed 64-byte buffer, whose size is passed so that the text cannot overrun
                  // it.
                  char text[64] {};
                  return i.params->valueToText (i.plugin, mixId, 0.5, text, sizeof (text));
              },
              answerSuffices },
            { "params_text_to_value", nothingFirst,
              [] (I i) { double v = -1.0; return i.params->textToValue (i.plugin, mixId, "50", &v); }, answerSuffices },
            { "params_flush_while_inactive", nothingFirst,
              [] (I i) { i.flushValues ({ { mixId, 0.875 } }); return true; },
              [] (I i) { return i.value (mixId) == 0.875; } },
            { "state_save", nothingFirst,
              [] (I i) { MemoryOutputStream out; return i.state->save (i.plugin, &out.stream) && ! out.bytes.empty(); },
              answerSuffices },
            { "state_load", [] (I i) { i.flushValues ({ { mixId, 0.875 } }); },
              [] (I i) { return i.load (stateBlobOf ("<Zarvex_SETTINGS Mix=\"0.25\"/>")); },
              [] (I i) { return i.value (mixId) != 0.875; } },
            { "latency_get",
              [] (I i)
              {
                  // Oversampling brings latency, which the host learns as it activates.
                  i.load (stateBlobOf ("<Zarvex_SETTINGS Oversample=\"4\"/>"));
                  // Activating after the 4× oversampling load gives the host a nonzero latency to
                  // read in call.
                  i.activate (48000.0, 256);
              },
              [] (I i) { return i.latency->get (i.plugin) > 0; }, answerSuffices },
            { "render_set", nothingFirst, [] (I i) { return i.render->set (i.plugin, abi::renderOffline); }, answerSuffices },
            { "gui_is_api_supported", nothingFirst,
              [] (I i) { return i.gui->isApiSupported (i.plugin, abi::windowApiX11, false); }, answerSuffices },
            { "gui_get_preferred_api", nothingFirst,
              [] (I i)
              {
                  // api starts null, so that a yes that leaves it unset does not count as served.
                  const char* api = nullptr;
                  bool floating = true;
                  return i.gui->getPreferredApi (i.plugin, &api, &floating) && api != nullptr;
              },
              answerSuffices },
        };
    }
} // namespace

// Has no body: everything the test needs comes from its MainThreadCall parameter.
class ClapThreadRule : public ::testing::TestWithParam<MainThreadCall> {};

TEST_P (ClapThreadRule, AMainThreadCallFromAHostThreadIsRefusedAndServedOnTheMainThread)
{
    const auto& c = GetParam();

    // false runs first, so the host without thread-check is tried before the one with it. Without
    // thread-check, the main thread is this test thread.
    for (const bool hostChecksThreads : { false, true })
    {
        SCOPED_TRACE (hostChecksThreads ? "host with thread-check" : "host without thread-check");
        // A fresh host for each pass, so that timers, fds and counters from one pass never reach
        // the other.
        TestHost host;
        host.offersThreadCheck = hostChecksThreads;

        {
            // Each half builds its own Instance, so a call that did take effect on the host thread
            // cannot spoil the main-thread half.
            Instance instance (host);
            ASSERT_NE (instance.params, nullptr);
            c.prepare (instance);
            const bool answered = onHostThread ([&] { return c.call (instance); });
            // This passes when the host-thread call either answered no or left no effect behind.
            EXPECT_FALSE (answered && c.carriedOut (instance)) << c.name << " was carried out on a host thread";
        }

        {
            Instance instance (host);
            ASSERT_NE (instance.params, nullptr);
            c.prepare (instance);
            EXPECT_TRUE (c.call (instance) && c.carriedOut (instance)) << c.name << " was refused on the main thread";
        }
    }
}

// The naming lambda turns each entry's name into the suffix of its test name, for example
// ClapThreadRules/ClapThreadRule/...activate.
INSTANTIATE_TEST_SUITE_P (ClapThreadRules, ClapThreadRule, ::testing::ValuesIn (mainThreadCalls()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (ClapThreadRules, InitFromAThreadTheHostDoesNotCallMainIsRefused)
{
    TestHost host;
    host.offersThreadCheck = true;
    // false keeps the Instance from calling init itself, so the test decides which thread calls it
    // first.
    Instance instance (host, false);
    ASSERT_NE (instance.plugin, nullptr);

    EXPECT_FALSE (onHostThread ([&] { return instance.plugin->init (instance.plugin); }));
    // The refused init must not have registered any timer with the host.
    EXPECT_TRUE (host.timers.empty()) << "nothing was set up";

    // The earlier refusal leaves init still open to the thread the host names as main.
    ASSERT_TRUE (instance.plugin->init (instance.plugin)) << "the main thread may still init";
    EXPECT_EQ (instance.params->count (instance.plugin), 16u);
    // Even after a successful init, a main-thread entry from another thread stays refused.
    EXPECT_EQ (onHostThread ([&] { return instance.params->count (instance.plugin) == 16; }), false);
}

TEST (ClapThreadRules, WithoutThreadCheckTheThreadThatCalledInitIsTheMainThread)
{
    TestHost host;
    Instance instance (host, false);
    ASSERT_NE (instance.plugin, nullptr);

    // A host that runs the instance from a thread of its own: that thread is its main
    // thread, and others are not.
    std::thread hostMain ([&]
    {
        const auto* p = instance.plugin;
        EXPECT_TRUE (p->init (p));
        EXPECT_EQ (instance.params->count (p), 16u);
        EXPECT_FALSE (onHostThread ([&] { return instance.params->count (p) == 16; }));
        // The instance is destroyed on the same thread. The pointer is then cleared, so the
        // Instance is left with no plugin once this thread ends.
        p->destroy (p);
        instance.plugin = nullptr;
    });

    hostMain.join();
}

TEST (ClapThreadRules, AudioThreadAndAnyThreadEntriesServeAHostThread)
{
    TestHost host;
    host.offersThreadCheck = true;
    Instance instance (host);
    ASSERT_TRUE (instance.activate (48000.0, 256));
    // Activating here leaves processing started. It is stopped so that the host thread can start
    // it itself, and the Instance's own flag is kept in step.
    instance.plugin->stopProcessing (instance.plugin);
    instance.processing = false;

    EXPECT_TRUE (onHostThread ([&]
    {
        const auto* p = instance.plugin;
        AudioIo io (2, 2, 64, false);
        EventList in;
        in.addValue (0, mixId, 0.625);
        OutputList out;

        // served is anded from step to step, so a failure is kept. reset, flush and stopProcessing
        // still run even after a failure.
        bool served = p->startProcessing (p);
        served = served && processBlock (instance, io, 64) == abi::processContinue;
        p->reset (p);
        // in carries mix = 0.625. While active, this flush is an audio-thread call, so the host
        // thread may make it.
        instance.params->flush (p, in.get(), out.get()); // the audio thread's while active
        served = served && p->getExtension (p, abi::extTail) != nullptr;
        // The tail length is expected to be exactly zero.
        served = served && instance.tail->get (p) == 0u;
        p->stopProcessing (p);
        return served;
    }));

    // Read on the main thread after join, so the value applied on the host thread is visible here.
    EXPECT_EQ (instance.value (mixId), 0.625) << "a flush while active belongs to the audio thread";
}
} // namespace zarvex::test::clap
