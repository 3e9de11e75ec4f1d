// SPDX-License-Identifier: GPL-3.0-or-later
// The news service: its wire texts and address checks, the answer parser with the unread
// count, the web request against a loopback server, and the service as the processor
// drives it (cache age, caching rules, settings, destruction during a request).
#include <gtest/gtest.h>

#include "core/notifications/NewsFeed.h"
#include "core/notifications/NewsRequest.h"
#include "core/notifications/NotificationProtocol.h"
#include "core/notifications/PluginNotifications.h"
#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"
#include "TestEnvironment.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessThreads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
namespace np = quenzil::newsprotocol;
using quenzil::NotificationEntryData;
using zarvex::test::LoopbackHttpServer;

NotificationEntryData entry (const juce::String& type, const juce::String& link = "https://www.brindlewax.com/news")
{
    return { "Title " + type, "Text of " + type, link, type };
}

/** A news answer in the wire format, built with the XML writer so attributes are escaped. */
juce::String newsAnswer (const std::vector<NotificationEntryData>& entries)
{
    juce::XmlElement root (np::rootTag());

    for (auto& e : entries)
    {
        auto* item = root.createNewChildElement (np::entryTag());
        item->setAttribute (np::titleAttribute(), e.title);
        item->setAttribute (np::textAttribute(), e.text);
        item->setAttribute (np::linkAttribute(), e.link);
        item->setAttribute (np::typeAttribute(), e.type);
    }

    return root.toString();
}

const juce::String productType = "zarvex-1.3.2" + np::productMarker();

//==============================================================================
// Wire texts

TEST (NotificationProtocolTest, WireTextsHaveTheirFixedLengths)
{
    EXPECT_EQ (np::accessKeyParameter().length(), 9);
    EXPECT_EQ (np::defaultAccessKey().length(), 64);
    EXPECT_EQ (np::productParameter().length(), 6);
    EXPECT_EQ (np::versionParameter().length(), 7);
    EXPECT_EQ (np::zarvexProductCode().length(), 5);
    EXPECT_EQ (np::rootTag().length(), 18);
    EXPECT_EQ (np::entryTag().length(), 4);
    EXPECT_EQ (np::titleAttribute().length(), 4);
    EXPECT_EQ (np::textAttribute().length(), 7);
    EXPECT_EQ (np::linkAttribute().length(), 3);
    EXPECT_EQ (np::typeAttribute().length(), 3);
    EXPECT_EQ (np::productMarker().length(), 6);
    EXPECT_EQ (np::productVersion(), "1.3.1");
    EXPECT_TRUE (np::defaultServiceAddress().startsWith ("https://"));
}

