// The new X layer's keys, in this process over an xcb connection to a server of the test's
// own, keys sent through XTest: what each key gives under each layout, a layout switched
// while running, a held key's repeats, and the waits the keymap costs on the wire.

#include <gtest/gtest.h>

#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/window/Platform.h"
#include "harness/Process.h"
#include "harness/VirtualDisplay.h"
#include "harness/Wait.h"
#include "harness/XRelay.h"
#include "platform/rules/KeyRepeat.h"
#include "platform/xcb/Keys.h"
#include "tests/e2e/support/XcbClient.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// The keys' codes on the server's keyboard (its evdev key codes), whatever the layout.
constexpr unsigned kAC01 = 38; // a on a US keyboard
constexpr unsigned kAB01 = 52; // z
constexpr unsigned kAD01 = 24; // q
constexpr unsigned kAE12 = 21; // =
constexpr unsigned kLeft = 113;
constexpr unsigned kShift = 50;
constexpr unsigned kCtrl = 37;
constexpr unsigned kAlt = 64;
constexpr unsigned kAltGr = 108;

// Set by a trusted client; `authority` on a server that lets in only clients with its cookie.
void SetLayout(const VirtualDisplay& display, const std::string& layout,
               const std::string& authority = {})
{
    std::vector<std::pair<std::string, std::string>> environment;
    if (!authority.empty()) {
        environment.emplace_back("XAUTHORITY", authority);
    }
    ChildProcess setxkbmap("setxkbmap", {.args = {"-layout", layout},
                                         .display = display.Name(),
                                         .environment = environment});
    if (setxkbmap.WaitExit() != ExitStatus::Exited(0)) {
        Fail("setxkbmap -layout " + layout + " failed: " + setxkbmap.Stderr());
    }
}

// Key events sent as a user's: each call returns once the server has taken it.
class KeyStrokes {
public:
    explicit KeyStrokes(const VirtualDisplay& display) : display_(display.Connection()) {}
    void Down(unsigned code) { Send(code, true); }
    void Up(unsigned code) { Send(code, false); }
    void Tap(unsigned code, const std::vector<unsigned>& held = {})
    {
        for (unsigned modifier : held) {
            Down(modifier);
        }
        Down(code);
        Up(code);
        for (auto it = std::rbegin(held); it != std::rend(held); ++it) {
            Up(*it);
        }
    }

private:
    void Send(unsigned code, bool down)
    {
        XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
        XSync(display_, False);
    }
    Display* display_;
};

// A connection with a focused window that takes the keys, and the room's keyboard on it.
class KeyWindow {
public:
    explicit KeyWindow(const std::string& name, bool useKeys = true)
        : connection_(xcb_connect(name.c_str(), nullptr))
    {
        Start(name, useKeys);
    }
    // Connected with the cookie of the authority file given (XAUTHORITY as it connects).
    KeyWindow(const std::string& name, const std::string& authority)
        : connection_(ConnectWith(name, authority))
    {
        Start(name, true);
    }
    ~KeyWindow() { xcb_disconnect(connection_); }
    KeyWindow(const KeyWindow&) = delete;
    KeyWindow& operator=(const KeyWindow&) = delete;

private:
    static xcb_connection_t* ConnectWith(const std::string& name, const std::string& authority)
    {
        std::optional<std::string> previous;
        if (const char* inherited = getenv("XAUTHORITY")) {
            previous = inherited;
        }
        setenv("XAUTHORITY", authority.c_str(), 1);
        xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
        if (previous) {
            setenv("XAUTHORITY", previous->c_str(), 1);
        } else {
            unsetenv("XAUTHORITY");
        }
        return connection;
    }
    void Start(const std::string& name, bool useKeys)
    {
        if (xcb_connection_has_error(connection_)) {
            Fail("cannot connect to " + name + " through xcb");
        }
        if (useKeys) {
            PrefetchKeyboardExtension(connection_);
        }
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        Sync(); // the start's first round trip: the extension's presence is in
        if (useKeys) {
            keyboard_.emplace(connection_, AskKeyboard(connection_));
        }
    }

public:
    operator xcb_connection_t*() const { return connection_; }
    Keyboard& Keys() { return *keyboard_; }

