// The displays under the screensaver managers Debian has, each activated by its own command:
// MATE's finds a display by the desktop entry the package installs, xscreensaver by the
// `programs` list of a user's settings, and the display's drawing shows in the manager's
// window.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/support/E2e.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, which the unprivileged user xscreensaver runs as can read.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "zorv-saver-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        path_ = pattern;
        fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The display's picture in a window: its background, and drawing in colours on it (the
// managers' windows are plain black before, the server's root black and white).
bool ShowsTheDisplay(const Image& window, const Program& program)
{
    return window.Count(program.background) > 0 && window.Colours().size() >= 3;
}

// The window the program runs in, as the manager named it to the program: the variable in the
// environment of the program's process on this display.
std::optional<XWindow> SaverWindowOf(const std::string& executable, const std::string& display)
{
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ignored)) {
        if (fs::read_symlink(entry.path() / "exe", ignored) != fs::path(executable)) {
            continue;
        }
        std::ifstream in(entry.path() / "environ");
        std::string variable;
        std::optional<XWindow> window;
        bool onDisplay = false;
        while (std::getline(in, variable, '\0')) {
            // A manager may name the screen too (":1.0").
            onDisplay = onDisplay || variable == "DISPLAY=" + display ||
                        variable.starts_with("DISPLAY=" + display + ".");
            if (variable.starts_with("XSCREENSAVER_WINDOW=")) {
                window = std::stoul(variable.substr(20), nullptr, 0);
            }
        }
        if (onDisplay && window) {
            return window;
        }
    }
    return std::nullopt;
}

class SaverManager : public E2eTest, public ::testing::WithParamInterface<Program> {
protected:
    void TearDown() override
    {
        for (auto& manager : managers) {
            manager->Kill();
            if (HasFailure()) {
                std::cerr << manager->Program() << "'s stderr:\n" << manager->Stderr() << '\n';
            }
        }
        managers.clear();
        E2eTest::TearDown();
    }

    VirtualDisplay& Server()
    {
        return StartDesktop({.width = 480, .height = 360, .windowManager = false});
    }

    ChildProcess& Manager(const std::string& program, LaunchOptions options)
    {
        managers.push_back(std::make_unique<ChildProcess>(program, std::move(options)));
        return *managers.back();
    }

    // Waits for the program to run in a window of the manager's and its drawing to show there.
    void WaitForTheDisplay(const VirtualDisplay& display, const Program& program,
                           const std::string& executable)
    {
        std::optional<XWindow> window;
        WaitUntil([&] { return (window = SaverWindowOf(executable, display.Name())).has_value(); },
                  std::string(program.name) + " started by the manager with its window");
        const WindowInspector windows = display.Windows();
        ASSERT_TRUE(windows.Exists(*window));
        const Rect area = windows.Geometry(*window);
        EXPECT_GE(area.width * area.height, display.Width() * display.Height() / 2)
            << area.width << "x" << area.height;
        display.Screen().WaitUntil(
            area, [&](const Image& image) { return ShowsTheDisplay(image, program); },
            std::string(program.name) + "'s drawing in the screensaver's window");
    }

    std::vector<std::unique_ptr<ChildProcess>> managers;
};

