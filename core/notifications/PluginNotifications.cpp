// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/notifications/PluginNotifications.h"
#include "core/notifications/NotificationProtocol.h"
#include "core/settings/SettingsKeys.h"

namespace quenzil
{
namespace
{
const char* const productName = "Zarvex";
const char* const makerName = "Brindlewax";
} // namespace

PluginNotifications::PluginNotifications (const juce::String& code)
    : juce::Thread (juce::String (makerName) + "PN"),
      productCode (code)
{
    settings.setNames (productName, makerName);
}

PluginNotifications::~PluginNotifications()
{
    // Abort the transfer rather than wait for the network to give up.
    signalThreadShouldExit();
    request.cancel();
    stopThread (-1);
}

void PluginNotifications::checkNotifications()
{
    // One request per instance: a second call while it runs changes nothing.
    if (isThreadRunning())
        return;

    publish ({});

    settings.loadGlobalSettings (true);
    settings.loadProductSettings (true);

    const bool enabled = settings.getGlobalBool (SettingsKeys::notifications, true);
    lastSeenGeneral = settings.getGlobalString (SettingsKeys::newestGeneralNotification, {});
    lastSeenProduct = settings.getString (SettingsKeys::newestProductNotification, {});

    serviceAddress = settings.getGlobalString (SettingsKeys::newsServiceAddress, {}).trim();

    if (serviceAddress.isEmpty())
        serviceAddress = newsprotocol::defaultServiceAddress();

    accessKey = settings.getGlobalString (SettingsKeys::newsAccessKey, newsprotocol::defaultAccessKey());
    newsFile = juce::File (settings.getNewsFile());

    if (! enabled)
        return;

    if (newsFile.existsAsFile())
    {
        const auto age = juce::Time::getCurrentTime() - newsFile.getLastModificationTime();

        if (age.inSeconds() / 3600.0 > newsprotocol::maxCacheAgeHours)
            startThread();
        else
            parseNewsFile();
    }
    else
    {
        // The empty file dates the attempt: without an answer the next one waits a day.
        newsFile.create();
        startThread();
    }
}

void PluginNotifications::run()
{
    const NewsRequest::FormFields fields {
        { newsprotocol::accessKeyParameter(), accessKey },
        { newsprotocol::productParameter(),   newsprotocol::productParameterValue (productCode) },
        { newsprotocol::versionParameter(),   newsprotocol::productVersion() }
    };

    const auto answer = request.post (serviceAddress, fields);

    if (threadShouldExit() || ! answer.has_value())
        return;

    // The service reports its own failures in words.
    if (answer->containsIgnoreCase ("error"))
        return;

    // Only a real news answer may replace the cache.
    auto digest = NewsFeed::read (*answer, lastSeenGeneral, lastSeenProduct, [this] { return threadShouldExit(); });

    if (! digest.has_value() || threadShouldExit())
        return;

    if (newsFile.replaceWithText (*answer, false, false, "\r\n"))
        parseNewsFile();
    else
        publish (std::move (*digest));
}

void PluginNotifications::parseNewsFile()
{
    auto digest = NewsFeed::readFile (newsFile, lastSeenGeneral, lastSeenProduct, [this] { return threadShouldExit(); });

    if (digest.has_value())
        publish (std::move (*digest));
}

int PluginNotifications::getNumEntries() const
{
    const std::lock_guard<std::mutex> guard (publishedLock);
    return published.entries.size();
}

int PluginNotifications::getNumUnread() const
{
    const std::lock_guard<std::mutex> guard (publishedLock);
    return published.numUnread;
}

juce::Array<NotificationEntryData> PluginNotifications::getEntries() const
{
    const std::lock_guard<std::mutex> guard (publishedLock);
    return published.entries;
}

void PluginNotifications::markNotificationsRead()
{
    juce::String newestGeneral, newestProduct;

    {
        const std::lock_guard<std::mutex> guard (publishedLock);
        published.numUnread = 0;
        newestGeneral = published.newestGeneral;
        newestProduct = published.newestProduct;
    }

    // Nothing newer in this answer: keep what was seen before.
    if (newestGeneral.isEmpty())
        newestGeneral = lastSeenGeneral;

    if (newestProduct.isEmpty())
        newestProduct = lastSeenProduct;

    settings.loadGlobalSettings (true);
    settings.setGlobalString (SettingsKeys::newestGeneralNotification, newestGeneral, false);
    settings.saveGlobalSettings();

    settings.loadProductSettings (true);
    settings.setString (SettingsKeys::newestProductNotification, newestProduct, false);
    settings.saveProductSettings();
}

void PluginNotifications::publish (NewsDigest digest)
{
    const std::lock_guard<std::mutex> guard (publishedLock);
    published = std::move (digest);
}
} // namespace quenzil
