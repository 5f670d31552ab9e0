#include "harness/VirtualDisplay.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>

#include "harness/InputDriver.h"
#include "harness/ScreenReader.h"
#include "harness/WaylandCompositor.h"
#include "harness/WindowInspector.h"
#include "harness/XInternal.h"

namespace e2e {

namespace {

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

// The server's cookie: 16 random bytes, the size of the local cookies X clients use.
std::string RandomCookie(std::source_location where)
{
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string cookie(16, '\0');
    if (!random.read(cookie.data(), static_cast<std::streamsize>(cookie.size()))) {
        Fail("cannot read /dev/urandom for a server's cookie", where);
    }
    return cookie;
}

// An authority file of one entry, for any host (the wildcard family) and the display's number:
// each field its 16-bit length, most significant byte first, then its bytes.
void WriteAuthority(const std::string& path, const std::string& number, const std::string& cookie,
                    std::source_location where)
{
    std::string record;
    const auto field = [&](const std::string& bytes) {
        record.push_back(static_cast<char>(bytes.size() >> 8));
        record.push_back(static_cast<char>(bytes.size() & 0xFF));
        record += bytes;
    };
    record += "\xFF\xFF"; // FamilyWild
    field("");
    field(number);
    field("MIT-MAGIC-COOKIE-1");
    field(cookie);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!(file << record) || !file.flush()) {
        Fail("cannot write the authority file " + path, where);
    }
}

// A child's stderr as a failure quotes it: its last lines only. A server that cannot start may
// say so on a hundred thousand lines (Xvfb that cannot make its socket tries every display
// number in turn, three lines each), and every test that fails quotes it.
std::string StderrTail(const std::string& text)
{
    constexpr size_t kLines = 30;
    constexpr size_t kBytes = 6000;
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n') {
        --end;
    }
    if (end == 0) {
        return "its stderr is empty";
    }
    // The last kLines lines, and of those no more than the last kBytes.
    size_t start = 0;
    size_t newlines = 0;
    for (size_t i = end; i > 0; --i) {
        if (text[i - 1] == '\n' && ++newlines == kLines) {
            start = i;
            break;
        }
    }
    start = std::max(start, end > kBytes ? end - kBytes : size_t{0});
    if (start == 0) {
        return "its stderr:\n" + text.substr(0, end);
    }
    const auto lines = [&](size_t from) {
        return std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                          text.begin() + static_cast<std::ptrdiff_t>(end), '\n') + 1;
    };
    return "the last " + std::to_string(lines(start)) + " of the " + std::to_string(lines(0)) +
           " lines of its stderr:\n" + text.substr(start, end - start);
}

// Why an X server ended, in one line: what it names after "Fatal server error:", and where it
// could not make its socket, the folder that refused it.
std::string WhyServerEnded(const std::string& text)
{
    const std::string fatal = "Fatal server error:";
    const size_t at = text.rfind(fatal);
    if (at == std::string::npos) {
        return "";
    }
    std::string reason = text.substr(at + fatal.size());
    for (size_t mark; (mark = reason.find("(EE)")) != std::string::npos;) {
        reason.erase(mark, 4);
    }
    const size_t first = reason.find_first_not_of(" \t\n");
    reason = first == std::string::npos ? "" : reason.substr(first);
    reason = reason.substr(0, reason.find('\n'));
    reason.erase(reason.find_last_not_of(" \t") + 1);
    const char* socketFolder = "/tmp/.X11-unix";
    if (reason.find("socket") != std::string::npos && access(socketFolder, W_OK) != 0) {
        reason += std::string(" (") + socketFolder + ", where X servers make their sockets: " +
                  strerror(errno) + ")";
    }
    return reason;
}

// The server writes its display number and a newline to the descriptor once it accepts
// clients.
constexpr int kFirstDisplayNumber = 33;
constexpr int kDisplayNumbers = 900;

std::string ReadDisplayNumber(int fd, ChildProcess& server, const std::string& serverName,
                              std::source_location where)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + DefaultTimeout();
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<Duration>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) {
            Fail(serverName + " did not report its display within " +
                     std::to_string(DefaultTimeout().count()) + " ms; " +
                     StderrTail(server.Stderr()),
                 where);
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            continue;
        }
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            server.TryWaitExit(1s);
            const auto status = server.Ended();
            const std::string log = server.Stderr();
            const std::string why = WhyServerEnded(log);
            Fail(serverName + " ended before reporting a display (" +
                     (status ? status->Describe() : std::string("still running")) + ")" +
                     (why.empty() ? "" : ": " + why) + "\n" + StderrTail(log),
                 where);
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return ":" + text.substr(0, text.find('\n'));
}