TEST (NotificationProtocolTest, ServiceAddresses)
{
    const struct { const char* address; bool acceptable; } cases[] = {
        { "https://www.brindlewax.com/api/plugin-news", true },
        { "https://mirror.studio.example:8443/news?x=1", true },
        { "http://127.0.0.1:8080/news", true },
        { "http://127.3.2.1/news", true },
        { "http://localhost/news", true },
        { "http://[::1]:9000/news", true },
        { "http://www.brindlewax.com/news", false },       // plain http off the machine
        { "http://127.0.0.1.evil.example/news", false },
        { "http://127.0.0.1@evil.example/news", false },   // user info
        { "http://[::1]x/news", false },
        { "http://127.0.0.1:80a/news", false },
        { "ftp://127.0.0.1/news", false },
        { "file:///etc/passwd", false },
        { "https:///news", false },
        { "https://host/a b", false },
        { "https://host/\"$(id)\"", false },
        { "www.brindlewax.com/news", false },
        { "", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (np::isAcceptableServiceAddress (c.address), c.acceptable) << c.address;
}

TEST (NotificationProtocolTest, RedirectsNeverLeaveHttps)
{
    const struct { const char* from; const char* to; bool followed; } cases[] = {
        { "https://a.example/news", "https://b.example/news", true },
        { "https://a.example/news", "http://127.0.0.1/news", false },
        { "https://a.example/news", "http://b.example/news", false },
        { "http://127.0.0.1:5/news", "http://127.0.0.1:5/other", true },
        { "http://127.0.0.1:5/news", "https://b.example/news", true },
        { "http://127.0.0.1:5/news", "http://b.example/news", false },
        { "http://127.0.0.1:5/news", "file:///etc/passwd", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (np::isAcceptableRedirect (c.from, c.to), c.followed) << c.from << " -> " << c.to;
}

TEST (NotificationProtocolTest, RedirectLocationsAreResolved)
{
    const struct { const char* current; const char* location; const char* resolved; } cases[] = {
        { "http://127.0.0.1:5/a/b?x=1", "/c", "http://127.0.0.1:5/c" },
        { "https://h.example/a/b?x=1", "c?y=2", "https://h.example/a/c?y=2" },
        { "https://h.example/a/b", "//m.example/x", "https://m.example/x" },
        { "https://h.example/a/b", "https://m.example/x", "https://m.example/x" },
        { "https://h.example/a/b", " ", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (np::resolveRedirect (c.current, c.location), juce::String (c.resolved)) << c.location;
}

TEST (NotificationProtocolTest, OnlyPlainWebLinksReachTheBrowser)
{
    const struct { juce::String link; bool kept; } cases[] = {
        { "https://www.brindlewax.com/zarvex", true },
        { "http://example.com/a?b=c&d=e#top", true },
        { "HTTPS://EXAMPLE.COM/", true },
        { "https://x.example/$(touch /tmp/pwned)", false },
        { "https://x.example/`id`", false },
        { "https://x.example/\"; rm -rf ~; \"", false },
        { "https://x.example/it's", false },
        { "https://x.example/a\\b", false },
        { "https://x.example/a b", false },
        { "https://x.example/a\tb", false },
        { "https://x.example/a\nb", false },
        { juce::String ("https://x.example/a") + juce::String::charToString (0x85) + "b", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "/relative/path", false },
        { "https://", false },
        { "", false },
        { "#", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (np::sanitiseLink (c.link), c.kept ? c.link : juce::String ("#")) << c.link;
}

//==============================================================================
// Answer parser and unread count

TEST (NotificationFeedTest, DocumentedFormatIsRead)
{
    // The example of docs/news-service.md, as a service would send it.
    const juce::String answer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<BrindlewaxNewsFeed>\n"
        "  <item head=\"Zarvex 1.3.2\" message=\"A new version is ready.\"\n"
        "        url=\"https://www.brindlewax.com/zarvex\" cat=\"zarvex-1.3.2[prod]\"/>\n"
        "  <ITEM head=\"Summer sale\" message=\"All plug-ins half price &amp; more.\"\n"
        "        url=\"https://www.brindlewax.com/sale\" cat=\"2024-06-sale\"/>\n"
        "  <other head=\"ignored\"/>\n"
        "  <item head=\"No link\" cat=\"2024-05-hello\"/>\n"
        "</BrindlewaxNewsFeed>\n";

    const auto digest = quenzil::NewsFeed::read (answer, {}, {});
    ASSERT_TRUE (digest.has_value());
    ASSERT_EQ (digest->entries.size(), 3);

    const NotificationEntryData expected[] = {
        { "Zarvex 1.3.2", "A new version is ready.", "https://www.brindlewax.com/zarvex", "zarvex-1.3.2[prod]" },
        { "Summer sale", "All plug-ins half price & more.", "https://www.brindlewax.com/sale", "2024-06-sale" },
        { "No link", "", "#", "2024-05-hello" },
    };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (digest->entries[i].title, expected[i].title);
        EXPECT_EQ (digest->entries[i].text, expected[i].text);
        EXPECT_EQ (digest->entries[i].link, expected[i].link);
        EXPECT_EQ (digest->entries[i].type, expected[i].type);
    }

    EXPECT_EQ (digest->numUnread, 3);
    EXPECT_EQ (digest->newestGeneral, "2024-06-sale");
    EXPECT_EQ (digest->newestProduct, "zarvex-1.3.2[prod]");
}

TEST (NotificationFeedTest, UnreadCount)
{
    const auto P = productType;
    const juce::String P2 = "zarvex-1.3.3" + np::productMarker();

    const struct
    {
        std::vector<juce::String> types;
        juce::String lastGeneral, lastProduct;
        int unread;
        juce::String newestGeneral, newestProduct;
    } cases[] = {
        { { "g3", "g2", "g1", P }, "g2", "", 2, "g3", P },       // the newest general and the product entry
        { { "g3", "g2", "g1", P }, "G2", P, 1, "g3", "" },       // identities compare ignoring case
        { { "g3", "g2", "g1" }, "g9", "", 3, "g3", "" },         // last seen not in the answer: all new
        { { "g3", "g2", "g1" }, "g3", "", 0, "g3", "" },
        { { P, P2 }, "g1", P, 1, "", P2 },                      // no general entry
        { { P, "g2", P2, "g1" }, "", "", 4, "g2", P2 },
        { { "g2", "Zarvex[PROD]" }, "g2", "", 0, "g2", "" },    // the marker is case-sensitive
        { {}, "g1", "p", 0, "", "" },
    };

    for (auto& c : cases)
    {
        std::vector<NotificationEntryData> entries;

        for (auto& t : c.types)
            entries.push_back (entry (t));

        const auto digest = quenzil::NewsFeed::read (newsAnswer (entries), c.lastGeneral, c.lastProduct);
        ASSERT_TRUE (digest.has_value());
        EXPECT_EQ (digest->entries.size(), (int) entries.size());
        EXPECT_EQ (digest->numUnread, c.unread) << c.lastGeneral;
        EXPECT_EQ (digest->newestGeneral, c.newestGeneral);
        EXPECT_EQ (digest->newestProduct, c.newestProduct);
    }
}

TEST (NotificationFeedTest, RefusedDocuments)
{
    const auto good = newsAnswer ({ entry ("g1") });
    ASSERT_TRUE (quenzil::NewsFeed::read (good, {}, {}).has_value());

    const struct { const char* what; juce::String text; } cases[] = {
        { "file entity", "<?xml version=\"1.0\"?>\n<!DOCTYPE BrindlewaxNewsFeed [<!ENTITY leak SYSTEM \"file:///etc/hostname\">]>\n"
                         "<BrindlewaxNewsFeed><item head=\"&leak;\" cat=\"g1\"/></BrindlewaxNewsFeed>" },
        { "internal entity", "<!doctype BrindlewaxNewsFeed [<!ENTITY a \"aaaaaaaa\">]><BrindlewaxNewsFeed/>" },
        { "bare doctype", "<!DOCTYPE BrindlewaxNewsFeed><BrindlewaxNewsFeed><item cat=\"g1\"/></BrindlewaxNewsFeed>" },
        { "other root", "<SomethingElseEntirely><item cat=\"g1\"/></SomethingElseEntirely>" },
        { "truncated", good.substring (0, good.length() / 2) },
        { "not xml", "Service unavailable" },
        { "empty", "" },
        { "nested too deep", "<BrindlewaxNewsFeed>" + juce::String::repeatedString ("<a>", 20)
                             + juce::String::repeatedString ("</a>", 20) + "<item cat=\"g1\"/></BrindlewaxNewsFeed>" },
        { "too large", "<BrindlewaxNewsFeed>" + juce::String::repeatedString ("<!-- padding -->", 20000)
                       + "<item cat=\"g1\"/></BrindlewaxNewsFeed>" },
    };

    for (auto& c : cases)
        EXPECT_FALSE (quenzil::NewsFeed::read (c.text, {}, {}).has_value()) << c.what;
}

TEST (NotificationFeedTest, MarkupInCommentsAndTextIsNotNesting)
{
    const juce::String answer =
        "<?xml version=\"1.0\"?>\n<BrindlewaxNewsFeed>\n"
        + juce::String::repeatedString ("<!-- <a><b><c> -->", 30)
        + "<item head=\"a > b\" message='x > y' cat=\"g1\"><![CDATA[" + juce::String::repeatedString ("<p>", 30) + "]]></item>\n"
        + "<item cat=\"g0\"></item>\n</BrindlewaxNewsFeed>\n";

    const auto digest = quenzil::NewsFeed::read (answer, {}, {});
    ASSERT_TRUE (digest.has_value());
    ASSERT_EQ (digest->entries.size(), 2);
    EXPECT_EQ (digest->entries[0].title, "a > b");
    EXPECT_EQ (digest->entries[0].text, "x > y");
}

TEST (NotificationFeedTest, EntriesAreCapped)
{
    std::vector<NotificationEntryData> entries;

    for (int i = 0; i < np::maxEntries + 50; ++i)
        entries.push_back (entry ("g" + juce::String (i)));

    const auto digest = quenzil::NewsFeed::read (newsAnswer (entries), {}, {});
    ASSERT_TRUE (digest.has_value());
    EXPECT_EQ (digest->entries.size(), np::maxEntries);
    EXPECT_EQ (digest->numUnread, np::maxEntries);
}

TEST (NotificationFeedTest, StopRequestDiscardsThePartList)
{
    int calls = 0;
    const auto digest = quenzil::NewsFeed::read (newsAnswer ({ entry ("g2"), entry ("g1") }), {}, {},
                                                 [&] { return ++calls > 1; });
    EXPECT_FALSE (digest.has_value());
}

//==============================================================================
// The web request against a loopback server

const quenzil::NewsRequest::FormFields requestFields {
    { np::accessKeyParameter(), np::defaultAccessKey() },
    { np::productParameter(), np::productParameterValue (np::zarvexProductCode()) },
    { np::versionParameter(), np::productVersion() }
};

void expectNewsForm (const LoopbackHttpServer::Request& sent)
{
    EXPECT_EQ (sent.method, "POST");
    EXPECT_TRUE (sent.headers.containsIgnoreCase ("application/x-www-form-urlencoded"));
    // The documented field names, in the documented order.
    EXPECT_EQ (sent.body, "accesskey=" + np::defaultAccessKey() + "&plugin=zrvx1&version=1.3.1");
}

TEST (NotificationRequestTest, PostsTheFormFieldsAndReadsTheAnswer)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    const auto body = newsAnswer ({ entry ("g1"), entry (productType) });
    server.addReply (LoopbackHttpServer::answer (200, body));

    quenzil::NewsRequest request;
    const auto answer = request.post (server.getAddress(), requestFields);

    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (*answer, body);
    EXPECT_EQ (request.getLastOutcome(), quenzil::NewsRequest::Outcome::answered);
    ASSERT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (server.getRequest (0).target, "/news");
    expectNewsForm (server.getRequest (0));
}

TEST (NotificationRequestTest, RedirectOnTheSameMachineIsFollowed)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    const auto body = newsAnswer ({ entry ("g1") });
    server.addReply (LoopbackHttpServer::redirect (307, "/moved"));
    server.addReply (LoopbackHttpServer::answer (200, body));

    quenzil::NewsRequest request;
    const auto answer = request.post (server.getAddress(), requestFields);

    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (*answer, body);
    ASSERT_EQ (server.getNumRequests(), 2);
    EXPECT_EQ (server.getRequest (1).target, "/moved");
    expectNewsForm (server.getRequest (1));
}

TEST (NotificationRequestTest, FailedExchangesGiveNoAnswer)
{
    using Outcome = quenzil::NewsRequest::Outcome;
    const auto body = newsAnswer ({ entry ("g1") });
    const auto huge = newsAnswer ({ { juce::String::repeatedString ("x", np::maxAnswerBytes), "", "", "g1" } });

    const struct
    {
        const char* what;
        std::function<std::vector<LoopbackHttpServer::Reply> (const LoopbackHttpServer&)> script;
        Outcome outcome;
        int requests;
    } cases[] = {
        { "404", [&] (auto&) { return std::vector { LoopbackHttpServer::answer (404, body) }; }, Outcome::badStatus, 1 },
        { "500", [&] (auto&) { return std::vector { LoopbackHttpServer::answer (500, body) }; }, Outcome::badStatus, 1 },
        { "truncated body", [&] (auto&) { return std::vector { LoopbackHttpServer::truncated (body, body.length() / 2) }; },
          Outcome::incomplete, 1 },
        { "over the size limit", [&] (auto&) { return std::vector { LoopbackHttpServer::answer (200, huge) }; },
          Outcome::tooLarge, 1 },
        // The same server under a numeric host name that is not on the loopback list: if the
        // check failed, the second request would arrive here.
        { "redirect to plain http elsewhere",
          [&] (auto& s) { return std::vector { LoopbackHttpServer::redirect (302, "http://2130706433:" + juce::String (s.getPort()) + "/news") }; },
          Outcome::refusedAddress, 1 },
        { "redirect to a file", [&] (auto&) { return std::vector { LoopbackHttpServer::redirect (302, "file:///etc/hostname") }; },
          Outcome::refusedAddress, 1 },
        { "redirect loop", [&] (auto&) { return std::vector<LoopbackHttpServer::Reply> (10, LoopbackHttpServer::redirect (302, "/news")); },
          Outcome::tooManyRedirects, np::maxRedirects + 1 },
    };

    for (auto& c : cases)
    {
        LoopbackHttpServer server;
        ASSERT_TRUE (server.isListening());

        for (auto& reply : c.script (server))
            server.addReply (reply);

        quenzil::NewsRequest request;
        EXPECT_FALSE (request.post (server.getAddress(), requestFields).has_value()) << c.what;
        EXPECT_EQ (request.getLastOutcome(), c.outcome) << c.what;
        EXPECT_EQ (server.getNumRequests(), c.requests) << c.what;
    }
}

TEST (NotificationRequestTest, CancelAbortsARequestThatIsNeverAnswered)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.addReply (LoopbackHttpServer::silence());

    quenzil::NewsRequest request;
    std::optional<juce::String> answer = juce::String ("not finished");
    std::thread poster ([&] { answer = request.post (server.getAddress(), requestFields); });

    const bool arrived = server.waitForRequests (1, 10000);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    request.cancel();
    poster.join();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_TRUE (arrived);
    // The connection time-out is 10 s; an abort that works returns long before it.
    EXPECT_LT (elapsedMs, 5000.0);
    EXPECT_FALSE (answer.has_value());
    EXPECT_EQ (request.getLastOutcome(), quenzil::NewsRequest::Outcome::cancelled);

    // A cancelled request stays cancelled.
    EXPECT_FALSE (request.post (server.getAddress(), requestFields).has_value());
    EXPECT_EQ (server.getNumRequests(), 1);
}

//==============================================================================
// The service as the processor drives it

class PluginNotificationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isListening());
        store.changeGlobalString (SettingsKeys::newsServiceAddress, server.getAddress());
    }

    juce::File newsFile() const { return juce::File (store.getNewsFile()); }

    /** Writes a cache file as the service would, dated ageHours ago. */
    void writeCache (const juce::String& text, double ageHours)
    {
        ASSERT_TRUE (newsFile().replaceWithText (text, false, false, "\r\n"));
        ASSERT_TRUE (newsFile().setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (ageHours)));
    }

    /** Runs the check as the processor does and waits for a fetch, if any, to end. */
    static void checkAndWait (quenzil::PluginNotifications& service)
    {
        service.checkNotifications();
        ASSERT_TRUE (service.waitForThreadToExit (30000));
    }

    static std::vector<juce::String> typesOf (const quenzil::PluginNotifications& service)
    {
        std::vector<juce::String> types;

        for (auto& e : service.getEntries())
            types.push_back (e.type);

        return types;
    }

    static bool isFresh (const juce::File& file)
    {
        return (juce::Time::getCurrentTime() - file.getLastModificationTime()).inSeconds() < 600.0;
    }

    zarvex::test::ScopedDataFolder dataFolder { zarvex::test::ScopedDataFolder::Contents::empty };
    mutable SettingsStore store { "Zarvex", "Brindlewax" };
    LoopbackHttpServer server;
};

