/*
 * Feeds X programs input in bulk through the XTEST extension, and holds the checks the tests make
 * afterwards. A Flood queues keys, buttons, moves and close requests on one connection, which
 * keeps them in order, and passes each through Sent() to be counted. Queued requests can sit in
 * Xlib's buffer until a flush, a sync or a call that needs a reply, so a caller syncs before it
 * waits for an effect. The free functions below pick keys for a flood, read standard error, and
 * drive or count dropdowns and About dialogs.
 */
#include "tests/e2e/robustness_support.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sstream>

namespace robustness {

Flood::Flood(const VirtualDisplay& display) : dpy_(XOpenDisplay(display.Name().c_str()))
{
    if (dpy_ == nullptr) {
        Fail("cannot open a second connection to " + display.Name());
    }
}

Flood::~Flood() { XCloseDisplay(dpy_); }

void Flood::Sent()
{
    // The server reads requests in order, so batches keep events apart without a round trip
    // per event; a round trip now and then keeps the queue from running ahead of the clients.
    if (++events_ % 64 == 0) {
        // Counts single events, not calls: a Tap adds two and an AltTap four, so 16 AltTaps bring
        // one round trip. False keeps the events waiting on this connection.
        XSync(dpy_, False);
    }
}

void Flood::Key(unsigned long keysym, bool down)
{
    // XTEST takes key codes, so the keysym goes through the keyboard mapping. No modifier is
    // added: a keysym that needs Shift presses only its bare key.
    const KeyCode code = XKeysymToKeycode(dpy_, keysym);
    if (code == 0) {
        Fail("no key for keysym " + std::to_string(keysym));
    }
    XTestFakeKeyEvent(dpy_, code, down ? True : False, CurrentTime);
    Sent();
}

void Flood::Tap(unsigned long keysym)
{
    Key(keysym, true);
    Key(keysym, false);
}

void Flood::AltTap(unsigned long keysym)
{
    Key(XK_Alt_L, true);
    Tap(keysym);
    Key(XK_Alt_L, false);
}

void Flood::Button(int button, bool down)
{
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    Sent();
}

void Flood::Click(int button)
{
    Button(button, true);
    Button(button, false);
}

void Flood::MoveTo(Point onRoot)
{
    // Screen -1 is the one the pointer is on; the coordinates count from its root's corner.
    XTestFakeMotionEvent(dpy_, -1, onRoot.x, onRoot.y, CurrentTime);
    Sent();
}

void Flood::CloseRequest(XWindow window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty mask the event goes to the client that created the window, whatever it
    // selected. It travels on the same connection as the fake input, and so stays behind it.
    XSendEvent(dpy_, window, False, NoEventMask, &event);
    Sent();
}

void Flood::Flush() { XFlush(dpy_); }

void Flood::Sync() { XSync(dpy_, False); }

void Flood::WaitUntilDelivered(Point marker, Duration timeout)
{
    // The wait compares positions only, so `marker` has to be a point where the pointer is not
    // already, or it ends at once.
    MoveTo(marker);
    Sync();
    // Outlives each poll, so that the timeout message can tell where the pointer was last.
    Point seen;
    WaitUntil(
        [&] {
            Window root = 0;
            Window child = 0;
            int winX = 0;
            int winY = 0;
            unsigned mask = 0;
            XQueryPointer(dpy_, DefaultRootWindow(dpy_), &root, &child, &seen.x, &seen.y, &winX,
                          &winY, &mask);
            return seen == marker;
        },
        "the flood's last event to be delivered", timeout,
        [&] {
            std::ostringstream out;
            out << "; the pointer is at " << seen << ", the last move went to " << marker;
            return out.str();
        });
}

unsigned long HarmlessKey(unsigned index)
{
    // Built on the first call: 25 letters, 10 digits and 12 others make 47 keys. The index wraps,
    // so 0 and 47 both give 'a', and 14 gives 'p' because 'o' is left out.
    static const std::vector<unsigned long> keys = [] {
        std::vector<unsigned long> all;
        for (unsigned long letter = XK_a; letter <= XK_z; ++letter) {
            if (letter != XK_o) { // the About dialog's OK
                all.push_back(letter);
            }
        }
        for (unsigned long digit = XK_0; digit <= XK_9; ++digit) {
            all.push_back(digit);
        }
        for (unsigned long key : {XK_Left, XK_Right, XK_Up, XK_Down, XK_F1, XK_F5, XK_F12,
                                  XK_Escape, XK_Return, XK_Tab, XK_Shift_L, XK_Control_L}) {
            all.push_back(key);
        }
        return all;
    }();
    return keys[index % keys.size()];
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\nb" and "a\nb\n" both give two lines, an empty text none; a blank line in between stays
    // as an empty string.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void ExpectNoErrorReports(const std::string& stderrText, const std::string& what)
{
    // The search minds case, hence both spellings of the X error. EXPECT lets the loop go on, so
    // each kind found is named.
    for (const char* report : {"X error", "X Error", "AddressSanitizer", "LeakSanitizer",
                               "runtime error:", "UndefinedBehaviorSanitizer"}) {
        EXPECT_EQ(stderrText.find(report), std::string::npos)
            << what << ": standard error reports \"" << report << "\":\n"
            << stderrText;
    }
}

bool DropdownShown(const VirtualDisplay& display) { return !display.Windows().Popups().empty(); }

void CloseWhileCrystalRuns(const VirtualDisplay& display, XWindow closed)
{
    Flood keys(display);
    keys.AltTap(XK_i);
    // Four events are too few for the round trip in Sent(); without this they could stay queued
    // while the wait below runs out.
    keys.Sync();
    // The dropdown is open before its item is typed, or the letter goes elsewhere.
    WaitUntil([&] { return DropdownShown(display); }, "the Image dropdown");
    // Both reach the program in one batch: the close waits while the command runs, and the
    // command's first pump handles it.
    keys.Tap(XK_y);
    keys.CloseRequest(closed);
    keys.Sync();
}

void AboutThenEnd(const VirtualDisplay& display, const Program& program, XWindow main)
{
    InputDriver input = display.Input();
    if (program.kind == ProgramKind::Display) {
        input.Tap("a");
        PressAboutOk(display);
        return;
    }
    input.Chord({"Alt_L", "a"});
    PressAboutOk(display);
    const WindowInspector windows = display.Windows();
    // The main window is asked to close only after the dialog has gone.
    windows.WaitUntilNoWindow("About");
    windows.Close(main);
}

int AboutDialogs(const WindowInspector& windows)
{
    int count = 0;
    for (XWindow window : windows.Clients()) {
        // Matches the exact title, so a dialog counts whichever program opened it.
        if (windows.Name(window) == "About") {
            ++count;
        }
    }
    return count;
}

} // namespace robustness
