// The new X layer's window policy, in this process over a server of the test's own with a
// window manager: a display's window and its About dialog made by the layer from their real
// designs, activated, kept in their states, placed on their monitor and shown again as each
// window manager and another client push them about.

#include "tests/e2e/support/E2e.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>
#include <vector>

#include "common/about/Form1.h"
#include "display/shell/DisplayForm.h"
#include "platform/xcb/Connection.h"
#include "platform/xcb/Loop.h"
#include "platform/xcb/WindowPolicy.h"
#include "platform/xcb/XcbPlatform.h"
#include "tests/e2e/support/XcbClient.h"

namespace {

using namespace e2e;

// The harness's servers report 96 dpi: 15 twips a pixel.
constexpr Size kDisplayDesign{4680 / 15, 3195 / 15};
constexpr Size kDialogSize{312, 144};

FormDesign Display() { return FullScreenDesign({"zorv5", MakeColor(0, 0, 0)}); }
FormDesign About() { return Form1(true).Design(); }

// What a window tells its form that the policy is about.
class Listener final : public WindowListener {
public:
    std::vector<std::string> calls;

    bool Saw(const std::string& call) const
    {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    void Activated() override { calls.push_back("activated"); }
    void MouseDown(int, int, float, float) override {}
    void MouseUp(int, int, float, float) override {}
    void MouseMove(int, int, float, float) override {}
    void Clicked() override {}
    void KeyDown(int keyCode, int) override { calls.push_back("key " + std::to_string(keyCode)); }
    void KeyUp(int, int) override {}
    void CharacterTyped(int) override {}
    void CloseRequested() override { calls.push_back("close"); }
    void Command(const Handler&) override {}
};

// What this process says on standard error meanwhile: the layer's lines about X errors.
class StandardErrorKept {
public:
    StandardErrorKept()
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        std::snprintf(path_, sizeof path_, "/tmp/xcb_policy_stderr_XXXXXX");
        file_ = mkstemp(path_);
        dup2(file_, STDERR_FILENO);
    }
    ~StandardErrorKept()
    {
        Restore();
        close(file_);
        unlink(path_);
    }
    std::string Text()
    {
        Restore();
        std::ifstream in(path_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    void Restore()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }
    char path_[64] = {};
    int file_ = -1;
    int saved_ = -1;
};

// Sees a window unmapped, on an xcb connection of its own.
class UnmapWatch {
public:
    UnmapWatch(const VirtualDisplay& display, XWindow window)
        : connection_(ConnectOrFail(display.Name())), window_(static_cast<xcb_window_t>(window))
    {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &mask);
        RoundTrip(connection_);
    }
    ~UnmapWatch() { xcb_disconnect(connection_); }
    UnmapWatch(const UnmapWatch&) = delete;
    UnmapWatch& operator=(const UnmapWatch&) = delete;