    // A window of this connection's, shown and given the keyboard.
    void ShowFocused()
    {
        Show();
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        Sync();
    }
    // Given the keyboard by another client: the server lets an untrusted one take no focus.
    void ShowFocusedBy(const VirtualDisplay& trusted)
    {
        Show();
        Sync();
        XSetInputFocus(trusted.Connection(), window_, RevertToPointerRoot, CurrentTime);
        XSync(trusted.Connection(), False);
    }
    void Show()
    {
        window_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {screen_->black_pixel, 1, kKeyEvents};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 100, 100,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(connection_, window_);
    }
    // Key events of another connection's window, as well.
    void WatchKeysOf(xcb_window_t window)
    {
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &kKeyEvents);
        Sync();
    }
    xcb_window_t Window() const { return window_; }

    void Sync() const { RoundTrip(connection_); }

    // The next key event, the extension's events before it given to the keyboard; nullptr
    // when none comes within `wait`.
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>
    NextKey(std::chrono::milliseconds wait = std::chrono::milliseconds(5000))
    {
        const auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
                if (keyboard_ && keyboard_->TakeEvent(*event)) {
                    continue;
                }
                const int type = event->response_type & 0x7F;
                if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                    return owned;
                }
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                return {nullptr, &std::free};
            }
        }
    }

    // The next key press, translated.
    KeyInput NextPress()
    {
        for (;;) {
            auto event = NextKey();
            if (!event) {
                Fail("no key press came");
            }
            if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
                return keyboard_->Translate(
                    *reinterpret_cast<const xcb_key_press_event_t*>(event.get()));
            }
        }
    }

private:
    static constexpr std::uint32_t kKeyEvents =
        XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    xcb_connection_t* connection_;
    const xcb_screen_t* screen_ = nullptr;
    xcb_window_t window_ = 0;
    std::optional<Keyboard> keyboard_;
};

struct KeyCase {
    const char* layout;
    const char* label;
    unsigned code;
    std::vector<unsigned> held;
    xkb_keysym_t keysym;
    std::string text;
    char latin;
    int modifiers;
};

const KeyCase keyCases[] = {
    {"us", "a", kAC01, {}, XKB_KEY_a, "a", 'a', 0},
    {"us", "ShiftA", kAC01, {kShift}, XKB_KEY_A, "A", 'a', ShiftKey},
    {"us", "CtrlA", kAC01, {kCtrl}, XKB_KEY_a, "\x01", 'a', CtrlKey},
    {"us", "AltA", kAC01, {kAlt}, XKB_KEY_a, "a", 'a', AltKey},
    {"us", "Left", kLeft, {}, XKB_KEY_Left, "", 0, 0},
    {"us", "Shift", kShift, {}, XKB_KEY_Shift_L, "", 0, 0},
    {"ru", "ef", kAC01, {}, XKB_KEY_Cyrillic_ef, "\u0444", 'a', 0},
    {"ru", "ShiftEf", kAC01, {kShift}, XKB_KEY_Cyrillic_EF, "\u0424", 'a', ShiftKey},
    {"ru", "AltYa", kAB01, {kAlt}, XKB_KEY_Cyrillic_ya, "\u044f", 'z', AltKey},
    {"gr", "alpha", kAC01, {}, XKB_KEY_Greek_alpha, "\u03b1", 'a', 0},
    {"gr", "zeta", kAB01, {}, XKB_KEY_Greek_zeta, "\u03b6", 'z', 0},
    // The layout's own Latin letter, not the one at the place on a US keyboard.
    {"de", "y", kAB01, {}, XKB_KEY_y, "y", 'y', 0},
    {"de", "AltGrQ", kAD01, {kAltGr}, XKB_KEY_at, "@", 'q', 0},
    {"de", "deadAcute", kAE12, {}, XKB_KEY_dead_acute, "", 0, 0},
};

