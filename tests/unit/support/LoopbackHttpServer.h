// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <sys/socket.h>

#include <cerrno>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace zarvex::test
{
/** A tiny HTTP server on 127.0.0.1 with an ephemeral port, for tests that must not reach
    the outside network. It serves one connection at a time and answers the requests in
    order with the replies a test has scripted (503 once the script is used up). It records
    every request it has read, so a test can check what was sent and wait until a request
    has arrived. */
class LoopbackHttpServer : private juce::Thread
{
public:
    /** What the server does with one request. */
    struct Reply
    {
        juce::MemoryBlock bytes;   // sent as they stand, then the connection is closed
        bool neverAnswer = false;  // hold the connection open without answering
        bool held = false;         // send only once releaseHeldReplies() was called
    };

    /** A complete answer with the given status and body. */
    static Reply answer (int status, const juce::String& body, const juce::String& extraHeaders = {})
    {
        return withHead (status, extraHeaders, body, (int) body.getNumBytesAsUTF8());
    }

    /** An answer that announces the whole body but closes after the first bytesSent bytes. */
    static Reply truncated (const juce::String& body, int bytesSent)
    {
        return withHead (200, {}, body, bytesSent);
    }

    /** A redirect to location. */
    static Reply redirect (int status, const juce::String& location)
    {
        return answer (status, {}, "Location: " + location + "\r\n");
    }

    /** Accepts the request and never answers. */
    static Reply silence()
    {
        Reply reply;
        reply.neverAnswer = true;
        return reply;
    }

    /** The reply, sent only once the test calls releaseHeldReplies(). */
    static Reply held (Reply reply)
    {
        reply.held = true;
        return reply;
    }

    /** One request as the server read it. */
    struct Request
    {
        juce::String method, target, headers, body;

        /** The body's form fields (application/x-www-form-urlencoded), in order. */
        juce::StringPairArray form() const
        {
            juce::StringPairArray fields;

            for (auto& pair : juce::StringArray::fromTokens (body, "&", {}))
                fields.set (decode (pair.upToFirstOccurrenceOf ("=", false, false)),
                            decode (pair.fromFirstOccurrenceOf ("=", false, false)));

            return fields;
        }

    private:
        static juce::String decode (const juce::String& text)
        {
            return juce::URL::removeEscapeChars (text.replaceCharacter ('+', ' '));
        }
    };

    LoopbackHttpServer() : juce::Thread ("LoopbackHttpServer")
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LoopbackHttpServer() override
    {
        stopThread (10000);
    }

    bool isListening() const             { return isThreadRunning(); }
    int getPort() const                  { return listener.getBoundPort(); }

    /** The server's address with the given path. */
    juce::String getAddress (const juce::String& path = "/news") const
    {
        return "http://127.0.0.1:" + juce::String (getPort()) + path;
    }

    void addReply (Reply reply)
    {
        const std::lock_guard<std::mutex> guard (lock);
        script.push_back (std::move (reply));
    }

    int getNumRequests() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return (int) requests.size();
    }

    Request getRequest (int index) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return juce::isPositiveAndBelow (index, (int) requests.size()) ? requests[(size_t) index] : Request();
    }

    /** Lets held replies go out, now and from now on. */
    void releaseHeldReplies()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            heldReleased = true;
        }

        arrived.notify_all();
    }

    /** Waits until at least count replies have been sent in full; false on time-out. */
    bool waitForRepliesSent (int count, int timeoutMs)
    {
        std::unique_lock<std::mutex> guard (lock);
        return arrived.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return repliesSent >= count; });
    }

    /** Waits until at least count requests have been read; false on time-out. */
    bool waitForRequests (int count, int timeoutMs)
    {
        std::unique_lock<std::mutex> guard (lock);
        return arrived.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                 [&] { return (int) requests.size() >= count; });
    }

