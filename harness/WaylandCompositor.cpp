#include "harness/WaylandCompositor.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "harness/KwinFakeInput.h"
#include "harness/SessionBus.h"
#include "harness/SwayVirtualPointer.h"
#include "harness/XInternal.h"

namespace e2e {

namespace {

namespace fs = std::filesystem;

// Linux's input event codes, which the compositors' remote input takes.
constexpr unsigned kButtonLeft = 0x110;
constexpr unsigned kButtonRight = 0x111;
constexpr unsigned kButtonMiddle = 0x112;
// X keycodes are the kernel's plus 8.
constexpr unsigned kXKeycodeOffset = 8;
constexpr unsigned kLeftShift = 42;

// How each desktop starts headless. "{dir}" is its private folder, "{size}" the screen's.
struct DesktopLaunch {
    WindowManager desktop;
    const char* program;
    const char* package;
    std::vector<std::string> args;
    // Where logind's seats folder exists gnome-shell asks the system bus for logind, and ends
    // without one: a second bus of its own stands in.
    bool systemBus = false;
    // Its settings, as the keyfile backend reads them from the private configuration.
    std::string settings = {};
    // gnome-shell's screenshot call, and its overview, which it starts in.
    bool shell = false;
    // kwin_wayland: run from a copy, as its binary carries a file capability (to raise its
    // limits) that this kind of machine refuses to execute; input through its fake-input
    // protocol and screenshots through its ScreenShot2 call, both granted by a desktop entry.
    bool kwin = false;
    // sway: run as an unprivileged user (it refuses root), input through XTEST into its
    // Xwayland and the screen through grim (see StartSway).
    bool sway = false;
};

const DesktopLaunch& LaunchOf(WindowManager desktop)
{
    static const std::vector<DesktopLaunch> launches = {
        // With no monitor mutter has no screen to place the windows on: one virtual monitor.
        {WindowManager::MutterWayland,
         "mutter",
         "mutter",
         {"--wayland", "--headless", "--virtual-monitor", "{size}"}},
        // Notification banners off: one would cover the windows' top.
        {WindowManager::GnomeShell,
         "gnome-shell",
         "gnome-shell",
         {"--wayland", "--headless", "--virtual-monitor", "{size}"},
         fs::exists("/run/systemd/seats"),
         "[org/gnome/desktop/notifications]\nshow-banners=false\n",
         true},
        {WindowManager::KwinWayland,
         "kwin_wayland",
         "kwin-wayland",
         {"--virtual", "--xwayland", "--no-lockscreen", "--no-global-shortcuts", "--width",
          "{width}", "--height", "{height}"},
         false,
         {},
         false,
         true},
        {WindowManager::Sway, "sway", "sway", {}, false, {}, false, false, true},
    };
    for (const DesktopLaunch& launch : launches) {
        if (launch.desktop == desktop) {
            return launch;
        }
    }
    Fail(NameOf(desktop) + " is no Wayland desktop the harness starts");
}

std::string Expand(std::string text, const std::string& dir, int width, int height)
{
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"{dir}", dir},
          {"{size}", std::to_string(width) + "x" + std::to_string(height)},
          {"{width}", std::to_string(width)},
          {"{height}", std::to_string(height)}}) {
        for (size_t at; (at = text.find(name)) != std::string::npos;) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

std::vector<std::string> CommandLine(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) {
        args.push_back(arg);
    }
    return args;
}

pid_t ParentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // After the command's name in parentheses: the state, then the parent's id.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// The compositor's Xwayland child: the programs' server. Its display and -auth file are
// read from its command line, which the compositor wrote (they are not known before).
struct XwaylandServer {
    std::string display;
    std::string auth;
};

std::optional<XwaylandServer> FindXwayland(pid_t ancestor)
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        const std::vector<std::string> args = CommandLine(pid);
        if (args.empty() || fs::path(args[0]).filename() != "Xwayland") {
            continue;
        }
        bool ours = false;
        for (pid_t up = ParentOf(pid); up > 1 && !ours; up = ParentOf(up)) {
            ours = up == ancestor;
        }
        if (!ours) {
            continue;
        }
        XwaylandServer server;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i].starts_with(":")) {
                server.display = args[i];
            } else if (args[i] == "-auth" && i + 1 < args.size()) {
                server.auth = args[i + 1];
            }
        }
        if (!server.display.empty()) {
            return server;
        }
    }
    return std::nullopt;
}

