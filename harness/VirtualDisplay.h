#pragma once

#include <signal.h>

#include <memory>
#include <ostream>
#include <string>

#include "harness/Monitors.h"
#include "harness/Process.h"

// Xlib's Display, without pulling Xlib's macros (None, Bool, Status...) into every test.
struct _XDisplay;

namespace e2e {

using XWindow = unsigned long; // an X window id, as Xlib's Window
using XAtom = unsigned long;   // as Xlib's Atom

class WindowInspector;
class InputDriver;
class ScreenReader;
class WaylandCompositor;

// The window managers users run, each started as it runs headless (see VirtualDisplay.cpp).
// Under weston the programs' X server is its XWayland, and the virtual server only shows
// weston's output and takes the input. The Wayland desktops (mutter as a Wayland compositor,
// gnome-shell, kwin_wayland) run headless with no X server of the harness's: the programs' server
// is their Xwayland, and input and screen go through the compositor (WaylandCompositor.h).
enum class WindowManager {
    Openbox,
    Xfwm4,
    Metacity,
    Icewm,
    Fluxbox,
    Kwin,
    Mutter,
    Weston,
    MutterWayland,
    GnomeShell,
    KwinWayland,
    // Tiling window managers, and the desktops of Enlightenment, MATE and Cinnamon.
    I3,
    Enlightenment,
    Marco,
    Muffin,
    Awesome,
    Bspwm,
    // sway, headless, through its Xwayland (WaylandCompositor.h); not yet among the desktops
    // every behaviour is checked under (desktops_test.cpp says what stands in the way).
    Sway,
};
// The desktops suite's rows. Enlightenment, muffin, awesome and bspwm are started by the
// harness but are no rows yet: some of their cases still fail.
inline constexpr WindowManager kWindowManagers[] = {
    WindowManager::Openbox,    WindowManager::Xfwm4,       WindowManager::Metacity,
    WindowManager::Icewm,      WindowManager::Fluxbox,     WindowManager::Kwin,
    WindowManager::Mutter,     WindowManager::Weston,      WindowManager::MutterWayland,
    WindowManager::GnomeShell, WindowManager::KwinWayland, WindowManager::I3,
    WindowManager::Marco};
// The program's name: "openbox", "kwin_x11"...; a Wayland desktop's row name:
// "mutter_wayland".
std::string NameOf(WindowManager manager);
// Whether it is a Wayland desktop, which brings the programs' X server (Xwayland) with it.
bool IsWaylandDesktop(WindowManager manager);
std::ostream& operator<<(std::ostream& out, WindowManager manager);

struct DisplayOptions {
    int width = 1024;
    int height = 768;
    bool windowManager = true; // run a window manager on the server
    WindowManager manager = WindowManager::Openbox;
    int dpi = 96; // the resolution the server reports
    // Empty: a server of its own (Xvfb), whose screen keeps its size. A display's name: a
    // nested server (Xephyr) shown in a window there, whose screen can change its size
    // (ResizeScreen).
    std::string nestedIn = {};
    // Several monitors, on one screen that holds them all (width and height follow it), set
    // before the window manager starts; none: one screen, one monitor.
    std::vector<Monitor> monitors = {};
    MonitorServer monitorServer = MonitorServer::Xvfb;
    // Xvfb only: a screen of the display's size for each depth given, ":N.0" first; the
    // programs and the harness's connection use screen 0.
    std::vector<int> screenDepths = {24};
    // Xvfb only: false starts it without the RENDER extension.
    bool render = true;
    // Xvfb only: false starts it without RandR.
    bool randr = true;
    // Xvfb only: the server lets in only clients with its cookie, kept in an authority file of
    // the display's own (Authority()) that its window manager, its programs and the harness's
    // connection are given. UntrustedAuthority() then gives a cookie the server holds
    // untrusted. Not with several monitors, under weston or a Wayland desktop.
    bool cookies = false;
    // Xvfb only: its screen kept in a file in this folder (Xvfb_screen0, in XWD format), which
    // can be read without asking the server.
    std::string framebufferDirectory = {};
};

// A private X server (Xvfb, or Xephyr when nested; on a free display number the server picks
// itself, so tests run in parallel) with, unless told otherwise, a window manager (openbox
// unless another is named) running on it, and the harness's own X connection to it. Everything it
// started is stopped when it is destroyed, however the test ended.
//
//     VirtualDisplay display({.width = 800, .height = 600});
//     ChildProcess app = display.Launch(ZORV2_PATH);
//     XWindow main = display.Windows().WaitForWindow("Title");
//     display.KillServer();                 // "display lost": the program should now end
//
// Programs under test get DISPLAY=display.Name(). Windows(), Input() and Screen() read and
// drive this display through the harness connection.
class VirtualDisplay {
public:
    explicit VirtualDisplay(DisplayOptions options = {},
                            std::source_location where = std::source_location::current());
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay();