/** A news answer with "\n" line endings, as a service would typically send it. */
juce::String answerWith (const std::vector<juce::String>& types)
{
    std::vector<NotificationEntryData> entries;

    for (auto& t : types)
        entries.push_back (entry (t));

    return newsAnswer (entries).replace ("\r\n", "\n");
}

juce::String withCrLf (const juce::String& text)
{
    return text.replace ("\n", "\r\n");
}

TEST_F (PluginNotificationsTest, CacheOfTwentyThreeHoursIsReadWithoutRequest)
{
    writeCache (answerWith ({ "g2", "g1" }), 23.0);

    quenzil::PluginNotifications service (np::zarvexProductCode());
    service.checkNotifications();

    // Read at once, on the calling thread.
    EXPECT_FALSE (service.isThreadRunning());
    EXPECT_EQ (typesOf (service), (std::vector<juce::String> { "g2", "g1" }));
    EXPECT_EQ (service.getNumUnread(), 2);
    EXPECT_EQ (server.getNumRequests(), 0);
}

TEST_F (PluginNotificationsTest, CacheOfTwentyFiveHoursIsFetchedAgain)
{
    const auto fresh = answerWith ({ "g3", "g2" });
    writeCache (answerWith ({ "g1" }), 25.0);
    server.addReply (LoopbackHttpServer::answer (200, fresh));

    quenzil::PluginNotifications service (np::zarvexProductCode());
    checkAndWait (service);

    ASSERT_EQ (server.getNumRequests(), 1);
    expectNewsForm (server.getRequest (0));
    EXPECT_EQ (newsFile().loadFileAsString(), withCrLf (fresh));
    EXPECT_TRUE (isFresh (newsFile()));
    EXPECT_EQ (typesOf (service), (std::vector<juce::String> { "g3", "g2" }));
}

