// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/notifications/NewsRequest.h"
#include "core/notifications/CurlLibrary.h"
#include "core/notifications/NotificationProtocol.h"

#include <atomic>
#include <chrono>
#include <functional>

namespace quenzil
{
namespace
{
bool isRedirectStatus (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// How long every request waits before it begins. A host's scan deletes its instances at
// once; within this time that cancels the request before it has loaded libcurl or opened a
// connection, and the deletion waits for neither.
constexpr int startDelayMs = 250;

// The longest the transfer's thread sleeps between two looks at its sockets; curl wakes
// it earlier when a socket is ready, a time-out is due or a cancel arrives.
constexpr int longestPollMs = 1000;

// True while a post of this library is looking up a name: from just before its lookup can
// begin until the lookup has ended or been left to libcurl's resolver thread. Plain data,
// so that it stays usable until the process ends.
std::atomic<bool> lookingUp { false };

/** This post's hold on lookingUp. */
class LookupClaim
{
public:
    LookupClaim() = default;
    ~LookupClaim() { release(); }

    bool isHeld() const { return held; }

    bool tryToClaim()
    {
        bool expected = false;
        held = held || lookingUp.compare_exchange_strong (expected, true);
        return held;
    }

    void release()
    {
        if (held)
            lookingUp.store (false);

        held = false;
    }

private:
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (LookupClaim)
};

/** Claims the lookup unless another post is looking up or the owner knows of a lookup left
    behind; true if the lookup may begin. */
bool mayBeginLookup (LookupClaim& claim, const std::function<bool()>& isLookupLeftBehind)
{
    if (! claim.tryToClaim())
        return false;

    if (isLookupLeftBehind && isLookupLeftBehind())
    {
        claim.release();
        return false;
    }

    return true;
}
} // namespace

/** One POST to one address through libcurl's multi interface: the transfer advances only
    inside curl_multi_perform, which never blocks, and the thread waits in curl_multi_poll,
    which cancel() interrupts with curl_multi_wakeup. */
class NewsRequest::Exchange
{
public:
    explicit Exchange (CurlLibrary& library) : curl (library) {}

    ~Exchange()
    {
        if (easy != nullptr)
        {
            // Returns at once, also during a name lookup (see CURLOPT_QUICK_EXIT below).
            if (added)
                curl.multiRemoveHandle (multi, easy);

            curl.easyCleanup (easy);
        }

        if (headerList != nullptr)
            curl.slistFreeAll (headerList);

        if (multi != nullptr)
            curl.multiCleanup (multi);
    }

