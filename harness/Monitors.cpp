/*
 * Arranges the monitors of a running X server by running xrandr, then polls xrandr's own list
 * until it shows what was asked. Nothing is remembered here between calls: the server holds the
 * state, and later calls find it again through names built from "zorv" plus a slot number (Xvfb)
 * or a size (dummy driver modes). PlaceMonitors therefore has to come first, since ChangeMonitors
 * and PlaceOutputsAgain refer to dummy modes that it made. The screen size and the Xorg
 * configuration are plain computations that need no server.
 */
#include "harness/Monitors.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "harness/Process.h"

namespace e2e {

namespace {

// Gives "1920x1080", say. The dummy driver's mode names are built on it, so every place that names
// a mode must go through here to get the same name.
std::string SizeName(const Monitor& monitor)
{
    return std::to_string(monitor.width) + "x" + std::to_string(monitor.height);
}

RunResult Xrandr(const std::string& display, std::vector<std::string> args,
                 std::source_location where, bool mustSucceed = true)
{
    // The command line is put together only for the failure message, and before the launch below,
    // which moves `args` away.
    std::string command = "xrandr";
    for (const std::string& arg : args) {
        command += " " + arg;
    }
    RunResult result =
        RunToEnd("xrandr", LaunchOptions{.args = std::move(args), .display = display},
                 DefaultTimeout(), where);
    // With `mustSucceed` false a bad exit status goes back to the caller in the result instead of
    // throwing.
    if (mustSucceed && result.status != ExitStatus::Exited(0)) {
        Fail(command + " failed on " + display + " (" + result.status.Describe() +
                 "): " + result.stderrText,
             where);
    }
    return result;
}

// A mode of the monitor's size at 60 Hz, with blanking the dummy driver accepts.
std::vector<std::string> ModeLine(const std::string& name, const Monitor& monitor)
{
    // For 1920x1080 the totals are 2080 by 1110, so the clock is 60 * 2080 * 1110 / 1e6 = 138.528
    // MHz. The sync pulse runs from 1968 to 2000 across and from 1083 to 1088 down, inside the
    // blanking that the totals leave.
    const int hTotal = monitor.width + 160;
    const int vTotal = monitor.height + 30;
    std::ostringstream clock;
    clock << (60.0 * hTotal * vTotal / 1e6);
    return {"--newmode",
            name,
            clock.str(),
            std::to_string(monitor.width),
            std::to_string(monitor.width + 48),
            std::to_string(monitor.width + 80),
            std::to_string(hTotal),
            std::to_string(monitor.height),
            std::to_string(monitor.height + 3),
            std::to_string(monitor.height + 8),
            std::to_string(vTotal)};
}

// The monitors xrandr lists, a line each after its count: " 0: +*NAME W/mmxH/mm+X+Y  OUTPUT".
std::vector<Monitor> ListedMonitors(const std::string& display, std::source_location where)
{
    const RunResult listed = Xrandr(display, {"--listmonitors"}, where);
    std::istringstream lines(listed.stdoutText);
    std::string line;
    std::vector<Monitor> found;
    // The count line at the top adds nothing, as none of its words has the geometry's form.
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            Monitor m;
            // "1920/508x1080/285+0+0" yields 1920, 1080, 0 and 0. The millimetres are matched but
            // neither stored nor counted, hence 4 and not 6; a word that stops matching early,
            // such as "0:", gives a lower count.
            if (std::sscanf(word.c_str(), "%d/%*dx%d/%*d+%d+%d", &m.width, &m.height, &m.x, &m.y) ==
                4) {
                // The primary's name is marked so; nothing else on the line has the mark.
                m.primary = line.find('*') != std::string::npos;
                found.push_back(m);
                break;
            }
        }
    }
    return found;
}

