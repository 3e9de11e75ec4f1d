// SPDX-License-Identifier: GPL-3.0-or-later
// When the host hears of latency: told only while activating, a restart asked for once
// per activation when it changes while active, and the told value kept until then.
#include "formats/clap/ClapLatencyPolicy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zarvex::test::clap
{
namespace
{
    using zarvex::clap::ClapLatencyPolicy;

    /** One thing that happens to the plug-in, with what the policy must answer. */
    struct Step
    {
        // Kind picks the policy calls a step makes: failActivation starts an activation and then
        // deactivates without success, and changeWhileActivating reports a change between starting
        // and succeeding.
        enum Kind { activate, failActivation, deactivate, change, changeWhileActivating } kind;
        int latency = 0;          // the processor's latency at this step
        bool expectAnswer = false; // activate: tell the host; change: ask for a restart
        // Compared with reportedLatency() after the step; the last scenario expects an initial
        // latency of -5 to read back as 0.
        std::uint32_t expectReported = 0; // what the host sees afterwards
    };

    struct Scenario
    {
        const char* name;
        int initialLatency;
        std::vector<Step> steps;
    };

    // Lets gtest print a failing scenario by its name.
    void PrintTo (const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

    class ClapLatencyPolicyScenario : public ::testing::TestWithParam<Scenario>
    {
    };
} // namespace

TEST_P (ClapLatencyPolicyScenario, AnswersEachStep)
{
    const auto& scenario = GetParam();
    // The policy starts inactive with initialLatency, so the first scenario's changes before any
    // activation answer false.
    ClapLatencyPolicy policy (scenario.initialLatency);

    // Every step acts on the same policy, so each expectation depends on the state the earlier
    // steps left behind; i is streamed into failures to locate the step.
    for (size_t i = 0; i < scenario.steps.size(); ++i)
    {
        const auto& step = scenario.steps[i];
        // Stays false for failActivation and deactivate, so those steps must expect false.
        bool answer = false;

        switch (step.kind)
        {
            case Step::activate:
                policy.activationStarted();
                // With initial 24 and activation at 24, as in AnUnchangedLatencyIsNotToldAgain,
                // nothing new is told, so the answer is false and 24 stays reported.
                answer = policy.activationSucceeded (step.latency);
                break;

            case Step::failActivation:
                policy.activationStarted();
                policy.deactivated();
                break;

            case Step::deactivate:
                policy.deactivated();
                break;

            case Step::change:
                // While active, the first change answers true and a second answers false; reported
                // stays 0 until deactivation and a new activation at 128 report 128.
                answer = policy.latencyChanged();
                break;

            // The change arrives mid-activation: latencyChanged must refuse, and the success with
            // 48 then answers true and reports 48.
            case Step::changeWhileActivating:
                policy.activationStarted();
                answer = policy.latencyChanged();
                EXPECT_FALSE (answer) << "step " << i << ": no restart while activating";
                answer = policy.activationSucceeded (step.latency);
                break;
        }

        // Both the answer and the reported latency are checked after every step, not only at the
        // end.
        EXPECT_EQ (answer, step.expectAnswer) << "step " << i;
        EXPECT_EQ (policy.reportedLatency(), step.expectReported) << "step " << i;
    }
}

// The name lambda turns each scenario name into the test name, so names must stay unique and made
// only of letters.
INSTANTIATE_TEST_SUITE_P (
    Latency,
    ClapLatencyPolicyScenario,
    ::testing::Values (
        Scenario { "ChangeWhileDeactivatedWaitsForTheNextActivation", 0,
                   { { Step::change, 0, false, 0 },
                     { Step::change, 0, false, 0 },
                     { Step::activate, 64, true, 64 } } },
        Scenario { "ChangeWhileActiveAsksOnceForARestartAndKeepsTheToldValue", 0,
                   { { Step::activate, 0, false, 0 },
                     { Step::change, 0, true, 0 },
                     { Step::change, 0, false, 0 },
                     { Step::deactivate, 0, false, 0 },
                     { Step::activate, 128, true, 128 } } },
        Scenario { "EveryActivationMayAskForItsOwnRestart", 0,
                   { { Step::activate, 0, false, 0 },
                     { Step::change, 0, true, 0 },
                     { Step::deactivate, 0, false, 0 },
                     { Step::activate, 32, true, 32 },
                     { Step::change, 0, true, 32 } } },
        Scenario { "ChangeWhilePreparingIsToldWhenActivationEnds", 0,
                   { { Step::changeWhileActivating, 48, true, 48 } } },
        Scenario { "AnUnchangedLatencyIsNotToldAgain", 24,
                   { { Step::activate, 24, false, 24 },
                     { Step::deactivate, 0, false, 24 },
                     { Step::activate, 24, false, 24 } } },
        Scenario { "AFailedActivationLeavesThePlugInDeactivated", 0,
                   { { Step::failActivation, 0, false, 0 },
                     { Step::change, 0, false, 0 },
                     { Step::activate, 16, true, 16 } } },
        Scenario { "ANegativeLatencyIsReportedAsNone", -5,
                   { { Step::change, 0, false, 0 } } }),
    [] (const ::testing::TestParamInfo<Scenario>& scenario) { return std::string (scenario.param.name); });
} // namespace zarvex::test::clap
