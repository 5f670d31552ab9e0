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

#include "platform/fltk/ToolkitOptions.h"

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

Display* OpenDisplay(const char* programName)
{
    program = programName;
    // Typed text comes in the user's encoding, as the toolkit expects. The input method's
    // modifiers are set where it opens (OpenToolkitDisplay).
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

bool OpenToolkitDisplay(const char* programName)
{
    Display* display = OpenDisplay(programName);
    if (display == nullptr) {
        return false;
    }
    SetToolkitOptions();
    Atom atoms[std::size(startAtoms)];
    XInternAtoms(display, const_cast<char**>(startAtoms), static_cast<int>(std::size(startAtoms)),
                 False, atoms);
    // The toolkit opens its input method here. In a UTF-8 locale that parses the locale's
    // whole compose table and has the server open a font for every character set of the
    // locale, at every start; in the C locale it does neither (bench/RESULTS.md, change 3).
    // Keys still give the same text (it comes from their keysyms, in UTF-8); only compose
    // sequences that make a character outside Latin-1 no longer compose, and no program
    // reads characters.
    const std::string userLocale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    XSetLocaleModifiers("");
    fl_open_display(display);
    std::setlocale(LC_CTYPE, userLocale.c_str());
    Fl_Window::default_xclass(programName);
    return true;
}