// Compares places and sizes in whatever order the server lists them. The primary flag is left out,
// so a caller that cares about it has to compare it separately, as ChangeMonitors does.
bool SameMonitors(const std::vector<Monitor>& listed, const std::vector<Monitor>& asked)
{
    const auto same = [](const Monitor& a, const Monitor& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    return listed.size() == asked.size() &&
           std::all_of(asked.begin(), asked.end(), [&](const Monitor& m) {
               return std::any_of(listed.begin(), listed.end(),
                                  [&](const Monitor& l) { return same(l, m); });
           });
}

// Each monitor brings its own leading space, so the text can follow a word directly, and an empty
// list adds nothing to the message.
std::string Describe(const std::vector<Monitor>& monitors)
{
    std::string text;
    for (const Monitor& m : monitors) {
        text += " " + SizeName(m) + "+" + std::to_string(m.x) + "+" + std::to_string(m.y);
    }
    return text;
}

// Each monitor's output at its mode and place, the screen just large enough.
std::vector<std::string> OutputLayout(const std::vector<Monitor>& monitors)
{
    // Everything goes into one xrandr call, so the screen size and the outputs change together.
    // Two 1920x1080 monitors side by side ask for "--fb 3840x1080", with the second at "--pos
    // 1920x0". The position in the list picks the output, and each mode must already have been
    // added to that output.
    std::vector<std::string> layout = {"--fb", std::to_string(ScreenWidthOf(monitors)) + "x" +
                                                   std::to_string(ScreenHeightOf(monitors))};
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Monitor& m = monitors[i];
        layout.insert(layout.end(),
                      {"--output", "DUMMY" + std::to_string(i), "--mode", "zorv" + SizeName(m),
                       "--pos", std::to_string(m.x) + "x" + std::to_string(m.y)});
        if (m.primary) {
            layout.push_back("--primary");
        }
    }
    return layout;
}

void WaitForMonitors(const std::string& display, const std::vector<Monitor>& monitors,
                     std::source_location where)
{
    // Declared outside the lambdas because they share it: the condition stores each new listing,
    // and the message quotes the latest one.
    std::vector<Monitor> listed;
    WaitUntil([&] { return SameMonitors(listed = ListedMonitors(display, where), monitors); },
              "the monitors" + Describe(monitors) + " on " + display, DefaultTimeout(),
              [&] { return "; xrandr lists" + Describe(listed); }, where);
}

// Millimetres at 96 dpi, which the servers report.
int Millimetres(int pixels) { return pixels * 254 / 960; }

} // namespace

// The farthest edge, not a sum: widths 1920 and 1280 side by side give 3200, but stacked at x = 0
// they give 1920. No monitors give 0.
int ScreenWidthOf(const std::vector<Monitor>& monitors)
{
    int right = 0;
    for (const Monitor& monitor : monitors) {
        right = std::max(right, monitor.x + monitor.width);
    }
    return right;
}

int ScreenHeightOf(const std::vector<Monitor>& monitors)
{
    int bottom = 0;
    for (const Monitor& monitor : monitors) {
        bottom = std::max(bottom, monitor.y + monitor.height);
    }
    return bottom;
}

std::string DummyXorgConfig(int width, int height)
{
    // Room for the framebuffer at 4 bytes a pixel, in kilobytes, and some to spare.
    const long videoRam = static_cast<long>(width) * height * 4 / 1024 + 16384;
    // A 3840x1080 screen needs 16200 KB, so VideoRam becomes 32584. The width is widened to long
    // before multiplying, which keeps the byte count from being computed in int.
    return "Section \"ServerFlags\"\n"
           "    Option \"AutoAddDevices\" \"false\"\n"
           "    Option \"AutoEnableDevices\" \"false\"\n"
           "    Option \"AutoAddGPU\" \"false\"\n"
           "    Option \"DontVTSwitch\" \"true\"\n"
           "EndSection\n"
           "Section \"Device\"\n"
           "    Identifier \"dummy\"\n"
           "    Driver \"dummy\"\n"
           "    VideoRam " +
           std::to_string(videoRam) +
           "\n"
           "EndSection\n"
           "Section \"Screen\"\n"
           "    Identifier \"screen\"\n"
           "    Device \"dummy\"\n"
           "    DefaultDepth 24\n"
           "    SubSection \"Display\"\n"
           "        Depth 24\n"
           "        Virtual " +
           std::to_string(width) + " " + std::to_string(height) +
           "\n"
           "    EndSubSection\n"
           "EndSection\n";
}