private:
    static Reply withHead (int status, const juce::String& extraHeaders, const juce::String& body, int bodyBytesSent)
    {
        const int length = (int) body.getNumBytesAsUTF8();
        juce::String head;
        head << "HTTP/1.1 " << status << " Scripted\r\n"
             << "Content-Type: text/xml; charset=utf-8\r\n"
             << "Content-Length: " << length << "\r\n"
             << "Connection: close\r\n"
             << extraHeaders << "\r\n";

        Reply reply;
        reply.bytes.append (head.toRawUTF8(), head.getNumBytesAsUTF8());
        reply.bytes.append (body.toRawUTF8(), (size_t) juce::jlimit (0, length, bodyBytesSent));
        return reply;
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 50) != 1)
                continue;

            if (std::unique_ptr<juce::StreamingSocket> connection { listener.waitForNextConnection() })
                serve (*connection);
        }
    }

    void serve (juce::StreamingSocket& connection)
    {
        Request request;

        if (! readRequest (connection, request))
            return;

        Reply reply = takeReply();

        {
            const std::lock_guard<std::mutex> guard (lock);
            requests.push_back (request);
        }

        arrived.notify_all();

        if (reply.neverAnswer)
        {
            // Hold the line until the client gives up or the server stops.
            while (! threadShouldExit())
            {
                const int ready = connection.waitUntilReady (true, 50);
                char scratch[256];

                if (ready < 0 || (ready == 1 && connection.read (scratch, (int) sizeof (scratch), false) <= 0))
                    break;
            }

            return;
        }

        if (reply.held)
        {
            std::unique_lock<std::mutex> guard (lock);

            while (! heldReleased && ! threadShouldExit())
                arrived.wait_for (guard, std::chrono::milliseconds (50));
        }

        // MSG_NOSIGNAL: a client that has gone away must not raise SIGPIPE in the tests.
        auto* data = static_cast<const char*> (reply.bytes.getData());
        size_t left = reply.bytes.getSize();

        while (left > 0 && ! threadShouldExit())
        {
            const auto sent = ::send (connection.getRawSocketHandle(), data, left, MSG_NOSIGNAL);

            // Reading left the socket non-blocking: wait until the client makes room.
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            {
                connection.waitUntilReady (false, 50);
                continue;
            }

            if (sent <= 0)
                break;

            data += sent;
            left -= (size_t) sent;
        }

        if (left == 0)
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                ++repliesSent;
            }

            arrived.notify_all();
        }
    }

    /** Reads the head and the body announced by Content-Length; false if the client gave up. */
    bool readRequest (juce::StreamingSocket& connection, Request& request)
    {
        juce::MemoryBlock received;
        int headEnd = -1;
        int bodyLength = 0;
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (! threadShouldExit() && juce::Time::getMillisecondCounter() < deadline)
        {
            if (headEnd >= 0 && (int) received.getSize() >= headEnd + bodyLength)
                break;

            const int ready = connection.waitUntilReady (true, 50);

            if (ready < 0)
                return false;

            if (ready == 0)
                continue;

            char buffer[4096];
            const int numRead = connection.read (buffer, (int) sizeof (buffer), false);

            if (numRead <= 0)
                return false;

            received.append (buffer, (size_t) numRead);

            if (headEnd < 0)
            {
                const auto text = received.toString();
                const int blank = text.indexOf ("\r\n\r\n");

                if (blank >= 0)
                {
                    headEnd = (int) juce::String (text.substring (0, blank + 4)).getNumBytesAsUTF8();
                    const auto head = text.substring (0, blank);
                    const auto requestLine = head.upToFirstOccurrenceOf ("\r\n", false, false);
                    request.method = requestLine.upToFirstOccurrenceOf (" ", false, false);
                    request.target = requestLine.fromFirstOccurrenceOf (" ", false, false)
                                                .upToLastOccurrenceOf (" ", false, false);
                    request.headers = head.fromFirstOccurrenceOf ("\r\n", false, false);

                    for (auto& line : juce::StringArray::fromLines (request.headers))
                        if (line.startsWithIgnoreCase ("Content-Length:"))
                            bodyLength = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
                }
            }
        }

        if (headEnd < 0 || (int) received.getSize() < headEnd + bodyLength)
            return false;

        request.body = juce::String::fromUTF8 (static_cast<const char*> (received.getData()) + headEnd, bodyLength);
        return true;
    }

    Reply takeReply()
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (script.empty())
            return answer (503, "no scripted answer");

        auto reply = std::move (script.front());
        script.pop_front();
        return reply;
    }

    juce::StreamingSocket listener;
    mutable std::mutex lock;                // guards script and requests
    std::condition_variable arrived;        // notified after each request is recorded
    std::deque<Reply> script;
    std::vector<Request> requests;
    bool heldReleased = false;              // held replies may go out
    int repliesSent = 0;                    // replies sent in full
};
} // namespace zarvex::test
