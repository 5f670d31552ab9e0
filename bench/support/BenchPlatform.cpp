/*
 * Runs a program's form on the FLTK platform through a counting wrapper that benchmarks can reach.
 * RunOnRealPlatform sets the shared pointers before showing the form, because CurrentPlatform and
 * FlushDrawing depend on them.
 */
#include "bench/support/BenchPlatform.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cassert>

#include "platform/fltk/DisplayConnection.h"
#include "platform/fltk/FltkPlatform.h"

namespace bench {

namespace {

BenchPlatform* current = nullptr;
FltkPlatform* realPlatform = nullptr;
bool exposed = false;

int NoteExpose(void* event, void*)
{
    if (static_cast<const XEvent*>(event)->type == Expose) {
        exposed = true;
    }
    // Returning 0 leaves the event unhandled, so FLTK still processes it.
    return 0;
}

} // namespace

int RunOnRealPlatform(const char* name, void (*showMainForm)())
{
    if (!OpenToolkitDisplay(name)) {
        return 1;
    }
    Fl::add_system_handler(&NoteExpose, nullptr);

    FltkPlatform real;
    realPlatform = &real;
    BenchPlatform platform(real);
    current = &platform;
    Program program(platform);
    showMainForm();
    program.Run();
    return 0;
}

BenchPlatform& CurrentPlatform()
{
    assert(current != nullptr);
    return *current;
}

void WaitUntilShown()
{
    // The timeout only bounds each wait; the flag set by NoteExpose ends the loop.
    while (!exposed) {
        Fl::wait(0.1);
    }
    Fl::check();
    SyncWithServer();
}

void SyncWithServer() { XSync(fl_display, False); }

void FlushDrawing() { realPlatform->CopyChanged(); }

} // namespace bench
