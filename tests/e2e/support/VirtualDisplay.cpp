/*
 * Brings up a private X server, connects to it and, if asked, runs openbox on it until it really
 * manages windows. Each step needs the one before: the server reports its display number through a
 * pipe, the connection and openbox use that name, and the readiness checks use the connection.
 * State owns all of it and takes it down in reverse. Methods that talk to the server get their
 * connection from Connection(), which turns a dead or killed server into a test failure with the
 * server's stderr.
 */
#include "tests/e2e/support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "tests/e2e/support/InputDriver.h"
#include "tests/e2e/support/ScreenReader.h"
#include "tests/e2e/support/WindowInspector.h"
#include "tests/e2e/support/XInternal.h"

namespace e2e {

namespace {

// Called before anything is started, so a missing tool is reported by its package name and leaves
// no process behind.
std::string Require(const std::string& program, const std::string& package,
                    std::source_location where)
{
    auto path = FindExecutable(program);
    if (!path) {
        Fail(program + " is not installed: the end-to-end tests need it (apt-get install " +
                 package + ")",
             where);
    }
    return *path;
}

// The server writes its display number and a newline to the descriptor once it accepts
// clients.
std::string ReadDisplayNumber(int fd, ChildProcess& server, const std::string& serverName,
                              std::source_location where)
{
    std::string text;
    // One deadline for the whole loop, so output that arrives in pieces does not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + DefaultTimeout();
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<Duration>(deadline -
                                                                std::chrono::steady_clock::now());
        if (left <= 0ms) {
            Fail(serverName + " did not report its display within " +
                     std::to_string(DefaultTimeout().count()) + " ms; its stderr:\n" +
                     server.Stderr(),
                 where);
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Nothing came in the time left; the check at the top of the loop then fails with the
        // server's stderr.
        if (ready <= 0) {
            continue;
        }
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero is end of file: no process holds the write end any more. That can only be seen
        // because the constructor closes its own copy before calling this.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // The pipe can close a moment before the process has ended; the short wait lets the
            // message name its exit status.
            server.TryWaitExit(1s);
            const auto status = server.Ended();
            Fail(serverName + " ended before reporting a display (" +
                     (status ? status->Describe() : std::string("still running")) +
                     "); its stderr:\n" + server.Stderr(),
                 where);
        }
        // The number may come in parts, so they are gathered until the newline: "9" and then "9\n"
        // give ":99".
        text.append(buffer, static_cast<size_t>(n));
    }
    return ":" + text.substr(0, text.find('\n'));
}

} // namespace

struct VirtualDisplay::State {
    DisplayOptions options;
    std::string name;
    std::optional<ChildProcess> server;
    std::optional<ChildProcess> windowManager;
    Display* connection = nullptr;
    // Set by KillServer, so that Connection() can tell a deliberate kill from a lost server.
    bool killed = false;
    // Doubled before each use and capped at 2 s: the probes wait 50, 100, 200, 400, 800, 1600 and
    // then 2000 ms, before scaling.
    Duration probeWait = 25ms;

    // Also runs when the VirtualDisplay constructor throws halfway, so each part may be absent.
    // The connection and openbox go first because both are clients of the server.
    ~State()
    {
        CloseConnection();
        if (windowManager) {
            windowManager->Terminate(2s);
        }
        if (server) {
            server->Terminate(3s);
        }
    }

    void CloseConnection()
    {
        if (!connection) {
            return;
        }
        // A dead connection is left alone: closing it would only raise the I/O error again.
        if (!x::ConnectionLost(connection)) {
            XCloseDisplay(connection);
        }
        x::ForgetConnection(connection);
        // Makes a second call harmless: after KillServer the destructor comes here again and
        // returns at the top.
        connection = nullptr;
    }

    // A window manager names a check window on the root, and that window must name itself in the
    // same property. The second look rules out a root property left behind by a window manager
    // that has gone.
    bool WindowManagerReady()
    {
        const Window root = DefaultRootWindow(connection);
        const Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", False);
        const auto onRoot = x::ReadLongs(connection, root, check, XA_WINDOW);
        if (!onRoot || onRoot->empty()) {
            return false;
        }
        const auto onChild = x::ReadLongs(connection, (*onRoot)[0], check, XA_WINDOW);
        return onChild && !onChild->empty() && (*onChild)[0] == (*onRoot)[0];
    }

