#pragma once

// libjack prints its failed connection attempts ("Cannot connect to server socket ...") to the
// terminal whenever the standalone lists its audio devices, although ALSA is the device in use.
// These keep JACK's messages for when JACK is the chosen device type. Call once, on the message
// thread, before the standalone opens its devices.
namespace JackMessages
{
void quietUnlessJackIsChosen();
}
