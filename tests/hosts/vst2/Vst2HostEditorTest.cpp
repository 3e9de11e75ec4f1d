// SPDX-License-Identifier: GPL-3.0-or-later
// The editor as JUCE's VST2 hosting opens it: a window of the host that embeds the
// plug-in's own, opened and closed repeatedly, with audio and automation running.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostedPlugin.h"
#include "X11Session.h"

#include <atomic>
#include <thread>

namespace zarvex::test::vst2
{
namespace
{
/** A quiet sine processed block after block on its own thread, as a host's audio device
    does, until stop() or the end of the scope (failed assertions included). */
class BackgroundAudio
{
public:
    explicit BackgroundAudio (juce::AudioProcessor& p)
        : thread ([this, &p]
          {
              juce::AudioBuffer<float> buffer (2, 256);
              juce::MidiBuffer midi;

              while (! stopping.load())
              {
                  for (int c = 0; c < 2; ++c)
                      for (int i = 0; i < 256; ++i)
                          buffer.setSample (c, i, 0.1f * std::sin (0.02f * (float) i));
                  p.processBlock (buffer, midi);
                  if (! isFinite (buffer))
                      clean = false;
                  ++blocks;
              }
          })
    {
    }

    ~BackgroundAudio() { stop(); }

    void stop()
    {
        stopping = true;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> clean { true }; // every block came out finite
    std::atomic<int> blocks { 0 };    // blocks processed so far

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};
} // namespace

TEST (Vst2HostEditor, OpensAndClosesRepeatedlyWhileProcessing)
{
    if (! hasX11Display())
        GTEST_SKIP() << "no X server";


    auto plugin = loadPlugin (48000.0, 256);
    ASSERT_NE (plugin.instance, nullptr);
    auto& p = *plugin.instance;
    ASSERT_TRUE (p.hasEditor());
    p.prepareToPlay (48000.0, 256);

    BackgroundAudio audio (p);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1000);
        EXPECT_EQ (editor->getHeight(), 330);

        editor->addToDesktop (0);
        editor->setVisible (true);

        // X errors are not counted here: JUCE's host paints over the embedded window by
        // its handle and can be a step behind the plug-in when it closes; the bare host's
        // test counts them where the host side is ours.
        // The host's own message loop drives the embedded window and its idle calls;
        // the parameters move as host automation would while the editor shows.
        for (int step = 0; step < 10; ++step)
        {
            p.getParameters()[13]->setValue ((float) step / 9.0f);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        EXPECT_EQ (p.getActiveEditor(), editor.get());
        editor->setVisible (false);
        editor.reset();
        EXPECT_EQ (p.getActiveEditor(), nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    audio.stop();
    EXPECT_TRUE (audio.clean.load());
    p.releaseResources();
}
TEST (Vst2HostEditor, OpensAtTheStoredScaleWhileProcessing)
{
    if (! hasX11Display())
        GTEST_SKIP() << "no X server";

    // An earlier session left the interface at 1.25 in the plug-in's settings.
    const auto settings = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
                              .getChildFile ("Brindlewax/Settings/Zarvex.qxs");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<Zarvex_GLOBAL_SETTINGS QX-UiScale=\"1.25\"/>\n"));

    struct Remover
    {
        juce::File file;
        ~Remover() { file.deleteFile(); }
    } remover { settings };

    auto plugin = loadPlugin (48000.0, 256);
    ASSERT_NE (plugin.instance, nullptr);
    auto& p = *plugin.instance;
    p.prepareToPlay (48000.0, 256);

    BackgroundAudio audio (p);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1250);
        EXPECT_EQ (editor->getHeight(), 412);

        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (editor->getWidth(), 1250);

        editor->setVisible (false);
        editor.reset();
    }

    audio.stop();
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_TRUE (audio.clean.load());
    p.releaseResources();
}
} // namespace zarvex::test::vst2
