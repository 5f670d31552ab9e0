/*
 * Lets a process outlive X protocol errors and lost connections, and reads window properties on
 * top of that. The Xlib handlers only note what happened, per display, in two tables under one
 * mutex: an ErrorTrap opens an entry in the first and takes the error code out of it, and
 * ConnectionLost looks in the second. InstallHandlers has to come first, and WatchConnection is
 * needed for a display before a lost connection on it can be survived.
 */
#include "harness/XInternal.h"

#include <map>
#include <mutex>
#include <set>

namespace e2e::x {

namespace {

std::mutex handlerMutex;
std::map<Display*, int> firstErrors; // displays inside an ErrorTrap
std::set<Display*> lostConnections;

int RecordError(Display* display, XErrorEvent* event)
{
    std::lock_guard lock(handlerMutex);
    auto found = firstErrors.find(display);
    // The first error wins, and one that arrives while the display has no entry, so outside a
    // trap, is dropped.
    if (found != firstErrors.end() && found->second == Success) {
        found->second = event->error_code;
    }
    return 0;
}

int RecordLostConnection(Display* display)
{
    std::lock_guard lock(handlerMutex);
    lostConnections.insert(display);
    return 0;
}

// Returning from here keeps the process alive; Xlib refuses further requests on the display.
void KeepRunning(Display* display, void*) { RecordLostConnection(display); }

} // namespace

void InstallHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Xlib wants this before its other calls, so InstallHandlers belongs before the first
        // display is opened.
        XInitThreads();
        XSetErrorHandler(RecordError);
        XSetIOErrorHandler(RecordLostConnection);
    });
}

void WatchConnection(Display* display) { XSetIOErrorExitHandler(display, KeepRunning, nullptr); }

void ForgetConnection(Display* display)
{
    // A later Display may get the same address; a stale entry would make it look lost from the
    // start.
    std::lock_guard lock(handlerMutex);
    lostConnections.erase(display);
    firstErrors.erase(display);
}

bool ConnectionLost(Display* display)
{
    std::lock_guard lock(handlerMutex);
    return lostConnections.contains(display);
}

ErrorTrap::ErrorTrap(Display* display) : display(display)
{
    // Errors of earlier requests arrive here, before the entry exists, and so are not blamed on
    // this trap.
    XSync(display, False);
    std::lock_guard lock(handlerMutex);
    firstErrors[display] = Success;
}

ErrorTrap::~ErrorTrap()
{
    if (!finished) {
        Finish();
    }
}

int ErrorTrap::Finish()
{
    // Errors come asynchronously, so the answers are awaited before the code is read. This must
    // stay outside the lock: XSync can run RecordError on this thread, which takes the same mutex.
    XSync(display, False);
    finished = true;
    std::lock_guard lock(handlerMutex);
    const int code = firstErrors[display];
    firstErrors.erase(display);
    return code;
}

std::optional<std::vector<unsigned long>> ReadLongs(Display* display, Window window, Atom property,
                                                    Atom type)
{
    ErrorTrap trap(display);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units: at most 65536 * 4 = 262144 bytes are read, and the rest of a
    // longer property is left out.
    const int status = XGetWindowProperty(display, window, property, 0, 1 << 16, False, type,
                                          &actualType, &format, &count, &remaining, &data);
    const bool ok = trap.Finish() == Success && status == Success && actualType != None &&
                    (type == AnyPropertyType || actualType == type);
    std::optional<std::vector<unsigned long>> result;
    if (ok && data) {
        std::vector<unsigned long> items(count);
        for (unsigned long i = 0; i < count; ++i) {
            switch (format) {
            // Xlib stores format 32 items as longs, 8 bytes apart on 64-bit Linux.
            case 32: items[i] = reinterpret_cast<unsigned long*>(data)[i]; break;
            case 16: items[i] = reinterpret_cast<unsigned short*>(data)[i]; break;
            default: items[i] = data[i]; break;
            }
        }
        result = std::move(items);
    } else if (ok) {
        result.emplace();
    }
    if (data) {
        XFree(data);
    }
    return result;
}

std::optional<std::string> ReadString(Display* display, Window window, Atom property, Atom type)
{
    ErrorTrap trap(display);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1 << 16, False, type,
                                          &actualType, &format, &count, &remaining, &data);
    std::optional<std::string> result;
    if (trap.Finish() == Success && status == Success && actualType != None && format == 8) {
        // The count keeps embedded zero bytes, such as the one between the two names in WM_CLASS.
        result.emplace(reinterpret_cast<char*>(data), count);
    }
    if (data) {
        XFree(data);
    }
    return result;
}

} // namespace e2e::x
