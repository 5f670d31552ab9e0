#pragma once

// XcbPlatform: the programs' interface (common/window/Platform.h) on the new X layer's rooms.
// It owns the connection and what hangs off it: the text and the keyboard, asked among the
// start's second batch with the pointer (where a window is made); the window builder; one
// retained canvas per window, flushed together at each turn of the loop; and the loop, whose
// handlers are the windows and whose timers are their designs'.
//
// The start waits as the connection's does (three times where a window manager's check is
// named, else twice, the pointer's answer then read at the first window) and nothing more
// before the first picture: the canvas asks its picture ahead, the keymap waits for the first
// key.
//
// Each window is its design's top-level window as the builder makes it, its drawing area the
// whole window below the menu bar's height. A design's menu bar is drawn at the top and
// answers its keys and clicks (widgets/MenuBar.h): its choices reach the form as commands, a
// close request waits while its menus are open, and the end lets go of their pointer grab.
// A design's labels and buttons stand in windows of their own over the drawing area
// (widgets/DesignControls.h): a button's access key, Space while it has the focus and a click
// released over it reach the form as its command, and the form hears none of those keys.
// What the window managers need afterwards is the window policy's
// (xcb/WindowPolicy.h): each window asked to the front at its first map (focused here where
// no window manager runs), its states kept, a display out of full screen at its design size,
// a display and its dialog shown again when minimized or withdrawn, a window destroyed by
// another client closed as by its close box.
// Show on a shown window brings it to the front; a dialog is made on the monitor its program's
// main window is on as last seen, over a display it is kept in front of, on the monitors and
// work area as they are now. A window is active at its first map and when focus comes to it
// from another of the program's (rules/ActivationRule.h).
//
// Given a window (a screensaver manager's, GivenWindow), the first window made is that one,
// drawn into as ForeignWindow.h says, and SIGTERM ends the program with status 0 from the loop
// (TermSignal.h); the window missing throws ForeignWindowMissing from the constructor.
//
//     XcbPlatform platform("e2e_drawing_form", nullptr);  // DisplayUnavailable: no display
//     Program program(platform);
//     ShowForm<MainForm>();
//     program.Run();

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/window/CommandLine.h"
#include "common/window/Numbers.h"
#include "common/window/Platform.h"

class XcbPlatform final : public Platform {
public:
    // Opens the display named (nullptr: DISPLAY's) and takes the start's replies; throws
    // DisplayUnavailable (platform/xcb/Connection.h) where it cannot be opened. `program`
    // names the windows' class and begins the lines said on standard error; `icon` is the
    // program's table for its windows (_NET_WM_ICON's layout).
    XcbPlatform(std::string program, const char* displayName,
                std::span<const unsigned long> icon = {},
                std::optional<GivenWindow> drawIn = std::nullopt);
    ~XcbPlatform() override;
    XcbPlatform(const XcbPlatform&) = delete;
    XcbPlatform& operator=(const XcbPlatform&) = delete;

    std::unique_ptr<PlatformWindow> CreateWindow(const FormDesign& design,
                                                 WindowListener& listener) override;
    double TwipsPerPixel() const override;
    void PumpEvents() override;
    void RunEventLoop() override;
    [[noreturn]] void EndProgram() override;
    float NextRandom() override { return random_.Next(); }

    struct Rooms;
    class Window;

private:
    std::unique_ptr<Rooms> rooms_;
    RandomSequence random_;
};
