#include "processor/JackMessages.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#if JucePlugin_Build_Standalone
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

#include <cstdio>
#include <dlfcn.h>

namespace
{
bool jackIsChosen()
{
#if JucePlugin_Build_Standalone
    // Off the message thread nothing of the device manager may be read: say it, to be safe.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return true;
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        return holder->deviceManager.getCurrentAudioDeviceType() == "JACK";
    return false;
#else
    return true;
#endif
}

void onJackMessage (const char* message)
{
    if (message != nullptr && jackIsChosen())
        std::fprintf (stderr, "%s\n", message);
}
} // namespace

void JackMessages::quietUnlessJackIsChosen()
{
    // The framework loads libjack the same way, so both share the one library and its callbacks.
    auto* library = ::dlopen ("libjack.so.0", RTLD_LAZY);
    if (library == nullptr)
        library = ::dlopen ("libjack.so", RTLD_LAZY);
    if (library == nullptr)
        return;
    using SetFunction = void (*) (void (*) (const char*));
    for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
        if (auto* set = reinterpret_cast<SetFunction> (::dlsym (library, name)))
            set (onJackMessage);
}
