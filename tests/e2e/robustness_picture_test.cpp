// The retained picture where it is made anew or cannot be had: a server short of memory that
// refuses the picture's pixmap, and a window that grows beyond its picture.

#include "tests/e2e/robustness_support.h"
#include "tests/e2e/support/ServerMemory.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace robustness {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBrightWhite{255, 255, 255};

// Another client's window over `area`, shown and taken away again: the program repaints what
// it covered from its picture.
void CoverAndUncover(const VirtualDisplay& display, Rect area)
{
    Display* dpy = display.Connection();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x808080;
    const Window cover =
        XCreateWindow(dpy, display.Root(), area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(dpy, cover);
    XSync(dpy, False);
    display.Screen().WaitForPixel({area.x + area.width / 2, area.y + area.height / 2},
                                  Rgb::FromHex(0x808080));
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
}

std::string Quoted(const std::vector<std::string>& lines)
{
    std::ostringstream out;
    for (const std::string& line : lines) {
        out << "\n  " << line;
    }
    return out.str();
}

// ---------------------------------------------------------------------------------------
// A server short of memory: a screen of 4096x3072 whose server has 16 MB to spare, while a
// picture of the screen's size takes 48 MB.

constexpr Size kLargeScreen{4096, 3072};
constexpr long kServerHeadroomKb = 16 * 1024;

class RefusedPicture : public E2eTest, public ::testing::WithParamInterface<Program> {
protected:
    void TearDown() override
    {
        if (server_ != 0) {
            LimitAddressSpace(server_, std::nullopt); // room for a failure's screenshot
        }
        E2eTest::TearDown();
    }
    pid_t server_ = 0;
};

TEST_P(RefusedPicture, SaidInOneLineAndTheDrawingStillReachesTheScreen)
{
    const Program& program = GetParam();
    VirtualDisplay& display =
        StartDesktop({.width = kLargeScreen.width, .height = kLargeScreen.height});
    server_ = display.ServerProcess().Pid();
    LimitAddressSpace(server_, kServerHeadroomKb);
    const WindowInspector windows = display.Windows();
    const ScreenReader screen = display.Screen();
    InputDriver input = display.Input();
    ChildProcess& app = Launch(program.path);
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the main window active");

    // The window at the size whose picture is refused: the screen's, or nearly (maximized).
    const Rect client = windows.WaitUntil(
        main, [](const Rect& r) { return r.width == kLargeScreen.width && r.height > 3000; },
        "the window covering the large screen");
    if (program.kind == ProgramKind::Display) {
        // A part of the window small enough for the server to read back within its limit.
        const Rect sample{client.x + 200, client.y + 200, 1024, 1024};
        screen.WaitUntil(
            sample, [&](const Image& i) { return i.Count(program.background) < 1024 * 1024; },
            std::string(program.name) + " drawing on its window");
        input.Tap("a");
        PressAboutOk(display);
    } else {
        input.Drag(main, {{300, 300}, {310, 300}, {320, 310}, {330, 320}});
        screen.WaitUntil(
            {client.x + 290, client.y + 290, 50, 40},
            [](const Image& i) { return i.Count(kBrightWhite) > 0; }, "the marks on the window");
        input.Chord({"Alt_L", "a"});
        PressAboutOk(display);
        windows.WaitUntilNoWindow("About");
        windows.Close(main);
    }
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    const std::vector<std::string> lines = Lines(app.Stderr());
    ASSERT_EQ(lines.size(), 1u) << Quoted(lines);
    EXPECT_NE(lines[0].find(std::string(program.name) + ": the X server refused a "),
              std::string::npos)
        << lines[0];
}

std::vector<Program> RefusedPictureRows()
{
    return {ProgramNamed("zorv2"), ProgramNamed("zorv5"), ProgramNamed("zorv6")};
}

INSTANTIATE_TEST_SUITE_P(MenuAndDisplays, RefusedPicture, ::testing::ValuesIn(RefusedPictureRows()),
                         ProgramTestName);

// ---------------------------------------------------------------------------------------
// A window that grows beyond its picture: zorv2 maximized on a screen that grows (a nested
// server changing its size). The picture is made for the window as it was, so it is made
// anew, larger: the marks stay where they were and the new part is the background.

class GrowingWindow : public E2eTest {
protected:
    void TearDown() override
    {
        app_.reset();
        nested_.reset();
        E2eTest::TearDown();
    }
    std::unique_ptr<VirtualDisplay> nested_;
    std::optional<ChildProcess> app_;
};

TEST_F(GrowingWindow, KeepsItsPictureWhereItWasWhenThePictureIsMadeLarger)
{
    constexpr Size kStart{1024, 768};
    constexpr Size kLarger{1600, 1200};
    StartDesktop({.width = 1700, .height = 1300, .windowManager = false});
    nested_ = std::make_unique<VirtualDisplay>(DisplayOptions{
        .width = kStart.width, .height = kStart.height, .nestedIn = Desktop().Name()});
    VirtualDisplay& nested = *nested_;
    const WindowInspector windows = nested.Windows();
    const ScreenReader screen = nested.Screen();
    InputDriver input = nested.Input();
    app_.emplace(nested.Launch(ProgramNamed("zorv2").path));
    const XWindow main = windows.WaitForWindow("zorv2");
    const Rect before = windows.WaitUntil(
        main, [&](const Rect& r) { return r.width == kStart.width; }, "the maximized window");
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the window active");

    // Marks out to the window's bottom-right corner, where the old picture ended.
    std::vector<Point> marks;
    for (int i = 0; i < 12; ++i) {
        marks.push_back({before.width - 200 + 16 * i, before.height - 200 + 16 * i});
    }
    marks.push_back({before.width - 2, before.height - 2});
    input.Drag(main, marks);
    screen.WaitUntil(
        before,
        [&](const Image& i) {
            return i.AtScreen({before.x + marks.back().x, before.y + marks.back().y}) ==
                   kBrightWhite;
        },
        "the marks out to the corner");
    const Image old = screen.WaitUntilStill(before);

    nested.ResizeScreen(kLarger.width, kLarger.height);
    const Rect after = windows.WaitUntil(
        main, [&](const Rect& r) { return r.width == kLarger.width && r.height > kStart.height; },
        "the window maximized on the larger screen");
    ASSERT_EQ((Point{after.x, after.y}), (Point{before.x, before.y}));
    // Below the menu bar, which is drawn anew at its new width.
    constexpr int kMenuBar = 25;
    const Rect gained{before.width, kMenuBar, after.width - before.width, after.height - kMenuBar};
    screen.WaitUntil(
        after,
        [&](const Image& i) { return i.Count(kBlack, gained) == gained.width * gained.height; },
        "the part the window gained black");
    // What the window shows now comes from the new picture.
    CoverAndUncover(nested, after);
    const Image grown = screen.WaitUntil(
        after, [&](const Image& i) { return i.Count(Rgb::FromHex(0x808080)) == 0; },
        "the window repainted");
    int differing = 0;
    std::optional<Point> firstDiffering;
    for (int y = kMenuBar; y < before.height; ++y) {
        for (int x = 0; x < before.width; ++x) {
            if (grown.At(x, y) != old.At(x, y)) {
                ++differing;
                firstDiffering = firstDiffering.value_or(Point{x, y});
            }
        }
    }
    EXPECT_EQ(differing, 0) << "pixels of the old picture changed, the first at "
                            << firstDiffering.value_or(Point{});
    EXPECT_EQ(grown.Count(kBlack, {0, before.height, before.width, after.height - before.height}),
              before.width * (after.height - before.height));
    EXPECT_EQ(Lines(app_->Stderr()), std::vector<std::string>{});
}

} // namespace
} // namespace robustness
