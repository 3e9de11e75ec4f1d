// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quenzil
{
/** One POST of form fields to the news service, made on the calling thread.

    Redirects are followed here rather than by libcurl, so that each target can be checked
    (a chain that began on https stays on https). The connection and a stalled transfer
    have time-outs; cancel() (from any other thread) ends a post at once, whatever the
    network does: the transfer never blocks the calling thread, which waits on its sockets
    and wakes up for a cancel, and a name lookup that hangs is left to libcurl's own
    resolver thread, which ends by itself when the lookup returns.

    So that a resolver that never answers cannot gather one such thread per request, a post
    begins a name lookup only while no other post of the process is looking up and none has
    left a lookup behind; otherwise it makes no request (Outcome::lookupOutstanding).

    libcurl is loaded for the request and only if it can be (see CurlLibrary); without it
    the request fails at once. Every request first waits a moment, which a cancel cuts
    short: an instance that a host deletes right after making it (a scan) then makes no
    request, loads no libcurl (whose loading no cancel can shorten) and never waits for a
    TLS set-up.
*/
class NewsRequest
{
public:
    using FormFields = std::vector<std::pair<juce::String, juce::String>>;

    /** Why a request gave no answer; the values are for tests and diagnostics only. */
    enum class Outcome
    {
        answered,            // a complete 200 answer within the size limit
        refusedAddress,      // the address (or a redirect target) is not acceptable
        noConnection,        // nothing could be opened or the transfer failed
        badStatus,           // any status other than 200 or a followed redirect
        tooManyRedirects,
        tooLarge,            // over the answer limit
        incomplete,          // fewer bytes than announced, or a transport error mid-body
        cancelled,           // cancel() was called
        noLibrary,           // libcurl cannot be loaded: no request was made
        lookupOutstanding    // another name lookup is under way or left behind: no request was made
    };

    NewsRequest() = default;

    /** Asked on the posting thread before a name lookup would begin: true while a lookup that
        an earlier request left behind still runs somewhere in the process (which only the
        owner of the posting threads can tell). Then the post makes no request. Set it before
        posting. */
    std::function<bool()> isLookupLeftBehind;

    /** Called on the posting thread once libcurl and the TLS library it uses are set up,
        before any connection is made. Set it before posting. */
    std::function<void()> onLibraryReady;

    /** Sends the fields, in order, as form data to the address and reads the whole answer.
        Returns the answer text only for the outcome answered. */
    std::optional<juce::String> post (const juce::String& address, const FormFields& fields);

    /** Ends the running post (if any) at its next step and makes later posts fail at once.
        Never waits. Any thread. */
    void cancel();

    /** True once cancel() has been called. */
    bool isCancelled() const;

    /** How the last post ended. */
    Outcome getLastOutcome() const;

    /** Status code of the last answer seen (0 if none). */
    int getLastStatusCode() const;

private:
    class Exchange;

    std::optional<juce::String> fail (Outcome outcome);
    bool waitUnlessCancelled (int milliseconds);
    bool registerExchange (Exchange* exchange);
    void unregisterExchange();

    mutable std::mutex lock;                  // guards the four fields below
    std::condition_variable cancelledSignal;  // notified by cancel
    Exchange* activeExchange = nullptr;       // the exchange a cancel must wake
    bool cancelled = false;                   // set once by cancel, never cleared
    Outcome lastOutcome = Outcome::noConnection;
    int lastStatusCode = 0;

    JUCE_DECLARE_NON_COPYABLE (NewsRequest)
};
} // namespace quenzil