// How each window manager runs headless. Those that talk to a desktop session get a session
// bus of their own; kwin_x11 composites unless told not to, which the virtual server cannot
// show.
struct ManagerLaunch {
    WindowManager manager;
    const char* program;
    const char* package;
    std::vector<std::string> args;
    const char* replace; // the option to take over from a running one; nullptr: none
    bool sessionBus;
    std::vector<std::pair<std::string, std::string>> environment;
    // Files written to a folder of the display's own, named "{dir}" in the arguments and
    // the files: a configuration that keeps the window manager to itself.
    std::vector<std::pair<std::string, std::string>> files = {};
    // The row's name where it is not the program's.
    const char* row = nullptr;
    // Its client lists name the windows as they were one change before: the newest is
    // missing until the next one.
    bool listsLagBehind = false;
};

const std::vector<ManagerLaunch>& ManagerLaunches()
{
    static const std::vector<ManagerLaunch> launches = {
        {WindowManager::Openbox, "openbox", "openbox", {"--sm-disable"}, "--replace", false, {}},
        {WindowManager::Xfwm4, "xfwm4", "xfwm4", {"--sm-client-disable"}, "--replace", true, {}},
        {WindowManager::Metacity, "metacity", "metacity", {"--sm-disable"}, "--replace", true, {}},
        {WindowManager::Icewm, "icewm", "icewm", {}, "--replace", false, {}},
        // fluxbox has its helper set the desktop's wallpaper, which opens a message window
        // where no program to set it with is installed: a helper of ours sets none.
        {WindowManager::Fluxbox,
         "fluxbox",
         "fluxbox",
         {"-rc", "{dir}/init"},
         nullptr,
         false,
         {{"PATH", "{dir}:{PATH}"}},
         {{"init", ""}, {"fbsetbg", "#!/bin/sh\nexit 0\n"}}},
        {WindowManager::Kwin,
         "kwin_x11",
         "kwin-x11",
         {},
         "--replace",
         true,
         {{"KWIN_COMPOSE", "N"}}},
        {WindowManager::Mutter,
         "mutter",
         "mutter",
         {"--x11", "--sm-disable"},
         "--replace",
         true,
         {}},
        // Weston is started apart: it brings the programs' X server with it, and its own
        // window manager for that server cannot be replaced.
        {WindowManager::Weston, "weston", "weston", {}, nullptr, false, {}},
        // The Wayland desktops are started apart too (WaylandCompositor), and named by their
        // row: the program alone would not tell mutter on X11 from mutter on Wayland.
        {WindowManager::MutterWayland, "mutter_wayland", "mutter", {}, nullptr, false, {}},
        {WindowManager::GnomeShell, "gnome_shell", "gnome-shell", {}, nullptr, false, {}},
        {WindowManager::KwinWayland, "kwin_wayland", "kwin-wayland", {}, nullptr, false, {}},
        // Tiling window managers and three more desktops. i3 on a configuration of the
        // harness's own: its default one binds Alt with letters the programs take as access
        // keys, and starts a wizard that takes the keyboard. Its socket in the display's
        // folder, named by i3 after its process: one taking over binds its own beside the
        // running one's.
        {WindowManager::I3,
         "i3",
         "i3-wm",
         {"-c", "{dir}/i3.config"},
         "--replace",
         false,
         {{"XDG_RUNTIME_DIR", "{dir}"}},
         {{"i3.config", "# i3 config file (v4)\n"
                        "font pango:monospace 8\n"}},
         nullptr,
         true},
        // Enlightenment keeps its configuration in the home folder, which is the display's
        // own: its standard profile, named, skips the wizard of a first start.
        {WindowManager::Enlightenment,
         "enlightenment_start",
         "enlightenment",
         {},
         nullptr,
         true,
         {{"HOME", "{dir}"}, {"E_CONF_PROFILE", "standard"}},
         {},
         "enlightenment"},
        {WindowManager::Marco, "marco", "marco", {"--sm-disable"}, "--replace", true, {}},
        {WindowManager::Muffin, "muffin", "muffin", {"--sm-disable"}, "--replace", true, {}},
        // awesome on its default configuration, with its bar.
        {WindowManager::Awesome, "awesome", "awesome", {}, "--replace", false, {}},
        // bspwm on the first lines of its example configuration, without the key daemon it
        // starts.
        {WindowManager::Bspwm,
         "bspwm",
         "bspwm",
         {"-c", "{dir}/bspwmrc"},
         nullptr,
         false,
         {{"BSPWM_SOCKET", "{dir}/bspwm-socket"}},
         {{"bspwmrc", "#!/bin/sh\n"
                      "bspc monitor -d I II III IV V\n"
                      // As users' configurations keep their windows over a restart.
                      "bspc wm --adopt-orphans\n"
                      "bspc config border_width 2\n"
                      "bspc config window_gap 12\n"}}},
        {WindowManager::Sway, "sway", "sway", {}, nullptr, false, {}},
    };
    return launches;
}

