#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/UpdateChecker.h"

namespace test
{
// A real HTTP server on 127.0.0.1 standing in for the update service: every request gets one
// canned reply, after an optional delay, or is accepted and never answered.
class LocalUpdateService final : private juce::Thread
{
public:
    LocalUpdateService (int replyStatus, juce::String replyBody, int replyDelayMs = 0, bool shouldAnswer = true)
        : juce::Thread ("local update service"), status (replyStatus), body (std::move (replyBody)),
          delayMs (replyDelayMs), answer (shouldAnswer)
    {
        socket.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LocalUpdateService() override
    {
        signalThreadShouldExit();
        socket.close();
        stopThread (3000);
    }

    // A reply of the service naming a version, with release notes when they are given.
    static juce::String reply (const juce::String& latestVersion, const juce::String& notes = {},
                               const juce::String& downloadUrl = "https://example.invalid/download")
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("success", true);
        object->setProperty ("latest_version", latestVersion);
        object->setProperty ("download_url", downloadUrl);
        if (notes.isNotEmpty())
            object->setProperty ("release_notes", notes);
        return juce::JSON::toString (juce::var (object.release()));
    }

    juce::String baseAddress() const
    {
        return "http://127.0.0.1:" + juce::String (socket.getBoundPort()) + "/functions/v1";
    }

    // An address where nothing listens.
    static juce::String unreachableAddress() { return "http://127.0.0.1:1/functions/v1"; }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());
            if (client == nullptr)
                continue;

            char buffer[4096] = {};
            client->waitUntilReady (true, 2000);
            client->read (buffer, sizeof (buffer) - 1, false);

            if (!answer)
            {
                held.push_back (std::move (client));
                continue;
            }
            if (delayMs > 0)
                wait (delayMs);

            const auto payload = body.toStdString();
            const auto text =
                "HTTP/1.1 " + juce::String (status) +
                " X\r\nContent-Type: application/json\r\nContent-Length: " + juce::String ((int)payload.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
            client->write (text.toRawUTF8(), (int)text.getNumBytesAsUTF8());
        }
    }

    juce::StreamingSocket socket;
    int status;
    juce::String body;
    int delayMs;
    bool answer;
    std::vector<std::unique_ptr<juce::StreamingSocket>> held;
};

// Points the processors built in this scope at another update service.
struct ScopedUpdateServiceAddress
{
    explicit ScopedUpdateServiceAddress (const juce::String& address)
    {
        if (const char* old = std::getenv (variable))
            saved = old;
        setenv (variable, address.toRawUTF8(), 1);
    }
    ~ScopedUpdateServiceAddress()
    {
        if (saved.has_value())
            setenv (variable, saved->c_str(), 1);
        else
            unsetenv (variable);
    }
    static constexpr const char* variable = "MIVORA_UPDATE_SERVICE_URL";
    std::optional<std::string> saved;
};

inline bool waitUntilFinished (const UpdateChecker& checker, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (!checker.isFinished() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);
    return checker.isFinished();
}
} // namespace test