    void WaitForUnmap(const std::string& what)
    {
        WaitUntil(
            [&] {
                bool unmapped = false;
                while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                    const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
                    unmapped |= (event->response_type & 0x7F) == XCB_UNMAP_NOTIFY &&
                                unmap->window == window_;
                    std::free(event);
                }
                return unmapped;
            },
            what);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
};

// The layer in the test's own process, with a display and, where asked, its dialog.
class XcbPolicy : public E2eTest {
protected:
    void StartOn(DisplayOptions options)
    {
        StartDesktop(options);
        platform_ = std::make_unique<XcbPlatform>("xcb_policy_test", Desktop().Name().c_str());
    }
    void Pump(const std::function<bool()>& done, const std::string& what,
              std::source_location where = std::source_location::current())
    {
        WaitUntil(
            [&] {
                platform_->PumpEvents();
                return done();
            },
            what, DefaultTimeout(), [&] { return Standing(); }, where);
    }
    // What the harness sees of the program's windows, for a wait that timed out.
    std::string Standing()
    {
        WindowInspector windows = Desktop().Windows();
        std::ostringstream out;
        for (const XWindow window : windows.Clients()) {
            out << "; " << windows.Name(window) << " " << window
                << (windows.Viewable(window) ? " shown" : " not shown") << " in "
                << windows.Parent(window) << ", states";
            for (const std::string& state : windows.States(window)) {
                out << " " << state;
            }
        }
        out << "; active " << windows.ActiveWindow().value_or(0) << ", focus "
            << windows.FocusWindow();
        return out.str();
    }
    bool Active(XWindow window)
    {
        WindowInspector windows = Desktop().Windows();
        return windows.ActiveWindow() == window && windows.FocusWindow() == window;
    }
    // The display shown, full screen and active.
    XWindow ShowDisplay()
    {
        display_ = platform_->CreateWindow(Display(), displayForm_);
        display_->Show();
        const XWindow main = Desktop().Windows().WaitForWindow(Display().caption);
        Pump([&] { return Active(main); }, "the display active, with the keyboard");
        Desktop().Windows().WaitForState(main, "_NET_WM_STATE_FULLSCREEN");
        return main;
    }
    XWindow ShowDialog()
    {
        dialog_ = platform_->CreateWindow(About(), dialogForm_);
        dialog_->Show();
        const XWindow about = Desktop().Windows().WaitForWindow(About().caption);
        Pump([&] { return Active(about); }, "the dialog active, with the keyboard");
        return about;
    }
    // The key reaches the form of the active window.
    void ExpectKeyReaches(Listener& form, const std::string& what)
    {
        form.calls.clear();
        Desktop().Input().Tap("a");
        Pump([&] { return form.Saw("key 65"); }, what);
    }
    Rect WorkAreaOf(const Rect& monitor)
    {
        const std::optional<Rect> work = Desktop().Windows().WorkArea();
        if (!work) {
            return monitor;
        }
        const int left = std::max(monitor.x, work->x);
        const int top = std::max(monitor.y, work->y);
        const int right = std::min(monitor.x + monitor.width, work->x + work->width);
        const int bottom = std::min(monitor.y + monitor.height, work->y + work->height);
        return right > left && bottom > top ? Rect{left, top, right - left, bottom - top} : monitor;
    }
    void TearDown() override
    {
        dialog_.reset();
        display_.reset();
        platform_.reset();
        E2eTest::TearDown();
    }

    Listener displayForm_;
    Listener dialogForm_;
    std::unique_ptr<XcbPlatform> platform_;
    std::unique_ptr<PlatformWindow> display_;
    std::unique_ptr<PlatformWindow> dialog_;
};

class XcbPolicyUnder : public XcbPolicy, public testing::WithParamInterface<WindowManager> {};

// openbox focuses no new window without a taskbar entry: the display and its dialog each ask.
TEST_P(XcbPolicyUnder, TheDisplayAndItsDialogAreActiveWithTheKeysAndTheDialogCentredOverIt)
{
    StartOn({.manager = GetParam()});
    const XWindow main = ShowDisplay();
    WindowInspector windows = Desktop().Windows();
    const Rect screen{0, 0, Desktop().Width(), Desktop().Height()};
    windows.WaitUntil(
        main, [&](const Rect& r) { return r == screen; }, "the whole screen");
    ExpectKeyReaches(displayForm_, "the display's key");

    displayForm_.calls.clear();
    const XWindow about = ShowDialog();
    EXPECT_EQ(windows.TransientFor(about), std::optional<XWindow>(main));
    EXPECT_EQ(windows.WaitUntilStill(about).Dimensions(), kDialogSize);
    EXPECT_EQ(OffCentre(windows, about, WorkAreaOf(screen)), "");
    ExpectKeyReaches(dialogForm_, "the dialog's key");
    EXPECT_FALSE(displayForm_.Saw("key 65")) << "keys go to the active window only";

    // Clicked, the display comes over the dialog; the dialog shown again is back in front.
    Desktop().Input().ClickAt(main, {10, 10});
    Pump([&] { return Active(main); }, "the display clicked active");
    dialog_->Show();
    Pump([&] { return Active(about); }, "the dialog back in front");
}

// A client takes a state away: skip-taskbar, written over as the Wayland desktops' window
// managers do, is asked again; out of full screen the display takes its design size. The
// program is not pumped until the window manager has taken the state away.
TEST_P(XcbPolicyUnder, StatesTakenAwayAreAskedAgainOrTheDesignSizeTaken)
{
    StartOn({.manager = GetParam()});
    const XWindow main = ShowDisplay();
    WindowInspector windows = Desktop().Windows();
    windows.SendToRoot(
        main, "_NET_WM_STATE",
        {0, static_cast<long>(Desktop().Intern("_NET_WM_STATE_SKIP_TASKBAR")), 0, 2, 0});
    windows.WaitForState(main, "_NET_WM_STATE_SKIP_TASKBAR", false);
    Pump([&] { return windows.HasState(main, "_NET_WM_STATE_SKIP_TASKBAR"); },
         "skip taskbar asked again");

    windows.RequestFullscreen(main, false);
    windows.WaitForState(main, "_NET_WM_STATE_FULLSCREEN", false);
    Pump([&] { return windows.Geometry(main).Dimensions() == kDisplayDesign; },
         "the design size, out of full screen");
    EXPECT_FALSE(windows.HasState(main, "_NET_WM_STATE_FULLSCREEN")) << "not asked again";
    EXPECT_TRUE(Active(main)) << "still active";
}

INSTANTIATE_TEST_SUITE_P(Desktops, XcbPolicyUnder,
                         testing::Values(WindowManager::Openbox, WindowManager::Icewm,
                                         WindowManager::Xfwm4, WindowManager::Metacity,
                                         WindowManager::Kwin, WindowManager::Mutter,
                                         WindowManager::Fluxbox),
                         [](const auto& info) { return NameOf(info.param); });

// No window manager: the display focuses itself, and takes the focus when offered it as a
// window manager offers it (WM_TAKE_FOCUS), the offer's time given.
TEST_F(XcbPolicy, WithoutAWindowManagerTheDisplayFocusesItselfAndTakesTheFocusOffered)
{
    StartOn({.windowManager = false});
    display_ = platform_->CreateWindow(Display(), displayForm_);
    display_->Show();
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(Display().caption);
    Pump([&] { return windows.FocusWindow() == main; }, "the display focused");
    ExpectKeyReaches(displayForm_, "the display's key");

    xcb_connection_t* other = ConnectOrFail(Desktop().Name());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, root, XCB_CURRENT_TIME);
    RoundTrip(other);
    ASSERT_NE(windows.FocusWindow(), main);
    xcb_client_message_event_t offer{};
    offer.response_type = XCB_CLIENT_MESSAGE;
    offer.format = 32;
    offer.window = static_cast<xcb_window_t>(main);
    offer.type = static_cast<xcb_atom_t>(Desktop().Intern("WM_PROTOCOLS"));
    offer.data.data32[0] = static_cast<std::uint32_t>(Desktop().Intern("WM_TAKE_FOCUS"));
    offer.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(other, false, offer.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&offer));
    RoundTrip(other);
    Pump([&] { return windows.FocusWindow() == main; }, "the focus taken as offered");
    xcb_disconnect(other);
}

