// The standalone application's entry point: the framework's own, after a check that the display
// its window needs can be opened. Without one the framework fails inside its first window with a
// crash and no word, which is all a user starting it from a terminal or over ssh (no DISPLAY, or
// a stale one) would see.
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

// Made by the framework's standalone wrapper, which leaves `main` to us.
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
// The same display the framework opens (DISPLAY); says on standard error why it cannot be used.
bool displayCanBeOpened()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
    {
        std::fputs ("MIVORA opens a window and needs a graphical session (no DISPLAY is set).\n", stderr);
    }
    else if (Display* display = XOpenDisplay (nullptr))
    {
        XCloseDisplay (display);
        return true;
    }
    else
    {
        std::fprintf (stderr, "MIVORA opens a window, but the display \"%s\" (DISPLAY) cannot be opened.\n", name);
    }
    std::fputs ("Start it from a desktop session, or use the plug-in in a host (make install).\n", stderr);
    return false;
}
} // namespace

int main (int argc, char* argv[])
{
    if (!displayCanBeOpened())
        return 1;
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
