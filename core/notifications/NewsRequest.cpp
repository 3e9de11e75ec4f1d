// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/notifications/NewsRequest.h"
#include "core/notifications/CurlLibrary.h"
#include "core/notifications/NotificationProtocol.h"

namespace quenzil
{
namespace
{
bool isRedirectStatus (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
} // namespace

std::optional<juce::String> NewsRequest::post (const juce::String& address, const FormFields& fields)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        lastStatusCode = 0;
    }

    if (! newsprotocol::isAcceptableServiceAddress (address))
        return fail (Outcome::refusedAddress);

    // Loaded for this request only, and held until every stream of it is gone.
    const CurlLibrary curl;

    if (! curl.isLoaded())
        return fail (Outcome::noLibrary);

    if (isCancelled())
        return fail (Outcome::cancelled);

    auto current = address;

    for (int hop = 0; hop <= newsprotocol::maxRedirects; ++hop)
    {
        juce::URL url (current);

        for (const auto& [name, value] : fields)
            url = url.withParameter (name, value);

        // Parameters go as form data in the body of a POST.
        auto stream = std::make_unique<juce::WebInputStream> (url, true);
        stream->withConnectionTimeout (newsprotocol::connectionTimeoutMs)
               .withNumRedirectsToFollow (0);

        if (! registerStream (stream.get()))
            return fail (Outcome::cancelled);

        // Unregisters before the stream is destroyed, so cancel() never reaches a dead one.
        const juce::ScopeGuard unregister { [this] { const std::lock_guard<std::mutex> guard (lock);
                                                     activeStream = nullptr; } };

        const bool connected = stream->connect (nullptr);

        if (isCancelled())
            return fail (Outcome::cancelled);

        if (! connected)
            return fail (Outcome::noConnection);

        const int status = stream->getStatusCode();

        {
            const std::lock_guard<std::mutex> guard (lock);
            lastStatusCode = status;
        }

        // A short answer can be over, cut off, before connect() returns.
        if (stream->isError())
            return fail (status > 0 ? Outcome::incomplete : Outcome::noConnection);

        if (isRedirectStatus (status))
        {
            const auto next = newsprotocol::resolveRedirect (current, stream->getResponseHeaders()["Location"]);

            if (next.isEmpty() || ! newsprotocol::isAcceptableRedirect (current, next))
                return fail (Outcome::refusedAddress);

            current = next;
            continue;
        }

        if (status != 200)
            return fail (Outcome::badStatus);

        const auto announced = stream->getTotalLength();

        if (announced > newsprotocol::maxAnswerBytes)
            return fail (Outcome::tooLarge);

        juce::MemoryOutputStream body;
        char buffer[8192];

        while (! stream->isExhausted())
        {
            if (isCancelled())
                return fail (Outcome::cancelled);

            const int numRead = stream->read (buffer, (int) sizeof (buffer));

            if (numRead <= 0)
                break;

            body.write (buffer, (size_t) numRead);

            if (body.getDataSize() > (size_t) newsprotocol::maxAnswerBytes)
                return fail (Outcome::tooLarge);
        }

        if (isCancelled())
            return fail (Outcome::cancelled);

        // The transport reports a body cut short against its announced length as an error.
        if (stream->isError() || (announced >= 0 && (juce::int64) body.getDataSize() != announced))
            return fail (Outcome::incomplete);

        {
            const std::lock_guard<std::mutex> guard (lock);
            lastOutcome = Outcome::answered;
        }

        return juce::String::createStringFromData (body.getData(), (int) body.getDataSize());
    }

    return fail (Outcome::tooManyRedirects);
}

void NewsRequest::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;

    if (activeStream != nullptr)
        activeStream->cancel();
}

void NewsRequest::abandon()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;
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

bool NewsRequest::registerStream (juce::WebInputStream* stream)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (cancelled)
        return false;

    activeStream = stream;
    return true;
}

bool NewsRequest::isCancelled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cancelled;
}
} // namespace quenzil