// A work area written after the program's start read the root and before its first window
// is made, as icewm writes its own once its taskbar is up: the dialog made later is centred
// on it all the same.
TEST_F(XcbPolicy, AWorkAreaWrittenBeforeTheFirstWindowPlacesTheDialogMadeLater)
{
    StartOn({.windowManager = false});
    const Rect work{0, 0, Desktop().Width(), Desktop().Height() - 168};
    xcb_connection_t* other = ConnectOrFail(Desktop().Name());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const auto setCardinals = [&](const char* name, const std::vector<std::uint32_t>& items) {
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, root,
                            static_cast<xcb_atom_t>(Desktop().Intern(name)), XCB_ATOM_CARDINAL,
                            32, static_cast<std::uint32_t>(items.size()), items.data());
    };
    setCardinals("_NET_CURRENT_DESKTOP", {0});
    setCardinals("_NET_WORKAREA", {0, 0, static_cast<std::uint32_t>(work.width),
                                   static_cast<std::uint32_t>(work.height)});
    RoundTrip(other);
    xcb_disconnect(other);

    display_ = platform_->CreateWindow(Display(), displayForm_);
    display_->Show();
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(Display().caption);
    Pump([&] { return windows.FocusWindow() == main; }, "the display focused");
    dialog_ = platform_->CreateWindow(About(), dialogForm_);
    dialog_->Show();
    const XWindow about = windows.WaitForWindow(About().caption);
    Pump([&] { return windows.FocusWindow() == about; }, "the dialog focused");
    EXPECT_EQ(OffCentre(windows, about, work), "");
}

