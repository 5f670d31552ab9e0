// What other clients can make the programs say: drag-and-drop messages naming a window that
// does not exist, and a program's window destroyed under it while it draws.

#include "tests/e2e/robustness_support.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <chrono>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace robustness {
namespace {

std::string Quoted(const std::vector<std::string>& lines)
{
    std::ostringstream out;
    for (const std::string& line : lines) {
        out << "\n  " << line;
    }
    return out.str();
}

// ---------------------------------------------------------------------------------------
// Another client's drag-and-drop messages, each naming as its source a window that does not
// exist (one the test made and destroyed).

struct ForeignMessage {
    const char* program;
    const char* message;
};

void PrintTo(const ForeignMessage& row, std::ostream* out)
{
    *out << row.program << "_" << row.message;
}

class ForeignDropMessages : public E2eTest, public ::testing::WithParamInterface<ForeignMessage> {};

XWindow MissingWindow(Display* dpy, Window root)
{
    const Window gone = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(dpy, gone);
    XSync(dpy, False);
    return gone;
}

bool OffersDrops(const VirtualDisplay& display, XWindow window)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display.Connection(), window, display.Intern("XdndAware"), 0, 1, False,
                       AnyPropertyType, &type, &format, &items, &after, &data);
    if (data != nullptr) {
        XFree(data);
    }
    return type != 0;
}

TEST_P(ForeignDropMessages, PrintNothingAndTheProgramGoesOn)
{
    const ForeignMessage row = GetParam();
    const Program& program = ProgramNamed(row.program);
    VirtualDisplay& display = Desktop();
    const WindowInspector windows = display.Windows();
    ChildProcess& app = Launch(program.path);
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the main window active");
    EXPECT_FALSE(OffersDrops(display, main));

    Display* dpy = display.Connection();
    const XWindow source = MissingWindow(dpy, display.Root());
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = main;
    message.xclient.message_type = display.Intern(row.message);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(source);
    // An entering drag lists more than three types (read from the source); a move names its
    // place and action; a drop its time.
    message.xclient.data.l[1] = std::string(row.message) == "XdndEnter" ? (5L << 24) | 1 : 0;
    message.xclient.data.l[2] = (100L << 16) | 100;
    message.xclient.data.l[3] = 0;
    message.xclient.data.l[4] = static_cast<long>(display.Intern("XdndActionCopy"));
    for (int i = 0; i < 2000; ++i) {
        XSendEvent(dpy, main, False, NoEventMask, &message);
    }
    XSync(dpy, False);

    // The program still answers its keys, after every message.
    AboutThenEnd(display, program, main);
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    MessagesAndPrograms, ForeignDropMessages,
    ::testing::Values(ForeignMessage{"zorv2", "XdndEnter"}, ForeignMessage{"zorv2", "XdndPosition"},
                      ForeignMessage{"zorv2", "XdndDrop"}, ForeignMessage{"zorv5", "XdndEnter"},
                      ForeignMessage{"zorv5", "XdndPosition"}, ForeignMessage{"zorv5", "XdndDrop"}),
    [](const ::testing::TestParamInfo<ForeignMessage>& info) {
        return std::string(info.param.program) + "_" + info.param.message;
    });

// ---------------------------------------------------------------------------------------
// Another client destroys zorv6's window while it draws: each of its thousands of dots a
// second is then refused, and each kind of error is said once.

class DestroyedWindow : public E2eTest {};

TEST_F(DestroyedWindow, EachKindOfRefusedRequestIsSaidOnce)
{
    const Program& program = ProgramNamed("zorv6");
    VirtualDisplay& display = Desktop();
    const WindowInspector windows = display.Windows();
    ChildProcess& app = Launch(program.path);
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    const Rect client = windows.Geometry(main);
    display.Screen().WaitUntil(
        client,
        [&](const Image& i) { return i.Count(program.background) < i.Width() * i.Height(); },
        "the first marks");

    XDestroyWindow(display.Connection(), main);
    display.Sync();
    // Thousands of drawing requests on the window that is gone, while it goes on.
    WaitUntil([&] { return !Lines(app.Stderr()).empty(); }, "the refused requests said");
    std::this_thread::sleep_for(Scaled(1s));
    const std::vector<std::string> lines = Lines(app.Stderr());
    const std::set<std::string> kinds(lines.begin(), lines.end());
    EXPECT_EQ(kinds.size(), lines.size()) << Quoted(lines);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find(std::string(program.name) + ": X error: "), std::string::npos) << line;
    }
}

} // namespace
} // namespace robustness
