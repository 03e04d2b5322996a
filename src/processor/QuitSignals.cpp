#include "processor/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
int quitPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe; the message loop does the rest.
void onQuitSignal (int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (quitPipe[1], &byte, 1);
}

void onQuitRequested (int fd)
{
    char bytes[16];
    while (::read (fd, bytes, sizeof (bytes)) > 0)
    {
    }
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace

void QuitSignals::installForStandalone()
{
    if (quitPipe[0] >= 0 || ::pipe (quitPipe) != 0)
        return;
    for (const auto fd : quitPipe)
    {
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);
    }
    juce::LinuxEventLoop::registerFdCallback (quitPipe[0], onQuitRequested);

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Ctrl+C too: the framework's own handler for it quits without the standalone's save.
    for (const auto signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction (signal, &action, nullptr);
}