// MATE's manager runs a saver only from its own folders of hacks, the one the package installs
// its links into among them: the test's own links stand in for that folder, in a mount
// namespace of the manager's alone. Its settings are a key file of the test's own, and it
// talks to its command over a session bus of its own.
TEST_P(SaverManager, MateScreensaverRunsTheDisplayOfItsTheme)
{
    const Program& program = GetParam();
    const std::string name = program.name;
    // Inside a chroot (a pristine root made for a build) a process gets no mount namespace of
    // its own, and the manager's system folder cannot be stood in for without changing it.
    const RunResult ownMounts = RunToEnd("unshare", {.args = {"--mount", "true"}});
    if (ownMounts.status != ExitStatus::Exited(0)) {
        GTEST_SKIP() << "no mount namespace of the manager's own here: " << ownMounts.stderrText;
    }
    VirtualDisplay& display = Server();
    ScratchFolder scratch;
    const fs::path entries = scratch.Path() / "data/applications/screensavers";
    const fs::path hacks = scratch.Path() / "hacks";
    fs::create_directories(entries);
    fs::create_directories(hacks);
    fs::copy_file(fs::path(ZORV_SAVER_ENTRIES_DIR) / (name + ".desktop"),
                  entries / (name + ".desktop"));
    fs::create_symlink(program.path, hacks / name);

    const std::string script =
        "mount --bind \"$1\" " ZORV_SAVER_HACKS_DIR " || exit 90\n"
        "exec dbus-run-session -- sh -c '"
        "gsettings set org.mate.screensaver mode single &&"
        " gsettings set org.mate.screensaver themes \"[\\\"screensavers-$0\\\"]\" &&"
        " gsettings set org.mate.screensaver lock-enabled false &&"
        " echo \"bus=$DBUS_SESSION_BUS_ADDRESS;\" &&"
        " exec mate-screensaver --no-daemon' \"$2\"\n";
    const fs::path home = scratch.Path() / "home";
    fs::create_directories(home);
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_DIRS", (scratch.Path() / "data").string() + ":/usr/share"},
        {"XDG_CURRENT_DESKTOP", "MATE"},
        {"GSETTINGS_BACKEND", "keyfile"},
    };
    ChildProcess& manager =
        Manager("unshare", {.args = {"--mount", "sh", "-c", script, "saver", hacks.string(), name},
                            .display = display.Name(),
                            .environment = environment});
    try {
        manager.WaitForOutput(";");
    } catch (const HarnessFailure&) {
        ADD_FAILURE() << "no session bus: " << manager.Stderr();
        throw;
    }
    const std::string out = manager.Stdout();
    const std::string bus = out.substr(out.find("bus=") + 4, out.find(';') - out.find("bus=") - 4);
    const LaunchOptions command{.display = display.Name(),
                                .environment = {{"DBUS_SESSION_BUS_ADDRESS", bus}}};
    // Once it has its name on the bus, it answers.
    WaitUntil(
        [&] {
            LaunchOptions query = command;
            query.args = {"--query"};
            return RunToEnd("mate-screensaver-command", query).status == ExitStatus::Exited(0);
        },
        "mate-screensaver on its bus");
    LaunchOptions activate = command;
    activate.args = {"--activate"};
    const RunResult activated = RunToEnd("mate-screensaver-command", activate);
    ASSERT_EQ(activated.status, ExitStatus::Exited(0)) << activated.stderrText;

    WaitForTheDisplay(display, program, fs::canonical(program.path).string());
    EXPECT_TRUE(manager.Running()) << manager.Stderr();
}

// xscreensaver runs no hack as root: it runs as the unprivileged user every Debian has, with a
// home of the test's own holding its settings, and a copy of the display it can read.
TEST_P(SaverManager, XscreensaverRunsTheDisplayItsSettingsName)
{
    const Program& program = GetParam();
    const std::string name = program.name;
    VirtualDisplay& display = Server();
    ScratchFolder scratch;
    const fs::path home = scratch.Path() / "home";
    const fs::path bin = scratch.Path() / "bin";
    fs::create_directories(home);
    fs::create_directories(bin);
    fs::copy_file(program.path, bin / name);
    std::ofstream(home / ".xscreensaver") << "mode:\t\tone\n"
                                          << "selected:\t0\n"
                                          << "lock:\t\tFalse\n"
                                          << "fade:\t\tFalse\n"
                                          << "unfade:\t\tFalse\n"
                                          << "splash:\t\tFalse\n"
                                          << "dpmsEnabled:\tFalse\n"
                                          << "programs:\t" << name << " --root \\n\n";
    for (const fs::path& path : {scratch.Path(), home, bin, home / ".xscreensaver", bin / name}) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0) << path; // nobody, nogroup
    }
    const char* path = std::getenv("PATH");
    ChildProcess& manager =
        Manager("setpriv",
                {.args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "xscreensaver",
                          "--no-splash", "--verbose"},
                 .display = display.Name(),
                 .environment = {{"HOME", home.string()},
                                 {"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}}});
    // Once it runs, it answers.
    WaitUntil(
        [&] {
            return RunToEnd("xscreensaver-command", {.args = {"-time"}, .display = display.Name()})
                       .status == ExitStatus::Exited(0);
        },
        "xscreensaver answering");
    const RunResult activated =
        RunToEnd("xscreensaver-command", {.args = {"-activate"}, .display = display.Name()});
    ASSERT_EQ(activated.status, ExitStatus::Exited(0)) << activated.stderrText;

    WaitForTheDisplay(display, program, (bin / name).string());
    EXPECT_TRUE(manager.Running()) << manager.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Displays, SaverManager,
                         ::testing::ValuesIn(ProgramsOfKind(ProgramKind::Display)),
                         ProgramTestName);

} // namespace