    /** Sets up the POST of an url-encoded form body to the address; false if libcurl refuses. */
    bool prepare (const juce::String& address, const juce::String& formBody)
    {
        multi = curl.multiInit();
        easy = curl.easyInit();

        if (multi == nullptr || easy == nullptr)
            return false;

        headerList = curl.slistAppend (nullptr, "Content-Type: application/x-www-form-urlencoded");

        const auto* version = curl.versionInfo (CURLVERSION_NOW);
        const auto userAgent = juce::String ("curl/") + (version != nullptr ? version->version : "");
        const long timeoutSeconds = (newsprotocol::connectionTimeoutMs + 999) / 1000;

        // Lets a lookup still running in libcurl's resolver thread go when the transfer is
        // removed, instead of waiting for it. Libraries resolving without threads (c-ares)
        // that predate the option have nothing to wait for; CurlLibrary admits no other.
        curl.easySetopt (easy, CURLOPT_QUICK_EXIT, 1L);

        const bool ready = headerList != nullptr
            && curl.easySetopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) newsprotocol::connectionTimeoutMs) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_LOW_SPEED_LIMIT, (long) newsprotocol::stalledBytesPerSecond) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_LOW_SPEED_TIME, timeoutSeconds) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_HTTPHEADER, headerList) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_POST, 1L) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) formBody.getNumBytesAsUTF8()) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_COPYPOSTFIELDS, formBody.toRawUTF8()) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_HEADERFUNCTION, &Exchange::receiveHeader) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_HEADERDATA, this) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_WRITEFUNCTION, &Exchange::receiveBody) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_WRITEDATA, this) == CURLE_OK;

        added = ready && curl.multiAddHandle (multi, easy) == CURLM_OK;
        return added;
    }

    /** Runs the transfer until it has ended or shouldStop returns true; lookedUp is called
        once the name lookup has ended (at once for a numeric address). */
    void run (const std::function<bool()>& shouldStop, const std::function<void()>& lookedUp)
    {
        int running = 1;
        bool lookupEnded = false;

        while (! shouldStop())
        {
            if (curl.multiPerform (multi, &running) != CURLM_OK)
                break;

            if (! lookupEnded && hasLookedUp())
            {
                lookupEnded = true;
                lookedUp();
            }

            if (running == 0)
            {
                collectResult();
                return;
            }

            curl.multiPoll (multi, nullptr, 0, longestPollMs, nullptr);
        }
    }

    /** Makes run() look at shouldStop at once. Any thread, while the exchange lives. */
    void wake()
    {
        if (multi != nullptr)
            curl.multiWakeup (multi);
    }

    bool hasFinished() const                 { return finished; }
    CURLcode getResult() const               { return result; }
    int getStatus() const                    { return status; }
    bool wasTooLarge() const                 { return tooLarge; }
    bool refusedTheBody() const              { return refusedBody; }
    const juce::String& getLocation() const  { return location; }
    const juce::MemoryBlock& getBody() const { return body; }

    /** The length the answer announced, or -1. */
    juce::int64 getAnnouncedLength() const
    {
        curl_off_t length = -1;
        return curl.easyGetinfo (easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK ? (juce::int64) length : -1;
    }

private:
    /** True once the name lookup has ended with an address (libcurl notes when it did). */
    bool hasLookedUp() const
    {
        curl_off_t microseconds = 0;
        return curl.easyGetinfo (easy, CURLINFO_NAMELOOKUP_TIME_T, &microseconds) == CURLE_OK && microseconds > 0;
    }

    void collectResult()
    {
        finished = true;
        int left = 0;

        while (auto* message = curl.multiInfoRead (multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                result = message->data.result;

        readStatus();
    }

    void readStatus()
    {
        long code = 0;

        if (curl.easyGetinfo (easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK)
            status = (int) code;
    }

    static size_t receiveHeader (char* data, size_t size, size_t count, void* user)
    {
        auto& exchange = *static_cast<Exchange*> (user);
        const auto line = juce::String::fromUTF8 (data, (int) (size * count)).trim();

        // Every response of the exchange (an interim 100 included) starts with its status line.
        if (line.startsWith ("HTTP/"))
            exchange.location.clear();
        else if (line.startsWithIgnoreCase ("Location:"))
            exchange.location = line.fromFirstOccurrenceOf (":", false, false).trim();

        return size * count;
    }

    static size_t receiveBody (char* data, size_t size, size_t count, void* user)
    {
        auto& exchange = *static_cast<Exchange*> (user);
        const size_t numBytes = size * count;

        if (! exchange.checkedHead)
        {
            exchange.checkedHead = true;
            exchange.readStatus();

            // Only a 200 answer's body is wanted; a redirect's Location is in its head.
            if (exchange.status != 200)
            {
                exchange.refusedBody = true;
                return 0;
            }

            if (exchange.getAnnouncedLength() > newsprotocol::maxAnswerBytes)
            {
                exchange.tooLarge = true;
                return 0;
            }
        }

        if (exchange.body.getSize() + numBytes > (size_t) newsprotocol::maxAnswerBytes)
        {
            exchange.tooLarge = true;
            return 0;
        }

        exchange.body.append (data, numBytes);
        return numBytes;
    }

    CurlLibrary& curl;                   // loaded for the whole request
    CURLM* multi = nullptr;              // drives the one transfer; woken by cancel
    CURL* easy = nullptr;                // the transfer
    curl_slist* headerList = nullptr;    // the request's extra headers
    bool added = false;                  // easy is in multi
    bool finished = false;               // the transfer ended by itself
    CURLcode result = CURLE_OK;          // how it ended
    int status = 0;                      // of the last response
    bool checkedHead = false;            // status and length looked at
    bool refusedBody = false;            // a body other than a 200 answer's was cut off
    bool tooLarge = false;               // over the answer limit
    juce::String location;               // Location header of the last response
    juce::MemoryBlock body;              // the answer so far

    JUCE_DECLARE_NON_COPYABLE (Exchange)
};

std::optional<juce::String> NewsRequest::post (const juce::String& address, const FormFields& fields)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        lastStatusCode = 0;
    }

    if (! newsprotocol::isAcceptableServiceAddress (address))
        return fail (Outcome::refusedAddress);

    if (! waitUnlessCancelled (startDelayMs))
        return fail (Outcome::cancelled);

    LookupClaim lookup;

    if (! mayBeginLookup (lookup, isLookupLeftBehind))
        return fail (Outcome::lookupOutstanding);

    // Opened for this request; it outlives every exchange of it.
    CurlLibrary curl;

    if (! curl.isLoaded())
        return fail (Outcome::noLibrary);

    if (onLibraryReady)
        onLibraryReady();

    auto current = address;

    for (int hop = 0; hop <= newsprotocol::maxRedirects; ++hop)
    {
        if (isCancelled())
            return fail (Outcome::cancelled);

        // A redirect target's name is looked up anew.
        if (hop > 0 && ! mayBeginLookup (lookup, isLookupLeftBehind))
            return fail (Outcome::noConnection);

        juce::URL url (current);

        for (const auto& [name, value] : fields)
            url = url.withParameter (name, value);

        // Parameters go as form data in the body of a POST, those of the address included.
        Exchange exchange (curl);

        if (! exchange.prepare (url.toString (false), url.getQueryString().fromFirstOccurrenceOf ("?", false, false)))
            return fail (Outcome::noConnection);

        if (! registerExchange (&exchange))
            return fail (Outcome::cancelled);

        // Unregisters before the exchange is destroyed, so cancel() never wakes a dead one.
        // A lookup still running then is left to libcurl's resolver thread, which shows as
        // left behind from here on.
        const juce::ScopeGuard unregister { [this, &lookup] { unregisterExchange(); lookup.release(); } };

        exchange.run ([this] { return isCancelled(); }, [&lookup] { lookup.release(); });

        if (! exchange.hasFinished())
            return fail (isCancelled() ? Outcome::cancelled : Outcome::noConnection);

        const int status = exchange.getStatus();

        {
            const std::lock_guard<std::mutex> guard (lock);
            lastStatusCode = status;
        }

        if (exchange.wasTooLarge())
            return fail (Outcome::tooLarge);

        if (status == 0)
            return fail (Outcome::noConnection);

        // A body cut off here on purpose is no transport error.
        if (exchange.getResult() != CURLE_OK && ! exchange.refusedTheBody())
            return fail (Outcome::incomplete);

        if (isRedirectStatus (status))
        {
            const auto next = newsprotocol::resolveRedirect (current, exchange.getLocation());

            if (next.isEmpty() || ! newsprotocol::isAcceptableRedirect (current, next))
                return fail (Outcome::refusedAddress);

            current = next;
            continue;
        }

        if (status != 200)
            return fail (Outcome::badStatus);

        const auto& body = exchange.getBody();
        const auto announced = exchange.getAnnouncedLength();

        if (announced >= 0 && (juce::int64) body.getSize() != announced)
            return fail (Outcome::incomplete);

        {
            const std::lock_guard<std::mutex> guard (lock);
            lastOutcome = Outcome::answered;
        }

        return juce::String::createStringFromData (body.getData(), (int) body.getSize());
    }

    return fail (Outcome::tooManyRedirects);
}

void NewsRequest::cancel()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        cancelled = true;

        if (activeExchange != nullptr)
            activeExchange->wake();
    }

    cancelledSignal.notify_all();
}

bool NewsRequest::isCancelled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cancelled;
}

NewsRequest::Outcome NewsRequest::getLastOutcome() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return lastOutcome;
}

int NewsRequest::getLastStatusCode() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return lastStatusCode;
}

std::optional<juce::String> NewsRequest::fail (Outcome outcome)
{
    const std::lock_guard<std::mutex> guard (lock);
    lastOutcome = outcome;
    return std::nullopt;
}

bool NewsRequest::waitUnlessCancelled (int milliseconds)
{
    std::unique_lock<std::mutex> guard (lock);
    return ! cancelledSignal.wait_for (guard, std::chrono::milliseconds (milliseconds), [this] { return cancelled; });
}

bool NewsRequest::registerExchange (Exchange* exchange)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (cancelled)
        return false;

    activeExchange = exchange;
    return true;
}

void NewsRequest::unregisterExchange()
{
    const std::lock_guard<std::mutex> guard (lock);
    activeExchange = nullptr;
}
} // namespace quenzil
