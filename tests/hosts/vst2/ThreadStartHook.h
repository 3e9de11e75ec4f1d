// SPDX-License-Identifier: GPL-3.0-or-later
// Lets a test run a check on the thread that starts a thread, just before it starts: the
// test program defines pthread_create itself and exports it, so that the plug-in's
// library, loaded later, starts its threads through it too.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/** What runs at every thread start while it is set. */
struct zarvex_thread_start_hook
{
    void (*call) (void* context); // runs on the starting thread, before the new one exists
    void* context;                // handed to call
};

/** Sets the hook, or none with NULL; the hook must outlive its use. */
void zarvex_set_thread_start_hook (const struct zarvex_thread_start_hook* hook);

#ifdef __cplusplus
}
#endif