TEST_F (PluginNotificationsTest, MissingCacheIsCreatedAndFetched)
{
    ASSERT_FALSE (newsFile().exists());
    const auto fresh = answerWith ({ "g1", productType });
    server.addReply (LoopbackHttpServer::answer (200, fresh));

    quenzil::PluginNotifications service (np::zarvexProductCode());
    checkAndWait (service);

    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (newsFile().loadFileAsString(), withCrLf (fresh));
    EXPECT_EQ (typesOf (service), (std::vector<juce::String> { "g1", productType }));
}

TEST_F (PluginNotificationsTest, AFailedFetchDatesANewCacheACancelledOneDatesNothing)
{
    // A fetch that fails where the cache was just created for it counts as the day's request:
    // the cache stays empty and is dated now, so a service that is down is not asked by every
    // instance. A fetch cancelled because its instance goes (a host's scan deletes it at once)
    // is no request: a new cache stays as never fetched and the next instance asks. An older
    // cache keeps its content and date either way, so the next instance asks again.
    const auto old = answerWith ({ "g1" });
    const auto fresh = answerWith ({ "g3", "g2" });

    // A port on which nothing listens any more: the connection is refused.
    const auto closedAddress = []
    {
        LoopbackHttpServer gone;
        return gone.getAddress();
    }();

    enum class Ending { fails, isCancelled };
    const struct
    {
        const char* what;
        bool cached;                      // an old cache is there, else none at all
        juce::String address;             // of the service; empty: the test's server
        LoopbackHttpServer::Reply reply;  // the server's answer, if it is asked
        Ending ending;
    } cases[] = {
        { "no cache, no connection", false, closedAddress, {}, Ending::fails },
        { "no cache, no answer", false, {}, LoopbackHttpServer::truncated (fresh, fresh.length() / 2), Ending::fails },
        { "no cache, an error answer", false, {}, LoopbackHttpServer::answer (500, "down"), Ending::fails },
        { "no cache, an answer saying error", false, {}, LoopbackHttpServer::answer (200, "Error: try again later"), Ending::fails },
        { "no cache, instance deleted during the request", false, {}, LoopbackHttpServer::silence(), Ending::isCancelled },
        { "old cache, no connection", true, closedAddress, {}, Ending::fails },
        { "old cache, an error answer", true, {}, LoopbackHttpServer::answer (503, "busy"), Ending::fails },
        { "old cache, instance deleted during the request", true, {}, LoopbackHttpServer::silence(), Ending::isCancelled },
    };

    for (auto& c : cases)
    {
        newsFile().deleteFile();
        store.changeGlobalString (SettingsKeys::newsServiceAddress, c.address.isEmpty() ? server.getAddress() : c.address);

        if (c.cached)
            writeCache (old, 25.0);

        const auto timeBefore = newsFile().getLastModificationTime();
        const int requestsBefore = server.getNumRequests();

        if (c.address.isEmpty())
            server.addReply (c.reply);

        {
            quenzil::PluginNotifications service (np::zarvexProductCode());
            service.checkNotifications();

            if (c.ending == Ending::isCancelled)
                EXPECT_TRUE (server.waitForRequests (requestsBefore + 1, 10000)) << c.what;
            else
                EXPECT_TRUE (service.waitForThreadToExit (30000)) << c.what;

            EXPECT_EQ (service.getNumEntries(), 0) << c.what;
        }

        EXPECT_EQ (server.getNumRequests(), requestsBefore + (c.address.isEmpty() ? 1 : 0)) << c.what;
        EXPECT_EQ (newsFile().loadFileAsString(), c.cached ? withCrLf (old) : juce::String()) << c.what;

        const bool datedNow = ! c.cached && c.ending == Ending::fails;

        if (c.cached)
            EXPECT_EQ (newsFile().getLastModificationTime(), timeBefore) << c.what;
        else
            EXPECT_EQ (isFresh (newsFile()), datedNow) << c.what;

        // The next instance asks again and shows what it gets, unless the day's request was made.
        store.changeGlobalString (SettingsKeys::newsServiceAddress, server.getAddress());
        const int requestsNow = server.getNumRequests();

        if (! datedNow)
            server.addReply (LoopbackHttpServer::answer (200, fresh));

        quenzil::PluginNotifications next (np::zarvexProductCode());
        checkAndWait (next);

        EXPECT_EQ (server.getNumRequests(), requestsNow + (datedNow ? 0 : 1)) << c.what;
        const std::vector<juce::String> shown = datedNow ? std::vector<juce::String>() : std::vector<juce::String> { "g3", "g2" };
        EXPECT_EQ (typesOf (next), shown) << c.what;
        EXPECT_TRUE (isFresh (newsFile())) << c.what;
    }
}

