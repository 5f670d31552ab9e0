#pragma once

// What the robustness tests share: input sent faster than the harness's one-event-at-a-time
// driver (a flood), and the checks on a program's standard error.

#include "tests/e2e/support/E2e.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace robustness {

using namespace e2e;

// Synthetic input on a connection of its own, sent in batches without waiting for the server
// after each event: thousands of events in a few seconds. Keys and buttons go where the
// server sends them, as a user's would.
class Flood {
public:
    explicit Flood(const VirtualDisplay& display);
    ~Flood();
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    void Key(unsigned long keysym, bool down);
    void Tap(unsigned long keysym);
    // Alt held around the key, as a menu access key is typed.
    void AltTap(unsigned long keysym);
    void Button(int button, bool down);
    void Click(int button);
    void MoveTo(Point onRoot);
    // The window manager's close request (WM_DELETE_WINDOW) straight to the client, right
    // behind the events sent before it.
    void CloseRequest(XWindow window);
    // Sends what is queued; every `syncEvery` events the caller also waits for the server.
    void Flush();
    void Sync();
    // The window manager's click-to-focus grab holds the pointer's events back until it has
    // dealt with each click, so a flood reaches the programs long after the server took it.
    // Moves the pointer to `marker` behind everything sent, and waits until the server has
    // delivered it: every earlier event has been delivered too.
    void WaitUntilDelivered(Point marker, Duration timeout);
    int EventsSent() const { return events_; }

private:
    void Sent();

    _XDisplay* dpy_;
    int events_ = 0;
};

// A key that no window of the programs answers in a harmful way, for floods: letters other
// than the About dialog's 'o', digits, arrows, function keys, Escape, Return, Tab.
unsigned long HarmlessKey(unsigned index);

// Lines of a process's standard error (the last one need not end in a newline).
std::vector<std::string> Lines(const std::string& text);

// Fails the test when the program wrote anything that reads as an X error or a sanitizer's
// report.
void ExpectNoErrorReports(const std::string& stderrText, const std::string& what);

// Whether one of the toolkit's dropdown menus is shown: an override-redirect window on the root.
bool DropdownShown(const VirtualDisplay& display);
// zorv1's Cr&ystal by its access keys, and the window manager's close request for `closed`
// (the main window or the About dialog) right behind it: the close arrives while the command
// waits in its first pump.
void CloseWhileCrystalRuns(const VirtualDisplay& display, XWindow closed);

// Opens the About dialog by the program's own keys and closes it with its OK, as a user would;
// then a menu program's main window is closed too, so that every program ends.
void AboutThenEnd(const VirtualDisplay& display, const Program& program, XWindow main);

// The About dialogs the window manager manages, shown or minimized.
int AboutDialogs(const WindowInspector& windows);

} // namespace robustness
