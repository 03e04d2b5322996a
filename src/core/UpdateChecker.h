#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// Asks the update service once, on a thread of its own, whether a version newer
// than this build exists. The result is published through two atomic flags and
// three strings under a lock.
//
// The request thread shares ownership of the result with the checker, so destroying
// the checker never waits on the network: it cancels the request, waits briefly for
// the thread, and leaves anything still running to finish on data it co-owns.
class UpdateChecker final
{
public:
    // The service's base address; the request goes to this plus "/latest-version".
    // The environment variable MIVORA_UPDATE_SERVICE_URL replaces it (used by tests
    // to talk to a local server).
    static constexpr const char* defaultServiceBaseAddress = "https://updates.mivora.audio/functions/v1";

    // However slowly the service answers, the whole check (connecting and reading) ends
    // within this long and counts as failed.
    static constexpr int defaultTotalLimitMs = 30000;

    UpdateChecker();
    explicit UpdateChecker (const juce::String& serviceBaseAddress, int totalLimitMs = defaultTotalLimitMs);
    ~UpdateChecker();

    bool isUpdateAvailable() const noexcept;
    bool isFinished() const noexcept;

    // What the check came to. A check ends as failed when no valid reply arrived (no
    // connection, an HTTP error, a malformed reply), so it is never shown as up to date.
    enum class Outcome
    {
        checking,
        upToDate,
        updateAvailable,
        failed
    };
    Outcome getOutcome() const noexcept;

    juce::String getLatestVersion() const;
    juce::String getDownloadUrl() const;
    juce::String getReleaseNotes() const;

    static juce::String getCurrentVersion();
    static bool isNewerVersion (const juce::String& candidate, const juce::String& current);
    static std::vector<long> parseVersion (const juce::String& text);

    static juce::String getServiceBaseAddress();

    // A reply longer than this is not the service's: the check counts as failed.
    static constexpr size_t maxReplyBytes = 64 * 1024;

    struct Reply
    {
        juce::String latestVersion, downloadUrl, releaseNotes;
    };

    // The service's answer: status 200 and a JSON object whose "success" is true, else nothing.
    static std::optional<Reply> parseReply (int statusCode, const void* body, size_t numBytes);

private:
    struct Shared;
    static void run (const std::shared_ptr<Shared>& shared, const juce::String& address, juce::uint32 deadline);
    static void cancelRequest (Shared& shared);

    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
