// Where each of the programs' windows starts, and in which states, from its real design.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/about/Form1.h"
#include "display/shell/DisplayForm.h"
#include "menu/shell/MenuWindowDesign.h"
#include "platform/rules/WindowStart.h"

namespace {

// Two monitors of unequal sizes side by side, a panel along the top of the desktop.
const PixelRect left{0, 0, 1024, 768};
const PixelRect right{1024, 0, 1280, 1024};
const PixelRect screen{0, 0, 2304, 1024};
const PixelRect workArea{0, 30, 2304, 994};

WindowStartFacts TwoMonitors()
{
    return {.screen = screen, .monitors = {left, right}, .desktopWorkArea = workArea};
}

FormDesign MenuMain() { return MenuWindowDesign({"zorv2", {{"mnuAbout", "&About"}}}); }

FormDesign Display() { return FullScreenDesign({"zorv5", MakeColor(0, 0, 0)}); }

FormDesign About() { return Form1(true).Design(); }

TEST(WindowStart, MenuWindowStartsMaximizedAtItsDesignSizeWhereTheWindowManagerPlacesIt)
{
    struct Case {
        double twipsPerPixel;
        PixelRect size;
    };
    // 4680 x 3195 twips, and the menu bar's 375 on top.
    for (const Case& c : {Case{15, {0, 0, 312, 238}}, Case{7.5, {0, 0, 624, 476}}}) {
        SCOPED_TRACE(c.twipsPerPixel);
        WindowStartFacts facts = TwoMonitors();
        facts.twipsPerPixel = c.twipsPerPixel;
        facts.pointerX = 2000; // the window manager's to place, wherever the pointer is
        const WindowStart start = PlanWindowStart(MenuMain(), facts);
        EXPECT_EQ(start.place, c.size);
        EXPECT_TRUE(start.maximized);
        EXPECT_FALSE(start.programPosition);
        EXPECT_FALSE(start.fixedSize);
        EXPECT_FALSE(start.fullScreen);
        EXPECT_FALSE(start.skipTaskbar);
        EXPECT_FALSE(start.undecorated);
        EXPECT_FALSE(start.owned);
        EXPECT_EQ(start.functions, std::nullopt) << "an ordinary window's title bar";
    }
}

TEST(WindowStart, DisplayCoversThePointersMonitorAsItsOwnPlace)
{
    struct Case {
        std::string name;
        std::vector<PixelRect> monitors;
        int pointerX;
        int pointerY;
        PixelRect place;
    };
    const PixelRect primaryRight{1024, 0, 1280, 1024};
    const Case cases[] = {
        {"one monitor", {}, 500, 500, screen},
        {"left", {left, right}, 10, 10, left},
        {"right", {left, right}, 2000, 900, right},
        // Below the smaller monitor, on none: the first in the server's list.
        {"between", {left, right}, 100, 900, left},
        // The primary listed first, the other monitor left of it.
        {"left of the primary", {primaryRight, left}, 10, 10, left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowStartFacts facts = TwoMonitors();
        facts.monitors = c.monitors;
        facts.pointerX = c.pointerX;
        facts.pointerY = c.pointerY;
        const WindowStart start = PlanWindowStart(Display(), facts);
        EXPECT_EQ(start.place, c.place);
        EXPECT_TRUE(start.programPosition) << "even at (0, 0)";
        EXPECT_TRUE(start.fullScreen);
        EXPECT_TRUE(start.skipTaskbar);
        EXPECT_TRUE(start.undecorated);
        EXPECT_FALSE(start.maximized) << "full screen, not maximized";
        EXPECT_FALSE(start.fixedSize);
    }
}

TEST(WindowStart, DialogIsCentredOnTheWorkAreaOfItsProgramsMonitor)
{
    struct Case {
        std::string name;
        std::optional<PixelRect> main;
        int pointerX;
        std::optional<PixelRect> desktopWorkArea;
        PixelRect centredIn;
    };
    const Case cases[] = {
        // The main window's monitor, not the pointer's.
        {"main right, pointer left", right, 10, workArea, {1024, 30, 1280, 994}},
        {"main left, pointer right", left, 2000, workArea, {0, 30, 1024, 738}},
        {"main across both, most on the right",
         PixelRect{900, 100, 600, 300},
         10,
         workArea,
         {1024, 30, 1280, 994}},
        {"no main window shown: the pointer's",
         std::nullopt,
         2000,
         workArea,
         {1024, 30, 1280, 994}},
        {"no work area: the whole monitor", right, 10, std::nullopt, right},
        // A work area that misses the monitor says nothing of it.
        {"work area elsewhere", right, 10, PixelRect{0, 0, 1024, 700}, right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowStartFacts facts = TwoMonitors();
        facts.mainWindowPlace = c.main;
        facts.pointerX = c.pointerX;
        facts.pointerY = 10;
        facts.desktopWorkArea = c.desktopWorkArea;
        const WindowStart start = PlanWindowStart(About(), facts);
        // 4680 x 2160 twips, no menu bar.
        EXPECT_EQ(start.place.width, 312);
        EXPECT_EQ(start.place.height, 144);
        EXPECT_EQ(start.place.x, c.centredIn.x + (c.centredIn.width - 312) / 2);
        EXPECT_EQ(start.place.y, c.centredIn.y + (c.centredIn.height - 144) / 2);
        EXPECT_TRUE(start.programPosition);
    }
}

TEST(WindowStart, DialogIsFixedWithCloseAndMoveOnlyAndOwnedOverADisplayAlone)
{
    struct Case {
        std::string name;
        std::optional<PixelRect> main;
        bool mainFullScreen;
        bool owned;
    };
    const Case cases[] = {
        {"over a display", right, true, true},
        {"over a menu window", right, false, false},
        // Nothing shown to be kept in front of.
        {"display not shown", std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowStartFacts facts = TwoMonitors();
        facts.mainWindowPlace = c.main;
        facts.mainWindowFullScreen = c.mainFullScreen;
        const WindowStart start = PlanWindowStart(About(), facts);
        EXPECT_TRUE(start.fixedSize);
        EXPECT_EQ(start.functions, TitleBarFunctions{});
        EXPECT_TRUE(start.skipTaskbar);
        EXPECT_FALSE(start.maximized);
        EXPECT_FALSE(start.fullScreen);
        EXPECT_FALSE(start.undecorated);
        EXPECT_EQ(start.owned, c.owned);
    }
    // The design's minimize button is the one function it may add.
    FormDesign minimizable = About();
    minimizable.minButton = true;
    EXPECT_EQ(PlanWindowStart(minimizable, TwoMonitors()).functions,
              (TitleBarFunctions{.minimize = true}));
}

// Where the program's own focus and its requests go unheard: a window manager that focuses
// no window off the taskbar must see each.
TEST(WindowStart, EveryWindowKeepsItsTaskbarEntryWhereAsked)
{
    WindowStartFacts facts = TwoMonitors();
    facts.everyWindowOnTaskbar = true;
    facts.mainWindowPlace = left;
    facts.mainWindowFullScreen = true;
    for (const FormDesign& design : {Display(), About(), MenuMain()}) {
        SCOPED_TRACE(design.caption);
        EXPECT_FALSE(PlanWindowStart(design, facts).skipTaskbar);
    }
    const WindowStart display = PlanWindowStart(Display(), facts);
    EXPECT_TRUE(display.fullScreen) << "nothing else of the start changes";
    EXPECT_EQ(display.place, left);
}

} // namespace
