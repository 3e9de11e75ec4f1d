// SPDX-License-Identifier: GPL-3.0-or-later
// Runs every unit test with JUCE initialised and with the user's data folders pointed
// at a fresh temporary folder, removed again at the end.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TestEnvironment.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    zarvex::test::ScopedDataFolder dataFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
