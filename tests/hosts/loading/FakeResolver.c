/* SPDX-License-Identifier: GPL-3.0-or-later
 *
 * Preloaded into a test program, it stands in for the system's name lookup of names
 * under ".invalid": every such lookup hangs, as it does behind a resolver that never
 * answers (a firewalled studio, a VPN that is down), until the test lets the waiting
 * lookups fail. Such a name is never sent anywhere. Other names (an X display, say) are
 * looked up as usual.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <pthread.h>
#include <stddef.h>
#include <string.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t released = PTHREAD_COND_INITIALIZER;
static unsigned long generation = 0;
static int calls = 0;
static int waiting = 0;

static int isHangingName (const char* node)
{
    static const char suffix[] = ".invalid";
    const size_t length = node != NULL ? strlen (node) : 0;
    return length >= sizeof (suffix) - 1 && strcmp (node + length - (sizeof (suffix) - 1), suffix) == 0;
}

int getaddrinfo (const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    if (! isHangingName (node))
    {
        int (*realLookup) (const char*, const char*, const struct addrinfo*, struct addrinfo**)
            = (int (*) (const char*, const char*, const struct addrinfo*, struct addrinfo**)) dlsym (RTLD_NEXT, "getaddrinfo");
        return realLookup (node, service, hints, result);
    }

    pthread_mutex_lock (&lock);
    ++calls;
    ++waiting;
    const unsigned long waitingFor = generation;

    while (generation == waitingFor)
        pthread_cond_wait (&released, &lock);

    --waiting;
    pthread_mutex_unlock (&lock);

    if (result != NULL)
        *result = NULL;

    return EAI_AGAIN;
}

/** How many lookups were asked for. */
int zarvex_fake_resolver_calls (void)
{
    pthread_mutex_lock (&lock);
    const int n = calls;
    pthread_mutex_unlock (&lock);
    return n;
}

/** How many lookups are hanging now, each on a thread of its own. */
int zarvex_fake_resolver_waiting (void)
{
    pthread_mutex_lock (&lock);
    const int n = waiting;
    pthread_mutex_unlock (&lock);
    return n;
}

/** Lets every lookup waiting now fail; later ones hang again. */
void zarvex_fake_resolver_release (void)
{
    pthread_mutex_lock (&lock);
    ++generation;
    pthread_cond_broadcast (&released);
    pthread_mutex_unlock (&lock);
}