TEST_F (PluginNotificationsTest, UnreadCountAndMarkRead)
{
    store.changeGlobalString (SettingsKeys::newestGeneralNotification, "g2");
    server.addReply (LoopbackHttpServer::answer (200, answerWith ({ "g3", "g2", "g1", productType })));

    quenzil::PluginNotifications service (np::zarvexProductCode());
    checkAndWait (service);

    EXPECT_EQ (service.getNumEntries(), 4);
    EXPECT_EQ (service.getNumUnread(), 2);

    service.markNotificationsRead();
    EXPECT_EQ (service.getNumUnread(), 0);
    EXPECT_EQ (service.getNumEntries(), 4);

    SettingsStore reader ("Zarvex", "Brindlewax");
    reader.loadGlobalSettings (true);
    reader.loadProductSettings (true);
    EXPECT_EQ (reader.getGlobalString (SettingsKeys::newestGeneralNotification), "g3");
    EXPECT_EQ (reader.getString (SettingsKeys::newestProductNotification), productType);

    // The next instance counts nothing as new.
    writeCache (answerWith ({ "g3", "g2", "g1", productType }), 1.0);
    quenzil::PluginNotifications next (np::zarvexProductCode());
    next.checkNotifications();
    EXPECT_EQ (next.getNumEntries(), 4);
    EXPECT_EQ (next.getNumUnread(), 0);
}

