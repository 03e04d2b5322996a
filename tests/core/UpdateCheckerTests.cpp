/*
 * Exercises UpdateChecker's version parsing and comparison, and then its network check against
 * LocalUpdateService running on the loopback address. A checker starts its check when it is built,
 * so each network test constructs one and waits with waitUntilFinished before reading the results.
 * The tests cover reply contents, the reply size and JSON depth limits, the total time limit, a
 * port nobody listens on, destruction while a reply is pending, and the processor starting its own
 * check from an address in the environment.
 */
#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "core/JsonReader.h"
#include "core/UpdateChecker.h"
#include "support/LocalUpdateService.h"
#include "support/TestSupport.h"

#include <chrono>

namespace
{
using test::LocalUpdateService;

} // namespace

TEST (UpdateChecker, VersionComparison)
{
    struct Case
    {
        const char* candidate;
        bool newer;
    };
    for (const auto& c : {Case{"1.0.1", true}, Case{"1.1", true}, Case{"2", true}, Case{"1.0.0.1", true},
                          Case{"1.0.0", false}, Case{"1.0", false}, Case{"1.0.0.0", false}, Case{"0.9.9", false},
                          Case{"v2.0", false}, Case{"", false}, Case{"1..1", true}})
        EXPECT_EQ (UpdateChecker::isNewerVersion (c.candidate, "1.0.0"), c.newer) << c.candidate;

    EXPECT_EQ (UpdateChecker::parseVersion ("1..2"), (std::vector<long>{1, 0, 2}));
    EXPECT_TRUE (UpdateChecker::parseVersion ("").empty());
    EXPECT_EQ (UpdateChecker::getCurrentVersion(), "1.0.0");
}

TEST (UpdateChecker, RepliesFromALocalServer)
{
    struct Case
    {
        const char* name;
        int status;
        const char* body;
        bool available;
        const char* latest;
        const char* notes;
    };
    // Latest version and notes stay empty unless an update is available, even for a same or older
    // version. A 404 or 500 status, or a missing success field, gives nothing even with a newer
    // version in the body.
    const Case cases[] = {
        {"newer", 200,
         R"({"success":true,"latest_version":"1.2.0","download_url":"https://x/d","release_notes":"Fixes"})", true,
         "1.2.0", "Fixes"},
        {"newer without notes", 200, R"({"success":true,"latest_version":"2","download_url":"https://x/d"})", true, "2",
         ""},
        {"same", 200, R"({"success":true,"latest_version":"1.0.0","download_url":"u"})", false, "", ""},
        {"older", 200, R"({"success":true,"latest_version":"0.9.9","download_url":"u"})", false, "", ""},
        {"success false", 200, R"({"success":false,"latest_version":"9.0"})", false, "", ""},
        {"success missing", 200, R"({"latest_version":"9.0"})", false, "", ""},
        {"version missing", 200, R"({"success":true,"download_url":"u"})", false, "", ""},
        {"malformed", 200, R"({"success":true,"latest_version":"9.0")", false, "", ""},
        {"not an object", 200, R"(["9.0"])", false, "", ""},
        {"404", 404, R"({"success":true,"latest_version":"9.0"})", false, "", ""},
        {"500", 500, R"({"success":true,"latest_version":"9.0"})", false, "", ""},
    };

    for (const auto& c : cases)
    {
        LocalUpdateService server (c.status, c.body);
        UpdateChecker checker (server.baseAddress());
        ASSERT_TRUE (test::waitUntilFinished (checker)) << c.name;
        EXPECT_EQ (checker.isUpdateAvailable(), c.available) << c.name;
        EXPECT_EQ (checker.getLatestVersion(), c.latest) << c.name;
        EXPECT_EQ (checker.getReleaseNotes(), c.notes) << c.name;
        if (c.available)
        {
            EXPECT_EQ (checker.getDownloadUrl(), "https://x/d");
        }
        // The checker appends latest-version to the base address and sends a plain GET for every
        // case, whatever the reply turns out to be.
        EXPECT_EQ (server.lastRequestLine(), "GET /functions/v1/latest-version HTTP/1.1") << c.name;
    }
}

TEST (UpdateChecker, HugeEndlessAndDeeplyNestedRepliesFailTheCheck)
{
    const juce::String newer =
        R"({"success":true,"latest_version":"1.2.0","download_url":"https://x/d","release_notes":")";
    // Builds a whole reply of exactly `bytes` characters: the prefix, then n's filling all but two
    // characters, then the closing quote and brace. For a prefix of length P, that is P + (bytes -
    // P - 2) + 2 = bytes.
    const auto notesOfSize = [&newer] (size_t bytes)
    { return newer + juce::String::repeatedString ("n", (int)bytes - newer.length() - 2) + "\"}"; };

    struct Case
    {
        const char* name;
        juce::String body;
        bool endless;
        bool available;
    };
    // The size limit is inclusive: a reply of exactly maxReplyBytes is parsed with its notes kept
    // whole, and one byte more fails the check. The last case wraps maxDepth arrays inside an
    // object, so the outer object adds one more level.
    const Case cases[] = {
        {"a reply of exactly the limit", notesOfSize (UpdateChecker::maxReplyBytes), false, true},
        {"one byte over the limit", notesOfSize (UpdateChecker::maxReplyBytes + 1), false, false},
        {"10 MB of release notes", notesOfSize (10 * 1024 * 1024), false, false},
        {"an endless reply", newer + juce::String::repeatedString ("n", 65536), true, false},
        {"400 KB of nested brackets",
         R"({"success":true,"latest_version":)" + juce::String::repeatedString ("[", 400000), false, false},
        {"nested just past the depth limit",
         R"({"success":true,"latest_version":"2","x":)" + juce::String::repeatedString ("[", JsonReader::maxDepth) +
             juce::String::repeatedString ("]", JsonReader::maxDepth) + "}",
         false, false},
    };

    for (const auto& c : cases)
    {
        // The fifth argument true makes the service keep sending chunks without end, so the
        // checker itself must stop reading.
        LocalUpdateService server (200, c.body, 0, true, c.endless);
        UpdateChecker checker (server.baseAddress());
        ASSERT_TRUE (test::waitUntilFinished (checker)) << c.name;
        EXPECT_EQ (checker.isUpdateAvailable(), c.available) << c.name;
        if (c.available)
        {
            // The notes are exactly the n's: the limit minus the prefix minus the two closing
            // characters.
            EXPECT_EQ (checker.getReleaseNotes().length(), (int)UpdateChecker::maxReplyBytes - newer.length() - 2);
        }
        if (c.endless)
        {
            // Fewer than 200 chunks sent shows the checker dropped the connection soon after
            // passing the limit, rather than reading on.
            EXPECT_LT (server.chunksSent.load(), 200) << "reading stopped soon after the limit";
        }
    }
}

