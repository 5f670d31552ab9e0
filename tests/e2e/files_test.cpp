// The files a program opens in its whole use (start, its menus, About, the end), as the kernel
// sees them: none of the toolkit's files (its preferences), nothing written anywhere, and
// nothing made in the user's home, with a home of its own or none at all, run by root and by a
// plain user. The one exception is the font library's cache of the font folders, which it
// writes where the system's cache lacks a folder: that alone, in its own folders.

#include "tests/e2e/support/E2e.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

enum class Home { Scratch, Unset };
enum class User { Root, Plain };

struct FilesCase {
    const char* program;
    Home home;
    User user;
};

std::string Name(const testing::TestParamInfo<FilesCase>& info)
{
    return std::string(info.param.program) +
           (info.param.home == Home::Scratch ? "_ScratchHome" : "_NoHome") +
           (info.param.user == User::Root ? "_Root" : "_PlainUser");
}

void PrintTo(const FilesCase& c, std::ostream* out)
{
    *out << c.program << (c.home == Home::Scratch ? " with a home of its own" : " without HOME")
         << (c.user == User::Root ? ", run by root" : ", run by a plain user");
}

// Who runs the program in a plain user's rows when the test runs as root: nobody, whose files
// are none of root's.
constexpr uid_t kPlainUser = 65534;
constexpr gid_t kPlainGroup = 65534;

// The dropdowns each menu program has, by their access letters.
const std::map<std::string, std::vector<std::string>> kDropdowns = {
    {"zorv2", {"b", "c"}},
    {"zorv1", {"i", "c"}},
};

// A line of strace's log: the call, and the path it names, if any.
struct Call {
    std::string line;
    std::string name;
    std::optional<std::string> path;
};

// Every quoted argument of a logged call: the paths it names (two for rename and link).
std::vector<std::string> PathsOf(const std::string& line)
{
    static const std::regex quoted(R"re("((?:[^"\\]|\\.)*)")re");
    std::vector<std::string> paths;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), quoted);
         it != std::sregex_iterator(); ++it) {
        paths.push_back((*it)[1]);
    }
    return paths;
}

// The font library keeps a cache of each font folder it reads. Where the system's cache
// (/var/cache/fontconfig, made by fc-cache) lacks a folder's, it writes one: there when it may,
// else in the user's ~/.cache/fontconfig, looking in the older ~/.fontconfig too (without HOME,
// those folders hang off "/"). Those folders, and the cache files in them with the names of
// their atomic replacement, are the files it may write; nothing else is.
bool IsFontCache(const std::string& path, const std::string& home)
{
    static const std::regex inFolder(
        R"(/+(CACHEDIR\.TAG|[0-9a-f]{32}-\w+\.cache-\d+)(\.NEW|\.LCK|\.TMP-\w+)?)");
    const auto under = [&](const std::string& folder) {
        return path == folder || (path.starts_with(folder) &&
                                  std::regex_match(path.substr(folder.size()), inFolder));
    };
    return under("/var/cache/fontconfig") || path == home + "/.cache" ||
           under(home + "/.cache/fontconfig") || under(home + "/.fontconfig");
}