const ManagerLaunch& LaunchOf(WindowManager manager)
{
    for (const ManagerLaunch& launch : ManagerLaunches()) {
        if (launch.manager == manager) {
            return launch;
        }
    }
    Fail("no launch for window manager " + std::to_string(static_cast<int>(manager)));
}

} // namespace

std::string NameOf(WindowManager manager)
{
    const ManagerLaunch& launch = LaunchOf(manager);
    return launch.row ? launch.row : launch.program;
}

bool IsWaylandDesktop(WindowManager manager)
{
    return manager == WindowManager::MutterWayland || manager == WindowManager::GnomeShell ||
           manager == WindowManager::KwinWayland || manager == WindowManager::Sway;
}

std::ostream& operator<<(std::ostream& out, WindowManager manager)
{
    return out << NameOf(manager);
}

struct VirtualDisplay::State {
    DisplayOptions options;
    std::string name;
    std::optional<ChildProcess> server;
    std::optional<ChildProcess> windowManager;
    bool windowManagerKilled = false; // by KillWindowManager, and not started again since
    // A Wayland desktop in place of both: the programs' server is its Xwayland.
    std::unique_ptr<WaylandCompositor> compositor;
    Display* connection = nullptr;
    // Under weston: the virtual server that shows weston's output (the programs' server is
    // weston's XWayland), and weston's runtime folder.
    Display* screenConnection = nullptr;
    std::string runtimeDir;
    std::string authority; // with the cookies option: the trusted clients' authority file
    std::string cookie;
    bool killed = false;
    Duration probeWait = 25ms;

    ~State()
    {
        CloseConnections();
        // Killed, not asked to end: kwin_x11 dies in its shutdown once the server goes, and its
        // crash handler starts it again outside our reach, on whichever server takes this
        // display's number next (seen managing another test's windows).
        if (windowManager) {
            windowManager->Kill();
        }
        if (server) {
            server->Terminate(3s);
        }
        compositor.reset();
        if (!runtimeDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(runtimeDir, ignored);
        }
    }

    static void Close(Display*& display)
    {
        if (!display) {
            return;
        }
        // A dead connection is left alone: closing it would only raise the I/O error again.
        if (!x::ConnectionLost(display)) {
            XCloseDisplay(display);
        }
        x::ForgetConnection(display);
        display = nullptr;
    }

    void CloseConnections()
    {
        if (screenConnection == connection) {
            screenConnection = nullptr;
        }
        Close(screenConnection);
        Close(connection);
    }

    // XAUTHORITY set for the children the display starts.
    std::vector<std::pair<std::string, std::string>> ChildEnvironment() const
    {
        if (authority.empty()) {
            return {};
        }
        return {{"XAUTHORITY", authority}};
    }

    Display* Open(const std::string& display, std::source_location where)
    {
        // Xlib reads the cookie from XAUTHORITY as it connects: set for that moment only, so
        // the test's other connections keep theirs.
        const char* inherited = getenv("XAUTHORITY");
        const std::optional<std::string> previous =
            inherited ? std::optional<std::string>(inherited) : std::nullopt;
        if (!authority.empty()) {
            setenv("XAUTHORITY", authority.c_str(), 1);
        }
        Display* opened = XOpenDisplay(display.c_str());
        if (!authority.empty()) {
            if (previous) {
                setenv("XAUTHORITY", previous->c_str(), 1);
            } else {
                unsetenv("XAUTHORITY");
            }
        }
        if (!opened) {
            Fail("cannot connect to the new X server " + display + "; " +
                     StderrTail(ServerProcess().Stderr()),
                 where);
        }
        x::WatchConnection(opened);
        return opened;
    }

