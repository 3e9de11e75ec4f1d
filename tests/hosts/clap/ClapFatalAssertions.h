// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Included before anything else in the sanitizer build of the wrapper tests: JUCE's
// debug assertions are compiled in, and one that fails stops the program with its place,
// so an assertion that takes what the test host does for a fault cannot go unseen.

#include <cstdio>
#include <cstdlib>

#define JUCE_LOG_ASSERTIONS 1
#define JUCE_LOG_CURRENT_ASSERTION                                                     \
    {                                                                                  \
        std::fprintf (stderr, "assertion failed at %s:%d\n", __FILE__, __LINE__);     \
        std::abort();                                                                  \
    }
