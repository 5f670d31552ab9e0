#include "platform/fltk/DisplayConnection.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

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
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error: %s (request %d)\n", program, text, error->request_code);
    return 0;
}

} // namespace

Display* OpenDisplay(const char* programName)
{
    program = programName;
    // Typed text comes in the user's encoding, as the toolkit expects.
    std::setlocale(LC_CTYPE, "");
    XSetLocaleModifiers("");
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
                  "%s: lost the connection to display %s\n", programName,
                  DisplayString(display));
    // A write to a server that is gone then fails and reaches the handler, instead of
    // killing the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(&OnLostDisplay);
    return display;
}