    // True once the window manager has the window in its client list; a list that does not exist
    // yet counts as not listed.
    bool Listed(Window window)
    {
        const Atom clients = XInternAtom(connection, "_NET_CLIENT_LIST", False);
        const auto list = x::ReadLongs(connection, DefaultRootWindow(connection), clients, XA_WINDOW);
        return list && std::find(list->begin(), list->end(), window) != list->end();
    }

    // openbox announces itself before it handles map requests, and a window mapped in between
    // is never shown. So map a probe window until openbox frames one, then remove it again.
    bool ProbeWindowManaged()
    {
        // Short first tries: the usual case is a probe mapped too early, not a slow openbox.
        probeWait = std::min<Duration>(probeWait * 2, 2s);
        const Window root = DefaultRootWindow(connection);
        const Window probe = XCreateSimpleWindow(connection, root, 0, 0, 1, 1, 0, 0, 0);
        XStoreName(connection, probe, "zorv-e2e-probe");
        XMapWindow(connection, probe);
        // Xlib only queues requests; the sync gets the map request to the server before the clock
        // starts.
        XSync(connection, False);
        const auto deadline = std::chrono::steady_clock::now() + Scaled(probeWait);
        bool managed = false;
        while (!managed && std::chrono::steady_clock::now() < deadline) {
            managed = Listed(probe);
            if (!managed) {
                std::this_thread::sleep_for(5ms);
            }
        }
        // Destroyed even when it was not managed, so each retry maps a fresh window and gives
        // openbox a new map request.
        XDestroyWindow(connection, probe);
        XSync(connection, False);
        if (managed) {
            // Otherwise a test could still find the probe among the windows openbox lists.
            WaitUntil([&] { return !Listed(probe); }, "openbox to forget its probe window");
        }
        return managed;
    }
};

VirtualDisplay::VirtualDisplay(DisplayOptions options, std::source_location where)
    : state(std::make_unique<State>())
{
    // Comes before any connection is opened, because Xlib's default handlers end the whole test
    // process on an error.
    x::InstallHandlers();
    state->options = options;
    const bool nested = !options.nestedIn.empty();
    const std::string serverName = nested ? "Xephyr" : "Xvfb";
    const std::string serverPath = nested ? Require("Xephyr", "xserver-xephyr", where)
                                          : Require("Xvfb", "xvfb", where);
    const std::string openbox =
        options.windowManager ? Require("openbox", "openbox", where) : std::string();

    int fds[2];
    // Close-on-exec keeps the pipe out of other children; the server gets the write end through
    // inheritedFd.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        Fail(std::string("pipe2: ") + strerror(errno), where);
    }
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    // Xvfb names its screen and depth; Xephyr takes the depth of the display it is shown on.
    std::vector<std::string> args = {"-displayfd", std::to_string(fds[1])};
    if (nested) {
        args.insert(args.end(), {"-screen", size});
    } else {
        // For 1024 by 768 this gives "-screen 0 1024x768x24".
        args.insert(args.end(), {"-screen", "0", size + "x24"});
    }
    args.insert(args.end(), {"-dpi", std::to_string(options.dpi), "-nolisten", "tcp"});
    try {
        state->server.emplace(serverPath,
                              LaunchOptions{.args = args,
                                            .display = nested ? std::optional(options.nestedIn)
                                                              : std::nullopt,
                                            .inheritedFd = fds[1]},
                              where);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // While this copy is open, a server that dies would not show as end of file, and the read
    // would wait for the full timeout.
    close(fds[1]);
    try {
        state->name = ReadDisplayNumber(fds[0], *state->server, serverName, where);
    } catch (...) {
        close(fds[0]);
        throw;
    }
    close(fds[0]);

    state->connection = XOpenDisplay(state->name.c_str());
    if (!state->connection) {
        Fail("cannot connect to the new X server " + state->name + "; its stderr:\n" +
                 state->server->Stderr(),
             where);
    }
    x::WatchConnection(state->connection);

    if (options.windowManager) {
        state->windowManager.emplace(
            openbox, LaunchOptions{.args = {"--sm-disable"}, .display = state->name}, where);
        WaitUntil(
            [&] {
                // Checked on each poll, so an openbox that has died fails at once with its exit
                // status instead of after the timeout.
                if (!state->windowManager->Running()) {
                    Fail("openbox ended on " + state->name + " (" +
                             state->windowManager->Ended()->Describe() + "); its stderr:\n" +
                             state->windowManager->Stderr(),
                         where);
                }
                // The probe runs only once openbox has announced itself, as it maps a window and
                // may wait for seconds.
                return state->WindowManagerReady() && state->ProbeWindowManaged();
            },
            "openbox to manage " + state->name, DefaultTimeout(),
            [&] { return "; its stderr:\n" + state->windowManager->Stderr(); }, where);
    }
}

