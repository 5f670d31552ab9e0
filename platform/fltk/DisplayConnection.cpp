#include "platform/fltk/DisplayConnection.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/extensions/render.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

// The program's windows that are open, and those of them another client destroyed.
std::vector<XResourceId> openWindows;
std::vector<XResourceId> destroyedWindows;
// The rendering extension's codes: the toolkit draws its text on a window through a picture
// of it, which the server frees with the window.
int renderRequest = -1;
int renderBadPicture = -1;

bool Holds(const std::vector<XResourceId>& windows, XResourceId window)
{
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

void NoteDestroyed(XResourceId window)
{
    if (!Holds(destroyedWindows, window)) {
        destroyedWindows.push_back(window);
    }
}

struct Refused {
    int error;
    int request;
    XResourceId resource;
    bool onTheToolkitsDrawing; // a context or picture, made for drawing on a window
    char text[256];
};

// Said at the end of the turn, once the events that came before have been handled: Xlib
// reports a refusal as it reads it, while the destruction that caused it, which the server
// sent first, still waits in Xlib's queue.
std::vector<Refused> refusedThisTurn;

// What the program asks of a window between another client's destroying it and the toolkit's
// closing it (drawing on it, its text through its picture, a context first made on it, its
// destruction), or as the toolkit closes it, is refused: none of it is the program's error.
// The toolkit's context and picture name no window, and one made on a window that was gone
// stays refused for good: once a window was destroyed, those are taken for its sequels.
bool FollowsDestroyedWindow(const Refused& refused)
{
    if (refused.onTheToolkitsDrawing) {
        return !destroyedWindows.empty();
    }
    return Holds(destroyedWindows, refused.resource);
}

void SayRefusedRequests()
{
    // One line per kind of error and request: a request repeated by a loop would otherwise
    // fill the disk.
    static std::set<std::pair<int, int>> told;
    for (const Refused& refused : refusedThisTurn) {
        if (!FollowsDestroyedWindow(refused) &&
            told.emplace(refused.error, refused.request).second) {
            std::fprintf(stderr, "%s: X error: %s (request %d)\n", program, refused.text,
                         refused.request);
        }
    }
    refusedThisTurn.clear();
}

void SayRefusedRequestsAtTurn(void*) { SayRefusedRequests(); }

int OnRefusedRequest(Display* display, XErrorEvent* error)
{
    Refused refused{error->error_code, error->request_code, error->resourceid,
                    error->error_code == BadGC || (error->request_code == renderRequest &&
                                                   error->error_code == renderBadPicture),
                    ""};
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        // The program has not closed it: another client destroyed it.
        if (Holds(openWindows, error->resourceid)) {
            NoteDestroyed(error->resourceid);
        }
    }
    const bool again =
        std::any_of(refusedThisTurn.begin(), refusedThisTurn.end(), [&](const Refused& earlier) {
            return earlier.error == refused.error && earlier.request == refused.request &&
                   earlier.resource == refused.resource;
        });
    if (!again) {
        XGetErrorText(display, error->error_code, refused.text, sizeof refused.text);
        refusedThisTurn.push_back(refused);
    }
    return 0;
}

// Before the toolkit handles the event, which closes the window as its close box would, and
// still asks things of it as it does.
int SeeDestroyedWindow(void* event, void*)
{
    const XEvent& seen = *static_cast<const XEvent*>(event);
    if (seen.type == DestroyNotify && Holds(openWindows, seen.xdestroywindow.window)) {
        NoteDestroyed(seen.xdestroywindow.window);
    }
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

void WindowShown(XResourceId window) { openWindows.push_back(window); }

void WindowClosing(XResourceId window) { std::erase(openWindows, window); }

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
    // Answered already: asked ahead with the start's other replies.
    int firstEvent = 0;
    int firstError = 0;
    if (XQueryExtension(display, "RENDER", &renderRequest, &firstEvent, &firstError)) {
        renderBadPicture = firstError + BadPicture;
    } else {
        renderRequest = -1;
    }
    Fl::add_system_handler(&SeeDestroyedWindow, nullptr);
    Fl::add_check(&SayRefusedRequestsAtTurn, nullptr);
    std::atexit(&SayRefusedRequests);
    Fl_Window::default_xclass(programName);
    Fl::add_system_handler(&DropRepeatsRelease, nullptr);
    return true;
}