    // The programs' server: Xvfb or Xephyr, or the Wayland desktop that runs Xwayland.
    ChildProcess& ServerProcess() { return compositor ? compositor->Process() : *server; }
    ChildProcess& ManagerProcess() { return compositor ? compositor->Process() : *windowManager; }

    // A window manager marks each window it takes on with WM_STATE; most also list it.
    bool Managed(Window window)
    {
        const Atom wmState = XInternAtom(connection, "WM_STATE", False);
        const auto state = x::ReadLongs(connection, window, wmState, wmState);
        return (state && !state->empty()) || Listed(window);
    }

    bool Listed(Window window)
    {
        const Atom clients = XInternAtom(connection, "_NET_CLIENT_LIST", False);
        const auto list =
            x::ReadLongs(connection, DefaultRootWindow(connection), clients, XA_WINDOW);
        return list && std::find(list->begin(), list->end(), window) != list->end();
    }

    // Window managers announce themselves before they handle map requests, and a window
    // mapped in between is never shown. So map a probe window until one is taken on, then
    // remove it again.
    bool ProbeWindowManaged()
    {
        // Short first tries: the usual case is a probe mapped too early, not a slow start.
        probeWait = std::min<Duration>(probeWait * 2, 2s);
        const Window root = DefaultRootWindow(connection);
        const Window probe = XCreateSimpleWindow(connection, root, 0, 0, 1, 1, 0, 0, 0);
        XStoreName(connection, probe, "zorv-e2e-probe");
        XMapWindow(connection, probe);
        XSync(connection, False);
        const auto deadline = std::chrono::steady_clock::now() + Scaled(probeWait);
        bool managed = false;
        while (!managed && std::chrono::steady_clock::now() < deadline) {
            managed = Managed(probe);
            if (!managed) {
                std::this_thread::sleep_for(5ms);
            }
        }
        XDestroyWindow(connection, probe);
        XSync(connection, False);
        if (managed) {
            // Left out of the list before the tests read it. A window manager being replaced
            // may have listed the probe and left the list behind as it went, naming a window
            // that no longer exists, until its successor next writes it: that is waited for a
            // while, not required.
            const auto forgetBy = std::chrono::steady_clock::now() + Scaled(2s);
            while (Listed(probe) && std::chrono::steady_clock::now() < forgetBy) {
                std::this_thread::sleep_for(5ms);
            }
        }
        return managed;
    }

    // Whether the window manager came to manage the display; false if it ended first.
    bool WaitUntilManaging(std::source_location where, bool failIfEnded = true)
    {
        const std::string program = NameOf(options.manager);
        probeWait = 25ms;
        bool ended = false;
        ChildProcess& manager = ManagerProcess();
        WaitUntil(
            [&] {
                if (!manager.Running()) {
                    if (failIfEnded) {
                        Fail(program + " ended on " + name + " (" + manager.Ended()->Describe() +
                                 "); " + StderrTail(manager.Stderr()),
                             where);
                    }
                    return ended = true;
                }
                // The probe alone: a window manager that hands over may still remove its
                // announcement after the one taking over has made it.
                return ProbeWindowManaged();
            },
            program + " to manage " + name, DefaultTimeout(),
            [&] { return "; " + StderrTail(manager.Stderr()); }, where);
        return !ended;
    }

