// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/notifications/PluginNotifications.h"
#include "core/notifications/LibraryHold.h"
#include "core/notifications/NotificationProtocol.h"
#include "core/settings/SettingsKeys.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unistd.h>

namespace quenzil
{
namespace
{
const char* const productName = "Zarvex";
const char* const makerName = "Brindlewax";

// The date of a cache that holds no accepted answer yet: 1 January 2000, in ms since 1970.
constexpr juce::int64 neverFetchedMs = 946684800000;

// Fetch threads of this library that are inside their work (named, not yet ending).
std::atomic<int> runningFetchThreads { 0 };

/** The number of this process's threads that carry the name; -1 if that cannot be read. */
int countThreadsNamed (const char* name)
{
    auto* tasks = opendir ("/proc/self/task");

    if (tasks == nullptr)
        return -1;

    int count = 0;

    while (auto* task = readdir (tasks))
    {
        if (task->d_name[0] == '.')
            continue;

        char comm[32] = {};
        const auto path = std::string ("/proc/self/task/") + task->d_name + "/comm";
        const int file = open (path.c_str(), O_RDONLY | O_CLOEXEC);

        if (file < 0)
            continue;  // ended meanwhile

        const auto length = read (file, comm, sizeof comm - 1);
        close (file);

        if (length > 0 && comm[length - 1] == '\n')
            comm[length - 1] = 0;

        count += std::strcmp (comm, name) == 0 ? 1 : 0;
    }

    closedir (tasks);
    return count;
}

/** True while a name lookup that an earlier fetch left to libcurl still runs. libcurl's
    resolver thread takes the name of the thread that starts it, so it is a thread with the
    fetch's name that is no running fetch, whichever library (or load of it) left it. */
bool aLookupIsLeftBehind (const juce::String& threadName)
{
    // Read the count of running fetches first: one that ends meanwhile can only make it
    // look as if a lookup were left behind, never the other way round.
    const int fetches = runningFetchThreads.load();
    return countThreadsNamed (threadName.toRawUTF8()) > fetches;
}
} // namespace

/** What the service and its fetch's thread share. */
struct PluginNotifications::Fetch
{
    // Set by checkNotifications before the fetch starts, read-only while it runs.
    juce::String productCode;      // chosen by the product, sent in derived form
    juce::String lastSeenGeneral;  // newest general identity seen, from the maker-wide file
    juce::String lastSeenProduct;  // newest product identity seen, from the product file
    juce::String serviceAddress;   // read before the fetch starts; the fetch touches no settings
    juce::String accessKey;        // likewise; never logged or shown
    juce::File newsFile;           // the cache

    bool createdCache = false;     // the cache was created empty for this fetch

    NewsRequest request;           // the one web request; cancelled when the service goes

    std::mutex joinLock;           // guards thread: the owner and the process's exit both join it
    std::thread thread;            // the fetch's own; joined by the destructor at the latest
    std::optional<LibraryHold> libraryHold; // from the thread's start until it has been joined

    bool isLive = false;           // in the list of live fetches (below), from its first start
    Fetch* previousLive = nullptr; // until the service goes
    Fetch* nextLive = nullptr;

    /*  Fetches that may still run, so that leaving the process can end them first.

        A host may call exit() while an instance lives. exit() runs the clean-up of the TLS
        library that libcurl set up, and a fetch still inside that library would then crash
        the host. So a handler of ours, registered after libcurl and its TLS library have set
        themselves up (exit handlers run newest first), cancels every live fetch and joins its
        thread before their clean-up runs. It is registered once more when the first fetch
        starts, for an exit while libcurl is still being loaded. Registered from this library,
        it also runs when the library is unloaded; a live fetch holds the library (LibraryHold),
        so then none is live and it does nothing.

        The list is plain data with a lock that needs no destruction, so that it stays usable
        until the process ends. A fetch's thread never takes the lock: the handler holds it
        while it joins. */
    static std::mutex liveLock;                          // guards the four below
    static Fetch* firstLive;
    static bool leaving;                                 // the handler has run: no fetch starts
    static bool armedBeforeLoading;                      // the handler is registered for a first fetch
    static std::atomic<bool> armedAfterLibraryReady;     // ... and after libcurl set itself up

    /** The exit handler. */
    static void endAll()
    {
        const std::lock_guard<std::mutex> guard (liveLock);
        leaving = true;

        for (auto* fetch = firstLive; fetch != nullptr; fetch = fetch->nextLive)
            fetch->request.cancel();

        for (auto* fetch = firstLive; fetch != nullptr; fetch = fetch->nextLive)
            fetch->join();
    }

    static void armAfterLibraryReady()
    {
        if (! armedAfterLibraryReady.exchange (true))
            std::atexit (&Fetch::endAll);
    }

