// Long runs: the displays that never stop drawing for a minute, zorv2 through ten thousand
// painted marks and zorv1 through two hundred figures. The resident memory of each stays
// flat once it has warmed up: less than 1 % growth.

#include "tests/e2e/robustness_support.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>

namespace robustness {
namespace {

constexpr double kAllowedGrowth = 0.01;

long Resident(ChildProcess& app)
{
    const auto kb = app.ResidentKb();
    if (!kb || !app.Running()) {
        Fail(app.Program() + " is gone; its stderr:\n" + app.Stderr());
    }
    return *kb;
}

// Resident memory read over the run after its warm-up: the growth from the first reading to
// the largest later one.
class Memory {
public:
    void Read(ChildProcess& app) { readings_.push_back(Resident(app)); }

    void ExpectFlat(const std::string& what) const
    {
        ASSERT_GE(readings_.size(), 2u) << what;
        const long first = readings_.front();
        const long largest = *std::max_element(readings_.begin(), readings_.end());
        std::cout << "[ robustness ] " << what << ": " << readings_.size() << " readings, " << first
                  << " kB after warm-up, at most " << largest << " kB later ("
                  << 100.0 * static_cast<double>(largest - first) / static_cast<double>(first)
                  << " %)\n";
        EXPECT_LT(static_cast<double>(largest), static_cast<double>(first) * (1 + kAllowedGrowth))
            << what << ": resident memory grew from " << first << " kB to " << largest << " kB";
    }

private:
    std::vector<long> readings_;
};

// The allocator gives freed pages back to the system, or not, at its whim, and resident
// memory jumps by a few per cent either way from one command to the next. With that turned
// off for the programs under test (they inherit the environment), resident memory is the
// heap's high-water mark: once warmed up, it grows only if something accumulates.
void KeepFreedMemory()
{
    setenv("MALLOC_TRIM_THRESHOLD_", "1073741824", 1);
    setenv("MALLOC_MMAP_THRESHOLD_", "33554432", 1); // large blocks from the heap too
}

class DisplayLongRun : public E2eTest, public ::testing::WithParamInterface<Program> {
protected:
    void SetUp() override { KeepFreedMemory(); }
};

TEST_P(DisplayLongRun, DrawingForAMinuteKeepsTheMemory)
{
    const Program& program = GetParam();
    ChildProcess& app = Launch(program.path);
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    const auto start = std::chrono::steady_clock::now();
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the display active");
    Desktop().Input().Tap("a");
    windows.WaitForWindow("About");

    Memory memory;
    // Warmed up after ten seconds: the dialog shown, the picture full.
    for (int second = 10; second <= 60; ++second) {
        std::this_thread::sleep_until(start + std::chrono::seconds(second));
        memory.Read(app);
    }
    memory.ExpectFlat(std::string(program.name) + " for 60 s");
    ExpectNoErrorReports(app.Stderr(), program.name);
    EXPECT_EQ(AboutDialogs(windows), 1);
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayLongRun,
                         ::testing::Values(ProgramNamed("zorv5"), ProgramNamed("zorv6")),
                         ProgramTestName);

class LongRun : public E2eTest {
protected:
    void SetUp() override { KeepFreedMemory(); }
};

// Marks painted with the mouse, one per pointer motion with a button held, in every brush
// size and with every button; a warm-up of the same strokes first.
TEST_F(LongRun, PaintingTenThousandMarksKeepsTheMemory)
{
    // Until the allocator has settled on its working set.
    constexpr int kWarmUpMotions = 5000;
    // A few motions more than marks: the toolkit may merge a burst of motions into one.
    constexpr int kMotions = 12000;
    constexpr int kStrokeMotions = 200;
    ChildProcess& app = Launch(ZORV2_PATH);
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow("zorv2");
    windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "zorv2 active");
    const Rect client = windows.Geometry(main);
    ScreenReader screen = Desktop().Screen();
    Flood flood(Desktop());
    Memory memory;

    int motions = 0;
    const auto stroke = [&](int n) {
        flood.AltTap(XK_b);
        flood.Tap(XK_1 + static_cast<unsigned long>(n % 5)); // the brush size
        flood.MoveTo({client.x + 20, client.y + 60});
        flood.Button(1 + n % 3, true);
        for (int step = 0; step < kStrokeMotions; ++step, ++motions) {
            flood.MoveTo({client.x + 20 + (step * 7) % (client.width - 40),
                          client.y + 60 + (n * 13 + step) % (client.height - 80)});
            if (step % 8 == 7) {
                flood.Sync();
                std::this_thread::sleep_for(1ms);
            }
        }
        flood.Button(1 + n % 3, false);
        // The program has painted the stroke before the next reading.
        flood.WaitUntilDelivered({client.x + 10, client.y + 40 + n % 2}, DefaultTimeout());
    };
    int n = 0;
    while (motions < kWarmUpMotions) {
        stroke(n++);
    }
    for (const int warmMotions = motions; motions - warmMotions < kMotions;) {
        memory.Read(app);
        stroke(n++);
    }
    screen.WaitUntilStill(client, 200ms);
    memory.Read(app);
    memory.ExpectFlat("zorv2 through " + std::to_string(motions) + " painting motions");
    ExpectNoErrorReports(app.Stderr(), "zorv2");
    windows.Close(main);
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
}

// Circles and crystals in turn from the Image menu, with a clear and a colour change every
// ten figures.
TEST_F(LongRun, TwoHundredFiguresKeepTheMemory)
{
    constexpr int kFigures = 200;
    constexpr int kWarmUp = 20;
    // Active and with the keyboard, not only active as the window manager says: the menus'
    // keys go where the input focus is.
    const auto [app, main] = Start(ProgramNamed("zorv1"));
    WindowInspector windows = Desktop().Windows();
    windows.WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
    const Rect client = windows.Geometry(main);
    InputDriver input = Desktop().Input();
    ScreenReader screen = Desktop().Screen();
    const auto command = [&](const char* menu, const std::vector<std::string>& keys) {
        input.Chord({"Alt_L", menu});
        WaitUntil([&] { return DropdownShown(Desktop()); }, std::string("the dropdown of ") + menu);
        for (const auto& key : keys) {
            input.Tap(key);
        }
        WaitUntil([&] { return !DropdownShown(Desktop()); }, "the dropdown to close");
    };

    Memory memory;
    for (int figure = 1; figure <= kFigures; ++figure) {
        if (figure % 10 == 0) {
            command("i", {"c"});              // Clear
            command("c", {"Down", "Return"}); // a colour from the list
        }
        command("i", {figure % 2 ? "l" : "y"});
        if (figure >= kWarmUp) {
            memory.Read(app);
        }
    }
    // The last figure, a crystal, is on the screen: its diamonds run through the centre row.
    const Image last = screen.WaitUntilStill(client, 300ms);
    EXPECT_GT(last.Colours().size(), 1u) << "nothing drawn after " << kFigures << " figures";
    memory.ExpectFlat("zorv1 through " + std::to_string(kFigures) + " figures");
    ExpectNoErrorReports(app.Stderr(), "zorv1");
    windows.Close(main);
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
}

} // namespace
} // namespace robustness