// The table's keys of `layout`, sent to `window` (focused) one by one.
void ExpectKeyTable(const VirtualDisplay& display, KeyWindow& window, const std::string& layout)
{
    KeyStrokes keys(display);
    for (const KeyCase& c : keyCases) {
        if (c.layout != layout) {
            continue;
        }
        SCOPED_TRACE(c.label);
        keys.Tap(c.code, c.held);
        for (std::size_t i = 0; i < c.held.size(); ++i) {
            window.NextPress(); // the modifiers' own
        }
        const KeyInput key = window.NextPress();
        char name[64];
        xkb_keysym_get_name(key.keysym, name, sizeof name);
        EXPECT_EQ(key.keysym, c.keysym) << name;
        EXPECT_EQ(key.text, c.text);
        EXPECT_EQ(key.latin, c.latin);
        EXPECT_EQ(key.modifiers, c.modifiers);
        EXPECT_EQ(key.group, 0u);
    }
}

class XcbKeysLayout : public testing::TestWithParam<const char*> {};

TEST_P(XcbKeysLayout, EachKeyGivesItsKeysymTextAndLatinLetter)
{
    VirtualDisplay display({.windowManager = false});
    SetLayout(display, GetParam());
    KeyWindow window(display.Name());
    window.ShowFocused();
    ExpectKeyTable(display, window, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Layouts, XcbKeysLayout, testing::Values("us", "ru", "gr", "de"),
                         [](const auto& info) { return std::string(info.param); });

// Whether the connection's server offers it the extension, asked as any client would.
bool ServerOffersKeyboardExtension(xcb_connection_t* connection)
{
    constexpr std::string_view name = "XKEYBOARD";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, name.size(), name.data()), nullptr);
    const bool present = reply != nullptr && reply->present;
    std::free(reply);
    return present;
}

// A connection the server holds untrusted sees no keyboard extension: the same keys from the
// core keymap.
class XcbKeysUntrusted : public testing::TestWithParam<const char*> {};

TEST_P(XcbKeysUntrusted, EachKeyGivesItsKeysymTextAndLatinLetter)
{
    VirtualDisplay display({.windowManager = false, .cookies = true});
    SetLayout(display, GetParam(), display.Authority());
    KeyWindow window(display.Name(), display.UntrustedAuthority());
    ASSERT_FALSE(ServerOffersKeyboardExtension(window));
    window.ShowFocusedBy(display);
    ExpectKeyTable(display, window, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Layouts, XcbKeysUntrusted, testing::Values("us", "ru"),
                         [](const auto& info) { return std::string(info.param); });

TEST(XcbKeys, AGroupSwitchedWhileRunningIsFollowed)
{
    VirtualDisplay display({.windowManager = false});
    SetLayout(display, "us,ru");
    KeyWindow window(display.Name());
    window.ShowFocused();
    KeyStrokes keys(display);

    keys.Tap(kAC01);
    KeyInput key = window.NextPress();
    EXPECT_EQ(key.keysym, XKB_KEY_a);
    EXPECT_EQ(key.group, 0u);

    // As the user's group key does: another client locks the second group.
    ASSERT_TRUE(XkbLockGroup(display.Connection(), XkbUseCoreKbd, 1));
    display.Sync();
    keys.Tap(kAC01);
    key = window.NextPress();
    EXPECT_EQ(key.keysym, XKB_KEY_Cyrillic_ef);
    EXPECT_EQ(key.text, "\u0444");
    EXPECT_EQ(key.group, 1u);
    // A Latin letter all the same, from the first group.
    EXPECT_EQ(key.latin, 'a');
    EXPECT_EQ(window.Keys().ActiveGroup(), 1u);
}

TEST(XcbKeys, ANewKeymapWhileRunningIsFollowed)
{
    VirtualDisplay display({.windowManager = false});
    KeyWindow window(display.Name());
    window.ShowFocused();
    KeyStrokes keys(display);

    keys.Tap(kAB01);
    EXPECT_EQ(window.NextPress().keysym, XKB_KEY_z);
    SetLayout(display, "gr");
    keys.Tap(kAB01);
    EXPECT_EQ(window.NextPress().keysym, XKB_KEY_Greek_zeta);
    SetLayout(display, "de");
    keys.Tap(kAB01);
    EXPECT_EQ(window.NextPress().keysym, XKB_KEY_y);
}

struct HeldKey {
    int presses = 0;
    int releases = 0;     // as the connection read them
    int keptReleases = 0; // those the repeats' rule keeps
};

// The key events `window` read of a key held and let go; the rule looks at the event after
// each release, as the loop does, for as long as it allows.
HeldKey ReadHeldKey(KeyWindow& window)
{
    HeldKey seen;
    auto event = window.NextKey();
    while (event) {
        auto next = window.NextKey(kRepeatsPressWithin);
        if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
            ++seen.presses;
        } else {
            ++seen.releases;
            if (!Keyboard::IsRepeatsRelease(
                    *reinterpret_cast<const xcb_key_release_event_t*>(event.get()), next.get())) {
                ++seen.keptReleases;
            }
        }
        if (!next) {
            next = window.NextKey(500ms);
        }
        event = std::move(next);
    }
    return seen;
}