// mutter's remote desktop: a session over D-Bus, without a screen cast, so the pointer moves
// by relative motion only (absolute places need a stream, which needs PipeWire).
class MutterRemoteDesktop {
public:
    explicit MutterRemoteDesktop(SessionBus& bus) : bus(bus)
    {
        WaitUntil([&] { return bus.HasOwner(kService); }, "mutter's remote desktop on its bus");
        session = bus.CallForPath(kService, "/org/gnome/Mutter/RemoteDesktop",
                                  "org.gnome.Mutter.RemoteDesktop", "CreateSession");
        Call("Start", "");
    }

    void MoveBy(double dx, double dy) { Call("NotifyPointerMotionRelative", "dd", dx, dy); }
    void Button(unsigned code, bool down) { Call("NotifyPointerButton", "ib", code, down); }
    // The wheel, in steps of a notch: positive is down.
    void Wheel(int steps) { Call("NotifyPointerAxisDiscrete", "ui", 0u, steps); }
    void Key(unsigned code, bool down) { Call("NotifyKeyboardKeycode", "ub", code, down); }

private:
    static constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";

    template <class... Args>
    void Call(const char* method, const char* signature, Args... args)
    {
        bus.Call(kService, session, "org.gnome.Mutter.RemoteDesktop.Session", method, signature,
                 args...);
    }

    SessionBus& bus;
    std::string session;
};

// kwin serves its screenshots and fake input only to an executable that a desktop entry names
// with the interfaces it may use: this process's, where kwin looks for applications.
void GrantKwinInterfaces(const std::string& dataHome)
{
    const std::string self = fs::read_symlink("/proc/self/exe");
    fs::create_directories(dataHome + "/applications");
    std::ofstream(dataHome + "/applications/zorv-e2e-harness.desktop")
        << "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=zorv end-to-end harness\n"
           "NoDisplay=true\n"
           "Exec="
        << self
        << "\n"
           "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"
           "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n";
}

// The area through ScreenShot2: kwin writes the raw pixels to a pipe once it has answered
// with their layout.
Image KwinScreenshot(sd_bus* bus, Rect area)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        Fail(std::string("pipe2: ") + strerror(errno));
    }
    std::string data;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                break;
            }
            data.append(buffer, static_cast<size_t>(n));
        }
    });
    sd_bus_error failure = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int result = sd_bus_call_method(
        bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
        &failure, &reply, "iiuua{sv}h", area.x, area.y, static_cast<unsigned>(area.width),
        static_cast<unsigned>(area.height), 0, fds[1]);
    close(fds[1]); // sd-bus sent a copy; kwin's is the last write end
    reader.join();
    close(fds[0]);
    const std::string error = failure.message ? failure.message : "";
    sd_bus_error_free(&failure);
    if (result < 0) {
        sd_bus_message_unref(reply);
        Fail("kwin's screenshot failed: " + error);
    }
    std::map<std::string, unsigned> layout;
    sd_bus_message_enter_container(reply, 'a', "{sv}");
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(reply, "s", &key);
        const char* contents = nullptr;
        sd_bus_message_peek_type(reply, nullptr, &contents);
        const std::string name = key ? key : "";
        if (contents && (std::strcmp(contents, "u") == 0 || std::strcmp(contents, "i") == 0)) {
            unsigned value = 0;
            sd_bus_message_enter_container(reply, 'v', contents);
            sd_bus_message_read_basic(reply, contents[0], &value);
            sd_bus_message_exit_container(reply);
            layout[name] = value;
        } else {
            sd_bus_message_skip(reply, "v");
        }
        sd_bus_message_exit_container(reply);
    }
    sd_bus_message_unref(reply);
    // QImage's 32-bit formats (RGB32, ARGB32, premultiplied): 0xAARRGGBB words.
    constexpr unsigned kRgb32 = 4;
    constexpr unsigned kArgb32Premultiplied = 6;
    const unsigned width = layout["width"];
    const unsigned height = layout["height"];
    const unsigned stride = layout["stride"];
    if (layout["format"] < kRgb32 || layout["format"] > kArgb32Premultiplied ||
        width != static_cast<unsigned>(area.width) ||
        height != static_cast<unsigned>(area.height) || data.size() < size_t{stride} * height) {
        std::ostringstream out;
        out << "kwin's screenshot of " << area << " came as format " << layout["format"] << ", "
            << width << "x" << height << ", stride " << stride << ", " << data.size() << " bytes";
        Fail(out.str());
    }
    std::vector<Rgb> pixels;
    pixels.reserve(size_t{width} * height);
    for (unsigned y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(data.data()) + size_t{y} * stride;
        for (unsigned x = 0; x < width; ++x) {
            std::uint32_t word = 0;
            std::memcpy(&word, row + 4 * x, 4);
            pixels.push_back({static_cast<std::uint8_t>(word >> 16),
                              static_cast<std::uint8_t>(word >> 8),
                              static_cast<std::uint8_t>(word)});
        }
    }
    return Image(area, std::move(pixels));
}

} // namespace

