// The files a program opens in its whole use (start, its menus, About, the end), as the kernel
// sees them: none of the toolkit's files (its preferences), nothing written anywhere, and
// nothing made in the user's home, with a home of its own or none at all.

#include "tests/e2e/support/E2e.h"

#include <unistd.h>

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

struct FilesCase {
    const char* program;
    Home home;
};

std::string Name(const testing::TestParamInfo<FilesCase>& info)
{
    return std::string(info.param.program) +
           (info.param.home == Home::Scratch ? "_ScratchHome" : "_NoHome");
}

void PrintTo(const FilesCase& c, std::ostream* out)
{
    *out << c.program << (c.home == Home::Scratch ? " with a home of its own" : " without HOME");
}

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
        const std::filesystem::path log = scratch / "strace.log";
        std::vector<std::string> args;
        if (GetParam().home == Home::Scratch) {
            args.push_back("HOME=" + home.string());
        } else {
            args.insert(args.end(), {"-u", "HOME"});
        }
        args.insert(args.end(),
                    {"strace", "-f", "-qq", "-e", "trace=%file", "-o", log.string(), program.path});
        ChildProcess traced("env", {.args = args, .display = Desktop().Name()});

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

    void SetUp() override
    {
        scratch = std::filesystem::temp_directory_path() /
                  ("zorv-files-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(scratch);
        home = scratch / "home";
        std::filesystem::create_directories(home);
        home = std::filesystem::canonical(home);
    }

    void TearDown() override
    {
        E2eTest::TearDown();
        std::filesystem::remove_all(scratch);
    }

    std::filesystem::path scratch;
    std::filesystem::path home;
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
        if (Writes(call)) {
            written << "\n  " << call.line;
        }
    }
    EXPECT_EQ(toolkitFiles.str(), "") << "files of the toolkit's opened";
    EXPECT_EQ(written.str(), "") << "files written or changed";
    EXPECT_TRUE(std::filesystem::is_empty(home)) << "something was made in the home";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProgramFiles,
    testing::Values(FilesCase{"zorv2", Home::Scratch}, FilesCase{"zorv1", Home::Scratch},
                    FilesCase{"zorv5", Home::Scratch}, FilesCase{"zorv9", Home::Scratch},
                    FilesCase{"zorv6", Home::Scratch}, FilesCase{"zorv2", Home::Unset},
                    FilesCase{"zorv5", Home::Unset}),
    Name);

} // namespace