TEST_F (PluginNotificationsTest, AnswerWithoutGeneralEntryKeepsTheOldIdentity)
{
    store.changeGlobalString (SettingsKeys::newestGeneralNotification, "g7");
    writeCache (answerWith ({ productType }), 1.0);

    quenzil::PluginNotifications service (np::zarvexProductCode());
    service.checkNotifications();
    EXPECT_EQ (service.getNumUnread(), 1);
    service.markNotificationsRead();

    SettingsStore reader ("Zarvex", "Brindlewax");
    reader.loadGlobalSettings (true);
    reader.loadProductSettings (true);
    EXPECT_EQ (reader.getGlobalString (SettingsKeys::newestGeneralNotification), "g7");
    EXPECT_EQ (reader.getString (SettingsKeys::newestProductNotification), productType);
}

TEST_F (PluginNotificationsTest, UnacceptedAnswersLeaveTheCacheAlone)
{
    const auto good = answerWith ({ "g3" });
    const struct { const char* what; LoopbackHttpServer::Reply reply; } cases[] = {
        { "Error in an entry", LoopbackHttpServer::answer (200, newsAnswer ({ { "Oops", "Error: try later", "https://a.example/", "g9" } })) },
        { "404", LoopbackHttpServer::answer (404, good) },
        { "500", LoopbackHttpServer::answer (500, good) },
        { "truncated body", LoopbackHttpServer::truncated (good, good.length() - 10) },
        { "DOCTYPE with a file entity",
          LoopbackHttpServer::answer (200, "<?xml version=\"1.0\"?>\n<!DOCTYPE BrindlewaxNewsFeed [<!ENTITY leak SYSTEM \"file:///etc/hostname\">]>\n"
                                           "<BrindlewaxNewsFeed><item head=\"&leak;\" message=\"m\" url=\"https://a.example/\" cat=\"g4\"/></BrindlewaxNewsFeed>\n") },
        { "other root tag", LoopbackHttpServer::answer (200, "<html><item cat=\"g5\"/></html>") },
        { "not XML", LoopbackHttpServer::answer (200, "Service temporarily unavailable") },
    };

    const auto old = answerWith ({ "g1" });
    int expectedRequests = 0;

    for (auto& c : cases)
    {
        writeCache (old, 25.0);
        const auto oldTime = newsFile().getLastModificationTime();
        server.addReply (c.reply);

        quenzil::PluginNotifications service (np::zarvexProductCode());
        checkAndWait (service);

        EXPECT_EQ (server.getNumRequests(), ++expectedRequests) << c.what;
        EXPECT_EQ (service.getNumEntries(), 0) << c.what;
        EXPECT_EQ (service.getNumUnread(), 0) << c.what;
        EXPECT_EQ (newsFile().loadFileAsString(), withCrLf (old)) << c.what;
        EXPECT_EQ (newsFile().getLastModificationTime(), oldTime) << c.what;
    }
}

