#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "common/window/FormDesign.h"
#include "platform/rules/DeviceUnits.h"
#include "platform/rules/MonitorPlacement.h"
#include "platform/rules/PixelRect.h"

// What a top-level window asks of the window manager as it is taken on, decided from the
// form's design and what the server says of the screen: where it is made and at which size,
// the states it starts in, the title bar's functions and whom it is kept in front of. The X
// layer writes these before the map, all in one batch.

// What the start knows of the screen and of the program's other windows.
struct WindowStartFacts {
    double twipsPerPixel = 15;
    PixelRect screen{};
    // In the server's order (the indices full-screen monitors are named by); empty: the screen
    // is one monitor.
    std::vector<PixelRect> monitors{};
    // The current desktop's work area, one box over all monitors; none where the window
    // manager gives none.
    std::optional<PixelRect> desktopWorkArea{};
    int pointerX = 0;
    int pointerY = 0;
    // Where the program's main window is on the screen, while it is shown.
    std::optional<PixelRect> mainWindowPlace{};
    // The program's main window is a display, shown full screen.
    bool mainWindowFullScreen = false;
    // Every window keeps its taskbar entry, whatever its design (UnheardRequests).
    bool everyWindowOnTaskbar = false;
};

// _MOTIF_WM_HINTS' part the layer sets: the title bar's functions and its decorations. Move
// and close are always given.
struct TitleBarFunctions {
    bool resize = false;
    bool minimize = false;
    bool maximize = false;
    bool operator==(const TitleBarFunctions&) const = default;
};

struct WindowStart {
    PixelRect place{}; // the whole window, menu bar included
    // The place is the program's own (USPosition), which every window manager honours; else
    // the window manager places it.
    bool programPosition = false;
    bool fixedSize = false; // minimum = maximum = the place's size
    bool fullScreen = false;
    bool maximized = false; // asked of the window manager as soon as it holds the window
    bool skipTaskbar = false;
    // Transient for the program's main window: a dialog over a full-screen display.
    bool owned = false;
    // No frame and no title bar at all.
    bool undecorated = false;
    // Set only where the design asks for less than an ordinary window's.
    std::optional<TitleBarFunctions> functions{};
};

// The menu bar's height, 25 pixels at 96 dpi, following the resolution.
inline int MenuBarPixels(const FormDesign& design, double twipsPerPixel)
{
    constexpr int menuBarTwips = 375;
    return design.menu.empty() ? 0 : PixelsFromTwips(menuBarTwips, twipsPerPixel);
}

// Borderless over the whole monitor: a display's main window.
inline bool IsFullScreenDesign(const FormDesign& design)
{
    return design.border == Border::Borderless && design.maximized;
}

namespace window_start_detail {

inline PixelRect FirstMonitor(const WindowStartFacts& facts)
{
    return facts.monitors.empty() ? facts.screen : facts.monitors.front();
}

inline std::vector<PixelRect> MonitorsOf(const WindowStartFacts& facts)
{
    return facts.monitors.empty() ? std::vector<PixelRect>{facts.screen} : facts.monitors;
}

} // namespace window_start_detail

inline WindowStart PlanWindowStart(const FormDesign& design, const WindowStartFacts& facts)
{
    using namespace window_start_detail;
    const std::vector<PixelRect> monitors = MonitorsOf(facts);
    const auto pointersMonitor = [&] {
        return MonitorAt(facts.pointerX, facts.pointerY, monitors).value_or(FirstMonitor(facts));
    };
    WindowStart start;
    start.place = {0, 0, std::max(PixelsFromTwips(design.clientWidth, facts.twipsPerPixel), 1),
                   std::max(PixelsFromTwips(design.clientHeight, facts.twipsPerPixel), 1) +
                       MenuBarPixels(design, facts.twipsPerPixel)};
    start.skipTaskbar = !design.showInTaskbar && !facts.everyWindowOnTaskbar;

    if (IsFullScreenDesign(design)) {
        // The pointer's monitor, at its size from the start, not only once the window manager
        // has made it full screen: some do that after the first map, when the first picture
        // is drawn. Given as the program's own position even at (0, 0): openbox and icewm
        // place a window without one by their own rule, on another monitor.
        const PixelRect monitor = pointersMonitor();
        start.place = monitor;
        start.programPosition = true;
        start.fullScreen = true;
        start.undecorated = true;
        start.skipTaskbar = !facts.everyWindowOnTaskbar;
        return start;
    }

    if (design.border == Border::Borderless) {
        start.undecorated = true;
    }
    if (design.border == Border::FixedDialog) {
        start.fixedSize = true;
        start.functions =
            TitleBarFunctions{.resize = false, .minimize = design.minButton, .maximize = false};
        // A dialog over a full-screen window of the program is kept in front of it: the
        // window manager stacks a transient window over its owner, whatever has the focus.
        start.owned = facts.mainWindowFullScreen && facts.mainWindowPlace.has_value();
    }
    start.maximized = design.maximized && design.border == Border::Sizable;

    if (design.startPosition == StartPosition::CenterScreen) {
        // On the work area of the program's monitor, the one holding most of its main window,
        // never merely the pointer's; the pointer's only where the main window is not shown.
        std::optional<PixelRect> monitor;
        if (facts.mainWindowPlace) {
            monitor = MonitorHoldingMost(*facts.mainWindowPlace, monitors);
        }
        const PixelRect programs = monitor.value_or(pointersMonitor());
        start.place = CentredIn(WorkAreaOf(programs, facts.desktopWorkArea), start.place.width,
                                start.place.height);
        // An explicit position, which the window manager honours as the user's.
        start.programPosition = true;
    }
    return start;
}
