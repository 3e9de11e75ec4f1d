// SPDX-License-Identifier: GPL-3.0-or-later
// What the refresh timer redraws: nothing while nothing changes, and only the knob whose
// parameter moves while it turns.
#include "PanelTestSupport.h"
#include "RepaintRecorder.h"

#include <gtest/gtest.h>

using namespace zarvex::test;

namespace
{
class PanelRepaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& editor = fixture.openEditor();
        editor.setVisible (true);
        recorder = new zarvex::snapshot::RepaintRecorder();
        editor.setCachedComponentImage (recorder); // owned by the editor

        // The first ticks bring the meter from its initial value to the level.
        tick();
        tick();
        recorder->clear();
    }

    void tick() { fixture.panel().timerCallback (ZarvexPluginWindow::refreshTimerId); }

    PanelFixture fixture;
    zarvex::snapshot::RepaintRecorder* recorder = nullptr;
};
} // namespace

TEST_F (PanelRepaint, IdleTicksRedrawNothing)
{
    for (int i = 0; i < 20; ++i)
        tick();

    EXPECT_EQ (recorder->requests, 0);

    // The recorder does see a tick that changes something: the meter put off its level.
    fixture.panel().meterKnob.setValue (0.7, juce::dontSendNotification);
    recorder->clear();
    tick();
    EXPECT_GT (recorder->requests, 0);
}

TEST_F (PanelRepaint, ATurningKnobRedrawsOnlyItself)
{
    auto& panel = fixture.panel();

    for (auto* knob : { &panel.inputKnob, &panel.attackKnob, &panel.noiseKnob })
    {
        SCOPED_TRACE (knob->getTitle());
        auto* parameter = knob->parameter;
        ASSERT_NE (parameter, nullptr);
        const auto area = fixture.editor->getLocalArea (knob, knob->getLocalBounds());

        for (int step = 0; step <= 20; ++step)
        {
            recorder->clear();
            parameter->setValueNotifyingHost ((float) step / 20.0f);
            tick();

            EXPECT_GT (recorder->requests, 0) << step;
            EXPECT_FALSE (recorder->wholeComponent);

            for (const auto& r : recorder->areas)
                EXPECT_TRUE (area.contains (r)) << step << ": " << r.toString() << " outside " << area.toString();
        }
    }
}
