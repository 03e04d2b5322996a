#pragma once

// The standalone treats SIGTERM and SIGHUP (logout, `kill`, a session manager) as a request to quit,
// so it saves its state and window as when its window is closed. Call once, on the message thread.
namespace QuitSignals
{
void installForStandalone();
}