struct WaylandCompositor::State {
    WindowManager desktop;
    int width = 0;
    int height = 0;
    std::string dir;
    std::optional<ChildProcess> process;
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<MutterRemoteDesktop> remote;
    std::unique_ptr<KwinFakeInput> fakeInput;
    XwaylandServer xwayland;
    Display* connection = nullptr; // to Xwayland, to see the pointer arrive
    Point pointer;
    bool screenshotGranted = false;
    std::unique_ptr<SwayVirtualPointer> virtualPointer;
    bool xtestKeys = false;     // keys into Xwayland itself (sway)
    std::string waylandSocket; // sway's, in the runtime folder

    ~State()
    {
        remote.reset();
        fakeInput.reset();
        virtualPointer.reset();
        bus.reset();
        if (connection) {
            if (!x::ConnectionLost(connection)) {
                XCloseDisplay(connection);
            }
            x::ForgetConnection(connection);
        }
        if (process) {
            process->Kill(); // the group: the session bus and Xwayland go with it
        }
        if (!dir.empty()) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }

    void MakeFolders(std::source_location where)
    {
        char folder[] = "/tmp/zorv-e2e-wayland-XXXXXX";
        if (!mkdtemp(folder)) { // 0700, as the compositors demand of a runtime folder
            Fail(std::string("mkdtemp: ") + strerror(errno), where);
        }
        dir = folder;
        for (const char* sub : {"runtime", "config", "data", "cache", "state"}) {
            fs::create_directory(dir + "/" + sub);
            fs::permissions(dir + "/" + sub, fs::perms::owner_all);
        }
    }