    void StartWindowManager(bool replace, std::source_location where)
    {
        const ManagerLaunch& launch = LaunchOf(options.manager);
        const std::string program = Require(launch.program, launch.package, where);
        if (!launch.files.empty() && runtimeDir.empty()) {
            MakeRuntimeDir(where);
        }
        const auto expand = [&](std::string text) {
            const char* path = getenv("PATH");
            for (const auto& [name, value] :
                 {std::pair<std::string, std::string>{"{dir}", runtimeDir},
                  {"{PATH}", path ? path : "/usr/bin:/bin"}}) {
                for (size_t at; (at = text.find(name)) != std::string::npos;) {
                    text.replace(at, name.size(), value);
                }
            }
            return text;
        };
        for (const auto& [file, content] : launch.files) {
            const std::string path = runtimeDir + "/" + file;
            std::ofstream(path) << expand(content);
            if (content.starts_with("#!")) {
                std::filesystem::permissions(path, std::filesystem::perms::owner_exec,
                                             std::filesystem::perm_options::add);
            }
        }
        std::vector<std::pair<std::string, std::string>> environment = ChildEnvironment();
        for (const auto& [name, value] : launch.environment) {
            environment.emplace_back(name, expand(value));
        }
        std::vector<std::string> args;
        for (const std::string& arg : launch.args) {
            args.push_back(expand(arg));
        }
        if (replace) {
            args.push_back(launch.replace);
        }
        std::string path = program;
        if (launch.sessionBus) {
            args.insert(args.begin(), {"--", program});
            path = Require("dbus-run-session", "dbus", where);
        }
        std::optional<ChildProcess> previous = std::move(windowManager);
        // One that takes over waits a moment for the running one to let go, and gives up when
        // a loaded machine keeps that one longer: it is started again, as a user would.
        // Started again on a loaded machine, kwin_x11 was seen to end (status 0) before it
        // managed anything, and one taking over to give up waiting for the old one: such a
        // window manager is started once more, as a user would.
        constexpr int attempts = 5;
        for (int attempt = 1;; ++attempt) {
            windowManager.emplace(
                path, LaunchOptions{.args = args, .display = name, .environment = environment},
                where);
            if (previous) {
                WaitUntil([&] { return !previous->Running() || !windowManager->Running(); },
                          program + " --replace to end the running " + program, DefaultTimeout(),
                          [&] { return "; " + StderrTail(previous->Stderr()); }, where);
                if (previous->Running() && attempt < attempts) {
                    continue;
                }
            }
            if (WaitUntilManaging(where, attempt == attempts)) {
                if (options.manager == WindowManager::Enlightenment) {
                    CloseAcpiNotice(where);
                }
                return;
            }
        }
    }

    // Enlightenment starts where the system has ACPI and no acpid runs with a dialog saying
    // so, which takes the focus: closed, as a user would close it.
    void CloseAcpiNotice(std::source_location where)
    {
        if (!std::filesystem::exists("/proc/acpi") ||
            std::filesystem::exists("/var/run/acpid.socket")) {
            return;
        }
        std::optional<Window> notice;
        WaitUntil([&] { return (notice = ClientNamed("ACPI Error")).has_value(); },
                  "Enlightenment's dialog on the missing acpid", DefaultTimeout(), where);
        // Its own window: it takes no close request of a pager's, only the protocol's.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = *notice;
        event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(connection, *notice, False, NoEventMask, &event);
        XSync(connection, False);
        WaitUntil([&] { return !ClientNamed("ACPI Error"); },
                  "Enlightenment's dialog on the missing acpid closed", DefaultTimeout(), where);
    }

    std::optional<Window> ClientNamed(const std::string& wanted)
    {
        const Atom clients = XInternAtom(connection, "_NET_CLIENT_LIST", False);
        const auto list =
            x::ReadLongs(connection, DefaultRootWindow(connection), clients, XA_WINDOW);
        const Atom wmName = XInternAtom(connection, "WM_NAME", False);
        for (const unsigned long window : list.value_or(std::vector<unsigned long>{})) {
            x::ErrorTrap trap(connection);
            const auto name = x::ReadString(connection, window, wmName, AnyPropertyType);
            trap.Finish();
            if (name == wanted) {
                return window;
            }
        }
        return std::nullopt;
    }

    void MakeRuntimeDir(std::source_location where)
    {
        char folder[] = "/tmp/zorv-e2e-wm-XXXXXX";
        if (!mkdtemp(folder)) {
            Fail(std::string("mkdtemp: ") + strerror(errno), where);
        }
        runtimeDir = folder;
    }

    // Weston on the virtual server (its X11 output, software rendering), with XWayland: the
    // programs' server is weston's, which it names on its log once it listens.
    void StartWeston(std::source_location where)
    {
        const std::string weston = Require("weston", "weston", where);
        Require("Xwayland", "xwayland", where);
        MakeRuntimeDir(where);
        windowManager.emplace(
            weston,
            LaunchOptions{
                .args = {"--no-config", "--backend=x11-backend.so", "--use-pixman", "--xwayland",
                         "--idle-time=0", "--width=" + std::to_string(options.width),
                         "--height=" + std::to_string(options.height), "--socket=wayland-zorv"},
                .display = name,
                .environment = {{"XDG_RUNTIME_DIR", runtimeDir}, {"WAYLAND_DISPLAY", ""}}},
            where);
        const std::string listening = "xserver listening on display ";
        std::string log;
        WaitUntil(
            [&] {
                if (!windowManager->Running()) {
                    Fail("weston ended on " + name + " (" + windowManager->Ended()->Describe() +
                             "); " + StderrTail(windowManager->Stderr()),
                         where);
                }
                log = windowManager->Stderr();
                const size_t at = log.find(listening);
                return at != std::string::npos && log.find('\n', at) != std::string::npos;
            },
            "weston to start XWayland on " + name, DefaultTimeout(),
            [&] { return "; " + StderrTail(log); }, where);
        const size_t at = log.find(listening) + listening.size();
        const std::string xwayland = log.substr(at, log.find('\n', at) - at);
        screenConnection = connection;
        name = xwayland;
        // XWayland starts on the first connection.
        connection = Open(name, where);
        WaitUntilManaging(where);
        FollowThePointer();
        // The pointer weston draws is part of its output, where the other servers keep it
        // apart from what the screen reads back. Hidden over the programs' windows (weston
        // shows its own over its desktop and panel), it reads back alike.
        XFixesHideCursor(connection, DefaultRootWindow(connection));
        XSync(connection, False);
    }

