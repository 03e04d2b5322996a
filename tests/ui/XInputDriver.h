#pragma once

#include <cstdint>

namespace uitest
{
// Real input on the X display through the XTest extension, and pixels read back from the
// server: what a user's mouse and eyes meet, with nothing of the framework in between.
class XInputDriver
{
public:
    XInputDriver();
    ~XInputDriver();
    XInputDriver (const XInputDriver&) = delete;
    XInputDriver& operator= (const XInputDriver&) = delete;

    // False without a display or without the XTest extension.
    bool isAvailable() const noexcept { return display != nullptr && hasXTest; }

    // True when the window is the top-level window the pointer would hit at the screen point.
    bool isTopmostAt (unsigned long window, int screenX, int screenY) const;
    void raise (unsigned long window) const;
    // Moves the pointer there and presses and releases the given button (1 left, 3 right).
    void click (int screenX, int screenY, int button = 1) const;
    // Presses and releases the keys that type the text (letters, digits and spaces, as a US
    // keyboard types them), then one named key ("Return", "Escape", "BackSpace"...).
    void type (const char* text) const;
    void pressKey (const char* keyName) const;
    // 0xRRGGBB of one pixel of the window as the server holds it.
    std::uint32_t pixel (unsigned long window, int x, int y) const;

private:
    void* display = nullptr;
    bool hasXTest = false;
};
} // namespace uitest
