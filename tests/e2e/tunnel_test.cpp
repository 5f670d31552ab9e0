// zorv9 on the real screen: the last frame's colours where its rectangles must be, the frames
// going on behind the About dialog, the end in the middle of the animation, and the replay
// when the window is activated again after the animation has ended.

#include "tests/e2e/support/E2e.h"
#include "tests/e2e/support/Palette.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace e2e;

constexpr Rgb kWhite = kPalette[15];
constexpr int kLastFrame = 1000;

// The colour of the figures of step k in frame f.
Rgb StepColour(int k, int f) { return kPalette[((k % 15) + f) % 15]; }

// A frame takes a few milliseconds; a picture unchanged this long is the one left standing.
Duration StandingQuiet() { return Scaled(1500ms); }
Duration AnimationTimeout() { return Scaled(120s); }

struct Sample {
    std::string what;
    Rect strip; // on the screen
    Rgb colour;
};

// Places in the last frame where one colour must show. Rectangle k runs from (d cx, d cy) to
// (s cx, s cy), d = 1 - k/50, s = 1 + k/50, with lines 8 pixels thick centred on it. The
// diamonds drawn after the rectangles stay inside the one joining the midpoints of the sides,
// so the corners of the screen show the rectangles alone; the centre shows the innermost
// rectangle and the two smallest diamonds, all in the colour of step 0.
std::vector<Sample> LastFrameSamples(int width, int height)
{
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double d48 = 1 - 48 / 50.0;
    const int row48 = static_cast<int>(std::floor(d48 * cy));
    const int column48 = static_cast<int>(std::floor(d48 * cx));
    const int along = 20; // pixels along a line, well clear of the rounded corners
    const int topStart = static_cast<int>(0.1 * cx);
    const int leftStart = static_cast<int>(0.1 * cy);
    const Rgb edge = StepColour(50, kLastFrame);
    const Rgb line48 = StepColour(48, kLastFrame);

    // The top-left corner; the other three are its mirror images.
    const std::vector<Sample> corner = {
        {"outer rectangle, top", {topStart, 1, along, 2}, edge},
        {"outer rectangle, left", {1, leftStart, 2, along}, edge},
        {"gap inside the outer rectangle, top", {topStart, row48 / 2, along, 1}, kWhite},
        {"gap inside the outer rectangle, left", {column48 / 2, leftStart, 1, along}, kWhite},
        {"rectangle k = 48, top", {topStart, row48, along, 1}, line48},
        {"rectangle k = 48, left", {column48, leftStart, 1, along}, line48},
    };
    std::vector<Sample> samples;
    for (const Sample& s : corner) {
        const Rect r = s.strip;
        const int mirroredX = width - r.x - r.width;
        const int mirroredY = height - r.y - r.height;
        const struct {
            std::string corner;
            Point at;
        } corners[] = {{"top left", {r.x, r.y}},
                       {"top right", {mirroredX, r.y}},
                       {"bottom left", {r.x, mirroredY}},
                       {"bottom right", {mirroredX, mirroredY}}};
        for (const auto& c : corners) {
            samples.push_back(
                {s.what + " (" + c.corner + ")", {c.at.x, c.at.y, r.width, r.height}, s.colour});
        }
    }
    const int centreX = static_cast<int>(std::floor(cx));
    const int centreY = static_cast<int>(std::floor(cy));
    samples.push_back({"centre", {centreX - 3, centreY - 3, 7, 7}, StepColour(0, kLastFrame)});
    return samples;
}

Image Crop(const Image& picture, Rect area)
{
    std::vector<Rgb> pixels;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            pixels.push_back(picture.AtScreen({x, y}));
        }
    }
    return Image(area, std::move(pixels));
}

class Tunnel : public E2eTest {
protected:
    XWindow Start()
    {
        const Started started = E2eTest::Start(ProgramNamed("zorv9"));
        app = &started.process;
        return started.main;
    }
    // For what a test does in the middle of the animation: over ten seconds of it.
    XWindow StartPaced()
    {
        const Started started = E2eTest::StartPaced(ProgramNamed("zorv9"));
        app = &started.process;
        return started.main;
    }

    Rect Screen() { return {0, 0, Desktop().Width(), Desktop().Height()}; }

    Image WaitForTheEnd()
    {
        return Desktop().Screen().WaitUntilStill(Screen(), StandingQuiet(), AnimationTimeout());
    }

