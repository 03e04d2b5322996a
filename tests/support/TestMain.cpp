#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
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

// A virtual X server for this process alone. Test processes run side by side, and on a shared
// display their windows cover each other and take each other's keyboard focus.
class OwnDisplayServer
{
public:
    OwnDisplayServer() = default;
    OwnDisplayServer (const OwnDisplayServer&) = delete;
    OwnDisplayServer& operator= (const OwnDisplayServer&) = delete;
    ~OwnDisplayServer() { stop(); }

    // Starts the server and points DISPLAY at it; returns why it failed, or nothing.
    std::string start (const std::string& logPath)
    {
        int report[2];
        if (::pipe2 (report, O_CLOEXEC) != 0)
            return std::string ("no pipe: ") + std::strerror (errno);
        const int log = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int nothing = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
        if (log < 0 || nothing < 0)
            return closeAll ({report[0], report[1], log, nothing}, std::string ("no log: ") + std::strerror (errno));

        // The server takes the first free display number, atomically, and writes it to this
        // descriptor once it accepts clients.
        std::string reportFd = std::to_string (report[1]);
        char name[] = "Xvfb", displayFd[] = "-displayfd", screen[] = "-screen", zero[] = "0", size[] = "1600x1000x24",
             noListen[] = "-nolisten", tcp[] = "tcp";
        char* const arguments[] = {name, displayFd, reportFd.data(), screen, zero, size, noListen, tcp, nullptr};

        const pid_t parent = ::getpid();
        pid = ::fork();
        if (pid < 0)
            return closeAll ({report[0], report[1], log, nothing}, std::string ("no fork: ") + std::strerror (errno));
        if (pid == 0)
        {
            // Only async-signal-safe calls until exec. The server goes with this process however
            // it ends: a crash or a killed timeout leaves no server behind.
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit (127);
            ::dup2 (nothing, STDIN_FILENO);
            // Never the test's own output: the runner reads that until every writer has closed it.
            ::dup2 (log, STDOUT_FILENO);
            ::dup2 (log, STDERR_FILENO);
            ::fcntl (report[1], F_SETFD, 0);
            sigset_t none;
            ::sigemptyset (&none);
            ::sigprocmask (SIG_SETMASK, &none, nullptr);
            // Started with SIGUSR1 ignored, a server signals its parent when ready, which would end us.
            struct sigaction byDefault = {};
            byDefault.sa_handler = SIG_DFL;
            ::sigaction (SIGUSR1, &byDefault, nullptr);
            ::execvp (name, arguments);
            const char failed[] = "could not run Xvfb\n";
            [[maybe_unused]] const auto written = ::write (STDERR_FILENO, failed, sizeof (failed) - 1);
            ::_exit (127);
        }
        closeAll ({report[1], log, nothing}, {});

        std::string number;
        const auto deadline = juce::Time::getMillisecondCounter() + 120000;
        for (;;)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                break;
            pollfd ready = {report[0], POLLIN, 0};
            const int polled = ::poll (&ready, 1, (int)(deadline - now));
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
                break;
            char buffer[16];
            const auto got = ::read (report[0], buffer, sizeof (buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break; // the server ended without a display
            number.append (buffer, (size_t)got);
            if (number.find ('\n') != std::string::npos)
                break;
        }
        ::close (report[0]);

        const auto end = number.find ('\n');
        if (end == std::string::npos || end == 0 || number.find_first_not_of ("0123456789") != end)
        {
            stop();
            std::ifstream written (logPath);
            std::stringstream text;
            text << written.rdbuf();
            return "Xvfb gave no display number; it said:\n" + text.str();
        }
        ::setenv ("DISPLAY", (":" + number.substr (0, end)).c_str(), 1);
        return {};
    }

    // Ends the server and reaps it, by force if it will not go.
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        for (int waited = 0; waited < 500; ++waited)
        {
            const pid_t ended = ::waitpid (pid, nullptr, WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR))
            {
                pid = -1;
                return;
            }
            ::usleep (10000);
        }
        ::kill (pid, SIGKILL);
        while (::waitpid (pid, nullptr, 0) < 0 && errno == EINTR)
        {
        }
        pid = -1;
    }

private:
    static std::string closeAll (std::initializer_list<int> descriptors, std::string reason)
    {
        for (const int descriptor : descriptors)
            if (descriptor >= 0)
                ::close (descriptor);
        return reason;
    }

    pid_t pid = -1;
};

// Asked for by the scripts that run the suite in parallel. Listing the tests opens no window.
static bool wantsOwnDisplay (int argc, char** argv)
{
    const char* asked = std::getenv ("MIVORA_TEST_OWN_DISPLAY");
    if (asked == nullptr || std::strcmp (asked, "1") != 0)
        return false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--gtest_list_tests", 18) == 0)
            return false;
    return true;
}

// Test processes share one display and its input focus, so the framework may ask about a window
// another process has just destroyed. The framework ignores such errors only in an application
// of its own; here Xlib's default handler would end the whole test process.
static int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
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

    // Before anything opens the display.
    OwnDisplayServer display;
    if (wantsOwnDisplay (argc, argv))
    {
        if (const auto failure = display.start (std::string (home) + "/xvfb.log"); !failure.empty())
        {
            std::fprintf (stderr, "Could not start a display of this test's own: %s\n", failure.c_str());
            juce::File (home).deleteRecursively();
            return 2;
        }
    }

    internWindowManagerAtoms();
    XSetErrorHandler (ignoreXErrors);
    testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    display.stop();
    juce::File (home).deleteRecursively();
    return result;
}
