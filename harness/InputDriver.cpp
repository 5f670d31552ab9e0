/*
 * Turns pointer, button and key calls into input events along one of two routes: the compositor's
 * remote input when the display has a compositor, XTest otherwise. Clicks, drags, taps, chords and
 * typing are built on MoveTo, Press, Release and SendKey, which end in Settle so that events stay
 * in order and apart. Key turns a name into a keysym, and Stroke looks that up in the server's
 * keymap at the time of the call. Nothing records what is held down: a caller that presses must
 * also release.
 */
#include "harness/InputDriver.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sstream>

#include "harness/WaylandCompositor.h"
#include <thread>

namespace e2e {

namespace {

// Separate events reach clients as separate events, without slowing a test down.
constexpr Duration kEventGap = 3ms;
// A Wayland compositor answers the call before its input thread has passed the event on to
// Xwayland: longer, so that one event has reached the program before the next is sent.
constexpr Duration kCompositorEventGap = 12ms;

} // namespace

// Keeps a reference to the display, which must outlive the driver.
InputDriver::InputDriver(const VirtualDisplay& display) : display(display)
{
    if (display.Compositor()) {
        return;
    }
    // The query insists on these four outputs; only its yes or no matters here.
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display.ScreenConnection(), &event, &error, &major, &minor)) {
        Fail("the X server " + display.Name() + " has no XTEST extension");
    }
}

void InputDriver::Settle()
{
    // The events go out on the screen's connection, which is the programs' own except under
    // weston: each is sent before the next call, not when its buffer happens to fill.
    XSync(display.ScreenConnection(), False);
    display.Sync();
    std::this_thread::sleep_for(display.Compositor() ? kCompositorEventGap : kEventGap);
}

void InputDriver::MoveTo(Point onRoot)
{
    if (WaylandCompositor* compositor = display.Compositor()) {
        compositor->MovePointer(onRoot);
        Settle();
        return;
    }
    // Screen -1 is the one the pointer is on. The last argument is a delay in milliseconds, and
    // CurrentTime is 0: no delay.
    XTestFakeMotionEvent(display.ScreenConnection(), -1, onRoot.x, onRoot.y, CurrentTime);
    Settle();
}

// The window's position is read at the call, so a window that moves afterwards is not followed.
void InputDriver::MoveTo(XWindow window, Point inClient)
{
    const Rect client = display.Windows().Geometry(window);
    MoveTo({client.x + inClient.x, client.y + inClient.y});
}

void InputDriver::Press(int button)
{
    if (WaylandCompositor* compositor = display.Compositor()) {
        compositor->Button(button, true);
        Settle();
        return;
    }
    XTestFakeButtonEvent(display.ScreenConnection(), static_cast<unsigned>(button), True,
                         CurrentTime);
    Settle();
}

void InputDriver::Release(int button)
{
    if (WaylandCompositor* compositor = display.Compositor()) {
        compositor->Button(button, false);
        Settle();
        return;
    }
    XTestFakeButtonEvent(display.ScreenConnection(), static_cast<unsigned>(button), False,
                         CurrentTime);
    Settle();
}

void InputDriver::Click(int button)
{
    Press(button);
    Release(button);
}

void InputDriver::ClickAt(Point onRoot, int button)
{
    MoveTo(onRoot);
    Click(button);
}

void InputDriver::ClickAt(XWindow window, Point inClient, int button)
{
    MoveTo(window, inClient);
    Click(button);
}

// Waits once before each move and once before the release: three points at 16 ms take at least 48
// ms. A single point gives a press and a release in place.
void InputDriver::Drag(const std::vector<Point>& onRoot, int button, Duration interval)
{
    if (onRoot.empty()) {
        Fail("a drag needs at least one point");
    }
    MoveTo(onRoot.front());
    Press(button);
    for (size_t i = 1; i < onRoot.size(); ++i) {
        std::this_thread::sleep_for(interval);
        MoveTo(onRoot[i]);
    }
    std::this_thread::sleep_for(interval);
    Release(button);
}

