// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the interface tests with JUCE's GUI initialised on this thread (which becomes the
// message thread) and the user's data folders pointed at a temporary folder.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "TestEnvironment.h"

#include <csignal>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // As in a host: a write to a connection that the other side closed (the X server,
    // a finished helper program) is an error to handle, not the end of the process.
    std::signal (SIGPIPE, SIG_IGN);

    zarvex::test::ScopedDataFolder dataFolder;
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