TEST_F (PluginNotificationsTest, CachedDoctypeIsNotParsed)
{
    writeCache ("<!DOCTYPE BrindlewaxNewsFeed [<!ENTITY leak SYSTEM \"file:///etc/hostname\">]>\n"
                "<BrindlewaxNewsFeed><item head=\"&leak;\" cat=\"g4\"/></BrindlewaxNewsFeed>\n", 1.0);

    quenzil::PluginNotifications service (np::zarvexProductCode());
    service.checkNotifications();
    EXPECT_EQ (service.getNumEntries(), 0);
}

TEST_F (PluginNotificationsTest, ShellTextInALinkNeverReachesTheBrowser)
{
    server.addReply (LoopbackHttpServer::answer (200, newsAnswer ({
        { "Bad", "b", "https://x.example/$(touch /tmp/zarvex-news-test)", "g2" },
        { "Good", "g", "https://www.brindlewax.com/zarvex?from=news", "g1" } })));

    quenzil::PluginNotifications service (np::zarvexProductCode());
    checkAndWait (service);

    const auto entries = service.getEntries();
    ASSERT_EQ (entries.size(), 2);
    EXPECT_EQ (entries[0].link, "#");
    EXPECT_EQ (entries[1].link, "https://www.brindlewax.com/zarvex?from=news");
}

TEST_F (PluginNotificationsTest, DestructionAbortsARequestThatIsNeverAnswered)
{
    server.addReply (LoopbackHttpServer::silence());

    auto service = std::make_unique<quenzil::PluginNotifications> (np::zarvexProductCode());
    service->checkNotifications();
    const bool arrived = server.waitForRequests (1, 10000);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    service.reset();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_TRUE (arrived);
    // The connection time-out is 10 s; an abort that works returns long before it.
    EXPECT_LT (elapsedMs, 5000.0);
    // Nothing of the fetch outlives the service: a host may unload the library next.
    EXPECT_FALSE (zarvex::test::isThreadRunning (quenzil::PluginNotifications::getThreadName().toStdString()));
    EXPECT_EQ (newsFile().getSize(), 0);
}

