#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/UpdateChecker.h"

namespace test
{
// A real HTTP server on 127.0.0.1 standing in for the update service: every request gets one
// canned reply, after an optional delay, or is accepted and never answered, or gets its reply
// body again and again without end, or gets it a few bytes at a time at a given rate.
class LocalUpdateService final : private juce::Thread
{
public:
    LocalUpdateService (int replyStatus, juce::String replyBody, int replyDelayMs = 0, bool shouldAnswer = true,
                        bool repeatBodyForEver = false, int trickleBytesPerSecond = 0)
        : juce::Thread ("local update service"), status (replyStatus), body (std::move (replyBody)),
          delayMs (replyDelayMs), answer (shouldAnswer), endless (repeatBodyForEver),
          trickleRate (trickleBytesPerSecond)
    {
        // A client that stops reading closes the connection: writing on must fail, not kill the test.
        ::signal (SIGPIPE, SIG_IGN);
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

    // The first line of the last request, e.g. "GET /functions/v1/latest-version HTTP/1.1".
    juce::String lastRequestLine() const
    {
        const juce::ScopedLock sl (lock);
        return requestLine;
    }

    // Chunks of the endless reply written so far.
    std::atomic<int> chunksSent{0};
    // Bytes of a trickled body written so far.
    std::atomic<int> bytesTrickled{0};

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
            const int n = client->read (buffer, sizeof (buffer) - 1, false);
            {
                const juce::ScopedLock sl (lock);
                requestLine =
                    juce::String::fromUTF8 (buffer, juce::jmax (0, n)).upToFirstOccurrenceOf ("\r\n", false, false);
            }

            if (!answer)
            {
                held.push_back (std::move (client));
                continue;
            }
            if (delayMs > 0)
                wait (delayMs);
            if (endless)
            {
                sendForEver (*client);
                continue;
            }

            const auto payload = body.toStdString();
            const auto head =
                "HTTP/1.1 " + juce::String (status) +
                " X\r\nContent-Type: application/json\r\nContent-Length: " + juce::String ((int)payload.size()) +
                "\r\nConnection: close\r\n\r\n";
            if (trickleRate > 0)
            {
                client->write (head.toRawUTF8(), (int)head.getNumBytesAsUTF8());
                trickle (*client, payload);
                continue;
            }
            const auto text = head + body;
            client->write (text.toRawUTF8(), (int)text.getNumBytesAsUTF8());
        }
    }

    // The whole body, announced in full, sent in pieces of a tenth of a second's worth.
    void trickle (juce::StreamingSocket& client, const std::string& payload)
    {
        const auto piece = (size_t)juce::jmax (1, trickleRate / 10);
        for (size_t sent = 0; sent < payload.size() && !threadShouldExit(); sent += piece)
        {
            const auto n = std::min (piece, payload.size() - sent);
            if (client.write (payload.data() + sent, (int)n) < 0)
                break;
            bytesTrickled += (int)n;
            wait (100);
        }
    }

    // No length and no end: only the client closing the connection stops it.
    void sendForEver (juce::StreamingSocket& client)
    {
        const auto head = "HTTP/1.1 " + juce::String (status) + " X\r\nContent-Type: application/json\r\n\r\n";
        client.write (head.toRawUTF8(), (int)head.getNumBytesAsUTF8());
        while (!threadShouldExit())
        {
            if (client.waitUntilReady (false, 100) != 1)
                continue;
            if (client.write (body.toRawUTF8(), (int)body.getNumBytesAsUTF8()) < 0)
                break;
            ++chunksSent;
        }
    }

    juce::StreamingSocket socket;
    int status;
    juce::String body;
    int delayMs;
    bool answer;
    bool endless;
    int trickleRate;
    std::vector<std::unique_ptr<juce::StreamingSocket>> held;
    juce::CriticalSection lock;
    juce::String requestLine;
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
