// The About dialog on the new X layer, in this process over a server of the test's own: its
// labels and OK button drawn by XcbPlatform from the dialog's design, read back against
// today's dialog of the real zorv2 on the same server, and the keys and clicks that close it
// sent as a user's.

#include "tests/e2e/support/E2e.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/about/Form1.h"
#include "common/window/Program.h"
#include "platform/rules/ButtonLook.h"
#include "platform/rules/DeviceUnits.h"
#include "platform/xcb/Loop.h"
#include "platform/xcb/XcbPlatform.h"
#include "tests/e2e/support/InkBox.h"

namespace {

using namespace e2e;

constexpr const char* kProgram = "xcb_about_test";

bool IsInk(Rgb pixel) { return pixel.g < 0x80; }

// The button's rectangle, the same pixel for pixel but for its caption.
testing::AssertionResult SameButtonOutsideItsCaption(const Image& ours, const Image& todays,
                                                     const PixelRect& b, const Rect& caption)
{
    for (int y = b.y; y < b.y + b.height; ++y) {
        for (int x = b.x; x < b.x + b.width; ++x) {
            if (caption.Contains(Point{x, y})) {
                continue;
            }
            if (ours.At(x, y) != todays.At(x, y)) {
                return testing::AssertionFailure() << "at " << x << "," << y << " ours is "
                                                   << ours.At(x, y) << ", today's "
                                                   << todays.At(x, y);
            }
        }
    }
    return testing::AssertionSuccess();
}

// The dialog of this process's own, on the layer, with the program that owns it.
class XcbAbout : public E2eTest {
protected:
    void StartLayer()
    {
        platform_ = std::make_unique<XcbPlatform>(kProgram, Desktop().Name().c_str());
        program_.emplace(*platform_);
    }
    // Shown, active, its button's focus box drawn.
    XWindow OpenOwnAbout()
    {
        ShowForm<Form1>(false);
        WindowInspector windows = Desktop().Windows();
        std::optional<XWindow> dialog;
        Pump(
            [&] {
                for (const XWindow client : windows.Clients()) {
                    const auto windowClass = windows.Class(client);
                    if (windowClass && windowClass->instance == kProgram &&
                        windows.Name(client) == "About") {
                        dialog = client;
                    }
                }
                return dialog.has_value();
            },
            "our dialog");
        Pump([&] { return windows.ActiveWindow() == dialog; }, "our dialog active");
        const Rect client = windows.Geometry(*dialog);
        const PixelRect ok = Ok();
        const Point corner{client.x + ok.x + 2, client.y + ok.y + 2};
        ScreenReader screen = Desktop().Screen();
        Pump([&] { return screen.Grab(Rect{corner.x, corner.y, 1, 1}).At(0, 0) == Rgb{0, 0, 0}; },
             "our focus box");
        return *dialog;
    }
    // Events the server sent by now taken: the harness's input is the server's once it returns,
    // and a pump reads the connection once its read interval has passed.
    void TakeEvents()
    {
        std::this_thread::sleep_for(2 * Loop::readInterval);
        platform_->PumpEvents();
    }
    void Pump(const std::function<bool()>& done, const std::string& what)
    {
        WaitUntil(
            [&] {
                platform_->PumpEvents();
                return done();
            },
            what);
    }
    PixelRect Ok() const
    {
        const ButtonDesign& ok = about_.Design().buttons.at(0);
        return Place(ok.left, ok.top, ok.width, ok.height, platform_->TwipsPerPixel());
    }
    const FormDesign& Design() const { return about_.Design(); }

    std::unique_ptr<XcbPlatform> platform_;
    std::optional<::Program> program_; // the layer's, not the tests' table

private:
    Form1 about_{false};
};

TEST_F(XcbAbout, LooksAsTodaysDialog)
{
    StartLayer();
    const XWindow own = OpenOwnAbout();
    WindowInspector windows = Desktop().Windows();
    ScreenReader screen = Desktop().Screen();
    const Rect ownClient = windows.Geometry(own);
    platform_->PumpEvents();
    const Image ours = screen.Grab(ownClient);

    // Held down by the mouse, our button shows pressed.
    const PixelRect ok = Ok();
    const Point onOk{ownClient.x + ok.x + ok.width / 2, ownClient.y + ok.y + 4};
    Desktop().Input().MoveTo(onOk);
    Desktop().Input().Press();
    Pump([&] { return screen.Grab(Rect{ownClient.x + ok.x, ownClient.y + ok.y, 1, 1}).At(0, 0) !=
                      ours.At(ok.x, ok.y); },
         "our button to show pressed");
    platform_->PumpEvents();
    const Image oursPressed = screen.Grab(ownClient);
    // Let go off the button: the dialog stays.
    Desktop().Input().MoveTo(Point{ownClient.x + ownClient.width + 40, ownClient.y - 10});
    Desktop().Input().Release();
    TakeEvents();
    ASSERT_NE(LoadedForm<Form1>(), nullptr) << "a release off the button closed the dialog";
    UnloadForm<Form1>();
    Pump([&] { return !windows.Exists(own); }, "our dialog gone");

    Launch(ZORV2_PATH);
    const XWindow main = windows.WaitForWindow("zorv2");
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "zorv2 to have the keys");
    Desktop().Input().Chord({"Alt_L", "a"});
    const XWindow dialog = windows.WaitForWindow("About");
    WaitUntil([&] { return windows.ActiveWindow() == dialog; }, "today's dialog to have the keys");
    const Rect client = windows.Geometry(dialog);
    ASSERT_EQ(client.Dimensions(), ownClient.Dimensions());
    screen.WaitUntil(
        Rect{client.x + ok.x + 2, client.y + ok.y + 2, 1, 1},
        [](const Image& i) { return i.Count(Rgb{0, 0, 0}) == 1; }, "today's focus box");
    const Image todays = screen.WaitUntilStill(client);