// A connection the server holds untrusted, as remote logins often get: its messages to the
// root never reach the window manager, and the server ignores its requests for the focus while
// a trusted client's window has it, so only a click gives the display the keys. Its answers
// still come back: a minimize is undone all the same.
TEST_F(XcbPolicy, OnAnUntrustedConnectionAMinimizedDisplayIsShownAgain)
{
    StartDesktop({.cookies = true});
    {
        const AuthorityFile untrusted(Desktop().UntrustedAuthority());
        platform_ = std::make_unique<XcbPlatform>("xcb_policy_test", Desktop().Name().c_str());
    }
    // The test's own connections are trusted.
    const AuthorityFile trusted(Desktop().Authority());
    display_ = platform_->CreateWindow(Display(), displayForm_);
    display_->Show();
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(Display().caption);
    Pump([&] { return displayForm_.Saw("activated"); }, "the display mapped");
    windows.WaitForState(main, "_NET_WM_STATE_FULLSCREEN");

    UnmapWatch watch(Desktop(), main);
    windows.Minimize(main);
    watch.WaitForUnmap("the minimize");
    Pump([&] { return windows.Viewable(main); }, "shown again");
    EXPECT_FALSE(windows.HasState(main, "_NET_WM_STATE_HIDDEN"));
}

// Minimized through the window manager, as its title bar or a taskbar asks: the display, or
// its dialog, which some take the display with.
struct MinimizedRow {
    WindowManager manager;
    bool dialog; // the dialog is minimized; else the display, alone
};

std::ostream& operator<<(std::ostream& out, const MinimizedRow& row)
{
    return out << row.manager << (row.dialog ? " dialog" : " display");
}

class XcbPolicyMinimized : public XcbPolicy, public testing::WithParamInterface<MinimizedRow> {};

TEST_P(XcbPolicyMinimized, IsShownAgainAndTheFrontWindowActive)
{
    const MinimizedRow& row = GetParam();
    StartOn({.manager = row.manager});
    const XWindow main = ShowDisplay();
    const XWindow about = row.dialog ? ShowDialog() : 0;
    const XWindow front = row.dialog ? about : main;
    WindowInspector windows = Desktop().Windows();
    UnmapWatch watch(Desktop(), front);
    windows.Minimize(front);
    // Seen unmapped on a connection of its own: the program may map it again before a poll
    // of the window's state would find it hidden.
    watch.WaitForUnmap("the minimize");
    Pump(
        [&] {
            return windows.Viewable(main) && (about == 0 || windows.Viewable(about)) &&
                   Active(front);
        },
        "shown again, the front window active");
    EXPECT_FALSE(windows.HasState(main, "_NET_WM_STATE_HIDDEN"));
    EXPECT_TRUE(windows.HasState(main, "_NET_WM_STATE_FULLSCREEN"));
    ExpectKeyReaches(row.dialog ? dialogForm_ : displayForm_, "the key, after");
}

// openbox and kwin offer Minimize on the dialog whatever its hints say.
const MinimizedRow minimizedRows[] = {
    {WindowManager::Openbox, false},
    {WindowManager::Openbox, true},
    {WindowManager::Kwin, true},
    {WindowManager::Xfwm4, false},
};

INSTANTIATE_TEST_SUITE_P(Desktops, XcbPolicyMinimized, testing::ValuesIn(minimizedRows),
                         [](const auto& info) {
                             return NameOf(info.param.manager) +
                                    (info.param.dialog ? "_Dialog" : "_Display");
                         });

// Another client withdraws the display: unmaps it, as a careless pager or a script would, or
// puts it into a hidden window of its own, as an embedding program would. The window manager
// lets go of it (xfwm4 and fluxbox leave WM_STATE as it was; icewm leaves it shown on the
// root), and the program maps it again, out of the other client's window, full screen and in
// front.
enum class Withdrawn { Unmapped, PutAway };

struct WithdrawnRow {
    WindowManager manager;
    Withdrawn how;
};

std::ostream& operator<<(std::ostream& out, const WithdrawnRow& row)
{
    return out << row.manager << (row.how == Withdrawn::Unmapped ? " unmapped" : " put away");
}

class XcbPolicyWithdrawn : public XcbPolicy, public testing::WithParamInterface<WithdrawnRow> {};

