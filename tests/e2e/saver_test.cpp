// The displays as screensavers, in a window another client made (the test's own, as a
// screensaver manager makes one): they draw there at its size and follow its resizes, touch
// nothing of it and select no input on it, and end with status 0 when it is destroyed or on
// SIGTERM; a window that does not exist is one line and status 2.

#include <algorithm>
#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/support/E2e.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace e2e;

namespace {

// The test's windows' own background, which no display draws in.
constexpr Rgb unpainted{0x12, 0x34, 0x56}; // in no palette
constexpr unsigned long unpaintedPixel = 0x123456;

std::string Hex(XWindow window)
{
    std::ostringstream text;
    text << "0x" << std::hex << window;
    return text.str();
}

// How the window is given: as the managers do, in the variable (with --root, as one of them
// passes), or by its id on the command line.
enum class Given { Variable, VariableAndRoot, IdDecimal, IdHexOneDash };

void PrintTo(Given given, std::ostream* out)
{
    const char* names[] = {"Variable", "VariableAndRoot", "IdDecimal", "IdHexOneDash"};
    *out << names[static_cast<int>(given)];
}

LaunchOptions OptionsFor(Given given, XWindow window, const std::string& display)
{
    LaunchOptions options{.display = display};
    switch (given) {
    case Given::Variable: options.environment = {{"XSCREENSAVER_WINDOW", Hex(window)}}; break;
    case Given::VariableAndRoot:
        options.environment = {{"XSCREENSAVER_WINDOW", std::to_string(window)}};
        options.args = {"-root"};
        break;
    case Given::IdDecimal: options.args = {"--window-id", std::to_string(window)}; break;
    case Given::IdHexOneDash: options.args = {"-window-id", Hex(window)}; break;
    }
    return options;
}

// Every pixel painted by the display, and something drawn on its background.
bool DrawnOver(const Image& image, Rgb background)
{
    return image.Count(unpainted) == 0 && image.Count(background) < image.Width() * image.Height();
}

class Saver : public E2eTest {
protected:
    void TearDown() override
    {
        savers.clear(); // before the display goes
        E2eTest::TearDown();
    }

    VirtualDisplay& Server()
    {
        // No window manager: a screensaver manager's window is override-redirect, and the
        // displays ask none anything here.
        return desktop
                   ? *desktop
                   : *(desktop =
                           &StartDesktop({.width = 640, .height = 480, .windowManager = false}));
    }

    // A mapped override-redirect window of the test's own, painted `unpainted`, with nothing
    // selected on it by the test.
    XWindow MakeWindow(Rect at, XWindow parent = 0)
    {
        Display* dpy = Server().Connection();
        XSetWindowAttributes attributes{};
        attributes.background_pixel = unpaintedPixel;
        attributes.override_redirect = True;
        const Window window = XCreateWindow(
            dpy, parent != 0 ? parent : Server().Root(), at.x, at.y,
            static_cast<unsigned>(at.width), static_cast<unsigned>(at.height), 0, CopyFromParent,
            InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
        XMapWindow(dpy, window);
        XSync(dpy, False);
        return window;
    }

    // The root's children: the display made no window of its own.
    std::vector<XWindow> ChildrenOfRoot()
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<XWindow> found;
        if (XQueryTree(Server().Connection(), Server().Root(), &root, &parent, &children, &count)) {
            found.assign(children, children + count);
            XFree(children);
        }
        return found;
    }

    void Destroy(XWindow window)
    {
        XDestroyWindow(Server().Connection(), window);
        XSync(Server().Connection(), False);
    }

    ChildProcess& RunSaver(const Program& program, LaunchOptions options)
    {
        savers.push_back(std::make_unique<ChildProcess>(program.path, std::move(options)));
        return *savers.back();
    }
    ChildProcess& RunSaver(const Program& program, std::vector<std::string> args)
    {
        return RunSaver(program,
                        LaunchOptions{.args = std::move(args), .display = Server().Name()});
    }

    Image WaitUntilDrawn(const Program& program, Rect area, const std::string& what)
    {
        return Server().Screen().WaitUntil(
            area, [&](const Image& image) { return DrawnOver(image, program.background); },
            std::string(program.name) + " drawn over " + what);
    }

