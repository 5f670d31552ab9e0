#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <vector>

namespace e2e {

// One monitor of a virtual server with several, in root coordinates.
struct Monitor {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool primary = false;
};

// The servers that show several monitors, each honoured by some window managers only:
// Xvfb's one large screen cut into RandR monitors (openbox, icewm), or Xorg's dummy driver with
// an output per monitor (xfwm4, mutter, kwin_x11, which ignore monitors that no output holds).
enum class MonitorServer { Xvfb, XorgDummy };

// The screen that holds every monitor: from the origin to the farthest right and bottom edge.
int ScreenWidthOf(const std::vector<Monitor>& monitors);
int ScreenHeightOf(const std::vector<Monitor>& monitors);

// Xorg's configuration for the dummy driver at that screen size, with neither input devices
// nor a console of its own: the harness's input comes through XTest.
std::string DummyXorgConfig(int width, int height);

// Sets the monitors on a running server through xrandr, before any window manager starts (one
// reads them as it starts), and returns once the server lists them all.
void PlaceMonitors(const std::string& display, MonitorServer server,
                   const std::vector<Monitor>& monitors,
                   std::source_location where = std::source_location::current());

// The dummy outputs placed as PlaceMonitors placed them, once the window manager runs: mutter
// lays out the outputs by its own rule as it starts (each at its first mode, side by side), and
// keeps a layout made after that.
void PlaceOutputsAgain(const std::string& display, const std::vector<Monitor>& monitors,
                       std::source_location where = std::source_location::current());

// The monitors changed on a running server, as a user plugs and unplugs them: each slot is the
// monitor of that number in PlaceMonitors' list, or none where it is unplugged. Returns once
// the server lists those that are left.
void ChangeMonitors(const std::string& display, MonitorServer server,
                    const std::vector<std::optional<Monitor>>& slots,
                    std::source_location where = std::source_location::current());

} // namespace e2e
