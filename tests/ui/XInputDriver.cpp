/*
 * Drives the X server through Xlib and XTest for UI tests. The constructor opens the default
 * display and records whether XTest is present. Each input method fakes its events and then calls
 * XSync, so they have reached the server before the method returns, and pixel reads back through
 * XGetImage. The display is kept as a void pointer and cast back by asDisplay, which keeps the X11
 * headers out of the class's header.
 */
#include "ui/XInputDriver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace uitest
{
static Display* asDisplay (void* d)
{
    return static_cast<Display*> (d);
}

XInputDriver::XInputDriver() : display (XOpenDisplay (nullptr))
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    hasXTest = display != nullptr && XTestQueryExtension (asDisplay (display), &eventBase, &errorBase, &major, &minor);
}

XInputDriver::~XInputDriver()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

bool XInputDriver::isTopmostAt (unsigned long window, int screenX, int screenY) const
{
    auto* d = asDisplay (display);
    const auto root = DefaultRootWindow (d);
    int x = 0, y = 0;
    Window child = 0;
    // Translating a point from the root window to itself reports in child the top-level window
    // that contains the point, or 0 over bare root.
    if (!XTranslateCoordinates (d, root, root, screenX, screenY, &x, &y, &child))
        return false;
    return child == window;
}

void XInputDriver::raise (unsigned long window) const
{
    XRaiseWindow (asDisplay (display), window);
    XSync (asDisplay (display), False);
}

void XInputDriver::click (int screenX, int screenY, int button) const
{
    auto* d = asDisplay (display);
    // Screen -1 means the current screen. The pointer moves before the button goes down, so the
    // press lands at the point.
    XTestFakeMotionEvent (d, -1, screenX, screenY, CurrentTime);
    XTestFakeButtonEvent (d, (unsigned int)button, True, CurrentTime);
    XTestFakeButtonEvent (d, (unsigned int)button, False, CurrentTime);
    XSync (d, False);
}

static void tapKeysym (Display* d, KeySym symbol, bool shifted)
{
    const auto code = XKeysymToKeycode (d, symbol);
    const auto shift = XKeysymToKeycode (d, XK_Shift_L);
    if (code == 0)
        return;
    if (shifted)
        XTestFakeKeyEvent (d, shift, True, CurrentTime);
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent (d, shift, False, CurrentTime);
    XSync (d, False);
}

void XInputDriver::type (const char* text) const
{
    auto* d = asDisplay (display);
    for (const char* c = text; *c != 0; ++c)
    {
        // Keysyms name the unshifted key: a capital is Shift with its small letter.
        const bool upper = *c >= 'A' && *c <= 'Z';
        // 'Q' becomes the name "q" with Shift held. A space is mapped to XK_space by hand, since "
        // " is not a keysym name.
        const char name[2] = {upper ? (char)(*c - 'A' + 'a') : *c, 0};
        tapKeysym (d, *c == ' ' ? XK_space : XStringToKeysym (name), upper);
    }
}

void XInputDriver::pressKey (const char* keyName) const
{
    tapKeysym (asDisplay (display), XStringToKeysym (keyName), false);
}

std::uint32_t XInputDriver::pixel (unsigned long window, int x, int y) const
{
    auto* d = asDisplay (display);
    XImage* image = XGetImage (d, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xFFFFFFFFu;
    // Only the low 24 bits are kept, so the 0xFFFFFFFF returned when no image could be read can
    // never be a real pixel.
    const auto value = (std::uint32_t)XGetPixel (image, 0, 0) & 0xFFFFFFu;
    XDestroyImage (image);
    return value;
}
} // namespace uitest