    VirtualDisplay* desktop = nullptr;
    std::vector<std::unique_ptr<ChildProcess>> savers;
};

struct DrawCase {
    Program program;
    Given given;
};

void PrintTo(const DrawCase& c, std::ostream* out)
{
    *out << c.program.name << ' ';
    PrintTo(c.given, out);
}

class SaverDraws : public Saver, public ::testing::WithParamInterface<DrawCase> {};

// The window keeps its place, size and (no) properties; only this client's own mask is the
// display's, and it holds no input.
TEST_P(SaverDraws, InTheWindowGivenAndNothingElseAndSelectsNoInputThere)
{
    const DrawCase& c = GetParam();
    const Rect at{100, 80, 300, 200};
    const XWindow window = MakeWindow(at);
    Display* dpy = Server().Connection();
    const Rect around{at.x - 20, at.y - 20, at.width + 40, 20}; // a strip above it
    const Image outside = Server().Screen().Grab(around);

    ChildProcess& saver = RunSaver(c.program, OptionsFor(c.given, window, Server().Name()));
    // No expose comes for a window its owner shows already: the display paints it whole
    // before its first drawing shows.
    const ScreenReader screen = Server().Screen();
    screen.WaitUntil(
        at, [&](const Image& image) { return image.Count(unpainted) < at.width * at.height; },
        "the first drawing");
    EXPECT_EQ(screen.Grab(at).Count(unpainted), 0);
    WaitUntilDrawn(c.program, at, "its window");

    EXPECT_EQ(Server().Screen().Grab(around), outside);
    EXPECT_EQ(Server().Windows().ServerGeometry(window), at);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(dpy, window, &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.your_event_mask, 0);
    constexpr long input = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                           EnterWindowMask | LeaveWindowMask | PointerMotionMask |
                           PointerMotionHintMask | Button1MotionMask | Button2MotionMask |
                           Button3MotionMask | Button4MotionMask | Button5MotionMask |
                           ButtonMotionMask | KeymapStateMask | FocusChangeMask |
                           SubstructureRedirectMask | ResizeRedirectMask;
    EXPECT_EQ(attributes.all_event_masks & input, 0) << std::hex << attributes.all_event_masks;
    // What it selected instead: its exposures and its structure.
    EXPECT_EQ(attributes.all_event_masks & (ExposureMask | StructureNotifyMask),
              ExposureMask | StructureNotifyMask)
        << std::hex << attributes.all_event_masks;
    int properties = -1;
    if (Atom* names = XListProperties(dpy, window, &properties)) {
        XFree(names);
    }
    EXPECT_EQ(properties, 0);
    EXPECT_EQ(ChildrenOfRoot(), std::vector<XWindow>{window});
    EXPECT_TRUE(saver.Running()) << saver.Stderr();
    EXPECT_EQ(saver.Stderr(), "");
}

std::vector<DrawCase> DrawCases()
{
    std::vector<DrawCase> cases;
    for (const Program& program : ProgramsOfKind(ProgramKind::Display)) {
        for (Given given :
             {Given::Variable, Given::VariableAndRoot, Given::IdDecimal, Given::IdHexOneDash}) {
            cases.push_back({program, given});
        }
    }
    return cases;
}

std::string DrawCaseName(const ::testing::TestParamInfo<DrawCase>& info)
{
    std::ostringstream name;
    PrintTo(info.param, &name);
    std::string text = name.str();
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

INSTANTIATE_TEST_SUITE_P(Displays, SaverDraws, ::testing::ValuesIn(DrawCases()), DrawCaseName);

class SaverOf : public Saver, public ::testing::WithParamInterface<Program> {};

TEST_P(SaverOf, FollowsItsWindowsResize)
{
    const Program& program = GetParam();
    const XWindow window = MakeWindow({40, 30, 200, 150});
    ChildProcess& saver = RunSaver(program, {"--window-id", Hex(window)});
    WaitUntilDrawn(program, {40, 30, 200, 150}, "its window");

    XResizeWindow(Server().Connection(), window, 360, 260);
    XSync(Server().Connection(), False);
    WaitUntilDrawn(program, {40, 30, 360, 260}, "its window grown");
    if (program.name != std::string("zorv9")) {
        // Drawn on at the new size, beyond the old one (the tunnel keeps its last frame).
        Server().Screen().WaitUntil(
            {40 + 200, 30, 160, 260},
            [&](const Image& image) { return image.Count(program.background) < 160 * 260; },
            "drawing beyond the old size");
    }
    EXPECT_TRUE(saver.Running()) << saver.Stderr();
    EXPECT_EQ(saver.Stderr(), "");
}

TEST_P(SaverOf, EndsWithStatusZeroWhenItsWindowIsDestroyedOrOnSigterm)
{
    const Program& program = GetParam();
    const XWindow destroyed = MakeWindow({10, 10, 200, 150});
    const XWindow kept = MakeWindow({300, 10, 200, 150});
    ChildProcess& first = RunSaver(program, {"--window-id", Hex(destroyed)});
    ChildProcess& second = RunSaver(program, {"--window-id", Hex(kept)});
    WaitUntilDrawn(program, {10, 10, 200, 150}, "the first window");
    WaitUntilDrawn(program, {300, 10, 200, 150}, "the second window");

    Destroy(destroyed);
    EXPECT_EQ(first.WaitExit(), ExitStatus::Exited(0)) << first.Stderr();
    EXPECT_EQ(first.Stderr(), "");
    second.Signal(SIGTERM);
    EXPECT_EQ(second.WaitExit(), ExitStatus::Exited(0)) << second.Stderr();
    EXPECT_EQ(second.Stderr(), "");
    EXPECT_TRUE(Server().Windows().Exists(kept));
}

TEST_P(SaverOf, AWindowThatDoesNotExistIsOneLineAndStatusTwo)
{
    const Program& program = GetParam();
    const XWindow gone = MakeWindow({10, 10, 20, 20});
    Destroy(gone);
    const std::string line = std::string(program.name) + ": there is no window " + Hex(gone) + "\n";
    for (Given given : {Given::Variable, Given::IdDecimal}) {
        SCOPED_TRACE(testing::PrintToString(given));
        const RunResult result = RunToEnd(program.path, OptionsFor(given, gone, Server().Name()));
        EXPECT_EQ(result.status, ExitStatus::Exited(2));
        EXPECT_EQ(result.stderrText, line);
        EXPECT_EQ(result.stdoutText, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, SaverOf,
                         ::testing::ValuesIn(ProgramsOfKind(ProgramKind::Display)),
                         ProgramTestName);

// The previews of a screensaver manager's settings: small windows, several at once.
TEST_F(Saver, SeveralAtOnceInSmallPreviewWindows)
{
    const std::vector<Program> displays = ProgramsOfKind(ProgramKind::Display);
    std::vector<std::pair<XWindow, Rect>> previews;
    for (int i = 0; i < 4; ++i) {
        const Rect at{10 + i * 170, 10, 160, 120};
        previews.emplace_back(MakeWindow(at), at);
    }
    std::vector<ChildProcess*> running;
    for (std::size_t i = 0; i < previews.size(); ++i) {
        running.push_back(
            &RunSaver(displays[i % displays.size()], {"--window-id", Hex(previews[i].first)}));
    }
    for (std::size_t i = 0; i < previews.size(); ++i) {
        WaitUntilDrawn(displays[i % displays.size()], previews[i].second,
                       "preview " + std::to_string(i));
    }
    for (std::size_t i = 0; i < previews.size(); ++i) {
        Destroy(previews[i].first);
        EXPECT_EQ(running[i]->WaitExit(), ExitStatus::Exited(0)) << running[i]->Stderr();
        EXPECT_EQ(running[i]->Stderr(), "");
    }
}

// --root: the root itself, or the virtual root a desktop names on a child of the root.
TEST_F(Saver, RootIsTheVirtualRootWhereADesktopNamesOne)
{
    const Program& dots = ProgramNamed("zorv6");
    const Rect screen{0, 0, 640, 480};
    {
        ChildProcess& saver = RunSaver(dots, {"--root"});
        Server().Screen().WaitUntil(
            screen, [](const Image& image) { return image.Colours().size() > 4; },
            "dots all over the root");
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.WaitExit(), ExitStatus::Exited(0)) << saver.Stderr();
    }
    Display* dpy = Server().Connection();
    const XWindow other = MakeWindow({0, 0, 100, 100}); // a child of the root without it
    const Rect at{200, 150, 300, 200};
    const XWindow virtualRoot = MakeWindow(at);
    const Window self = virtualRoot;
    XChangeProperty(dpy, virtualRoot, Server().Intern("__SWM_VROOT"), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&self), 1);
    XSync(dpy, False);
    const Image otherBefore = Server().Screen().Grab({0, 0, 100, 100});

    ChildProcess& saver = RunSaver(dots, {"-root"});
    WaitUntilDrawn(dots, at, "the virtual root");
    EXPECT_EQ(Server().Screen().Grab({0, 0, 100, 100}), otherBefore);
    EXPECT_TRUE(Server().Windows().Exists(other));
    Destroy(virtualRoot);
    EXPECT_EQ(saver.WaitExit(), ExitStatus::Exited(0)) << saver.Stderr();
}

// After its 1,001 frames the tunnel's last one stays, shown again where the window was covered
// and where it stays after a resize; what a larger window uncovers is the background.
TEST_F(Saver, TunnelKeepsItsLastFrameThroughExposuresAndResizes)
{
    const Program& tunnel = ProgramNamed("zorv9");
    const Rect at{20, 20, 240, 180};
    const XWindow window = MakeWindow(at);
    ChildProcess& saver = RunSaver(tunnel, {"--window-id", Hex(window)});
    WaitUntilDrawn(tunnel, at, "its window");
    const Image last = Server().Screen().WaitUntilStill(at, 1s);
    EXPECT_TRUE(DrawnOver(last, tunnel.background));

    const XWindow cover = MakeWindow({60, 60, 300, 300});
    Destroy(cover);
    Server().Screen().WaitUntil(
        at, [&](const Image& image) { return image == last; },
        "the last frame back where it was covered");

    XResizeWindow(Server().Connection(), window, 300, 220);
    XSync(Server().Connection(), False);
    Server().Screen().WaitUntil(
        {20, 20, 300, 220},
        [&](const Image& image) {
            return image.Count(unpainted) == 0 &&
                   image.Count(tunnel.background, {240, 0, 60, 220}) == 60 * 220;
        },
        "the uncovered part painted with the background");
    EXPECT_EQ(Server().Screen().Grab(at), last);
    EXPECT_TRUE(saver.Running()) << saver.Stderr();
    EXPECT_EQ(saver.Stderr(), "");
}

} // namespace
