/* SPDX-License-Identifier: GPL-3.0-or-later
 *
 * A loopback TLS server for the loading tests, in a process of its own so that the host
 * processes under test meet OpenSSL only through the plug-in's libcurl. It makes a
 * throwaway key and self-signed certificate, listens on a free port of 127.0.0.1, writes
 * that port as a line to standard output and then takes every connection: after a pause,
 * as a server far away takes, a TLS handshake (which a client that checks certificates
 * breaks off), then whatever the client sends, until it hangs up. It leaves when its standard input ends, so it never outlives the test
 * that started it.
 *
 *   zarvex_tls_server
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static SSL_CTX* context = NULL;

static int makeContext (void)
{
    EVP_PKEY* key = EVP_EC_gen ("P-256");
    X509* certificate = X509_new();
    int ok = key != NULL && certificate != NULL;

    if (ok)
    {
        X509_NAME* name = X509_get_subject_name (certificate);
        ok = X509_set_version (certificate, 2)
          && ASN1_INTEGER_set (X509_get_serialNumber (certificate), 1)
          && X509_gmtime_adj (X509_getm_notBefore (certificate), -3600) != NULL
          && X509_gmtime_adj (X509_getm_notAfter (certificate), 24 * 3600) != NULL
          && X509_set_pubkey (certificate, key)
          && X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, (const unsigned char*) "127.0.0.1", -1, -1, 0)
          && X509_set_issuer_name (certificate, name)
          && X509_sign (certificate, key, EVP_sha256()) > 0;
    }

    if (ok)
    {
        context = SSL_CTX_new (TLS_server_method());
        ok = context != NULL
          && SSL_CTX_use_certificate (context, certificate) == 1
          && SSL_CTX_use_PrivateKey (context, key) == 1;
    }

    X509_free (certificate);
    EVP_PKEY_free (key);
    return ok;
}

static void* serve (void* argument)
{
    const int connection = (int) (long) argument;
    struct timeval limit = { 10, 0 };
    setsockopt (connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt (connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);

    const struct timespec pause = { 0, 50 * 1000 * 1000 };
    nanosleep (&pause, NULL);

    SSL* session = SSL_new (context);

    if (session != NULL && SSL_set_fd (session, connection) == 1 && SSL_accept (session) == 1)
    {
        char buffer[4096];

        while (SSL_read (session, buffer, sizeof buffer) > 0)
        {
        }
    }

    SSL_free (session);
    close (connection);
    return NULL;
}

int main (void)
{
    /* Clients vanish mid-handshake (that is the point): their sockets must not end the server. */
    signal (SIGPIPE, SIG_IGN);

    const int listener = socket (AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = { 0 };
    socklen_t length = sizeof address;
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (! makeContext() || listener < 0
        || bind (listener, (struct sockaddr*) &address, sizeof address) != 0
        || listen (listener, 64) != 0
        || getsockname (listener, (struct sockaddr*) &address, &length) != 0)
        return 1;

    printf ("%d\n", ntohs (address.sin_port));
    fflush (stdout);

    for (;;)
    {
        struct pollfd waiting[2] = { { listener, POLLIN, 0 }, { STDIN_FILENO, POLLIN, 0 } };

        if (poll (waiting, 2, -1) < 0)
            continue;

        /* The test has gone or is done: leave at once, whatever is still being served. */
        if (waiting[1].revents != 0)
        {
            char ignored[64];

            if (read (STDIN_FILENO, ignored, sizeof ignored) <= 0)
                _exit (0);
        }

        if (waiting[0].revents & POLLIN)
        {
            const int connection = accept (listener, NULL, NULL);
            pthread_t thread;

            if (connection < 0)
                continue;

            if (pthread_create (&thread, NULL, serve, (void*) (long) connection) == 0)
                pthread_detach (thread);
            else
                close (connection);
        }
    }
}