    // Weston's X11 output takes the pointer's moves, not its place: it starts elsewhere, and
    // keeps whatever offset it started with. Across the whole screen and back, twice, both
    // stop at the same edge, and from then on move alike. They end at the far corner, away
    // from the panel's launcher, whose name would show over the windows below it.
    void FollowThePointer()
    {
        const int right = options.width - 1;
        const int bottom = options.height - 1;
        for (const auto& [x, y] : {std::pair(0, 0), {right, bottom}, {0, 0}, {right, bottom}}) {
            XTestFakeMotionEvent(screenConnection, -1, x, y, CurrentTime);
            XSync(screenConnection, False);
        }
    }
};

VirtualDisplay::VirtualDisplay(DisplayOptions options, std::source_location where)
    : state(std::make_unique<State>())
{
    x::InstallHandlers();
    state->options = options;
    if (options.windowManager && IsWaylandDesktop(options.manager)) {
        state->compositor = std::make_unique<WaylandCompositor>(options.manager, options.width,
                                                                options.height, where);
        state->name = state->compositor->XDisplay();
        state->connection = state->Open(state->name, where);
        state->screenConnection = state->connection;
        state->WaitUntilManaging(where);
        return;
    }
    const bool nested = !options.nestedIn.empty();
    const bool severalMonitors = !options.monitors.empty();
    // The tools that set monitors or sizes, and the Wayland desktops, are not given the cookie.
    if (options.cookies && (nested || severalMonitors || options.manager == WindowManager::Weston ||
                            IsWaylandDesktop(options.manager))) {
        Fail("a server that takes cookies is an Xvfb of one monitor, under an X11 window manager",
             where);
    }
    if (severalMonitors) {
        if (nested || options.manager == WindowManager::Weston) {
            Fail("several monitors are set on a server of the harness's own, under an X11 "
                 "window manager",
                 where);
        }
        options.width = ScreenWidthOf(options.monitors);
        options.height = ScreenHeightOf(options.monitors);
    }
    state->options = options;
    const bool xorg = severalMonitors && options.monitorServer == MonitorServer::XorgDummy;
    const std::string serverName = nested ? "Xephyr" : xorg ? "Xorg" : "Xvfb";
    const std::string serverPath = nested ? Require("Xephyr", "xserver-xephyr", where)
                                   : xorg ? Require("Xorg", "xserver-xorg-core", where)
                                          : Require("Xvfb", "xvfb", where);

    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    // Xvfb names its screen and depth; Xephyr takes the depth of the display it is shown on.
    std::vector<std::string> args;
    if (nested) {
        args.insert(args.end(), {"-screen", size});
    } else if (xorg) {
        StartXorgArguments(args, where);
    } else {
        for (std::size_t screen = 0; screen < options.screenDepths.size(); ++screen) {
            args.insert(args.end(), {"-screen", std::to_string(screen),
                                     size + "x" + std::to_string(options.screenDepths[screen])});
        }
        if (!options.render) {
            args.insert(args.end(), {"-extension", "RENDER"});
        }
        if (!options.randr) {
            args.insert(args.end(), {"-extension", "RANDR"});
        }
        if (options.cookies) {
            state->MakeRuntimeDir(where);
            state->authority = state->runtimeDir + "/authority";
            state->cookie = RandomCookie(where);
            WriteAuthority(state->authority, "0", state->cookie, where);
            args.insert(args.end(), {"-auth", state->authority});
        }
    }
    if (severalMonitors) {
        // Monitors set through RandR go with the server's last client, unless it never resets.
        args.push_back("-noreset");
    }
    args.insert(args.end(), {"-dpi", std::to_string(options.dpi), "-nolisten", "tcp"});
    if (!nested && !options.framebufferDirectory.empty()) {
        args.insert(args.end(), {"-fbdir", options.framebufferDirectory});
    }
    // A number of its own above those sway's Xwayland takes (0 to 32), which finds none free
    // on a machine where many tests' servers run; the server reports it through -displayfd.
    // The first tried is spread by the process, so that tests starting together seldom meet.
    for (int tried = 0;; ++tried) {
        const int number = kFirstDisplayNumber + (getpid() * 7 + tried) % kDisplayNumbers;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            Fail(std::string("pipe2: ") + strerror(errno), where);
        }
        std::vector<std::string> launched = {":" + std::to_string(number), "-displayfd",
                                             std::to_string(fds[1])};
        launched.insert(launched.end(), args.begin(), args.end());
        try {
            state->server.emplace(
                serverPath,
                LaunchOptions{.args = launched,
                              .display = nested ? std::optional(options.nestedIn) : std::nullopt,
                              .inheritedFd = fds[1]},
                where);
        } catch (...) {
            close(fds[0]);
            close(fds[1]);
            throw;
        }
        close(fds[1]);
        try {
            state->name = ReadDisplayNumber(fds[0], *state->server, serverName, where);
            close(fds[0]);
            break;
        } catch (const HarnessFailure&) {
            close(fds[0]);
            const std::string said = state->server->Stderr();
            const bool taken = said.find("already active") != std::string::npos ||
                               said.find("already running") != std::string::npos;
            if (!taken || tried + 1 >= kDisplayNumbers) {
                throw;
            }
            state->server.reset();
        }
    }
    if (options.cookies) {
        // The server took the cookie whatever the display's number; the clients look for it
        // under the number.
        WriteAuthority(state->authority, state->name.substr(1), state->cookie, where);
    }

    state->connection = state->Open(state->name, where);
    state->screenConnection = state->connection;
    if (severalMonitors) {
        PlaceMonitors(state->name, options.monitorServer, options.monitors, where);
    }
    if (!options.windowManager) {
        return;
    }
    if (options.manager == WindowManager::Weston) {
        state->StartWeston(where);
    } else {
        state->StartWindowManager(false, where);
    }
    if (xorg) {
        PlaceOutputsAgain(state->name, options.monitors, where);
    }
}