    void Start(std::source_location where)
    {
        const DesktopLaunch& launch = LaunchOf(desktop);
        auto program = FindExecutable(launch.program);
        if (!program) {
            Fail(std::string(launch.program) + " is not installed: the desktops tests need it " +
                     "(apt-get install " + launch.package + ")",
                 where);
        }
        if (launch.sway) {
            StartSway(*program, where);
            return;
        }
        const auto runSession = FindExecutable("dbus-run-session");
        if (!runSession) {
            Fail("dbus-run-session is not installed (apt-get install dbus-daemon)", where);
        }
        if (program && launch.kwin) {
            // Under its own name: its toolkit plugin serves only a program of that name.
            fs::create_directory(dir + "/bin");
            const std::string copy = dir + "/bin/" + launch.program;
            fs::copy_file(*program, copy);
            program = copy;
            GrantKwinInterfaces(dir + "/data");
        }
        // The session bus's address is known only inside dbus-run-session: written out first.
        std::string script = "printf '%s' \"$DBUS_SESSION_BUS_ADDRESS\" > \"$0/bus.new\" && "
                             "mv \"$0/bus.new\" \"$0/bus\" || exit 1\n";
        if (launch.systemBus) {
            // In the same process group, so it ends with the rest.
            script += "dbus-daemon --session --nofork --print-address=3 3>\"$0/system\" &\n"
                      "while [ ! -s \"$0/system\" ]; do sleep 0.05; done\n"
                      "DBUS_SYSTEM_BUS_ADDRESS=$(cat \"$0/system\"); export "
                      "DBUS_SYSTEM_BUS_ADDRESS\n";
        }
        script += "exec \"$@\"\n";
        std::vector<std::string> args = {"--", "/bin/sh", "-c", script, dir, *program};
        std::vector<std::pair<std::string, std::string>> environment = {
            {"XDG_RUNTIME_DIR", dir + "/runtime"}, {"XDG_CONFIG_HOME", dir + "/config"},
            {"XDG_DATA_HOME", dir + "/data"},      {"XDG_CACHE_HOME", dir + "/cache"},
            {"XDG_STATE_HOME", dir + "/state"},    {"WAYLAND_DISPLAY", ""}};
        if (!launch.settings.empty()) {
            fs::create_directories(dir + "/config/glib-2.0/settings");
            std::ofstream(dir + "/config/glib-2.0/settings/keyfile") << launch.settings;
            environment.emplace_back("GSETTINGS_BACKEND", "keyfile");
        }
        for (const std::string& arg : launch.args) {
            args.push_back(Expand(arg, dir, width, height));
        }
        process.emplace(
            *runSession,
            LaunchOptions{.args = args, .display = std::nullopt, .environment = environment},
            where);
        const auto running = [&] {
            if (!process->Running()) {
                Fail(NameOf(desktop) + " ended (" + process->Ended()->Describe() +
                         "); its stderr:\n" + process->Stderr(),
                     where);
            }
        };
        const auto stderrText = [&] { return "; its stderr:\n" + process->Stderr(); };
        WaitUntil(
            [&] {
                running();
                return fs::exists(dir + "/bus");
            },
            NameOf(desktop) + "'s session bus", DefaultTimeout(), stderrText, where);
        std::ifstream in(dir + "/bus");
        std::string address;
        std::getline(in, address);
        bus = std::make_unique<SessionBus>(address, where);

        std::optional<XwaylandServer> found;
        WaitUntil(
            [&] {
                running();
                return (found = FindXwayland(process->Pid())).has_value();
            },
            NameOf(desktop) + "'s Xwayland", DefaultTimeout(), stderrText, where);
        xwayland = *found;
        if (!xwayland.auth.empty()) {
            setenv("XAUTHORITY", xwayland.auth.c_str(), 1);
        }
        WaitUntil(
            [&] {
                running();
                return (connection = XOpenDisplay(xwayland.display.c_str())) != nullptr;
            },
            "Xwayland " + xwayland.display + " to take clients", DefaultTimeout(), stderrText,
            where);
        x::WatchConnection(connection);

        if (launch.kwin) {
            fakeInput = std::make_unique<KwinFakeInput>(dir + "/runtime/wayland-0", where);
            fakeInput->MoveTo(width - 1, height - 1);
        } else {
            remote = std::make_unique<MutterRemoteDesktop>(*bus);
            // From a known place: the far corner, where the pointer stops however far it is
            // sent.
            remote->MoveBy(10 * width, 10 * height);
        }
        pointer = {width - 1, height - 1};
        // A headless seat loses its first key: one that changes nothing.
        Key(kLeftShift, true);
        Key(kLeftShift, false);
        if (launch.shell) {
            LeaveTheOverview(where);
        }
    }

