#include "core/UpdateChecker.h"

#include "core/JsonReader.h"

#include <cstdlib>
#include <system_error>
#include <thread>

struct UpdateChecker::Shared
{
    std::atomic<bool> updateAvailable{false};
    std::atomic<bool> checkFinished{false};
    // Set once the service gave a valid reply, before checkFinished.
    std::atomic<bool> replyAccepted{false};

    juce::CriticalSection lock;
    juce::String latestVersion, downloadUrl, releaseNotes;

    // The request in flight, so that destruction can cancel it.
    juce::CriticalSection streamLock;
    juce::WebInputStream* stream = nullptr;
    bool cancelled = false;

    juce::WaitableEvent threadEnded{true};
};

namespace
{
// A cancelled request can sit in the network layer's wait for up to about a second before it
// notices, so the request is cancelled that much before the limit.
constexpr int cancelGraceMs = 1000;

bool isPast (juce::uint32 deadline) noexcept
{
    return static_cast<juce::int32> (juce::Time::getMillisecondCounter() - deadline) >= 0;
}

template <typename Work>
bool launchDetached (Work&& work)
{
    try
    {
        std::thread (std::forward<Work> (work)).detach();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}
} // namespace

UpdateChecker::UpdateChecker() : UpdateChecker (getServiceBaseAddress()) {}

UpdateChecker::UpdateChecker (const juce::String& serviceBaseAddress, int totalLimitMs)
    : shared (std::make_shared<Shared>())
{
    const auto address = serviceBaseAddress + "/latest-version";
    const auto cancelAfterMs = juce::jmax (0, totalLimitMs - cancelGraceMs);
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (cancelAfterMs);
    auto state = shared;
    // Both threads are detached and hold the shared state themselves, so one stuck in the network
    // layer never holds up the checker's owner. They are plain threads: a framework thread object
    // still deleting itself as the application exits would be reported as a leak.
    if (!launchDetached ([state, address, deadline] { run (state, address, deadline); }))
    {
        shared->checkFinished = true;
        shared->threadEnded.signal();
        return;
    }

    // A read blocks until its bytes come, however slowly they trickle: a watch of its own ends
    // the request at the deadline. Without it the reads still stop there, only later.
    launchDetached (
        [state, cancelAfterMs]
        {
            if (!state->threadEnded.wait (cancelAfterMs))
                cancelRequest (*state);
        });
}

UpdateChecker::~UpdateChecker()
{
    cancelRequest (*shared);

    // A cancelled request usually ends at once; one stuck in the network layer
    // keeps the shared state alive by itself and ends on its own.
    shared->threadEnded.wait (500);
}

void UpdateChecker::cancelRequest (Shared& s)
{
    const juce::ScopedLock sl (s.streamLock);
    s.cancelled = true;
    if (s.stream != nullptr)
        s.stream->cancel();
}

void UpdateChecker::run (const std::shared_ptr<Shared>& s, const juce::String& address, juce::uint32 deadline)
{
    struct EndSignal
    {
        Shared& state;
        ~EndSignal()
        {
            state.checkFinished = true;
            state.threadEnded.signal();
        }
    } endSignal{*s};

    juce::WebInputStream stream (juce::URL (address), false);
    stream.withConnectionTimeout (8000).withNumRedirectsToFollow (5);
    {
        const juce::ScopedLock sl (s->streamLock);
        if (s->cancelled)
            return;
        s->stream = &stream;
    }

    struct Detach
    {
        Shared& state;
        ~Detach()
        {
            const juce::ScopedLock sl (state.streamLock);
            state.stream = nullptr;
        }
    } detach{*s};

    if (!stream.connect (nullptr) || stream.isError() || isPast (deadline))
        return;

    // Read at most one byte more than a reply may hold: an endless or huge reply ends here.
    juce::MemoryBlock body;
    {
        juce::MemoryOutputStream out (body, false);
        char buffer[4096];
        while (!stream.isExhausted() && out.getDataSize() <= maxReplyBytes)
        {
            if (isPast (deadline))
                return;
            const int got = stream.read (buffer, static_cast<int> (sizeof (buffer)));
            if (got <= 0)
                break;
            out.write (buffer, static_cast<size_t> (got));
        }
    }
    // A reply cut short by the deadline (or a cancel) is no reply.
    if (body.getSize() > maxReplyBytes || isPast (deadline) || stream.isError())
        return;

    const auto reply = parseReply (stream.getStatusCode(), body.getData(), body.getSize());
    if (!reply.has_value())
        return;

    const auto& latest = reply->latestVersion;
    const auto& url = reply->downloadUrl;
    const auto& notes = reply->releaseNotes;

    if (isNewerVersion (latest, getCurrentVersion()))
    {
        {
            const juce::ScopedLock sl (s->lock);
            s->latestVersion = latest;
            s->downloadUrl = url;
            s->releaseNotes = notes;
        }
        s->updateAvailable = true;
    }

    s->replyAccepted = true;
}

std::optional<UpdateChecker::Reply> UpdateChecker::parseReply (int statusCode, const void* body, size_t numBytes)
{
    if (statusCode != 200 || numBytes > maxReplyBytes)
        return std::nullopt;

    juce::var content;
    if (!JsonReader::parseBytes (body, numBytes, content))
        return std::nullopt;

    const auto* object = JsonReader::asObject (content);
    if (object == nullptr || !object->hasProperty ("success") || !JsonReader::toBool (object->getProperty ("success")))
        return std::nullopt;

    Reply reply;
    reply.latestVersion = object->getProperty ("latest_version").toString();
    reply.downloadUrl = object->getProperty ("download_url").toString();
    if (object->hasProperty ("release_notes"))
        reply.releaseNotes = object->getProperty ("release_notes").toString();
    return reply;
}

bool UpdateChecker::isUpdateAvailable() const noexcept
{
    return shared->updateAvailable.load();
}
bool UpdateChecker::isFinished() const noexcept
{
    return shared->checkFinished.load();
}

UpdateChecker::Outcome UpdateChecker::getOutcome() const noexcept
{
    if (!shared->checkFinished.load())
        return Outcome::checking;
    if (shared->updateAvailable.load())
        return Outcome::updateAvailable;
    return shared->replyAccepted.load() ? Outcome::upToDate : Outcome::failed;
}

juce::String UpdateChecker::getLatestVersion() const
{
    const juce::ScopedLock sl (shared->lock);
    return shared->latestVersion;
}

juce::String UpdateChecker::getDownloadUrl() const
{
    const juce::ScopedLock sl (shared->lock);
    return shared->downloadUrl;
}

juce::String UpdateChecker::getReleaseNotes() const
{
    const juce::ScopedLock sl (shared->lock);
    return shared->releaseNotes;
}

juce::String UpdateChecker::getCurrentVersion()
{
    return JucePlugin_VersionString;
}

juce::String UpdateChecker::getServiceBaseAddress()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("MIVORA_UPDATE_SERVICE_URL", {});
    return fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (defaultServiceBaseAddress);
}

std::vector<long> UpdateChecker::parseVersion (const juce::String& text)
{
    std::vector<long> parts;
    if (text.isEmpty())
        return parts;

    // Every dot splits, so consecutive dots give empty parts (which read as 0).
    int start = 0;
    for (;;)
    {
        const int dot = text.indexOfChar (start, '.');
        const auto part = dot < 0 ? text.substring (start) : text.substring (start, dot);
        parts.push_back (std::strtol (part.toRawUTF8(), nullptr, 10));
        if (dot < 0)
            break;
        start = dot + 1;
    }
    return parts;
}

bool UpdateChecker::isNewerVersion (const juce::String& candidate, const juce::String& current)
{
    const auto a = parseVersion (candidate);
    const auto b = parseVersion (current);
    for (size_t i = 0; i < std::max (a.size(), b.size()); ++i)
    {
        const long x = i < a.size() ? a[i] : 0;
        const long y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}
