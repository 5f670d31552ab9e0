// The new X layer's connection, in this process over servers of the test's own: the waits of a
// start counted on the wire through a relay that makes each round trip 10 ms, each value of
// the start against what the test set on the server, the probe of whether the root hears the
// program on a trusted and an untrusted connection, and the errors said.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/VirtualDisplay.h"
#include "harness/XRelay.h"
#include "platform/xcb/Connection.h"
#include "platform/xcb/Keys.h"
#include "platform/xcb/Text.h"
#include "tests/e2e/support/XcbClient.h"

// Failures say the boxes.
void PrintTo(const PixelRect& box, std::ostream* out)
{
    *out << box.width << "x" << box.height << "+" << box.x << "+" << box.y;
}
void PrintTo(const ScreenMonitor& monitor, std::ostream* out)
{
    PrintTo(monitor.box, out);
    *out << (monitor.primary ? " primary" : "");
}

namespace {

using namespace e2e;

constexpr const char* program = "zorv5";

void SetCardinals(const VirtualDisplay& display, const char* property,
                  const std::vector<long>& items)
{
    XChangeProperty(display.Connection(), display.Root(), display.Intern(property), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
    display.Sync();
}

void SetResources(const VirtualDisplay& display, const std::string& resources)
{
    XChangeProperty(display.Connection(), display.Root(), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    display.Sync();
}

// The window the root's check names, as the harness reads it.
std::optional<XWindow> RootCheck(const VirtualDisplay& display)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display.Connection(), display.Root(),
                       display.Intern("_NET_SUPPORTING_WM_CHECK"), 0, 1, False, XA_WINDOW, &type,
                       &format, &count, &after, &data);
    std::optional<XWindow> window;
    if (data && count == 1) {
        window = *reinterpret_cast<unsigned long*>(data);
    }
    XFree(data);
    return window;
}

// The start's waits, over a relay as slow as a remote display: only the dependencies cost.
struct WaitCase {
    std::string name;
    bool windowManager;
    bool killWindowManager;
    int waits;
};

std::ostream& operator<<(std::ostream& out, const WaitCase& c) { return out << c.name; }

class XcbConnectionWaits : public testing::TestWithParam<WaitCase> {};

TEST_P(XcbConnectionWaits, AStartWaitsOnlyWhereARequestNeedsAnEarlierReply)
{
    const WaitCase& c = GetParam();
    VirtualDisplay display({.windowManager = c.windowManager});
    if (c.killWindowManager) {
        display.KillWindowManager();
    }
    XRelay relay(display.Name(), {.oneWayDelaySeconds = 0.005});
    Connection connection(program, relay.Name().c_str());
    std::optional<TextFormatsQuery> text;
    std::optional<KeyboardQuery> keys;
    connection.Start([&](xcb_connection_t* raw) {
        text = AskTextFormats(raw);
        keys = AskKeyboard(raw);
    });
    // What the start asked with it was answered in its batches: taken now, it waits no more.
    ASSERT_TRUE(text && text->renderPresent);
    TextRenderer renderer(connection, *text);
    EXPECT_TRUE(renderer.UsesRender());
    ASSERT_TRUE(keys && keys->present);
    Keyboard keyboard(connection, *keys);
    // A round trip of the test's own after the last wait: the request that follows each.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    EXPECT_EQ(relay.RequestsAfterAnswers(0), c.waits);
    EXPECT_EQ(connection.WindowManagerCheck().has_value(), c.windowManager && !c.killWindowManager);
}

INSTANTIATE_TEST_SUITE_P(
    EachWindowManagerCheck, XcbConnectionWaits,
    testing::Values(WaitCase{"windowManager", true, false, 3},
                    WaitCase{"noWindowManager", false, false, 2},
                    // The root still names the gone window: it is asked, and answers an error.
                    WaitCase{"killedWindowManager", true, true, 3}),
    [](const auto& info) { return info.param.name; });

TEST(XcbConnection, TheWindowManagersCheckIsTheWindowThatNamesItself)
{
    VirtualDisplay display;
    const std::optional<XWindow> named = RootCheck(display);
    ASSERT_TRUE(named);
    Connection connection(program, display.Name().c_str());
    connection.Start();
    EXPECT_EQ(connection.WindowManagerCheck(), std::optional<xcb_window_t>(*named));
}

TEST(XcbConnection, AKilledWindowManagersStaleCheckMeansNone)
{
    VirtualDisplay display;
    display.KillWindowManager();
    ASSERT_TRUE(RootCheck(display)) << "the killed window manager's check is left on the root";
    Connection connection(program, display.Name().c_str());
    connection.Start();
    EXPECT_EQ(connection.WindowManagerCheck(), std::nullopt);
    // Asking the gone window is no error of the program's.
    testing::internal::CaptureStderr();
    EXPECT_EQ(connection.PollForEvent(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A client that writes a check naming a window whose own check names another: no window
// manager wrote that.
TEST(XcbConnection, ACheckWindowThatNamesAnotherIsNoWindowManager)
{
    VirtualDisplay display({.windowManager = false});
    Display* x = display.Connection();
    const Window first = XCreateSimpleWindow(x, display.Root(), 0, 0, 1, 1, 0, 0, 0);
    const Window second = XCreateSimpleWindow(x, display.Root(), 0, 0, 1, 1, 0, 0, 0);
    const Atom check = display.Intern("_NET_SUPPORTING_WM_CHECK");
    XChangeProperty(x, display.Root(), check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&first), 1);
    XChangeProperty(x, first, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&second), 1);
    display.Sync();
    {
        Connection connection(program, display.Name().c_str());
        connection.Start();
        EXPECT_EQ(connection.WindowManagerCheck(), std::nullopt);
    }
    XChangeProperty(x, first, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&first), 1);
    display.Sync();
    Connection connection(program, display.Name().c_str());
    connection.Start();
    EXPECT_EQ(connection.WindowManagerCheck(), std::optional<xcb_window_t>(first));
}

// The work area of the current desktop, whatever a client wrote on the root.
TEST(XcbConnection, TheWorkAreaIsTheCurrentDesktopsBox)
{
    struct Case {
        const char* name;
        std::vector<long> desktop;
        std::vector<long> workAreas;
        std::optional<PixelRect> expected;
    };
    const Case cases[] = {
        {"the first desktop",
         {0},
         {0, 24, 1024, 744, 10, 0, 1014, 768},
         PixelRect{0, 24, 1024, 744}},
        {"the second desktop",
         {1},
         {0, 24, 1024, 744, 10, 0, 1014, 768},
         PixelRect{10, 0, 1014, 768}},
        {"no current desktop: the first", {}, {0, 0, 800, 600}, PixelRect{0, 0, 800, 600}},
        {"a desktop with no box", {3}, {0, 24, 1024, 744}, std::nullopt},
        {"an empty box", {0}, {0, 0, 0, 600}, std::nullopt},
        {"no work area", {0}, {}, std::nullopt},
    };
    VirtualDisplay display({.windowManager = false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCardinals(display, "_NET_CURRENT_DESKTOP", c.desktop);
        SetCardinals(display, "_NET_WORKAREA", c.workAreas);
        Connection connection(program, display.Name().c_str());
        connection.Start();
        EXPECT_EQ(connection.WorkArea(), c.expected);
    }
}

TEST(XcbConnection, TheResolutionIsXftDpiWhereTheDesktopSetsARealOne)
{
    struct Case {
        const char* resources;
        int serverDpi;
        std::optional<double> desktopDpi;
        double dpi;
    };
    const Case cases[] = {
        {"Xft.antialias:\t1\nXft.dpi:\t192\n", 96, 192, 192},
        {"Xft.dpi: 144\nXcursor.size: 24\n", 96, 144, 144},
        {"Xcursor.size:\t24\n", 120, std::nullopt, 120},
        {"Xft.dpi:\t5\n", 96, 5, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resources);
        VirtualDisplay display({.windowManager = false, .dpi = c.serverDpi});
        SetResources(display, c.resources);
        Connection connection(program, display.Name().c_str());
        connection.Start();
        EXPECT_EQ(connection.DesktopDpi(), c.desktopDpi);
        // The server gives its size in whole millimetres.
        EXPECT_NEAR(connection.Dpi(), c.dpi, 0.5);
    }
}

TEST(XcbConnection, TheMonitorsAreRandRsAndOneOfTheScreenWithoutIt)
{
    const std::vector<Monitor> layout = {
        {0, 0, 1024, 768}, {1024, 0, 1280, 1024, true}, {2304, 0, 800, 600}};
    {
        VirtualDisplay display({.windowManager = false, .monitors = layout});
        Connection connection(program, display.Name().c_str());
        connection.Start();
        std::vector<ScreenMonitor> expected;
        for (const Monitor& monitor : layout) {
            expected.push_back(
                {{monitor.x, monitor.y, monitor.width, monitor.height}, monitor.primary});
        }
        // In RandR's order, the primary first.
        std::vector<ScreenMonitor> listed = connection.Monitors();
        const auto leftToRight = [](const ScreenMonitor& a, const ScreenMonitor& b) {
            return a.box.x < b.box.x;
        };
        std::sort(listed.begin(), listed.end(), leftToRight);
        EXPECT_EQ(listed, expected);
        EXPECT_TRUE(connection.Has(LayerExtension::RandR));
    }
    VirtualDisplay display({.width = 800, .height = 600, .windowManager = false, .randr = false});
    Connection connection(program, display.Name().c_str());
    connection.Start();
    EXPECT_FALSE(connection.Has(LayerExtension::RandR));
    EXPECT_EQ(connection.Monitors(), (std::vector<ScreenMonitor>{{{0, 0, 800, 600}, true}}));
}

// The screen the display's name gives, with its own root, visual and depth.
TEST(XcbConnection, TheScreenIsTheOneTheNameGives)
{
    VirtualDisplay display({.windowManager = false, .screenDepths = {24, 16, 8}});
    for (const int number : {0, 1, 2}) {
        SCOPED_TRACE(number);
        Connection connection(program, (display.Name() + "." + std::to_string(number)).c_str());
        connection.Start();
        EXPECT_EQ(connection.ScreenNumber(), number);
        EXPECT_EQ(connection.Root(), ScreenOfDisplay(display.Connection(), number)->root);
        EXPECT_EQ(connection.Depth(), (std::vector<int>{24, 16, 8}[number]));
        EXPECT_EQ(connection.VisualType().visual_id, connection.Visual());
        EXPECT_EQ(connection.Monitors().front().box, (PixelRect{0, 0, 1024, 768}));
    }
}

TEST(XcbConnection, TheAtomsAreTheServersOwn)
{
    VirtualDisplay display({.windowManager = false});
    Connection connection(program, display.Name().c_str());
    connection.Start();
    for (int i = 0; i < static_cast<int>(LayerAtom::Count); ++i) {
        const auto atom = static_cast<LayerAtom>(i);
        SCOPED_TRACE(NameOf(atom));
        EXPECT_EQ(connection.Atom(atom), display.Intern(NameOf(atom)));
    }
}

// Whether what the program sends the root reaches the window manager: a trusted connection's
// copy of its own message comes back, an untrusted one's never does.
TEST(XcbConnection, TheRootHearsATrustedConnectionOnly)
{
    VirtualDisplay display({.cookies = true});
    {
        AuthorityFile trusted(display.Authority());
        Connection connection(program, display.Name().c_str());
        connection.Start();
        EXPECT_TRUE(connection.RootHearsProgram());
        EXPECT_TRUE(connection.Has(LayerExtension::Render));
        EXPECT_TRUE(connection.WindowManagerCheck());
    }
    AuthorityFile untrusted(display.UntrustedAuthority());
    Connection connection(program, display.Name().c_str());
    connection.Start();
    EXPECT_FALSE(connection.RootHearsProgram());
    EXPECT_FALSE(connection.Has(LayerExtension::Render));
    EXPECT_FALSE(connection.Has(LayerExtension::RandR));
    EXPECT_FALSE(connection.Has(LayerExtension::Keyboard));
    // What the server refused it of the probe is no error of the program's.
    testing::internal::CaptureStderr();
    EXPECT_EQ(connection.PollForEvent(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The probe's copy is the connection's own business: it never reaches the loop.
TEST(XcbConnection, TheProbesCopyIsNoEventOfTheLoops)
{
    VirtualDisplay display({.windowManager = false});
    Connection connection(program, display.Name().c_str());
    connection.Start();
    EXPECT_TRUE(connection.RootHearsProgram());
    while (xcb_generic_event_t* event = connection.PollForEvent()) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        EXPECT_FALSE((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                     message->type == XCB_ATOM_INTEGER);
        std::free(event);
    }
}

TEST(XcbConnection, NoDisplayIsOneLineNamingIt)
{
    // Far above the numbers the harness's servers take, lowest first: a server's number freed
    // by its end is soon another test's, on a machine running tests side by side.
    const std::string name = ":9999";
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X9999")) << "a server runs on " << name;
    try {
        Connection connection(program, name.c_str());
        FAIL() << "connected to a server that is gone";
    } catch (const DisplayUnavailable& unavailable) {
        EXPECT_EQ(std::string(unavailable.what()), "zorv5: cannot open display " + name);
    }
}

TEST(XcbConnectionDeathTest, ALostConnectionEndsWithOneLineAndStatus1)
{
    VirtualDisplay display({.windowManager = false});
    Connection connection(program, display.Name().c_str());
    connection.Start();
    display.KillServer();
    EXPECT_EXIT(std::free(connection.WaitForEvent()), testing::ExitedWithCode(1),
                "^zorv5: lost the connection to display " + display.Name() + "\n$");
}

// One line per kind of error and request, however often it comes.
TEST(XcbConnection, EachKindOfErrorAndRequestIsSaidOnce)
{
    VirtualDisplay display({.windowManager = false});
    Connection connection(program, display.Name().c_str());
    connection.Start();
    const xcb_window_t gone = xcb_generate_id(connection);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        xcb_map_window(connection, gone);
        xcb_unmap_window(connection, gone);
        xcb_free_pixmap(connection, gone);
    }
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    EXPECT_EQ(connection.PollForEvent(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zorv5: X error: BadWindow (request 8)\n"
                                                      "zorv5: X error: BadWindow (request 10)\n"
                                                      "zorv5: X error: BadPixmap (request 54)\n");
}

} // namespace
