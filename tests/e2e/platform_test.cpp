// The layer itself, in this process, on an X server of its own: what only a real toolkit and
// server can show, and no program's window does.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <chrono>
#include <set>
#include <string>

#include "common/window/Program.h"
#include "harness/VirtualDisplay.h"
#include "platform/fltk/DisplayConnection.h"
#include "platform/fltk/FltkPlatform.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

namespace {

// Every XInternAtom of the process comes through here (the toolkit is linked in), and each
// one that had to ask the server, from the layer's opening of the display on, is noted.
std::set<std::string> internedByRoundTrip;
bool watching = false;
Display* harnessConnection = nullptr;

} // namespace

extern "C" Atom XInternAtom(Display* display, const char* name, Bool onlyIfExists)
{
    using Real = Atom (*)(Display*, const char*, Bool);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XInternAtom"));
    const unsigned long before = NextRequest(display);
    const Atom atom = real(display, name, onlyIfExists);
    if (watching && display != harnessConnection && NextRequest(display) != before) {
        internedByRoundTrip.insert(name);
    }
    return atom;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int tickMs = 5;

class TickingForm : public Form {
public:
    const FormDesign& Design() const override
    {
        static const FormDesign design{
            .caption = "Ticking",
            .clientWidth = 3000,
            .clientHeight = 2000,
            .timers = {{.name = "Timer1",
                        .intervalMs = tickMs,
                        .onTimer = &TickingForm::Timer1_Timer}},
        };
        return design;
    }
    void Timer1_Timer() { ++ticks; }

    int ticks = 0;
};

class MenuForm : public Form {
public:
    const FormDesign& Design() const override
    {
        static const FormDesign design{
            .caption = "Menu",
            .maximized = true,
            .clientWidth = 3000,
            .clientHeight = 2000,
            .menu = {{.name = "mnuFile",
                      .caption = "&File",
                      .items = {{.name = "mnuExit", .caption = "E&xit"}}}},
        };
        return design;
    }
};

class FullScreenForm : public Form {
public:
    const FormDesign& Design() const override
    {
        static const FormDesign design{.caption = "Full",
                                       .border = Border::Borderless,
                                       .maximized = true,
                                       .showInTaskbar = false};
        return design;
    }
};

class DialogForm : public Form {
public:
    const FormDesign& Design() const override
    {
        static const FormDesign design{
            .caption = "Dialog",
            .border = Border::FixedDialog,
            .minButton = false,
            .maxButton = false,
            .showInTaskbar = false,
            .startPosition = StartPosition::CenterScreen,
            .clientWidth = 3000,
            .clientHeight = 2000,
            .labels = {{.name = "Label1", .text = "Text", .width = 1000, .height = 300}},
            .buttons = {{.name = "Command1", .caption = "&OK", .width = 1000, .height = 400}}};
        return design;
    }
};

class Layer : public ::testing::Test {
protected:
    void SetUp() override
    {
        harnessConnection = display.Connection();
        setenv("DISPLAY", display.Name().c_str(), 1);
        watching = true;
        ASSERT_TRUE(OpenToolkitDisplay("platform_test"));
        platform = std::make_unique<FltkPlatform>();
        program = std::make_unique<Program>(*platform);
    }
    void TearDown() override
    {
        program.reset();
        platform.reset();
    }

    e2e::VirtualDisplay display;
    std::unique_ptr<FltkPlatform> platform;
    std::unique_ptr<Program> program;
};

TEST_F(Layer, ATimerDueWhileALoopPumpsRunsInThePumpThatFindsItDue)
{
    // Each tick is due one period after the one before, so by the end of the pump that ran
    // one, the next is due at most a period later: every pump that begins after that must
    // run it. (The first is due a period after the window was made, inside ShowForm.)
    constexpr int ticks = 30;
    const auto period = std::chrono::milliseconds(tickMs);
    TickingForm& form = ShowForm<TickingForm>();
    Clock::time_point dueBy = Clock::now() + period;
    const Clock::time_point giveUp = dueBy + std::chrono::seconds(10);
    int late = 0;
    std::string lateness;
    while (form.ticks < ticks && Clock::now() < giveUp) {
        const int before = form.ticks;
        const Clock::time_point start = Clock::now();
        PumpEvents();
        const Clock::time_point end = Clock::now();
        if (form.ticks != before) {
            dueBy = end + period;
        } else if (start > dueBy) {
            ++late;
            if (late <= 5) {
                lateness += " " +
                            std::to_string(
                                std::chrono::duration<double, std::micro>(start - dueBy).count()) +
                            " us";
            }
        }
    }
    ASSERT_EQ(form.ticks, ticks);
    EXPECT_EQ(late, 0) << "pumps that began after a tick was due and returned without it, so"
                          " long after:"
                       << lateness;
}

TEST_F(Layer, AtomsInternedAheadLeaveTheToolkitNoRoundTripOfItsOwn)
{
    // The toolkit interns atoms as it opens the display and as it maps its first windows,
    // each a round trip unless it was interned ahead (OpenToolkitDisplay). One window of
    // each kind the programs show, until each has been mapped.
    ShowForm<MenuForm>();
    ShowForm<FullScreenForm>();
    ShowForm<DialogForm>();
    const Clock::time_point end = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < end) {
        PumpEvents();
    }
    std::string names;
    for (const std::string& name : internedByRoundTrip) {
        names += " " + name;
    }
    EXPECT_TRUE(internedByRoundTrip.empty()) << "interned by a round trip:" << names;
}

} // namespace
