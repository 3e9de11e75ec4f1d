/* SPDX-License-Identifier: GPL-3.0-or-later
 *
 * Preloaded into a test program, it makes the system look as if libcurl were not
 * installed: opening any library whose name holds "libcurl" fails. Everything else is
 * opened as usual.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stddef.h>
#include <string.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static int refused = 0;

void* dlopen (const char* file, int mode)
{
    if (file != NULL && strstr (file, "libcurl") != NULL)
    {
        pthread_mutex_lock (&lock);
        ++refused;
        pthread_mutex_unlock (&lock);
        return NULL;
    }

    static void* (*realOpen) (const char*, int) = NULL;

    if (realOpen == NULL)
        realOpen = (void* (*) (const char*, int)) dlsym (RTLD_NEXT, "dlopen");

    return realOpen (file, mode);
}

/** How many attempts to open libcurl were refused. */
int zarvex_curl_blocker_refusals (void)
{
    pthread_mutex_lock (&lock);
    const int n = refused;
    pthread_mutex_unlock (&lock);
    return n;
}