    /** Puts this fetch on the list, once. With liveLock held. */
    void addToLive()
    {
        if (isLive)
            return;

        isLive = true;
        nextLive = firstLive;

        if (firstLive != nullptr)
            firstLive->previousLive = this;

        firstLive = this;
    }

    /** Takes it off. With liveLock held. */
    void removeFromLive()
    {
        if (! isLive)
            return;

        (previousLive != nullptr ? previousLive->nextLive : firstLive) = nextLive;

        if (nextLive != nullptr)
            nextLive->previousLive = previousLive;

        isLive = false;
        previousLive = nextLive = nullptr;
    }

    /** Waits for the thread to end. Any thread but the fetch's own. */
    void join()
    {
        const std::lock_guard<std::mutex> guard (joinLock);

        if (thread.joinable())
            thread.join();
    }

    std::mutex publishedLock;      // guards published
    NewsDigest published;          // entries, newest identities and unread count, replaced whole

    mutable std::mutex stateLock;  // guards running
    mutable std::condition_variable stateChanged;
    bool running = false;          // the fetch's thread is inside its work

    void publish (NewsDigest digest)
    {
        const std::lock_guard<std::mutex> guard (publishedLock);
        published = std::move (digest);
    }

    void parseCache (const std::function<bool()>& shouldStop)
    {
        auto digest = NewsFeed::readFile (newsFile, lastSeenGeneral, lastSeenProduct, shouldStop);

        if (digest.has_value())
            publish (std::move (*digest));
    }

    /** The fetch itself, on its own thread. */
    void run()
    {
        const NewsRequest::FormFields fields {
            { newsprotocol::accessKeyParameter(), accessKey },
            { newsprotocol::productParameter(),   newsprotocol::productParameterValue (productCode) },
            { newsprotocol::versionParameter(),   newsprotocol::productVersion() }
        };

        const auto answer = request.post (serviceAddress, fields);
        const auto shouldStop = [this] { return request.isCancelled(); };

        if (shouldStop())
            return;

        if (! answer.has_value())
        {
            // No request was made while a lookup of an earlier one runs on: show the cache.
            if (request.getLastOutcome() == NewsRequest::Outcome::lookupOutstanding)
                parseCache (shouldStop);
            else
                noteFailure();

            return;
        }

        // The service reports its own failures in words. Only a real news answer may
        // replace the cache.
        auto digest = answer->containsIgnoreCase ("error")
                        ? std::nullopt
                        : NewsFeed::read (*answer, lastSeenGeneral, lastSeenProduct, shouldStop);

        if (shouldStop())
            return;

        if (! digest.has_value())
        {
            noteFailure();
            return;
        }

        // A write once begun is finished (local file work); the destructor waits for it.
        if (newsFile.replaceWithText (*answer, false, false, "\r\n"))
            parseCache ({});
        else
            publish (std::move (*digest));
    }

    /** A request that failed (no connection, no answer, an error answer) counts as the
        day's request where the cache was created empty for it: it stays empty and is dated
        now, so that a service that is down is not asked by every instance. An older cache
        keeps its content and date, so the next instance asks again. */
    void noteFailure()
    {
        if (createdCache && newsFile.getSize() == 0)
            newsFile.setLastModificationTime (juce::Time::getCurrentTime());
    }