// However the service answers, the check ends by its total limit: a reply trickled at 150 bytes a
// second (the 64 KB a reply may hold would take seven minutes), one that never comes, and one
// that comes in time. The product's limit is 30 s; the test gives 2 s.
TEST (UpdateChecker, EndsWithinItsTotalLimitWhateverTheServiceSends)
{
    EXPECT_EQ (UpdateChecker::defaultTotalLimitMs, 30000);
    constexpr int limitMs = 2000;
    // The notes are 2000 repetitions of "note ", which is 10000 characters. At 150 bytes a second
    // that alone takes over a minute, far beyond limitMs.
    const auto reply = LocalUpdateService::reply ("1.2.0", juce::String::repeatedString ("note ", 2000));

    struct Case
    {
        const char* name;
        int trickleRate;
        bool answer;
        bool available;
    };
    const Case cases[] = {
        {"trickled at 150 bytes a second", 150, true, false},
        {"accepted and never answered", 0, false, false},
        {"answered at once", 0, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LocalUpdateService server (200, reply, 0, c.answer, false, c.trickleRate);
        const auto start = juce::Time::getMillisecondCounter();
        // The second argument replaces defaultTotalLimitMs with the 2 s test limit.
        UpdateChecker checker (server.baseAddress(), limitMs);
        // Waits up to 10000 ms, five times the limit, so a checker that ignored its limit shows up
        // in the elapsed check below rather than hanging the test.
        ASSERT_TRUE (test::waitUntilFinished (checker, 10000));
        const auto elapsed = juce::Time::getMillisecondCounter() - start;

        // The request is cancelled a second before the limit; the network layer lets go well within it
        // (the trickled reply alone would take over a minute, the silent one the 8 s the connection allows).
        EXPECT_LE (elapsed, (juce::uint32)limitMs + 1000);
        EXPECT_EQ (checker.isUpdateAvailable(), c.available);
        EXPECT_EQ (checker.getOutcome(),
                   c.available ? UpdateChecker::Outcome::updateAvailable : UpdateChecker::Outcome::failed);
        if (c.trickleRate > 0)
        {
            // Bytes already trickled show the check was ended by the time limit partway through
            // the reply, not by a reply that never began.
            EXPECT_GT (server.bytesTrickled.load(), 0) << "the reply had begun";
        }
    }
}

TEST (UpdateChecker, NoServerFinishesWithNothing)
{
    juce::StreamingSocket probe;
    // Port 0 lets the system choose a free port. Closing the listener straight away leaves a port
    // that refuses connections.
    probe.createListener (0, "127.0.0.1");
    const int port = probe.getBoundPort();
    probe.close(); // nobody listens there now

    UpdateChecker checker ("http://127.0.0.1:" + juce::String (port) + "/functions/v1");
    ASSERT_TRUE (test::waitUntilFinished (checker));
    EXPECT_FALSE (checker.isUpdateAvailable());
}

TEST (UpdateChecker, DestructionNeverHangsOnASilentServer)
{
    LocalUpdateService server (200, "", 0, false);
    auto checker = std::make_unique<UpdateChecker> (server.baseAddress());
    juce::Thread::sleep (200); // connected and waiting for a reply

    const auto start = std::chrono::steady_clock::now();
    // Destroys the checker while its request is still waiting. This must return within a second,
    // so destruction cannot wait for the silent reply.
    checker.reset();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (elapsed).count(), 1000);
}

TEST (UpdateChecker, ProcessorRunsItsOwnCheck)
{
    LocalUpdateService server (200, R"({"success":true,"latest_version":"1.0.5","download_url":"https://x/d"})");
    // The processor reads MIVORA_UPDATE_SERVICE_URL while it is being constructed. The variable is
    // set only around that construction and then put back to the value read here.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("MIVORA_UPDATE_SERVICE_URL", {});
    ::setenv ("MIVORA_UPDATE_SERVICE_URL", server.baseAddress().toRawUTF8(), 1);
    MivoraAudioProcessor p;
    ::setenv ("MIVORA_UPDATE_SERVICE_URL", previous.toRawUTF8(), 1);

    // No call starts the check: the processor runs it itself. 1.0.5 is newer than the current
    // 1.0.0, so an update is reported.
    ASSERT_TRUE (test::waitUntilFinished (p.getUpdateChecker()));
    EXPECT_TRUE (p.getUpdateChecker().isUpdateAvailable());
    EXPECT_EQ (p.getUpdateChecker().getLatestVersion(), "1.0.5");
}