TEST(XcbKeys, AHeldKeyGivesRepeatedPressesAndOneRelease)
{
    VirtualDisplay display({.windowManager = false});
    // Repeats soon and often, whatever the server's defaults.
    ASSERT_TRUE(XkbSetAutoRepeatRate(display.Connection(), XkbUseCoreKbd, 300, 50));
    XAutoRepeatOn(display.Connection());
    display.Sync();
    KeyWindow window(display.Name());
    window.ShowFocused();
    // A connection that has not asked for presses alone, as where the server refuses, reading
    // the same window's keys.
    KeyWindow plain(display.Name(), false);
    plain.WatchKeysOf(window.Window());

    KeyStrokes keys(display);
    keys.Down(kAC01);
    std::this_thread::sleep_for(1200ms);
    keys.Up(kAC01);

    EXPECT_FALSE(window.Keys().RepeatsComeWithReleases());
    const HeldKey asked = ReadHeldKey(window);
    EXPECT_GE(asked.presses, 3);
    EXPECT_EQ(asked.releases, 1);

    const HeldKey refused = ReadHeldKey(plain);
    EXPECT_EQ(refused.presses, asked.presses);
    // A release before each repeated press (and, from this server, one before the first).
    EXPECT_GE(refused.releases, refused.presses) << "the server sent no release per repeat";
    EXPECT_EQ(refused.keptReleases, 1);
}

// The relay counts a reply's wait once it has handed the reply on, so a client can have it
// before it is counted: the count is read once the relay has seen the answer to the client's
// last request (a round trip's, answered last).
int WaitsSoFar(const XRelay& relay)
{
    WaitUntil(
        [&] {
            const std::vector<XRelay::Request> requests = relay.Requests();
            for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
                if (it->connection == 0) {
                    return it->replied;
                }
            }
            return false;
        },
        "the relay to see the reply to the client's last request");
    return relay.BlockingRoundTrips(0);
}

TEST(XcbKeys, TheStartWaitsForNoReplyAndTheKeymapForFew)
{
    VirtualDisplay display({.windowManager = false});
    XRelay relay(display.Name(), {});
    KeyWindow window(relay.Name());
    window.ShowFocused();
    // The start's own round trip and the window's: the keyboard's requests went out with
    // them, unanswered.
    EXPECT_EQ(WaitsSoFar(relay), 2);
    std::set<std::string> asked;
    for (const XRelay::Request& request : relay.Requests()) {
        asked.insert(relay.NameOf(request));
    }
    EXPECT_TRUE(asked.count("XKEYBOARD:0")) << "no UseExtension";

    KeyStrokes keys(display);
    keys.Tap(kAC01);
    auto event = window.NextKey();
    ASSERT_TRUE(event);
    const KeyInput first =
        window.Keys().Translate(*reinterpret_cast<const xcb_key_press_event_t*>(event.get()));
    EXPECT_EQ(first.keysym, XKB_KEY_a);
    window.Sync();
    // The keymap's parts, then the names of its atoms; and the Sync's own.
    EXPECT_EQ(WaitsSoFar(relay), 2 + 2 + 1);

    // The next key waits for nothing.
    keys.Tap(kAB01);
    EXPECT_EQ(window.NextPress().keysym, XKB_KEY_z);
    window.Sync();
    EXPECT_EQ(WaitsSoFar(relay), 2 + 2 + 1 + 1);
}

