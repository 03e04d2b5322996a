#include "core/UpdateChecker.h"

#include <cstdlib>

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

UpdateChecker::UpdateChecker() : UpdateChecker (getServiceBaseAddress()) {}

UpdateChecker::UpdateChecker (const juce::String& serviceBaseAddress) : shared (std::make_shared<Shared>())
{
    const auto address = serviceBaseAddress + "/latest-version";
    auto state = shared;
    const bool launched = juce::Thread::launch ([state, address] { run (state, address); });
    if (!launched)
    {
        shared->checkFinished = true;
        shared->threadEnded.signal();
    }
}

UpdateChecker::~UpdateChecker()
{
    {
        const juce::ScopedLock sl (shared->streamLock);
        shared->cancelled = true;
        if (shared->stream != nullptr)
            shared->stream->cancel();
    }

    // A cancelled request usually ends at once; one stuck in the network layer
    // keeps the shared state alive by itself and ends on its own.
    shared->threadEnded.wait (500);
}

void UpdateChecker::run (const std::shared_ptr<Shared>& s, const juce::String& address)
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

    if (!stream.connect (nullptr) || stream.isError())
        return;

    const int status = stream.getStatusCode();
    const auto body = stream.readEntireStreamAsString();
    if (status != 200)
        return;

    const auto reply = juce::JSON::parse (body);
    auto* object = reply.getDynamicObject();
    if (object == nullptr || !object->hasProperty ("success") || !static_cast<bool> (object->getProperty ("success")))
        return;

    const auto latest = object->getProperty ("latest_version").toString();
    const auto url = object->getProperty ("download_url").toString();
    const auto notes =
        object->hasProperty ("release_notes") ? object->getProperty ("release_notes").toString() : juce::String();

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