    const std::string& Name() const; // ":N"
    int Width() const;
    int Height() const;
    // The screen's new size, set as a user's display settings would (RandR, through xrandr);
    // returns once the server has it. Only a nested server can change its size.
    void ResizeScreen(int width, int height,
                      std::source_location where = std::source_location::current());
    // Whether a window manager runs on it: asked for in the options, and not killed since
    // (a killed one leaves its properties on the root, which then no longer hold).
    bool HasWindowManager() const;
    // As set in the options: empty on a server with one monitor.
    const std::vector<Monitor>& Monitors() const;

    // With the cookies option: the authority file (XAUTHORITY) of a trusted client, and a new
    // one whose cookie the server holds untrusted, as a remote login often gets.
    const std::string& Authority() const;
    std::string
    UntrustedAuthority(std::source_location where = std::source_location::current()) const;

    // Starts a program with DISPLAY set to this server.
    ChildProcess Launch(const std::string& program, std::vector<std::string> args = {},
                        std::source_location where = std::source_location::current()) const;

    // Ends the X server now (SIGKILL by default, as a crash would). The harness closes its own
    // connection first; afterwards every call that needs the server fails.
    void KillServer(int signal = SIGKILL);
    bool ServerRunning();
    ChildProcess& ServerProcess();
    ChildProcess* WindowManagerProcess(); // nullptr without a window manager
    WindowManager Manager() const;
    // The window manager ended as a crash would end it (SIGKILL, with its session bus), and
    // started again: afresh once it is gone, or with --replace over the running one. Each
    // returns once the window manager has ended, or manages windows.
    void KillWindowManager();
    void StartWindowManager(bool replace = false,
                            std::source_location where = std::source_location::current());
    // Whether this window manager can take over from a running one (--replace).
    bool CanReplaceWindowManager() const;
    // Whether its _NET_CLIENT_LIST and _NET_CLIENT_LIST_STACKING leave out the window it took
    // on last (i3): its windows are then found by their WM_STATE.
    bool ClientListsLagBehind() const;

    // The harness's connection; fails once the server is gone.
    _XDisplay* Connection(std::source_location where = std::source_location::current()) const;
    XWindow Root() const;
    // Where the screen is read and the input goes: the same server, except under weston, whose
    // output shows on the virtual server at (0, 0) and whose input comes from it.
    _XDisplay* ScreenConnection(std::source_location where = std::source_location::current()) const;
    XWindow ScreenRoot() const;
    XAtom Intern(const std::string& name) const;
    std::string AtomName(XAtom atom) const;
    // Round trip: everything the harness sent has been processed by the server.
    void Sync() const;

    // The Wayland desktop the programs' server belongs to; nullptr on an X server of the
    // harness's own.
    WaylandCompositor* Compositor() const;

    WindowInspector Windows() const;
    InputDriver Input() const;
    ScreenReader Screen() const;

private:
    void StartXorgArguments(std::vector<std::string>& args, std::source_location where);

    struct State;
    std::unique_ptr<State> state;
};

} // namespace e2e