TEST_F (PluginNotificationsTest, AnAnswerArrivingAfterDestructionIsNeitherCachedNorParsed)
{
    // The service is destroyed while its answer is on the way: the fetch ends with it and
    // leaves the cache alone, whatever arrives later.
    server.addReply (LoopbackHttpServer::held (LoopbackHttpServer::answer (200, answerWith ({ "g1" }))));

    auto service = std::make_unique<quenzil::PluginNotifications> (np::zarvexProductCode());
    service->checkNotifications();
    ASSERT_TRUE (server.waitForRequests (1, 10000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    service.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
    EXPECT_FALSE (zarvex::test::isThreadRunning (quenzil::PluginNotifications::getThreadName().toStdString())) << "the fetch ended with the service";

    server.releaseHeldReplies();

    EXPECT_EQ (newsFile().getSize(), 0);
    EXPECT_FALSE (isFresh (newsFile()));
}

TEST_F (PluginNotificationsTest, NoRequestWhileALookupIsLeftBehind)
{
    // libcurl's resolver thread takes the name of the fetch's thread, and one whose lookup
    // hangs is left behind when its instance goes. While such a thread runs, an instance makes
    // no request and shows what the cache holds; the cache keeps its date, so the next
    // instance asks once the lookup has returned.
    std::mutex lock;
    std::condition_variable changed;
    bool named = false, lookupReturns = false;

    std::thread leftBehind ([&]
    {
        juce::Thread::setCurrentThreadName (quenzil::PluginNotifications::getThreadName());
        std::unique_lock<std::mutex> guard (lock);
        named = true;
        changed.notify_all();
        changed.wait (guard, [&] { return lookupReturns; });
    });

    {
        std::unique_lock<std::mutex> guard (lock);
        ASSERT_TRUE (changed.wait_for (guard, std::chrono::seconds (10), [&] { return named; }));
    }

    writeCache (answerWith ({ "g2", "g1" }), 25.0);
    const auto cacheTime = newsFile().getLastModificationTime();
    server.addReply (LoopbackHttpServer::answer (200, answerWith ({ "g3" })));

    {
        quenzil::PluginNotifications service (np::zarvexProductCode());
        checkAndWait (service);

        EXPECT_EQ (server.getNumRequests(), 0);
        EXPECT_EQ (typesOf (service), (std::vector<juce::String> { "g2", "g1" }));
        EXPECT_EQ (newsFile().getLastModificationTime(), cacheTime);
    }

    {
        const std::lock_guard<std::mutex> guard (lock);
        lookupReturns = true;
    }

    changed.notify_all();
    leftBehind.join();

    quenzil::PluginNotifications next (np::zarvexProductCode());
    checkAndWait (next);

    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (typesOf (next), (std::vector<juce::String> { "g3" }));
}

TEST_F (PluginNotificationsTest, SwitchedOffMeansNoRequestAndNoEntries)
{
    store.changeGlobalInt (SettingsKeys::notifications, 0);

    for (double age : { 1.0, 25.0 })
    {
        writeCache (answerWith ({ "g1" }), age);

        quenzil::PluginNotifications service (np::zarvexProductCode());
        service.checkNotifications();

        EXPECT_FALSE (service.isThreadRunning()) << age;
        EXPECT_EQ (service.getNumEntries(), 0) << age;
        EXPECT_EQ (service.getNumUnread(), 0) << age;
    }

    newsFile().deleteFile();
    quenzil::PluginNotifications service (np::zarvexProductCode());
    service.checkNotifications();
    EXPECT_FALSE (service.isThreadRunning());
    EXPECT_FALSE (newsFile().exists());
    EXPECT_EQ (server.getNumRequests(), 0);
}

TEST_F (PluginNotificationsTest, SettingsChooseTheAddressAndTheKey)
{
    store.changeGlobalString (SettingsKeys::newsAccessKey, "studio-mirror-key");
    server.addReply (LoopbackHttpServer::answer (200, answerWith ({ "g1" })));

    {
        quenzil::PluginNotifications service (np::zarvexProductCode());
        checkAndWait (service);
        ASSERT_EQ (server.getNumRequests(), 1);
        EXPECT_EQ (server.getRequest (0).form()["accesskey"], "studio-mirror-key");
        EXPECT_EQ (service.getNumEntries(), 1);
    }

    // Plain http off the loopback list is refused before any connection is made; the
    // numeric host would reach this same server if it were not.
    store.changeGlobalString (SettingsKeys::newsServiceAddress, "http://2130706433:" + juce::String (server.getPort()) + "/news");
    newsFile().deleteFile();

    quenzil::PluginNotifications refused (np::zarvexProductCode());
    checkAndWait (refused);
    EXPECT_EQ (server.getNumRequests(), 1);
    EXPECT_EQ (refused.getNumEntries(), 0);
}

TEST_F (PluginNotificationsTest, ReadersSeeTheOldOrTheNewListNeverAPart)
{
    std::vector<juce::String> types;

    for (int i = np::maxEntries; i > 0; --i)
        types.push_back ("g" + juce::String (i));

    server.addReply (LoopbackHttpServer::answer (200, answerWith (types)));

    quenzil::PluginNotifications service (np::zarvexProductCode());
    service.checkNotifications();

    // Watch from this thread, as the panel would, until the fetch has ended.
    bool sawPart = false;

    while (! service.waitForThreadToExit (0))
    {
        const auto size = service.getEntries().size();
        sawPart = sawPart || (size != 0 && size != np::maxEntries);
    }

    EXPECT_FALSE (sawPart);
    EXPECT_EQ (service.getNumEntries(), np::maxEntries);
    EXPECT_EQ (service.getNumUnread(), np::maxEntries);
}

} // namespace
