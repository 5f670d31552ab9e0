#include "platform/fltk/RunProgram.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include "platform/fltk/DisplayConnection.h"
#include "platform/fltk/FltkPlatform.h"

int RunProgram(const char* name, void (*showMainForm)())
{
    Display* display = OpenDisplay(name);
    if (display == nullptr) {
        return 1;
    }
    fl_open_display(display);
    Fl_Window::default_xclass(name);

    FltkPlatform platform;
    Program program(platform);
    showMainForm();
    program.Run();
    return 0;
}