TEST_P(XcbPolicyWithdrawn, IsMappedAgainFullScreenAndActive)
{
    const WithdrawnRow& row = GetParam();
    StartOn({.manager = row.manager});
    const XWindow main = ShowDisplay();
    WindowInspector windows = Desktop().Windows();
    xcb_connection_t* other = ConnectOrFail(Desktop().Name());
    xcb_window_t holder = XCB_WINDOW_NONE;
    if (row.how == Withdrawn::Unmapped) {
        UnmapWatch watch(Desktop(), main);
        xcb_unmap_window(other, static_cast<xcb_window_t>(main));
        RoundTrip(other);
        watch.WaitForUnmap("the other client's unmap");
    } else {
        const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(other)).data;
        holder = xcb_generate_id(other);
        xcb_create_window(other, XCB_COPY_FROM_PARENT, holder, screen.root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, 0, nullptr);
        xcb_reparent_window(other, static_cast<xcb_window_t>(main), holder, 0, 0);
        RoundTrip(other);
    }
    const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
    Pump(
        [&] {
            return windows.Parent(main) != holder && windows.Viewable(main) &&
                   windows.HasState(main, "_NET_WM_STATE_FULLSCREEN") &&
                   windows.Geometry(main) == whole && Active(main);
        },
        "mapped again, full screen over the whole screen and active");
    xcb_disconnect(other);
}

const WithdrawnRow withdrawnRows[] = {
    {WindowManager::Openbox, Withdrawn::Unmapped},  {WindowManager::Openbox, Withdrawn::PutAway},
    {WindowManager::Xfwm4, Withdrawn::Unmapped},    {WindowManager::Xfwm4, Withdrawn::PutAway},
    {WindowManager::Metacity, Withdrawn::Unmapped}, {WindowManager::Metacity, Withdrawn::PutAway},
    {WindowManager::Icewm, Withdrawn::Unmapped},    {WindowManager::Icewm, Withdrawn::PutAway},
    {WindowManager::Fluxbox, Withdrawn::Unmapped},  {WindowManager::Fluxbox, Withdrawn::PutAway},
    {WindowManager::Kwin, Withdrawn::Unmapped},     {WindowManager::Kwin, Withdrawn::PutAway},
    {WindowManager::Mutter, Withdrawn::Unmapped},   {WindowManager::Mutter, Withdrawn::PutAway},
};

INSTANTIATE_TEST_SUITE_P(Desktops, XcbPolicyWithdrawn, testing::ValuesIn(withdrawnRows),
                         [](const auto& info) {
                             return NameOf(info.param.manager) +
                                    (info.param.how == Withdrawn::Unmapped ? "_Unmapped"
                                                                           : "_PutAway");
                         });

// A window manager letting go of the display may delete its states as it ends: no state is
// lost by that. The display keeps the screen's size while none runs, and the next window
// manager, started afresh or taking over, holds it full screen again.
TEST_F(XcbPolicy, ADisplayLetGoOfByItsWindowManagerStaysFullScreen)
{
    StartOn({});
    const XWindow main = ShowDisplay();
    WindowInspector windows = Desktop().Windows();
    const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
    windows.WaitUntil(
        main, [&](const Rect& r) { return r == whole; }, "the screen");
    Desktop().KillWindowManager();
    xcb_connection_t* other = ConnectOrFail(Desktop().Name());
    xcb_delete_property(other, static_cast<xcb_window_t>(main),
                        static_cast<xcb_atom_t>(Desktop().Intern("_NET_WM_STATE")));
    RoundTrip(other);
    xcb_disconnect(other);
    {
        // The program has read the deletion once it has seen a window made after it mapped.
        Listener seenForm;
        const auto seen = platform_->CreateWindow(About(), seenForm);
        seen->Show();
        Pump([&] { return seenForm.Saw("activated"); }, "a window made after, mapped");
    }
    const auto keepsTheScreen = [&] {
        HoldsFor(
            std::chrono::milliseconds(500),
            [&] {
                platform_->PumpEvents();
                return windows.Geometry(main) == whole;
            },
            "the display left the screen's size");
    };
    keepsTheScreen();

    const auto heldFullScreen = [&](const char* what) {
        Pump(
            [&] {
                return windows.Viewable(main) &&
                       windows.HasState(main, "_NET_WM_STATE_FULLSCREEN") &&
                       windows.Geometry(main) == whole;
            },
            what);
    };
    Desktop().StartWindowManager();
    heldFullScreen("full screen under the window manager started again");
    ASSERT_TRUE(Desktop().CanReplaceWindowManager());
    Desktop().StartWindowManager(true);
    heldFullScreen("full screen under the one that took over");
    keepsTheScreen();
}