    // The strip of the screen above the dialog: the corners and most of the tunnel's edge.
    Rect AboveTheDialog(XWindow dialog)
    {
        return {0, 0, Desktop().Width(), Desktop().Windows().FrameGeometry(dialog).y};
    }

    XWindow OpenDialog(XWindow main)
    {
        Desktop().Input().Tap("a");
        WindowInspector windows = Desktop().Windows();
        const XWindow dialog = windows.WaitForWindow("About");
        WaitUntil([&] { return windows.ActiveWindow() == dialog; }, "the dialog to be active");
        EXPECT_NE(dialog, main);
        return dialog;
    }

    ChildProcess* app = nullptr;
};

class TunnelOnScreen : public Tunnel, public testing::WithParamInterface<Size> {};

TEST_P(TunnelOnScreen, LastFrameStandsInItsColours)
{
    StartDesktop({.width = GetParam().width, .height = GetParam().height});
    Start();
    const Image last = WaitForTheEnd();
    for (const Sample& sample : LastFrameSamples(GetParam().width, GetParam().height)) {
        SCOPED_TRACE(testing::Message() << sample.what << " at " << sample.strip);
        const Image strip = Crop(last, sample.strip);
        EXPECT_EQ(strip.Count(sample.colour), sample.strip.width * sample.strip.height)
            << "expected " << sample.colour << ", first pixel " << strip.At(0, 0);
    }
    EXPECT_TRUE(app->Running()) << "the window stays after the animation";
}

INSTANTIATE_TEST_SUITE_P(Screens, TunnelOnScreen, testing::Values(Size{1024, 768}, Size{800, 600}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_F(Tunnel, FramesGoOnBehindTheDialogUntilItClosesMidAnimation)
{
    const XWindow main = StartPaced();
    const XWindow dialog = OpenDialog(main);
    ScreenReader screen = Desktop().Screen();
    const Rect frame = Desktop().Windows().FrameGeometry(dialog);
    const Rect above = AboveTheDialog(dialog);

    // The dialog drawn, its text too (on a loaded machine the tunnel can show through its
    // client area for a while before that, and the server paints its grey, which no tunnel
    // frame is, as it maps it, some time before the program draws the text on it), then its
    // frame and title still for 30 ms (a new tunnel frame comes every 10 ms or so over the
    // relay, so about three were drawn behind it meanwhile, none over it).
    screen.WaitUntil(
        Desktop().Windows().Geometry(dialog),
        [](const Image& i) {
            return i.Count(Rgb{0xc0, 0xc0, 0xc0}) > i.Width() * i.Height() * 3 / 4 &&
                   i.Count(Rgb{0, 0, 0}) > 0;
        },
        "the dialog drawn with its text");
    const Image dialogLook = screen.WaitUntilStill(frame, 30ms);

    // Several new pictures behind the dialog, the last one just before it closes, while the
    // dialog stays as it is.
    for (int change = 0; change < 3; ++change) {
        const Image before = screen.Grab(above);
        screen.WaitUntil(
            above, [&](const Image& i) { return !(i == before); },
            "the next frame behind the dialog");
        EXPECT_TRUE(screen.Grab(frame) == dialogLook) << "a frame was drawn over the dialog";
    }

    Desktop().Windows().Close(dialog);
    EXPECT_EQ(app->WaitExit(), ExitStatus::Exited(0)) << app->Stderr();
    EXPECT_EQ(app->Stderr(), "");
}

TEST_F(Tunnel, ClickAfterTheEndPlaysTheAnimationAgain)
{
    const XWindow main = Start();
    const Image last = WaitForTheEnd();
    const XWindow dialog = OpenDialog(main);
    ScreenReader screen = Desktop().Screen();
    const Rect above = AboveTheDialog(dialog);
    const Image standing = Crop(last, above);
    EXPECT_TRUE(screen.WaitUntilStill(above, StandingQuiet()) == standing)
        << "the last frame stands while the dialog is open";

    Desktop().Input().ClickAt(main, {40, Desktop().Height() - 40});
    WindowInspector windows = Desktop().Windows();
    WaitUntil([&] { return windows.ActiveWindow() == dialog; }, "the dialog back in front");
    screen.WaitUntil(
        above, [&](const Image& i) { return !(i == standing); }, "the animation to play again");
    EXPECT_TRUE(screen.WaitUntilStill(above, StandingQuiet(), AnimationTimeout()) == standing)
        << "the replay ends on the same last frame";
    EXPECT_EQ(windows.VisibleTopLevels("About"), (std::vector<XWindow>{dialog}));
}

} // namespace
