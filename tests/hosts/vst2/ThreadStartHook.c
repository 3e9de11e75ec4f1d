/* SPDX-License-Identifier: GPL-3.0-or-later
 *
 * The test program's own pthread_create: it runs the hook a test has set, then starts the
 * thread through the next definition (the C library's, or a sanitizer's in front of it).
 */
#define _GNU_SOURCE
#include "ThreadStartHook.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stddef.h>

static _Atomic (const struct zarvex_thread_start_hook*) currentHook = NULL;

void zarvex_set_thread_start_hook (const struct zarvex_thread_start_hook* hook)
{
    atomic_store (&currentHook, hook);
}

int pthread_create (pthread_t* thread, const pthread_attr_t* attributes, void* (*start) (void*), void* argument)
{
    typedef int (*Create) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
    static _Atomic (Create) next = NULL;

    Create create = atomic_load (&next);

    if (create == NULL)
    {
        create = (Create) dlsym (RTLD_NEXT, "pthread_create");
        atomic_store (&next, create);
    }

    const struct zarvex_thread_start_hook* hook = atomic_load (&currentHook);

    if (hook != NULL)
        hook->call (hook->context);

    return create (thread, attributes, start, argument);
}