// Both branches only send requests; the wait at the end is shared, and it is what makes the
// monitors visible to a window manager started afterwards.
void PlaceMonitors(const std::string& display, MonitorServer server,
                   const std::vector<Monitor>& monitors, std::source_location where)
{
    if (server == MonitorServer::Xvfb) {
        // Xvfb's one output, "screen", covers the whole screen; given to the first monitor, it
        // no longer makes one of its own. A name starting with '*' is the primary.
        for (size_t i = 0; i < monitors.size(); ++i) {
            const Monitor& m = monitors[i];
            // A 1920x1080 monitor at the origin becomes "1920/508x1080/285+0+0": pixels, then
            // millimetres, with the division rounding 285.75 down.
            const std::string geometry =
                std::to_string(m.width) + "/" + std::to_string(Millimetres(m.width)) + "x" +
                std::to_string(m.height) + "/" + std::to_string(Millimetres(m.height)) + "+" +
                std::to_string(m.x) + "+" + std::to_string(m.y);
            Xrandr(display,
                   {"--setmonitor", std::string(m.primary ? "*" : "") + "zorv" + std::to_string(i),
                    geometry, i == 0 ? "screen" : "none"},
                   where);
        }
    } else {
        // The dummy driver has sixteen outputs, DUMMY0 to DUMMY15, of which only the first is
        // on: each monitor gets one, with a mode of its size.
        std::vector<std::string> made;
        for (size_t i = 0; i < monitors.size(); ++i) {
            const Monitor& m = monitors[i];
            const std::string mode = "zorv" + SizeName(m);
            // A mode belongs to the whole server and its name can be made only once, so monitors
            // of equal size share one. Adding it to an output is separate and happens for each
            // monitor.
            if (std::find(made.begin(), made.end(), mode) == made.end()) {
                Xrandr(display, ModeLine(mode, m), where);
                made.push_back(mode);
            }
            Xrandr(display, {"--addmode", "DUMMY" + std::to_string(i), mode}, where);
        }
        // Comes after the loop because the layout names modes that must already be on their
        // outputs.
        Xrandr(display, OutputLayout(monitors), where);
    }
    WaitForMonitors(display, monitors, where);
}

void ChangeMonitors(const std::string& display, MonitorServer server,
                    const std::vector<std::optional<Monitor>>& slots, std::source_location where)
{
    // The monitors still plugged in, closed up without gaps. It serves the screen size and the
    // final wait only; names and outputs follow the slot number, so unplugging slot 0 does not
    // rename slot 1.
    std::vector<Monitor> left;
    for (const std::optional<Monitor>& slot : slots) {
        if (slot) {
            left.push_back(*slot);
        }
    }
    if (server == MonitorServer::Xvfb) {
        const std::vector<Monitor> listed = ListedMonitors(display, where);
        for (size_t i = 0; i < slots.size(); ++i) {
            const std::string name = "zorv" + std::to_string(i);
            // A monitor that is already listed with the same geometry and primary flag is left
            // alone, so that an unchanged one is not removed and made again.
            if (slots[i] && std::any_of(listed.begin(), listed.end(), [&](const Monitor& l) {
                    return SameMonitors({l}, {*slots[i]}) && l.primary == slots[i]->primary;
                })) {
                continue;
            }
            // Unplugged, or replaced: the server refuses to give the screen's output to a second
            // monitor while the first holds it. Gone already where it was unplugged before.
            Xrandr(display, {"--delmonitor", name}, where, false);
            if (!slots[i]) {
                continue;
            }
            const Monitor& m = *slots[i];
            const std::string geometry =
                std::to_string(m.width) + "/" + std::to_string(Millimetres(m.width)) + "x" +
                std::to_string(m.height) + "/" + std::to_string(Millimetres(m.height)) + "+" +
                std::to_string(m.x) + "+" + std::to_string(m.y);
            Xrandr(display,
                   {"--setmonitor", std::string(m.primary ? "*" : "") + name, geometry,
                    i == 0 ? "screen" : "none"},
                   where);
        }
    } else {
        // Sized by what remains: with 1920 and 1280 wide monitors side by side, unplugging the
        // second shrinks the width from 3200 to 1920, while unplugging the first keeps 3200, as
        // the second stays at x = 1920.
        std::vector<std::string> layout = {"--fb", std::to_string(ScreenWidthOf(left)) + "x" +
                                                       std::to_string(ScreenHeightOf(left))};
        for (size_t i = 0; i < slots.size(); ++i) {
            const std::string output = "DUMMY" + std::to_string(i);
            if (!slots[i]) {
                // An empty slot has to be switched off by name, since xrandr leaves outputs that
                // the command does not mention as they are.
                layout.insert(layout.end(), {"--output", output, "--off"});
                continue;
            }
            const Monitor& m = *slots[i];
            // No mode is made here. A size that this output was not given by PlaceMonitors makes
            // xrandr fail, and the call throws.
            layout.insert(layout.end(), {"--output", output, "--mode", "zorv" + SizeName(m),
                                         "--pos", std::to_string(m.x) + "x" + std::to_string(m.y)});
            if (m.primary) {
                layout.push_back("--primary");
            }
        }
        Xrandr(display, layout, where);
    }
    WaitForMonitors(display, left, where);
}

void PlaceOutputsAgain(const std::string& display, const std::vector<Monitor>& monitors,
                       std::source_location where)
{
    // Sends the layout alone, since the modes stay on the server from PlaceMonitors; making them
    // again would fail on their names.
    Xrandr(display, OutputLayout(monitors), where);
    WaitForMonitors(display, monitors, where);
}

} // namespace e2e
