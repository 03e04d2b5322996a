#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <X11/Xlib.h>

#include "support/TestSupport.h"

// A bare virtual X server has no window manager, so the window-manager atoms the framework
// looks up (without creating them) when it starts do not exist yet; a desktop always has them.
static void internWindowManagerAtoms()
{
    // Kept open for the whole run: the server would reset, forgetting the atoms, when its last
    // client leaves. Held here so the connection stays reachable rather than leaked.
    static Display* keptOpen = nullptr;

    if (std::getenv ("DISPLAY") == nullptr)
        return;
    if ((keptOpen = XOpenDisplay (nullptr)) != nullptr)
    {
        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            XInternAtom (keptOpen, name, False);
        XSync (keptOpen, False);
    }
}

// Every test process gets its own empty HOME, so per-user files never touch a real user's.
int main (int argc, char** argv)
{
    char pattern[] = "/tmp/mivora-test-home-XXXXXX";
    const char* home = ::mkdtemp (pattern);
    if (home == nullptr)
        return 2;
    ::setenv ("HOME", home, 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    // Processors made by tests ask a closed local port, never the real update service.
    ::setenv ("MIVORA_UPDATE_SERVICE_URL", "http://127.0.0.1:9/functions/v1", 1);

    internWindowManagerAtoms();
    testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