// The client's origin is read once, before the button goes down, so the path stays fixed on the
// screen even if the drag moves the window.
void InputDriver::Drag(XWindow window, const std::vector<Point>& inClient, int button,
                       Duration interval)
{
    const Rect client = display.Windows().Geometry(window);
    std::vector<Point> onRoot;
    for (Point p : inClient) {
        onRoot.push_back({client.x + p.x, client.y + p.y});
    }
    Drag(onRoot, button, interval);
}

// Gives steps + 1 points, both ends included. Multiplying before dividing keeps the rounding from
// adding up: from 10 to 20 in 3 steps gives 10, 13, 16, 20. With 0 steps only the start is
// returned.
std::vector<Point> InputDriver::Line(Point from, Point to, int steps)
{
    std::vector<Point> points{from};
    for (int i = 1; i <= steps; ++i) {
        points.push_back(
            {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    }
    return points;
}

KeySymbol InputDriver::Key(const std::string& name)
{
    const KeySym key = XStringToKeysym(name.c_str());
    if (key == NoSymbol) {
        Fail("no keysym is named \"" + name + "\"");
    }
    return key;
}

// Finds the key that carries the keysym and whether Shift is needed. On a US keymap "A" shares its
// key with "a": column 0 differs and column 1 matches, so it is shifted, while "a" matches column
// 0 and is plain.
InputDriver::KeyStroke InputDriver::Stroke(KeySymbol key) const
{
    Display* dpy = display.ScreenConnection();
    const KeyCode code = XKeysymToKeycode(dpy, key);
    if (code == 0) {
        std::ostringstream hex;
        hex << std::hex << key;
        Fail("the keymap of " + display.Name() + " has no key for keysym 0x" + hex.str());
    }
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(dpy, code, 1, &perCode);
    // Column 0 is the plain key, column 1 the shifted one.
    const bool shifted = perCode > 1 && syms[0] != key && syms[1] == key;
    // Xlib allocated the mapping for the caller, who has to free it.
    XFree(syms);
    return {code, shifted};
}

void InputDriver::SendKey(unsigned keycode, bool down)
{
    if (WaylandCompositor* compositor = display.Compositor()) {
        compositor->Key(keycode, down);
        Settle();
        return;
    }
    XTestFakeKeyEvent(display.ScreenConnection(), keycode, down ? True : False, CurrentTime);
    Settle();
}

// Shift goes down first, so that the key already arrives shifted; KeyUp lets go in the opposite
// order.
void InputDriver::KeyDown(KeySymbol key)
{
    const KeyStroke stroke = Stroke(key);
    if (stroke.shifted) {
        SendKey(Stroke(XK_Shift_L).keycode, true);
    }
    SendKey(stroke.keycode, true);
}

void InputDriver::KeyUp(KeySymbol key)
{
    const KeyStroke stroke = Stroke(key);
    SendKey(stroke.keycode, false);
    if (stroke.shifted) {
        SendKey(Stroke(XK_Shift_L).keycode, false);
    }
}

void InputDriver::Tap(KeySymbol key)
{
    KeyDown(key);
    KeyUp(key);
}

void InputDriver::KeyDown(const std::string& name) { KeyDown(Key(name)); }
void InputDriver::KeyUp(const std::string& name) { KeyUp(Key(name)); }
void InputDriver::Tap(const std::string& name) { Tap(Key(name)); }

// Names are looked up before the first event, so an unknown one fails with no key left down.
void InputDriver::Chord(std::initializer_list<std::string> names)
{
    std::vector<KeySymbol> keys;
    for (const auto& name : names) {
        keys.push_back(Key(name));
    }
    for (KeySymbol key : keys) {
        KeyDown(key);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        KeyUp(*key);
    }
}

// Sends character by character, so text before an unsupported character has already been typed
// when this fails. Bytes of non-ASCII text fail the range test whether char is signed or not.
void InputDriver::Type(const std::string& text)
{
    for (char c : text) {
        if (c == '\n') {
            Tap(XK_Return);
        } else if (c >= 0x20 && c < 0x7f) {
            Tap(static_cast<KeySymbol>(c)); // Latin-1 keysyms are the character codes
        } else {
            Fail("Type() takes printable ASCII and newlines only");
        }
    }
}

} // namespace e2e
