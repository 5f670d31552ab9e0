// The screen changes size while each program runs. The harness's virtual server has one
// fixed size, so these tests run a nested X server that can change its size through RandR
// (Xephyr, shown in a window of the harness's server), with the window manager on it. The
// window manager gives full-screen and maximized windows the new size; the displays draw at
// that size from their next step, the menu programs centre their figures in it and paint
// all over it, show the background where they grow back after shrinking, and nothing
// crashes.

#include "tests/e2e/robustness_support.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>

namespace robustness {
namespace {

constexpr Size kStart{1024, 768};
constexpr Size kLarger{1280, 1024}; // larger than any picture the programs made at start
constexpr Size kSmaller{800, 600};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

class ScreenResize : public E2eTest, public ::testing::WithParamInterface<Program> {
protected:
    VirtualDisplay& Nested()
    {
        if (!nested_) {
            // The host holds the nested screen at its largest.
            StartDesktop({.width = 1400, .height = 1100, .windowManager = false});
            nested_ = std::make_unique<VirtualDisplay>(DisplayOptions{
                .width = kStart.width, .height = kStart.height, .nestedIn = Desktop().Name()});
        }
        return *nested_;
    }
    void TearDown() override
    {
        if (app_) {
            if (HasFailure()) {
                std::cout << "[ e2e ] " << app_->Program() << " stderr:\n"
                          << app_->Stderr() << "\n";
            }
            app_.reset();
        }
        nested_.reset();
        E2eTest::TearDown();
    }

    std::unique_ptr<VirtualDisplay> nested_;
    std::optional<ChildProcess> app_;
};

// Where the new part of a larger screen lies: right of and below the old one.
bool DrawnBeyond(const Image& image, Rgb background)
{
    return image.Count(background) < image.Width() * image.Height();
}

TEST_P(ScreenResize, ProgramFollowsTheNewSize)
{
    const Program& program = GetParam();
    VirtualDisplay& nested = Nested();
    const WindowInspector windows = nested.Windows();
    const ScreenReader screen = nested.Screen();
    InputDriver input = nested.Input();
    app_.emplace(nested.Launch(program.path));
    ChildProcess& app = *app_;
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    const std::string name = program.name;
    const auto active = [&] { return windows.ActiveWindow() == main; };

    if (program.kind == ProgramKind::Display) {
        windows.WaitUntil(
            main, [](const Rect& r) { return r.Dimensions() == kStart; },
            "the display covering the screen");
        const Rgb background = name == "zorv9" ? kWhite : kBlack;
        nested.ResizeScreen(kLarger.width, kLarger.height);
        windows.WaitUntil(
            main, [](const Rect& r) { return r.Dimensions() == kLarger; },
            "the display covering the larger screen");
        // The About dialog, then a click on the display: zorv9 plays its frames again, now
        // on the larger area.
        WaitUntil(active, "the display active");
        input.Tap("a");
        windows.WaitForWindow("About");
        input.ClickAt(Point{40, 40});
        const Rect newPart{kStart.width, 0, kLarger.width - kStart.width, kLarger.height};
        if (name == "zorv9") {
            // The last frame's outermost rectangle runs along the new edges, in palette 0.
            const Image edges =
                screen.WaitUntilStill({0, 0, kLarger.width, kLarger.height}, 500ms, Scaled(60s));
            EXPECT_EQ(edges.At(kLarger.width - 2, 100), kBlack);
            EXPECT_EQ(edges.At(100, kLarger.height - 2), kBlack);
            EXPECT_EQ(edges.At(kLarger.width / 2 + 200, 2), kBlack);
        } else {
            screen.WaitUntil(
                newPart, [&](const Image& i) { return DrawnBeyond(i, background); },
                name + " drawing on the part the screen gained");
        }

        nested.ResizeScreen(kSmaller.width, kSmaller.height);
        windows.WaitUntil(
            main, [](const Rect& r) { return r.Dimensions() == kSmaller; },
            "the display covering the smaller screen");
        if (name != "zorv9") {
            const Rect corner{0, 0, 200, 200};
            const Image before = screen.Grab(corner);
            screen.WaitUntil(
                corner, [&](const Image& now) { return now != before; },
                name + " drawing on after the screen shrank");
        }
        EXPECT_EQ(windows.VisibleTopLevels("About").size(), 1u);
        PressAboutOk(nested);
    } else {
        windows.WaitUntil(
            main, [](const Rect& r) { return r.width == kStart.width; }, "the maximized window");
        WaitUntil(active, "the window active");
        nested.ResizeScreen(kLarger.width, kLarger.height);
        const Rect client = windows.WaitUntil(
            main,
            [](const Rect& r) { return r.width == kLarger.width && r.height > kStart.height; },
            "the window maximized on the larger screen");
        constexpr int menuBar = 25;
        if (name == "zorv1") {
            // Circles about the centre of the new drawing area; its radius-0 dot is at the centre.
            input.Chord({"Alt_L", "i"});
            WaitUntil([&] { return DropdownShown(nested); }, "the Image dropdown");
            input.Tap("l");
            const int areaHeight = client.height - menuBar;
            const Point centre{client.x + client.width / 2, client.y + menuBar + areaHeight / 2};
            screen.WaitUntil(
                {centre.x - 1, centre.y - 1, 3, 3},
                [](const Image& i) { return i.Count(kWhite) > 0; },
                "the circles' centre in the middle of the larger area");
            // The outermost circle reaches half the smaller side from the centre.
            const int limit = std::min(client.width, areaHeight) / 2;
            screen.WaitUntil(
                {centre.x, centre.y - limit, 1, 8},
                [](const Image& i) { return i.Count(kWhite) > 0; }, "the outermost circle");
        } else {
            // Painting where the old screen ended, once the program has shown its picture
            // there: until then the server may show anything.
            const Point from{client.x + kStart.width + 40, client.y + kStart.height - 20};
            const Rect marks{from.x - 5, from.y - 5, 120, 120};
            screen.WaitUntil(
                marks, [](const Image& i) { return !DrawnBeyond(i, kBlack); },
                "the part the screen gained black");
            input.Drag(InputDriver::Line(from, {from.x + 100, from.y + 100}, 10));
            screen.WaitUntil(
                marks, [](const Image& i) { return DrawnBeyond(i, kBlack); },
                "marks on the part the screen gained");
        }
        nested.ResizeScreen(kSmaller.width, kSmaller.height);
        windows.WaitUntil(
            main, [](const Rect& r) { return r.width == kSmaller.width; },
            "the window maximized on the smaller screen");
        // Grown again, the window shows the background where it had shrunk away: what was
        // drawn there before does not come back.
        nested.ResizeScreen(kLarger.width, kLarger.height);
        const Rect regrown = windows.WaitUntil(
            main, [](const Rect& r) { return r.width == kLarger.width; },
            "the window maximized on the larger screen again");
        const Rect uncovered{regrown.x + kSmaller.width, regrown.y + menuBar,
                             regrown.width - kSmaller.width, regrown.height - menuBar};
        // Waited for, not read once the screen holds still: on a loaded machine the program
        // may repaint later than the server shows whatever it had there.
        const int area = uncovered.width * uncovered.height;
        screen.WaitUntil(
            uncovered, [&](const Image& i) { return i.Count(kBlack) == area; },
            name + ": the part the window grew back black");
        Flood close(nested);
        close.CloseRequest(main);
        close.Sync();
    }
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ScreenResize, ::testing::ValuesIn(AllPrograms()),
                         ProgramTestName);

} // namespace
} // namespace robustness