    for (const LabelDesign& label : Design().labels) {
        SCOPED_TRACE(label.text);
        const Rect box = ToRect(
            Place(label.left, label.top, label.width, label.height, platform_->TwipsPerPixel()));
        EXPECT_TRUE(WithinPixels(InkBox(ours, box, IsInk), InkBox(todays, box, IsInk), 1));
    }
    // The caption with its underline, inside the focus box; the bevel and the focus box
    // themselves the same to the pixel.
    const Rect caption{ok.x + 3, ok.y + 3, ok.width - 7, ok.height - 7};
    EXPECT_TRUE(WithinPixels(InkBox(ours, caption, IsInk), InkBox(todays, caption, IsInk), 2));
    EXPECT_TRUE(SameButtonOutsideItsCaption(ours, todays, ok, caption));
    // Outside the controls the dialog is its background alone, as today's.
    for (const Rgb colour : {ours.At(1, 1), ours.At(ours.Width() - 2, ours.Height() - 2)}) {
        EXPECT_EQ(colour, todays.At(1, 1));
    }

    Desktop().Input().MoveTo(Point{client.x + ok.x + ok.width / 2, client.y + ok.y + 4});
    Desktop().Input().Press();
    screen.WaitUntil(
        Rect{client.x + ok.x, client.y + ok.y, 1, 1},
        [&](const Image& i) { return i.At(0, 0) != todays.At(ok.x, ok.y); },
        "today's button to show pressed");
    const Image todaysPressed = screen.WaitUntilStill(client);
    EXPECT_TRUE(SameButtonOutsideItsCaption(oursPressed, todaysPressed, ok, caption));
    EXPECT_TRUE(WithinPixels(InkBox(oursPressed, caption, IsInk),
                             InkBox(todaysPressed, caption, IsInk), 2));
    Desktop().Input().MoveTo(Point{client.x + client.width + 40, client.y - 10});
    Desktop().Input().Release();
}

struct CloseCase {
    const char* name;
    std::function<void(InputDriver&, XWindow dialog, const PixelRect& ok)> send;
    bool closes;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class XcbAboutInput : public XcbAbout, public testing::WithParamInterface<CloseCase> {};

// O, Alt+O, Space on the focused button and a click released over it close the dialog;
// Escape, Return, another letter and a click elsewhere leave it open.
TEST_P(XcbAboutInput, ClosesTheDialogOrLeavesItOpen)
{
    const CloseCase& c = GetParam();
    StartLayer();
    const XWindow dialog = OpenOwnAbout();
    InputDriver input = Desktop().Input();
    c.send(input, dialog, Ok());
    TakeEvents();
    if (c.closes) {
        EXPECT_EQ(LoadedForm<Form1>(), nullptr);
        WindowInspector windows = Desktop().Windows();
        Pump([&] { return !windows.Exists(dialog); }, "the dialog's window gone");
    } else {
        EXPECT_NE(LoadedForm<Form1>(), nullptr);
        EXPECT_TRUE(Desktop().Windows().Viewable(dialog));
    }
}

Point Inside(const PixelRect& ok) { return {ok.x + ok.width / 2, ok.y + ok.height / 2}; }

INSTANTIATE_TEST_SUITE_P(
    Keys, XcbAboutInput,
    testing::Values(
        CloseCase{"O", [](InputDriver& in, XWindow, const PixelRect&) { in.Tap("o"); }, true},
        CloseCase{"AltO",
                  [](InputDriver& in, XWindow, const PixelRect&) { in.Chord({"Alt_L", "o"}); },
                  true},
        CloseCase{"Space", [](InputDriver& in, XWindow, const PixelRect&) { in.Tap("space"); },
                  true},
        CloseCase{"ClickOnOk",
                  [](InputDriver& in, XWindow dialog, const PixelRect& ok) {
                      in.ClickAt(dialog, Inside(ok));
                  },
                  true},
        CloseCase{"Escape", [](InputDriver& in, XWindow, const PixelRect&) { in.Tap("Escape"); },
                  false},
        CloseCase{"Return", [](InputDriver& in, XWindow, const PixelRect&) { in.Tap("Return"); },
                  false},
        CloseCase{"K", [](InputDriver& in, XWindow, const PixelRect&) { in.Tap("k"); }, false},
        CloseCase{"ClickBesideOk",
                  [](InputDriver& in, XWindow dialog, const PixelRect& ok) {
                      in.ClickAt(dialog, {ok.x - 20, ok.y + ok.height / 2});
                  },
                  false},
        CloseCase{"PressOnOkReleaseBeside",
                  [](InputDriver& in, XWindow dialog, const PixelRect& ok) {
                      in.MoveTo(dialog, Inside(ok));
                      in.Press();
                      in.MoveTo(dialog, {ok.x - 20, ok.y + ok.height / 2});
                      in.Release();
                  },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