// Without the extension the second group is the core keymap's mode switch, which the server
// holds for a core client while another group is locked.
TEST(XcbKeys, UntrustedAGroupSwitchedWhileRunningIsFollowed)
{
    VirtualDisplay display({.windowManager = false, .cookies = true});
    SetLayout(display, "us,ru", display.Authority());
    KeyWindow window(display.Name(), display.UntrustedAuthority());
    window.ShowFocusedBy(display);
    KeyStrokes keys(display);

    keys.Tap(kAC01);
    KeyInput key = window.NextPress();
    EXPECT_EQ(key.keysym, XKB_KEY_a);
    EXPECT_EQ(key.group, 0u);

    ASSERT_TRUE(XkbLockGroup(display.Connection(), XkbUseCoreKbd, 1));
    display.Sync();
    keys.Tap(kAC01, {kShift});
    window.NextPress(); // Shift's own
    key = window.NextPress();
    EXPECT_EQ(key.keysym, XKB_KEY_Cyrillic_EF);
    EXPECT_EQ(key.text, "\u0424");
    EXPECT_EQ(key.group, 1u);
    EXPECT_EQ(key.latin, 'a');
    EXPECT_EQ(key.modifiers, ShiftKey);
}

// The cookie of authority file `from`, in a new file for display `name` (a relay's: a client
// looks its cookie up by the display's number).
std::string CookieFor(const std::string& from, const std::string& name)
{
    ChildProcess list("xauth", {.args = {"-f", from, "list"}});
    if (list.WaitExit() != ExitStatus::Exited(0)) {
        Fail("xauth list failed: " + list.Stderr());
    }
    // One line, "host/unix:N  MIT-MAGIC-COOKIE-1  hex".
    const std::string line = list.Stdout();
    const std::size_t hex = line.find_last_of(' ') + 1;
    const std::string cookie = line.substr(hex, line.find_first_of("\n", hex) - hex);
    const std::string path = from + ".relay";
    ChildProcess add("xauth", {.args = {"-f", path, "add", name, "MIT-MAGIC-COOKIE-1", cookie}});
    if (add.WaitExit() != ExitStatus::Exited(0)) {
        Fail("xauth add failed: " + add.Stderr());
    }
    return path;
}

// Without the extension: the core keymap comes with the start's batch, is taken at the first
// key without a wait, and is read again, with one wait, at the first key after a new keymap
// however many notifies announced it.
TEST(XcbKeys, UntrustedTheCoreKeymapComesWithTheStartAndANewOneAtTheNextKey)
{
    VirtualDisplay display({.windowManager = false, .cookies = true});
    SetLayout(display, "us", display.Authority());
    XRelay relay(display.Name(), {});
    KeyWindow window(relay.Name(), CookieFor(display.UntrustedAuthority(), relay.Name()));
    ASSERT_FALSE(ServerOffersKeyboardExtension(window));
    window.ShowFocusedBy(display);
    EXPECT_EQ(WaitsSoFar(relay), 2 + 1);
    std::set<std::string> asked;
    for (const XRelay::Request& request : relay.Requests()) {
        asked.insert(relay.NameOf(request));
    }
    EXPECT_TRUE(asked.count("GetKeyboardMapping"));
    EXPECT_TRUE(asked.count("GetModifierMapping"));
    // The test's own question about the extension, the start's round trip and the window's.

    KeyStrokes keys(display);
    keys.Tap(kAB01);
    EXPECT_EQ(window.NextPress().keysym, XKB_KEY_z);
    window.Sync();
    EXPECT_EQ(WaitsSoFar(relay), 3 + 1);

    SetLayout(display, "ru", display.Authority());
    keys.Tap(kAB01, {kShift});
    window.NextPress(); // Shift's own: the new keymap is read here
    const KeyInput ya = window.NextPress();
    EXPECT_EQ(ya.keysym, XKB_KEY_Cyrillic_YA);
    EXPECT_EQ(ya.text, "\u042f");
    EXPECT_EQ(ya.latin, 'z');
    window.Sync();
    EXPECT_EQ(WaitsSoFar(relay), 3 + 1 + 1 + 1);

    keys.Tap(kAC01);
    EXPECT_EQ(window.NextPress().keysym, XKB_KEY_Cyrillic_ef);
    window.Sync();
    EXPECT_EQ(WaitsSoFar(relay), 3 + 1 + 1 + 1 + 1);
}

} // namespace