void VirtualDisplay::StartXorgArguments(std::vector<std::string>& args, std::source_location where)
{
    // Its configuration and log in a folder of its own: the system's are left alone.
    state->MakeRuntimeDir(where);
    const std::string config = state->runtimeDir + "/xorg.conf";
    std::ofstream(config) << DummyXorgConfig(state->options.width, state->options.height);
    args.insert(args.end(), {"-config", config, "-logfile", state->runtimeDir + "/Xorg.log",
                             "-novtswitch", "-sharevts"});
}

VirtualDisplay::~VirtualDisplay() = default;

const std::string& VirtualDisplay::Name() const { return state->name; }
int VirtualDisplay::Width() const { return state->options.width; }
int VirtualDisplay::Height() const { return state->options.height; }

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
        XGetWindowAttributes(Connection(where), Root(), &root);
        return std::pair(root.width, root.height);
    };
    WaitUntil([&] { return rootSize() == std::pair(width, height); },
              "the screen of " + state->name + " at " + size, DefaultTimeout(), where);
    state->options.width = width;
    state->options.height = height;
}
bool VirtualDisplay::HasWindowManager() const
{
    return state->options.windowManager && !state->windowManagerKilled;
}
const std::vector<Monitor>& VirtualDisplay::Monitors() const { return state->options.monitors; }

ChildProcess VirtualDisplay::Launch(const std::string& program, std::vector<std::string> args,
                                    std::source_location where) const
{
    return ChildProcess(program,
                        LaunchOptions{.args = std::move(args),
                                      .display = state->name,
                                      .environment = state->ChildEnvironment()},
                        where);
}

const std::string& VirtualDisplay::Authority() const { return state->authority; }

std::string VirtualDisplay::UntrustedAuthority(std::source_location where) const
{
    if (state->authority.empty()) {
        Fail("an untrusted cookie is made on a display started with the cookies option", where);
    }
    static int made = 0;
    const std::string path = state->runtimeDir + "/untrusted" + std::to_string(++made);
    // The server's SECURITY extension makes it, asked by a trusted client; it lives while a
    // connection uses it, and a minute after the last.
    ChildProcess xauth(
        Require("xauth", "xauth", where),
        LaunchOptions{.args = {"-q", "-f", path, "generate", state->name, ".", "untrusted"},
                      .display = state->name,
                      .environment = state->ChildEnvironment()},
        where);
    const ExitStatus status = xauth.WaitExit();
    if (status != ExitStatus::Exited(0) || !std::filesystem::exists(path)) {
        Fail("xauth generate " + state->name + " . untrusted failed (" + status.Describe() +
                 "): " + xauth.Stderr(),
             where);
    }
    return path;
}