// Another client destroys the display: the form is told as by its close box, and what the
// layer still sends to the window on its way out says nothing of errors.
TEST_F(XcbPolicy, AWindowDestroyedByAnotherClientClosesQuietly)
{
    StartOn({});
    const XWindow main = ShowDisplay();
    StandardErrorKept said;
    xcb_connection_t* other = ConnectOrFail(Desktop().Name());
    xcb_destroy_window(other, main);
    RoundTrip(other);
    Pump([&] { return displayForm_.Saw("close"); }, "the form told to close");
    // As the display's form answers: its window goes.
    display_.reset();
    xcb_disconnect(other);
    // The answers to what was sent on the way out come before the events of a window made
    // after.
    dialog_ = platform_->CreateWindow(About(), dialogForm_);
    dialog_->Show();
    Pump([&] { return dialogForm_.Saw("activated"); }, "a window made after, mapped");
    EXPECT_EQ(said.Text(), "");
}

// Two monitors: a main window moved to the other one after the start, and its dialog centred
// on that monitor's work area, not on the one the program started on.
TEST_F(XcbPolicy, TheDialogIsCentredOnTheMonitorItsMainWindowWasMovedTo)
{
    const std::vector<Monitor> monitors{{0, 0, 1024, 768, true}, {1024, 0, 1280, 1024}};
    StartDesktop({.monitors = monitors});
    const Rect other{1024, 0, 1280, 1024};
    Desktop().Input().MoveTo({100, 100});
    platform_ = std::make_unique<XcbPlatform>("xcb_policy_test", Desktop().Name().c_str());
    const FormDesign mainDesign{.caption = "Main", .clientWidth = 4500, .clientHeight = 3000};
    display_ = platform_->CreateWindow(mainDesign, displayForm_);
    display_->Show();
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(mainDesign.caption);
    windows.WaitUntilStill(main);
    windows.RequestGeometry(main, {1500, 300, 300, 200});
    windows.WaitUntil(
        main, [&](const Rect& r) { return other.Contains(r); }, "moved to the other monitor");
    // The program has read the move once it has seen a window made after it mapped.
    {
        Listener seenForm;
        const auto seen = platform_->CreateWindow(About(), seenForm);
        seen->Show();
        Pump([&] { return seenForm.Saw("activated"); }, "a window made after the move, mapped");
    }
    dialog_ = platform_->CreateWindow(About(), dialogForm_);
    dialog_->Show();
    const XWindow about = windows.WaitForWindow(About().caption);
    EXPECT_EQ(OffCentre(windows, about, WorkAreaOf(other)), "");
}

// What a window made later is placed by follows the server: the screen grown after the start,
// as a user's display settings make it, and the work area another client writes. The room on
// its own, over the connection and loop it is made with.
TEST(XcbPolicyFacts, FollowTheScreensMonitorsAndTheWorkAreaAsTheyChange)
{
    VirtualDisplay host({.width = 1400, .height = 1100, .windowManager = false});
    VirtualDisplay nested(
        {.width = 800, .height = 600, .windowManager = false, .nestedIn = host.Name()});
    Connection connection("xcb_policy_test", nested.Name().c_str());
    connection.Start();
    ConnectionEvents events(connection);
    Loop loop(events, {});
    WindowPolicy policy(connection);
    loop.AddHandler(policy);
    const auto facts = [&] {
        loop.PumpEvents();
        WindowStartFacts now;
        policy.Complete(now);
        return now;
    };
    ASSERT_EQ(facts().monitors, (std::vector<PixelRect>{{0, 0, 800, 600}}));

    nested.ResizeScreen(1280, 1024);
    WaitUntil(
        [&] {
            return facts().monitors == std::vector<PixelRect>{{0, 0, 1280, 1024}};
        },
        "the grown screen's monitor");
    EXPECT_EQ(facts().screen, (PixelRect{0, 0, 1280, 1024}));

    xcb_connection_t* other = ConnectOrFail(nested.Name());
    const auto intern = [&](const char* name) {
        auto* reply = xcb_intern_atom_reply(
            other, xcb_intern_atom(other, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const std::uint32_t desktop[] = {1};
    const std::uint32_t areas[] = {0, 0, 1280, 1024, 0, 30, 1280, 994};
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, root, intern("_NET_WORKAREA"),
                        XCB_ATOM_CARDINAL, 32, 8, areas);
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, root, intern("_NET_CURRENT_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, desktop);
    RoundTrip(other);
    WaitUntil(
        [&] {
            return facts().desktopWorkArea == PixelRect{0, 30, 1280, 994};
        },
        "the second desktop's work area");
    xcb_disconnect(other);
}

} // namespace
