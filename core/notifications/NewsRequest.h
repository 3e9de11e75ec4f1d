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
    be checked (a chain that began on https stays on https). The connection has a time-out,
    and cancel() (from any other thread) aborts a transfer in progress, so the thread that
    runs the request can always be joined promptly.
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
        cancelled
    };

    NewsRequest() = default;

    /** Sends the fields, in order, as form data to the address and reads the whole answer.
        Returns the answer text only for the outcome answered. */
    std::optional<juce::String> post (const juce::String& address, const FormFields& fields);

    /** Aborts the running post (if any) and makes later posts fail at once. Any thread. */
    void cancel();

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