std::vector<Call> ReadLog(const std::string& file)
{
    static const std::regex call(R"(^(?:\[pid +)?\d+\]? +(\w+)\((.*))");
    static const std::regex firstPath(R"re("((?:[^"\\]|\\.)*)")re");
    std::vector<Call> calls;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) {
            continue;
        }
        Call c{line, m[1], std::nullopt};
        const std::string arguments = m[2];
        std::smatch p;
        if (std::regex_search(arguments, p, firstPath)) {
            c.path = p[1];
        }
        calls.push_back(c);
    }
    return calls;
}

bool Writes(const Call& call)
{
    static const std::regex writingOpen(R"(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)");
    static const std::regex changing(
        R"(^(creat|mkdir|mkdirat|unlink|unlinkat|rename|renameat|renameat2|truncate|link|)"
        R"(linkat|symlink|symlinkat|chmod|fchmodat|chown|fchownat|lchown|utimensat|utimes)$)");
    const bool opens = call.name == "open" || call.name == "openat" || call.name == "openat2";
    return (opens && std::regex_search(call.line, writingOpen)) ||
           std::regex_match(call.name, changing);
}

// The shared toolkit's own code, loaded by the dynamic loader, is no file of its use.
bool IsToolkitLibrary(const std::string& path)
{
    return path.find("/libfltk") != std::string::npos && path.find(".so") != std::string::npos;
}

class ProgramFiles : public E2eTest, public testing::WithParamInterface<FilesCase> {
protected:
    // The program's whole use under strace; returns its calls that name files.
    std::vector<Call> UseUnderStrace(const Program& program)
    {
        const std::filesystem::path log = logs / "strace.log";
        std::vector<std::string> args;
        if (RunsAsAnotherUser()) {
            args.insert(args.end(), {"--reuid=" + std::to_string(kPlainUser),
                                     "--regid=" + std::to_string(kPlainGroup), "--clear-groups",
                                     "env"});
        }
        if (GetParam().home == Home::Scratch) {
            args.push_back("HOME=" + home.string());
        } else {
            args.insert(args.end(), {"-u", "HOME"});
        }
        args.insert(args.end(),
                    {"strace", "-f", "-qq", "-e", "trace=%file", "-o", log.string(), program.path});
        ChildProcess traced(RunsAsAnotherUser() ? "setpriv" : "env",
                            {.args = args, .display = Desktop().Name()});

        WindowInspector windows = Desktop().Windows();
        const XWindow main = windows.WaitForWindow(program.mainCaption);
        WaitUntil([&] { return windows.ActiveWindow() == main; }, "the main window to be active");
        InputDriver input = Desktop().Input();
        if (program.kind == ProgramKind::Menu) {
            for (const std::string& letter : kDropdowns.at(program.name)) {
                input.Chord({"Alt_L", letter});
                WaitUntil([&] { return !windows.Popups().empty(); }, "Alt+" + letter + " to open");
                input.Tap("Escape");
                WaitUntil([&] { return windows.Popups().empty(); }, "the dropdown to close");
            }
            input.Chord({"Alt_L", "a"});
        } else {
            input.Tap("a");
        }
        // The dialog's button has the focus once the dialog is active.
        const XWindow dialog = WaitForAbout(Desktop());
        WaitUntil([&] { return windows.ActiveWindow() == dialog; }, "the dialog to be active");
        PressAboutOk(Desktop());
        windows.WaitUntilNoWindow("About");
        if (program.kind == ProgramKind::Menu) {
            windows.Close(main); // the displays end with their dialog
        }
        EXPECT_EQ(traced.WaitExit(), ExitStatus::Exited(0)) << traced.Stderr();
        return ReadLog(log.string());
    }

    // A plain user's row in a test run by root: the program runs as that user.
    bool RunsAsAnotherUser() const { return GetParam().user == User::Plain && ::geteuid() == 0; }

    void SetUp() override
    {
        if (GetParam().user == User::Root && ::geteuid() != 0) {
            GTEST_SKIP() << "the test runs as user " << ::geteuid()
                         << ": only a test run by root can run the program as root";
        }
        scratch = std::filesystem::temp_directory_path() /
                  ("zorv-files-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(scratch);
        home = scratch / "home";
        logs = scratch / "log";
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(logs);
        home = std::filesystem::canonical(home);
        if (RunsAsAnotherUser()) {
            // Its home and the log are the plain user's; the rest of the scratch folder is not.
            for (const auto& folder : {home, logs}) {
                ASSERT_EQ(::chown(folder.c_str(), kPlainUser, kPlainGroup), 0)
                    << folder << ": " << std::strerror(errno);
            }
        }
    }

    void TearDown() override
    {
        E2eTest::TearDown();
        if (!scratch.empty()) {
            std::filesystem::remove_all(scratch);
        }
    }

    std::filesystem::path scratch;
    std::filesystem::path home;
    std::filesystem::path logs;
};

TEST_P(ProgramFiles, OpenNoFileOfTheToolkitsAndWriteNothing)
{
    const Program& program = ProgramNamed(GetParam().program);
    const std::vector<Call> calls = UseUnderStrace(program);
    ASSERT_FALSE(calls.empty()) << "strace logged no call";

    // Debian's shared toolkit reads its printers' preferences as the loader starts it (a static
    // object of its print dialog), before any code of the program runs: read-only, from the
    // home (or, without one, /etc), and nothing the program can avoid with that library.
    const std::string homeName =
        GetParam().home == Home::Scratch ? home.string() + "/.fltk" : "/etc/fltk";
    const std::string loadTimeRead = homeName + "/fltk.org/printers.prefs";

    const std::string homeSet = GetParam().home == Home::Scratch ? home.string() : "";
    std::ostringstream toolkitFiles;
    std::ostringstream written;
    for (const Call& call : calls) {
        if (!call.path || call.name == "execve") {
            continue;
        }
        const std::string& path = *call.path;
        const bool toolkits =
            (path.find("fltk") != std::string::npos || path.find(".prefs") != std::string::npos) &&
            !IsToolkitLibrary(path);
        if (toolkits && !(path == loadTimeRead && !Writes(call))) {
            toolkitFiles << "\n  " << call.line;
        }
        const std::vector<std::string> paths = PathsOf(call.line);
        const bool fontCache = !paths.empty() && std::all_of(paths.begin(), paths.end(), [&](const std::string& p) {
            return IsFontCache(p, homeSet);
        });
        if (Writes(call) && !fontCache) {
            written << "\n  " << call.line;
        }
    }
    EXPECT_EQ(toolkitFiles.str(), "") << "files of the toolkit's opened";
    EXPECT_EQ(written.str(), "") << "files written or changed";
    std::ostringstream made;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (!IsFontCache(entry.path().string(), home.string())) {
            made << "\n  " << entry.path().string();
        }
    }
    EXPECT_EQ(made.str(), "") << "something was made in the home";
}

std::vector<FilesCase> Cases()
{
    const std::pair<const char*, Home> uses[] = {
        {"zorv2", Home::Scratch}, {"zorv1", Home::Scratch}, {"zorv5", Home::Scratch},
        {"zorv9", Home::Scratch}, {"zorv6", Home::Scratch}, {"zorv2", Home::Unset},
        {"zorv5", Home::Unset}};
    std::vector<FilesCase> cases;
    for (User user : {User::Root, User::Plain}) {
        for (const auto& [program, home] : uses) {
            cases.push_back({program, home, user});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, ProgramFiles, testing::ValuesIn(Cases()), Name);

} // namespace
