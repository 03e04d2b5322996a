#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// The application's window, shown. The window exists (named, unmapped) before the application has
// made its plug-in and put its signal handlers in place; it is shown only after that.
bool hasShownWindowNamed (Display* display, Window window, const char* name)
{
    // The framework names its windows in UTF-8, which XFetchName does not return.
    XTextProperty property{};
    if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
    {
        const bool same = std::string (reinterpret_cast<const char*> (property.value), property.nitems) == name;
        XFree (property.value);
        XWindowAttributes attributes{};
        if (same && XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            return true;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && ! found; ++i)
        found = hasShownWindowNamed (display, children[i], name);
    if (children != nullptr)
        XFree (children);
    return found;
}

template <typename Condition>
bool waitFor (Condition condition, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return condition();
}

// The standalone application, run as a user runs it, with a home of its own.
struct RunningStandalone
{
    // Its error output goes to `errors`. `changes` set ("NAME=value") or remove ("NAME") variables
    // of this process's environment.
    RunningStandalone (const juce::File& home, const juce::File& errors, const std::vector<std::string>& changes = {})
    {
        std::vector<std::string> env{"HOME=" + home.getFullPathName().toStdString()};
        std::vector<std::string> replaced{"HOME="};
        for (const auto& change : changes)
        {
            const auto equals = change.find ('=');
            replaced.push_back (change.substr (0, equals) + "=");
            if (equals != std::string::npos)
                env.push_back (change);
        }
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            if (std::none_of (replaced.begin(), replaced.end(),
                              [&] (const std::string& name) { return entry.rfind (name, 0) == 0; }))
                env.push_back (entry);
        }
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);
        std::string path = MIVORA_STANDALONE_PATH;
        char* argv[] = {path.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 2, errors.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                          0644);
        if (posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningStandalone()
    {
        if (pid > 0 && ! exited)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    // The exit status, or -1 if it has not ended within the limit.
    int waitForExit (std::chrono::seconds limit)
    {
        int status = 0;
        const bool ended = waitFor (
            [&] {
                if (! exited && ::waitpid (pid, &status, WNOHANG) == pid)
                {
                    exited = true;
                    exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
                }
                return exited;
            },
            limit);
        return ended ? exitStatus : -1;
    }

    pid_t pid = -1;
    bool exited = false;
    int exitStatus = -1;
};

juce::File findUnder (const juce::File& folder, const juce::String& pattern)
{
    const auto found = folder.findChildFiles (juce::File::findFiles, true, pattern);
    return found.isEmpty() ? juce::File() : found.getFirst();
}
} // namespace

class StandaloneQuit : public ::testing::TestWithParam<int>
{
};

// Ctrl+C in its terminal, a logout, `kill` or a session manager ends the application with SIGINT,
// SIGTERM or SIGHUP: it must save as it does when its window is closed, and exit cleanly.
TEST_P (StandaloneQuit, SavesItsStateAndExitsCleanly)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "needs an X display";

    juce::TemporaryFile homeFolder;
    const auto home = homeFolder.getFile();
    ASSERT_TRUE (home.createDirectory());

    const auto errors = home.getSiblingFile (home.getFileName() + "-stderr.txt");
    RunningStandalone app (home, errors);
    ASSERT_GT (app.pid, 0);
    ASSERT_TRUE (waitFor ([&] { return hasShownWindowNamed (display, DefaultRootWindow (display), "MIVORA"); },
                          std::chrono::seconds (60)))
        << "the standalone's window never appeared";
    XCloseDisplay (display);

    ASSERT_EQ (::kill (app.pid, GetParam()), 0);
    EXPECT_EQ (app.waitForExit (std::chrono::seconds (30)), 0);

    const auto settings = findUnder (home, "*.settings");
    ASSERT_TRUE (settings.existsAsFile()) << "no window and plug-in state saved";
    EXPECT_TRUE (settings.loadFileAsString().contains ("filterState"));
    // ALSA is in use: the device scan's failed attempts to reach a JACK server stay quiet.
    const auto printed = errors.loadFileAsString();
    EXPECT_FALSE (printed.contains ("Cannot connect to server")) << printed.toStdString();
    EXPECT_FALSE (printed.contains ("jack server is not running")) << printed.toStdString();
    errors.deleteFile();
    home.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Signals, StandaloneQuit, ::testing::Values (SIGINT, SIGTERM, SIGHUP), [] (const auto& row) {
    return row.param == SIGINT ? "Interrupt" : row.param == SIGTERM ? "Term" : "Hangup";
});

// Started from a terminal without a display it can open (none set, none running under that
// number, a stale one forwarded over ssh), the application says so and exits with an error
// instead of crashing in its first window.
TEST (StandaloneWithoutDisplay, SaysSoAndExitsWithAnError)
{
    // A display number nothing answers on: no local socket, and its TCP port bound here without
    // listening, so a connection to it is refused.
    const int port = ::socket (AF_INET, SOCK_STREAM, 0);
    ASSERT_GE (port, 0);
    int number = -1;
    for (int n = 57; n < 200 && number < 0; ++n)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t)(6000 + n));
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        if (!juce::File ("/tmp/.X11-unix/X" + juce::String (n)).exists() &&
            ::bind (port, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
            number = n;
    }
    ASSERT_GE (number, 0) << "no free display number";
    const auto local = ":" + std::to_string (number), remote = "127.0.0.1:" + std::to_string (number);

    juce::TemporaryFile homeFolder;
    const auto home = homeFolder.getFile();
    ASSERT_TRUE (home.createDirectory());
    const auto errors = home.getSiblingFile (home.getFileName() + "-stderr.txt");
    struct Case
    {
        std::string change, named;
    };
    for (const auto& c :
         {Case{"DISPLAY", "no DISPLAY is set"}, Case{"DISPLAY=", "no DISPLAY is set"},
          Case{"DISPLAY=" + local, "\"" + local + "\""}, Case{"DISPLAY=" + remote, "\"" + remote + "\""}})
    {
        RunningStandalone app (home, errors, {c.change});
        ASSERT_GT (app.pid, 0);
        EXPECT_EQ (app.waitForExit (std::chrono::seconds (30)), 1) << c.change << " (above 128: ended by a signal)";
        const auto printed = errors.loadFileAsString().toStdString();
        EXPECT_NE (printed.find (c.named), std::string::npos) << c.change << " printed: " << printed;
    }
    ::close (port);
    errors.deleteFile();
    home.deleteRecursively();
}

TEST (StandaloneAudio, OffersAlsaAndJack)
{
    juce::AudioDeviceManager devices;
    juce::StringArray names;
    for (auto* type : devices.getAvailableDeviceTypes())
        names.add (type->getTypeName());
    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ").toStdString();
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ").toStdString();
}