    void setRunning (bool isRunning)
    {
        {
            const std::lock_guard<std::mutex> guard (stateLock);
            running = isRunning;
        }

        stateChanged.notify_all();
    }
};

std::mutex PluginNotifications::Fetch::liveLock;
PluginNotifications::Fetch* PluginNotifications::Fetch::firstLive = nullptr;
bool PluginNotifications::Fetch::leaving = false;
bool PluginNotifications::Fetch::armedBeforeLoading = false;
std::atomic<bool> PluginNotifications::Fetch::armedAfterLibraryReady { false };

static_assert (std::is_trivially_destructible_v<std::mutex>, "the list's lock is used until the process ends");

PluginNotifications::PluginNotifications (const juce::String& code)
    : fetch (std::make_unique<Fetch>())
{
    fetch->productCode = code;
    settings.setNames (productName, makerName);
}

PluginNotifications::~PluginNotifications()
{
    // The request ends at its next step, which comes at once: it never blocks its thread
    // on the network, not even on a name lookup that hangs.
    fetch->request.cancel();
    fetch->join();

    {
        const std::lock_guard<std::mutex> guard (Fetch::liveLock);
        fetch->removeFromLive();
    }

    // Nothing of the fetch runs any more: the host may unload the library.
    fetch->libraryHold.reset();
}

juce::String PluginNotifications::getThreadName()
{
    return juce::String (makerName) + "PN";
}

void PluginNotifications::checkNotifications()
{
    // One request per instance: a second call while it runs changes nothing.
    if (isThreadRunning())
        return;

    fetch->join();

    fetch->publish ({});

    settings.loadGlobalSettings (true);
    settings.loadProductSettings (true);

    const bool enabled = settings.getGlobalBool (SettingsKeys::notifications, true);
    fetch->lastSeenGeneral = settings.getGlobalString (SettingsKeys::newestGeneralNotification, {});
    fetch->lastSeenProduct = settings.getString (SettingsKeys::newestProductNotification, {});

    fetch->serviceAddress = settings.getGlobalString (SettingsKeys::newsServiceAddress, {}).trim();

    if (fetch->serviceAddress.isEmpty())
        fetch->serviceAddress = newsprotocol::defaultServiceAddress();

    fetch->accessKey = settings.getGlobalString (SettingsKeys::newsAccessKey, newsprotocol::defaultAccessKey());
    fetch->newsFile = juce::File (settings.getNewsFile());

    if (! enabled)
        return;

    bool startFetch = true;
    fetch->createdCache = false;

    if (fetch->newsFile.existsAsFile())
    {
        const auto age = juce::Time::getCurrentTime() - fetch->newsFile.getLastModificationTime();
        startFetch = age.inSeconds() / 3600.0 > newsprotocol::maxCacheAgeHours;
    }
    else
    {
        // Dated long ago, as if never fetched, until the request has ended: a request that
        // is cancelled (an instance that a host's scan deletes at once) or never ends (a host
        // that exits) leaves the next instance to ask again. One that fails dates it now.
        fetch->createdCache = fetch->newsFile.create().wasOk();
        fetch->newsFile.setLastModificationTime (juce::Time (neverFetchedMs));
    }

    if (! startFetch)
    {
        parseNewsFile();
        return;
    }

    const auto threadName = getThreadName();
    fetch->request.isLookupLeftBehind = [threadName] { return aLookupIsLeftBehind (threadName); };
    fetch->request.onLibraryReady = [] { Fetch::armAfterLibraryReady(); };

    // Taken here, on the host's thread, where no unload of the library can be under way;
    // before the list's lock, which an unload's exit handler takes with the loader's held.
    if (! fetch->libraryHold.has_value())
        fetch->libraryHold.emplace();

    const std::lock_guard<std::mutex> guard (Fetch::liveLock);

    // The process is leaving: its exit handler has ended every fetch already.
    if (Fetch::leaving)
        return;

    if (! Fetch::armedBeforeLoading)
        Fetch::armedBeforeLoading = std::atexit (&Fetch::endAll) == 0;

    fetch->addToLive();

    fetch->setRunning (true);

    try
    {
        const std::lock_guard<std::mutex> joinGuard (fetch->joinLock);
        fetch->thread = std::thread ([work = fetch.get()]
        {
            juce::Thread::setCurrentThreadName (getThreadName());
            ++runningFetchThreads;
            work->run();
            --runningFetchThreads;
            work->setRunning (false);
        });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: no news for this instance.
        fetch->setRunning (false);
    }
}

void PluginNotifications::parseNewsFile()
{
    fetch->parseCache ({});
}

int PluginNotifications::getNumEntries() const
{
    const std::lock_guard<std::mutex> guard (fetch->publishedLock);
    return fetch->published.entries.size();
}

int PluginNotifications::getNumUnread() const
{
    const std::lock_guard<std::mutex> guard (fetch->publishedLock);
    return fetch->published.numUnread;
}

juce::Array<NotificationEntryData> PluginNotifications::getEntries() const
{
    const std::lock_guard<std::mutex> guard (fetch->publishedLock);
    return fetch->published.entries;
}

bool PluginNotifications::isThreadRunning() const
{
    const std::lock_guard<std::mutex> guard (fetch->stateLock);
    return fetch->running;
}

bool PluginNotifications::waitForThreadToExit (int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (fetch->stateLock);
    const auto ended = [this] { return ! fetch->running; };

    if (timeoutMs < 0)
    {
        fetch->stateChanged.wait (guard, ended);
        return true;
    }

    return fetch->stateChanged.wait_for (guard, std::chrono::milliseconds (timeoutMs), ended);
}

void PluginNotifications::markNotificationsRead()
{
    juce::String newestGeneral, newestProduct;

    {
        const std::lock_guard<std::mutex> guard (fetch->publishedLock);
        fetch->published.numUnread = 0;
        newestGeneral = fetch->published.newestGeneral;
        newestProduct = fetch->published.newestProduct;
    }

    // Nothing newer in this answer: keep what was seen before.
    if (newestGeneral.isEmpty())
        newestGeneral = fetch->lastSeenGeneral;

    if (newestProduct.isEmpty())
        newestProduct = fetch->lastSeenProduct;

    settings.loadGlobalSettings (true);
    settings.setGlobalString (SettingsKeys::newestGeneralNotification, newestGeneral, false);
    settings.saveGlobalSettings();

    settings.loadProductSettings (true);
    settings.setString (SettingsKeys::newestProductNotification, newestProduct, false);
    settings.saveProductSettings();
}
} // namespace quenzil
