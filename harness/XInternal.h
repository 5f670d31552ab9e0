#pragma once

// Internal to the harness: Xlib error handling and property reading.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e::x {

// Installs the harness's handlers once: X protocol errors are recorded instead of ending the
// process (a window may vanish between two requests), and a lost connection is recorded and
// reported by the next harness call instead of Xlib calling exit().
void InstallHandlers();
void WatchConnection(Display* display);
void ForgetConnection(Display* display);
bool ConnectionLost(Display* display);

// Collects the protocol errors caused by the requests made during its lifetime.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Waits for the server's answers; the first error code (Success if none).
    int Finish();

private:
    Display* display;
    bool finished = false;
};

// A property's items (format 32 items come back as longs), or nullopt if it is not there
// or has another type (AnyPropertyType accepts all).
std::optional<std::vector<unsigned long>> ReadLongs(Display* display, Window window, Atom property,
                                                    Atom type);
std::optional<std::string> ReadString(Display* display, Window window, Atom property, Atom type);

} // namespace e2e::x