VirtualDisplay::~VirtualDisplay() = default;

const std::string& VirtualDisplay::Name() const { return state->name; }
int VirtualDisplay::Width() const { return state->options.width; }
int VirtualDisplay::Height() const { return state->options.height; }

// Runs xrandr on this display and then waits until the root window has the new size, since the
// command's success alone is not taken as proof.
void VirtualDisplay::ResizeScreen(int width, int height, std::source_location where)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    ChildProcess xrandr("xrandr", LaunchOptions{.args = {"-s", size}, .display = state->name},
                        where);
    const ExitStatus status = xrandr.WaitExit();
    if (status != ExitStatus::Exited(0)) {
        Fail("xrandr -s " + size + " failed on " + state->name + " (" + status.Describe() +
                 "): " + xrandr.Stderr(),
             where);
    }
    const auto rootSize = [&] {
        XWindowAttributes root{};
        // Connection() is asked on each poll, so a server that dies during the resize is reported
        // as such.
        XGetWindowAttributes(Connection(where), Root(), &root);
        return std::pair(root.width, root.height);
    };
    WaitUntil([&] { return rootSize() == std::pair(width, height); },
              "the screen of " + state->name + " at " + size, DefaultTimeout(), where);
    // Updated last, so Width and Height keep the old size if the resize fails.
    state->options.width = width;
    state->options.height = height;
}
bool VirtualDisplay::HasWindowManager() const { return state->options.windowManager; }

// The caller owns the process; the display keeps no record of it and does not end it.
ChildProcess VirtualDisplay::Launch(const std::string& program, std::vector<std::string> args,
                                    std::source_location where) const
{
    return ChildProcess(program, LaunchOptions{.args = std::move(args), .display = state->name},
                        where);
}

void VirtualDisplay::KillServer(int signal)
{
    // Closed while the server still runs, so the kill raises no I/O error on this connection.
    // Name() stays valid afterwards, but whatever needs Connection() fails.
    state->CloseConnection();
    state->killed = true;
    state->server->Signal(signal);
    state->server->WaitExit();
}

bool VirtualDisplay::ServerRunning() { return state->server->Running(); }
ChildProcess& VirtualDisplay::ServerProcess() { return *state->server; }

ChildProcess* VirtualDisplay::WindowManagerProcess()
{
    return state->windowManager ? &*state->windowManager : nullptr;
}

_XDisplay* VirtualDisplay::Connection(std::source_location where) const
{
    // Must come before the next check: KillServer also clears the connection, which would
    // otherwise be reported as lost.
    if (state->killed) {
        Fail("the X server " + state->name + " was killed by the test", where);
    }
    if (!state->connection || x::ConnectionLost(state->connection)) {
        Fail("lost the connection to the X server " + state->name + " (" +
                 (state->server->Running() ? std::string("still running")
                                           : state->server->Ended()->Describe()) +
                 "); its stderr:\n" + state->server->Stderr(),
             where);
    }
    return state->connection;
}

XWindow VirtualDisplay::Root() const { return DefaultRootWindow(Connection()); }

XAtom VirtualDisplay::Intern(const std::string& name) const
{
    // False makes the server create an atom that does not exist yet, rather than return None.
    return XInternAtom(Connection(), name.c_str(), False);
}

std::string VirtualDisplay::AtomName(XAtom atom) const
{
    Display* display = Connection();
    // An unknown atom raises an X error; the trap covers it, and the missing text gives an empty
    // string.
    x::ErrorTrap trap(display);
    char* text = XGetAtomName(display, atom);
    trap.Finish();
    std::string result = text ? text : "";
    if (text) {
        XFree(text);
    }
    return result;
}

void VirtualDisplay::Sync() const
{
    XSync(Connection(), False);
    Connection(); // a sync that met a dead server fails here, not later
}

WindowInspector VirtualDisplay::Windows() const { return WindowInspector(*this); }
InputDriver VirtualDisplay::Input() const { return InputDriver(*this); }
ScreenReader VirtualDisplay::Screen() const { return ScreenReader(*this); }

} // namespace e2e
