#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/TestSupport.h"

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

    testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