void VirtualDisplay::KillServer(int signal)
{
    state->CloseConnections();
    state->killed = true;
    state->ServerProcess().Signal(signal);
    state->ServerProcess().WaitExit();
}

bool VirtualDisplay::ServerRunning() { return state->ServerProcess().Running(); }
ChildProcess& VirtualDisplay::ServerProcess() { return state->ServerProcess(); }

ChildProcess* VirtualDisplay::WindowManagerProcess()
{
    if (state->compositor) {
        return &state->compositor->Process();
    }
    return state->windowManager ? &*state->windowManager : nullptr;
}

WindowManager VirtualDisplay::Manager() const { return state->options.manager; }

void VirtualDisplay::KillWindowManager()
{
    if (state->compositor) {
        Fail(NameOf(Manager()) + " is the programs' X server too: killing it kills the server");
    }
    ChildProcess& manager = *state->windowManager;
    // The whole group: a session bus started with it goes too.
    killpg(manager.Pid(), SIGKILL);
    manager.Signal(SIGKILL);
    manager.WaitExit();
    state->windowManagerKilled = true;
    // Gone for the server too once its connection is: the screen's manager selection is free.
    Display* display = Connection();
    const Atom selection = XInternAtom(display, "WM_S0", False);
    WaitUntil([&] { return XGetSelectionOwner(display, selection) == 0; },
              "the killed window manager's selection to be free");
}

void VirtualDisplay::StartWindowManager(bool replace, std::source_location where)
{
    if (replace && !CanReplaceWindowManager()) {
        Fail(NameOf(Manager()) + " cannot replace a running window manager", where);
    }
    if (!replace && state->windowManager && state->windowManager->Running()) {
        Fail(NameOf(Manager()) + " still runs: kill it first, or replace it", where);
    }
    if (Manager() == WindowManager::Weston || IsWaylandDesktop(Manager())) {
        Fail(NameOf(Manager()) + " brings the programs' X server: it cannot start again under them",
             where);
    }
    state->StartWindowManager(replace, where);
    state->windowManagerKilled = false;
}

bool VirtualDisplay::ClientListsLagBehind() const
{
    return HasWindowManager() && LaunchOf(Manager()).listsLagBehind;
}

bool VirtualDisplay::CanReplaceWindowManager() const
{
    return LaunchOf(Manager()).replace != nullptr;
}

_XDisplay* VirtualDisplay::Connection(std::source_location where) const
{
    if (state->killed) {
        Fail("the X server " + state->name + " was killed by the test", where);
    }
    if (!state->connection || x::ConnectionLost(state->connection)) {
        ChildProcess& server = state->ServerProcess();
        Fail("lost the connection to the X server " + state->name + " (" +
                 (server.Running() ? std::string("still running") : server.Ended()->Describe()) +
                 "); " + StderrTail(server.Stderr()),
             where);
    }
    return state->connection;
}

XWindow VirtualDisplay::Root() const { return DefaultRootWindow(Connection()); }

_XDisplay* VirtualDisplay::ScreenConnection(std::source_location where) const
{
    Display* programs = Connection(where);
    if (!state->screenConnection || x::ConnectionLost(state->screenConnection)) {
        Fail("lost the connection to the X server that shows " + state->name, where);
    }
    return state->screenConnection == programs ? programs : state->screenConnection;
}

XWindow VirtualDisplay::ScreenRoot() const { return DefaultRootWindow(ScreenConnection()); }

XAtom VirtualDisplay::Intern(const std::string& name) const
{
    return XInternAtom(Connection(), name.c_str(), False);
}

std::string VirtualDisplay::AtomName(XAtom atom) const
{
    Display* display = Connection();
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

WaylandCompositor* VirtualDisplay::Compositor() const { return state->compositor.get(); }

WindowInspector VirtualDisplay::Windows() const { return WindowInspector(*this); }
InputDriver VirtualDisplay::Input() const { return InputDriver(*this); }
ScreenReader VirtualDisplay::Screen() const { return ScreenReader(*this); }

} // namespace e2e
