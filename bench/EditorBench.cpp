// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the editor: opening it (editor and panel made, first picture drawn) at scale 1,
// with the film strips still to decode (the first editor in the process) or already
// decoded; a refresh tick of an idle panel; and the share of a core an open, idle editor
// takes on screen. Needs an X display for the last (run under xvfb-run).
#include "PanelSnapshot.h"
#include "RepaintRecorder.h"
#include "tests/unit/TestEnvironment.h"

#include "core/ZarvexAudioProcessor.h"
#include "core/resources/FilmStrips.h"
#include "ui/editor/ZarvexAudioProcessorEditor.h"
#include "ui/editor/ZarvexPluginWindow.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace
{
std::unique_ptr<ZarvexAudioProcessorEditor> openEditor (ZarvexAudioProcessor& processor)
{
    return std::unique_ptr<ZarvexAudioProcessorEditor> (dynamic_cast<ZarvexAudioProcessorEditor*> (processor.createEditor()));
}

void closeEditor (ZarvexAudioProcessor& processor, std::unique_ptr<ZarvexAudioProcessorEditor>& editor)
{
    if (editor == nullptr)
        return;

    if (editor->isOnDesktop())
        editor->removeFromDesktop();

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

/** Editor and panel made and drawn once at scale 1 by the software renderer, each time
    for a new instance. With decoded:0 nothing else holds the film strips and pictures, so
    every open is the first in the process and decodes them; with decoded:1 another
    instance has shown its editor before and keeps them, as after any first open. */
void EditorOpen (benchmark::State& state)
{
    zarvex::test::ScopedDataFolder dataFolder;
    const bool decodedBefore = state.range (0) != 0;
    std::unique_ptr<ZarvexAudioProcessor> keeper, processor;

    if (decodedBefore)
    {
        keeper = std::make_unique<ZarvexAudioProcessor>();
        auto editor = openEditor (*keeper);
        closeEditor (*keeper, editor);
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        processor = std::make_unique<ZarvexAudioProcessor>();
        state.ResumeTiming();

        auto editor = openEditor (*processor);
        auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (picture);

        state.PauseTiming();
        closeEditor (*processor, editor);
        processor.reset();
        state.ResumeTiming();
    }

    state.counters["decoded_before"] = decodedBefore ? 1.0 : 0.0;
}

BENCHMARK (EditorOpen)->Arg (0)->Arg (1)->ArgName ("decoded")->Unit (benchmark::kMillisecond)->Iterations (20);

/** One refresh tick of an open panel whose processor does not change: the tick's own time
    and the repaints it asks for (which should be none). */
void IdleTick (benchmark::State& state)
{
    zarvex::test::ScopedDataFolder dataFolder;
    ZarvexAudioProcessor processor;
    auto editor = openEditor (processor);
    editor->setVisible (true);
    auto* recorder = new zarvex::snapshot::RepaintRecorder();
    editor->setCachedComponentImage (recorder);

    auto& panel = *editor->getPanel();
    panel.timerCallback (ZarvexPluginWindow::refreshTimerId);
    recorder->clear();

    for (auto _ : state)
        panel.timerCallback (ZarvexPluginWindow::refreshTimerId);

    state.counters["repaints"] = recorder->requests;
    closeEditor (processor, editor);
}

BENCHMARK (IdleTick)->Unit (benchmark::kMicrosecond);

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

/** An editor open on screen with nothing happening, for 5 s of its message loop: the
    process's CPU time as a share of one core. gl:1 draws through OpenGL; refresh:0 stops
    the panel's refresh timer, which leaves the cost of a JUCE window and its timers. */
void IdleEditorOnScreen (benchmark::State& state)
{
    zarvex::snapshot::tolerateXErrors();

    if (! zarvex::snapshot::hasDisplay())
    {
        state.SkipWithError ("no X display: run under xvfb-run");
        return;
    }

    zarvex::test::ScopedDataFolder dataFolder;
    ZarvexAudioProcessor processor;
    auto editor = openEditor (processor);
    editor->addToDesktop (0);
    editor->setVisible (true);

    auto& panel = *editor->getPanel();

    if (state.range (0) != 0)
        panel.openGLContext.attachTo (*editor);

    // refresh:0 stops the panel's refresh timer, leaving what JUCE's window costs alone.
    if (state.range (1) == 0)
        panel.stopTimer (ZarvexPluginWindow::refreshTimerId);

    // Settle: the window shows and draws its first picture.
    zarvex::snapshot::runMessageLoopFor (1000);

    double percent = 0.0;

    for (auto _ : state)
    {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        zarvex::snapshot::runMessageLoopFor (5000);
        const double wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) * 0.001;
        percent = 100.0 * (processCpuSeconds() - cpuBefore) / wallSeconds;
        state.SetIterationTime (wallSeconds);
    }

    state.counters["core_percent"] = percent;
    panel.openGLContext.detach();
    closeEditor (processor, editor);
}

BENCHMARK (IdleEditorOnScreen)
    ->ArgsProduct ({ { 0, 1 }, { 1, 0 } })
    ->ArgNames ({ "gl", "refresh" })
    ->UseManualTime()
    ->Iterations (1)
    ->Unit (benchmark::kSecond);
} // namespace
