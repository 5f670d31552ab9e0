#include "platform/fltk/DisplayConnection.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "platform/fltk/FontConfiguration.h"
#include "platform/fltk/InputTranslation.h"
#include "platform/fltk/ToolkitOptions.h"
#include "platform/x11/RepliesAhead.h"

namespace {

const char* program = "";

// Written once the display is open, so the handler formats nothing when it runs.
char lostDisplayMessage[512];

int OnLostDisplay(Display*)
{
    const std::size_t length = std::strlen(lostDisplayMessage);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, lostDisplayMessage, length);
    _exit(1); // no cleanup: nothing can be said to a server that is gone
}

int OnRefusedRequest(Display* display, XErrorEvent* error)
{
    // One line per kind of error and request: a request repeated by a loop (drawing on a
    // window another client destroyed) would otherwise fill the disk.
    static std::set<std::pair<int, int>> told;
    if (!told.emplace(error->error_code, error->request_code).second) {
        return 0;
    }
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error: %s (request %d)\n", program, text, error->request_code);
    return 0;
}

// The atoms the toolkit, Xlib's window properties and the window-manager hints intern one
// round trip each as the display opens and the first windows map. Interned together first,
// they come from Xlib's cache after that. Which they are is the toolkit's own business: the
// layer's tests check that none is missing with the toolkit installed. Packed, not one a line.
// clang-format off
const char* const startAtoms[] = {
    "WM_DELETE_WINDOW", "WM_LOCALE_NAME", "WM_PROTOCOLS", "_MOTIF_WM_HINTS", "TARGETS",
    "CLIPBOARD", "TIMESTAMP",
    "PRIMARY_TIMESTAMP", "CLIPBOARD_TIMESTAMP", "XdndAware", "XdndSelection", "XdndEnter",
    "XdndTypeList", "XdndPosition", "XdndLeave", "XdndDrop", "XdndStatus", "XdndActionCopy",
    "XdndFinished", "text/uri-list", "text/plain;charset=UTF-8", "text/plain;charset=utf-8",
    "text/plain", "TEXT", "COMPOUND_TEXT", "UTF8_STRING", "image/png", "image/bmp", "INCR",
    "_NET_WM_PID", "_NET_WM_NAME", "_NET_WM_ICON_NAME", "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_FULLSCREEN_MONITORS", "_NET_WORKAREA",
    "_NET_WM_ICON", "_NET_ACTIVE_WINDOW", "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_SKIP_TASKBAR", "WM_STATE",
    "_NET_WM_STATE_HIDDEN", "_NET_CURRENT_DESKTOP",
};
// clang-format on

} // namespace

// The toolkit opens an input method as it opens the display, whatever the program: Xlib's
// locale database and compose table parsed, and a font set asked of the server for its
// status area, five round trips and most of a start's work (bench/RESULTS.md). The programs
// only need to know whether a key types a character, which its keysym tells in any locale
// (TypedCharacter). So the toolkit's call finds no input method, and reads keys without one.
static void IgnoreWarning(const char*, ...) {}

extern "C" XIM XOpenIM(Display*, struct _XrmHashBucketRec*, char*, char*) { return nullptr; }

Display* OpenDisplay(const char* programName)
{
    program = programName;
    // The toolkit's text and its fonts follow the user's encoding.
    std::setlocale(LC_CTYPE, "");
    XSetErrorHandler(&OnRefusedRequest);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = XDisplayName(nullptr);
        if (name == nullptr || *name == '\0') {
            std::fprintf(stderr, "%s: cannot open display (DISPLAY is not set)\n", programName);
        } else {
            std::fprintf(stderr, "%s: cannot open display %s\n", programName, name);
        }
        return nullptr;
    }
    std::snprintf(lostDisplayMessage, sizeof lostDisplayMessage,
                  "%s: lost the connection to display %s\n", programName, DisplayString(display));
    // A write to a server that is gone then fails and reaches the handler, instead of
    // killing the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(&OnLostDisplay);
    return display;
}

bool OpenToolkitDisplay(const char* programName, bool windowsShowText)
{
    Display* display = OpenDisplay(programName);
    if (display == nullptr) {
        return false;
    }
    if (windowsShowText) {
        // Once the locale is set: the font library reads its configuration in it.
        StartReadingFontConfiguration();
    }
    SetToolkitOptions();
    // Sent before the atoms, the answers the toolkit will wait for as it opens the display
    // come in the atoms' round trip.
    RepliesAhead::AskAtStart(display);
    LookUpKeyboardExtension(display);
    Atom atoms[std::size(startAtoms)];
    XInternAtoms(display, const_cast<char**>(startAtoms), static_cast<int>(std::size(startAtoms)),
                 False, atoms);
    RepliesAhead::AskWithAtoms(display);
    AskForRepeatsWithoutReleases(display);
    // The toolkit would open an input method here; it gets none (XOpenIM above), and would
    // warn of that on standard error.
    const auto warning = Fl::warning;
    Fl::warning = &IgnoreWarning;
    fl_open_display(display);
    Fl::warning = warning;
    Fl_Window::default_xclass(programName);
    Fl::add_system_handler(&DropRepeatsRelease, nullptr);
    return true;
}
