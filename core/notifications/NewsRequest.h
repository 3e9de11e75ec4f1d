// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quenzil
{
/** One POST of form fields to the news service, made on the calling thread.

    Redirects are followed here rather than by the network layer, so that each target can
    be checked (a chain that began on https stays on https). The connection has a time-out;
    cancel() (from any other thread) aborts a transfer in progress, and abandon() makes the
    request end at its next chance without touching the transfer.

    libcurl is loaded for the request and only if it can be (see CurlLibrary); without it
    the request fails at once.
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
        cancelled,           // cancel() or abandon() was called
        noLibrary            // libcurl cannot be loaded: no request was made
    };

    NewsRequest() = default;

    /** Sends the fields, in order, as form data to the address and reads the whole answer.
        Returns the answer text only for the outcome answered. */
    std::optional<juce::String> post (const juce::String& address, const FormFields& fields);

    /** Aborts the running post (if any) and makes later posts fail at once. Any thread.
        It waits for the network layer to let go of the transfer, which can take as long as
        a name lookup hangs: not for a thread that must return promptly. */
    void cancel();

    /** Makes the running post end at its next chance (once connected, between reads) and
        later posts fail at once, without touching the transfer. Never waits. Any thread. */
    void abandon();

    /** How the last post ended. */
    Outcome getLastOutcome() const;

    /** Status code of the last answer seen (0 if none). */
    int getLastStatusCode() const;

private:
    std::optional<juce::String> fail (Outcome outcome);
    bool registerStream (juce::WebInputStream* stream);
    bool isCancelled() const;

    mutable std::mutex lock;                     // guards the three fields below
    juce::WebInputStream* activeStream = nullptr;  // the stream a cancel must abort
    bool cancelled = false;                      // set once by cancel, never cleared
    Outcome lastOutcome = Outcome::noConnection;
    int lastStatusCode = 0;

    JUCE_DECLARE_NON_COPYABLE (NewsRequest)
};
} // namespace quenzil
