/*
 * Checks that UpdateChecker's outcome separates failed checks from answered ones. Each case starts
 * a LocalUpdateService with a given HTTP status and body, points a new checker at its base
 * address, waits for the check to finish and compares the outcome. An unreachable address must
 * also end as failed, with no update available. A second test checks that a checker facing a
 * service that accepts the request but never answers still reports checking after 100 ms.
 */
#include <gtest/gtest.h>

#include "core/UpdateChecker.h"
#include "support/LocalUpdateService.h"

using Outcome = UpdateChecker::Outcome;

// A check that got no valid reply ends as failed, never as "up to date".
TEST (UpdateCheckOutcome, FailedChecksAreToldFromAnsweredOnes)
{
    using test::LocalUpdateService;
    struct Case
    {
        const char* name;
        int status;
        juce::String body;
        Outcome outcome;
    };
    // A 200 reply with success true and no version counts as answered, so it is up to date. A body
    // that says success false, is malformed JSON, or is not an object fails even when it names a
    // newer version. So does a non-200 status.
    const Case cases[] = {
        {"newer", 200, LocalUpdateService::reply ("1.2.0"), Outcome::updateAvailable},
        {"same version", 200, LocalUpdateService::reply ("1.0.0"), Outcome::upToDate},
        {"older version", 200, LocalUpdateService::reply ("0.9.9"), Outcome::upToDate},
        {"answered without a version", 200, R"({"success":true})", Outcome::upToDate},
        {"success false", 200, R"({"success":false,"latest_version":"9.0"})", Outcome::failed},
        {"malformed", 200, R"({"success":true,"latest_version":"9.0")", Outcome::failed},
        {"not an object", 200, R"(["9.0"])", Outcome::failed},
        {"http error", 503, LocalUpdateService::reply ("9.0"), Outcome::failed},
    };

    for (const auto& c : cases)
    {
        LocalUpdateService service (c.status, c.body);
        UpdateChecker checker (service.baseAddress());
        ASSERT_TRUE (test::waitUntilFinished (checker)) << c.name;
        EXPECT_EQ (checker.getOutcome(), c.outcome) << c.name;
    }

    UpdateChecker unreachable (LocalUpdateService::unreachableAddress());
    ASSERT_TRUE (test::waitUntilFinished (unreachable));
    EXPECT_EQ (unreachable.getOutcome(), Outcome::failed);
    EXPECT_FALSE (unreachable.isUpdateAvailable());
}

TEST (UpdateCheckOutcome, IsCheckingUntilTheReplyArrives)
{
    // The fourth argument false makes the service accept the connection and never answer. The
    // outcome cannot leave checking before the reply arrives.
    test::LocalUpdateService silent (200, {}, 0, false);
    UpdateChecker checker (silent.baseAddress());
    juce::Thread::sleep (100);
    EXPECT_EQ (checker.getOutcome(), Outcome::checking);
}