    // sway refuses to run as root: it runs as nobody, in folders handed to that user. Its
    // Xwayland starts with the first X client, and lets in only sway's own user: the first
    // client is one its configuration starts, which lets root's connections in and writes the
    // display's name out. Run headless its seat has no device: the pointer is a virtual one of
    // the harness's, which sway moves and sends on as a user's mouse. The keys go through
    // XTEST into its Xwayland, to the window sway gave the keyboard to: a virtual keyboard
    // brings a keymap of its own, which Xwayland takes only after the first key, lost.
    void StartSway(const std::string& program, std::source_location where)
    {
        const auto setpriv = FindExecutable("setpriv");
        if (!setpriv) {
            Fail("setpriv is not installed (apt-get install util-linux)", where);
        }
        if (!FindExecutable("xhost")) {
            Fail("xhost is not installed (apt-get install x11-xserver-utils)", where);
        }
        const passwd* user = getpwnam("nobody");
        if (!user) {
            Fail("no user nobody to run sway as", where);
        }
        const std::string config = dir + "/config/sway";
        std::ofstream(config)
            << "include /etc/sway/config\n"
               "output HEADLESS-1 mode "
            << width << "x" << height
            << "\n"
               "exec sh -c 'xhost +si:localuser:root >/dev/null && printf %s \"$DISPLAY\" > "
            << dir << "/display.new && mv " << dir << "/display.new " << dir << "/display'\n";
        for (const std::string& path :
             {dir, dir + "/runtime", dir + "/config", dir + "/data", dir + "/cache",
              dir + "/state", config}) {
            if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0) {
                Fail("chown " + path + ": " + strerror(errno), where);
            }
        }
        const std::vector<std::string> args = {
            "--reuid=" + std::to_string(user->pw_uid), "--regid=" + std::to_string(user->pw_gid),
            "--clear-groups",
            // Changing the user clears the parent-death signal that the harness set.
            "--pdeathsig=KILL", program, "-c", config};
        process.emplace(*setpriv,
                        LaunchOptions{.args = args,
                                      .display = std::nullopt,
                                      .environment = {{"XDG_RUNTIME_DIR", dir + "/runtime"},
                                                      {"XDG_CONFIG_HOME", dir + "/config"},
                                                      {"XDG_DATA_HOME", dir + "/data"},
                                                      {"XDG_CACHE_HOME", dir + "/cache"},
                                                      {"XDG_STATE_HOME", dir + "/state"},
                                                      {"HOME", dir},
                                                      {"WAYLAND_DISPLAY", ""},
                                                      {"XAUTHORITY", ""},
                                                      {"WLR_BACKENDS", "headless"},
                                                      {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                      {"WLR_RENDERER", "pixman"},
                                                      // No session bus: its configuration's
                                                      // helpers would start one of their own,
                                                      // which outlives it.
                                                      {"DBUS_SESSION_BUS_ADDRESS",
                                                       "unix:path=" + dir + "/no-bus"}}},
                        where);
        const auto stderrText = [&] { return "; its stderr:\n" + process->Stderr(); };
        WaitUntil(
            [&] {
                if (!process->Running()) {
                    Fail("sway ended (" + process->Ended()->Describe() + "); its stderr:\n" +
                             process->Stderr(),
                         where);
                }
                // wlroots takes the first free display number below 33 for it, and gives up
                // where the machine's X servers hold every one.
                if (process->Stderr().find("Failed to start Xwayland") != std::string::npos) {
                    Fail("sway found no display number for its Xwayland (it tries :0 to :32 "
                         "only); its stderr:\n" +
                             process->Stderr(),
                         where);
                }
                return fs::exists(dir + "/display");
            },
            "sway's Xwayland to let the harness in", DefaultTimeout(), stderrText, where);
        std::ifstream in(dir + "/display");
        std::getline(in, xwayland.display);
        for (const fs::directory_entry& entry : fs::directory_iterator(dir + "/runtime")) {
            const std::string name = entry.path().filename();
            if (name.starts_with("wayland-") && !name.ends_with(".lock")) {
                waylandSocket = name;
            }
        }
        connection = XOpenDisplay(xwayland.display.c_str());
        if (!connection) {
            Fail("cannot connect to sway's Xwayland " + xwayland.display + stderrText(), where);
        }
        x::WatchConnection(connection);
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(connection, &event, &error, &major, &minor)) {
            Fail("sway's Xwayland has no XTEST extension", where);
        }
        xtestKeys = true;
        virtualPointer =
            std::make_unique<SwayVirtualPointer>(dir + "/runtime/" + waylandSocket, width, height);
        virtualPointer->MoveTo(width - 1, height - 1);
        pointer = {width - 1, height - 1};
    }

    // The screen as sway shows it, through grim: with sway's cursor drawn in, where the other
    // desktops' screenshots leave theirs out.
    Image SwayScreenshot(Rect area)
    {
        const std::string path = dir + "/screenshot.png";
        std::ostringstream geometry;
        geometry << area.x << "," << area.y << " " << area.width << "x" << area.height;
        ChildProcess grim("grim",
                          {.args = {"-t", "png", "-l", "0", "-g", geometry.str(), path},
                           .display = std::nullopt,
                           .environment = {{"XDG_RUNTIME_DIR", dir + "/runtime"},
                                           {"WAYLAND_DISPLAY", waylandSocket}}});
        const ExitStatus status = grim.WaitExit();
        std::optional<Image> shot = Image::LoadPng(path, {area.x, area.y});
        if (!shot || shot->Area() != area) {
            Fail("grim's screenshot of " + geometry.str() + " could not be read (" +
                 status.Describe() + "): " + grim.Stderr());
        }
        return std::move(*shot);
    }

    // gnome-shell starts in its overview, over every window: left as a user leaves it, and
    // once it has slid away the screen holds still.
    void LeaveTheOverview(std::source_location where)
    {
        WaitUntil([&] { return bus->HasOwner("org.gnome.Shell"); }, "gnome-shell on its bus",
                  DefaultTimeout(), where);
        bus->SetProperty("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "OverviewActive",
                         false);
        WaitUntil(
            [&] {
                return !bus->BoolProperty("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                                          "OverviewActive");
            },
            "gnome-shell to leave its overview", DefaultTimeout(), where);
        const Rect screen{0, 0, width, height};
        std::optional<Image> last = Screenshot(screen);
        auto since = std::chrono::steady_clock::now();
        WaitUntil(
            [&] {
                std::optional<Image> now = Screenshot(screen);
                if (now != last) {
                    last = std::move(now);
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since >= 500ms;
            },
            "gnome-shell's screen to hold still after its overview", DefaultTimeout(), where);
    }

    // Input through whichever remote input the desktop has; keys as the kernel numbers them.
    void Key(unsigned code, bool down)
    {
        if (fakeInput) {
            fakeInput->Key(code, down);
        } else {
            remote->Key(code, down);
        }
    }

    std::optional<Image> Screenshot(Rect area)
    {
        if (LaunchOf(desktop).sway) {
            return SwayScreenshot(area);
        }
        if (LaunchOf(desktop).kwin) {
            return KwinScreenshot(bus->Handle(), area);
        }
        if (!LaunchOf(desktop).shell) {
            return std::nullopt;
        }
        if (!screenshotGranted) {
            // gnome-shell grants its screenshots to a few tools, known by the name they own.
            bus->OwnName("org.gnome.Screenshot");
            screenshotGranted = true;
        }
        const std::string path = dir + "/screenshot.png";
        bus->Call("org.gnome.Shell", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
                  "ScreenshotArea", "iiiibs", area.x, area.y, area.width, area.height, 0,
                  path.c_str());
        std::optional<Image> shot = Image::LoadPng(path, {area.x, area.y});
        if (!shot || shot->Area() != area) {
            Fail("gnome-shell's screenshot of the screen could not be read from " + path);
        }
        return shot;
    }

    // Xwayland learns where the pointer is only over its own windows; over the compositor's
    // desktop it stays unknown, so the wait is short.
    void WaitForPointer(Point at)
    {
        if (x::ConnectionLost(connection)) {
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + 100ms;
        while (std::chrono::steady_clock::now() < deadline) {
            Window root = 0;
            Window child = 0;
            int x = -1;
            int y = -1;
            int wx = 0;
            int wy = 0;
            unsigned mask = 0;
            XQueryPointer(connection, DefaultRootWindow(connection), &root, &child, &x, &y, &wx,
                          &wy, &mask);
            if (x == at.x && y == at.y) {
                return;
            }
            std::this_thread::sleep_for(2ms);
        }
    }
};

WaylandCompositor::WaylandCompositor(WindowManager desktop, int width, int height,
                                     std::source_location where)
    : state(std::make_unique<State>())
{
    state->desktop = desktop;
    state->width = width;
    state->height = height;
    state->MakeFolders(where);
    state->Start(where);
}

WaylandCompositor::~WaylandCompositor() = default;

const std::string& WaylandCompositor::XDisplay() const { return state->xwayland.display; }
ChildProcess& WaylandCompositor::Process() { return *state->process; }

void WaylandCompositor::MovePointer(Point onScreen)
{
    const Point to{std::clamp(onScreen.x, 0, state->width - 1),
                   std::clamp(onScreen.y, 0, state->height - 1)};
    if (to == state->pointer) {
        return;
    }
    if (state->virtualPointer) {
        state->virtualPointer->MoveTo(to.x, to.y);
    } else if (state->fakeInput) {
        state->fakeInput->MoveTo(to.x, to.y);
    } else {
        state->remote->MoveBy(to.x - state->pointer.x, to.y - state->pointer.y);
    }
    state->pointer = to;
    state->WaitForPointer(to);
}

void WaylandCompositor::Button(int button, bool down)
{
    if (button == 4 || button == 5) {
        if (down && state->virtualPointer) {
            state->virtualPointer->Wheel(button == 4 ? -1 : 1);
        } else if (down && state->fakeInput) {
            state->fakeInput->Wheel(button == 4 ? -1 : 1);
        } else if (down) {
            state->remote->Wheel(button == 4 ? -1 : 1);
        }
        return;
    }
    const unsigned code = button == 3 ? kButtonRight : button == 2 ? kButtonMiddle : kButtonLeft;
    if (state->virtualPointer) {
        state->virtualPointer->Button(code, down);
    } else if (state->fakeInput) {
        state->fakeInput->Button(code, down);
    } else {
        state->remote->Button(code, down);
    }
}

void WaylandCompositor::Key(unsigned keycode, bool down)
{
    if (state->xtestKeys) {
        XTestFakeKeyEvent(state->connection, keycode, down ? True : False, CurrentTime);
        XSync(state->connection, False);
        return;
    }
    state->Key(keycode - kXKeycodeOffset, down);
}

std::optional<Image> WaylandCompositor::Screenshot(Rect area) { return state->Screenshot(area); }

} // namespace e2e
