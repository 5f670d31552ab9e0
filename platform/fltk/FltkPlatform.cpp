#include "platform/fltk/FltkPlatform.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <cstdlib>

#include "platform/fltk/DesignWindow.h"
#include "platform/fltk/DeviceUnits.h"
#include "platform/fltk/FltkWindow.h"

namespace {

double ServerTwipsPerPixel()
{
    float horizontal = 0;
    float vertical = 0;
    Fl::screen_dpi(horizontal, vertical);
    return TwipsPerPixelForDpi((horizontal + vertical) / 2);
}

} // namespace

FltkPlatform::FltkPlatform() : twipsPerPixel_(ServerTwipsPerPixel()), hints_(fl_display) {}

std::unique_ptr<PlatformWindow> FltkPlatform::CreateWindow(const FormDesign& design,
                                                           WindowListener& listener)
{
    // The toolkit owns the window; the form's handle closes it.
    auto* window = new DesignWindow(design, listener, {twipsPerPixel_, hints_, watcher_});
    return std::make_unique<FltkWindow>(*window);
}

void FltkPlatform::PumpEvents()
{
    // Timers, input, other windows' handlers and what was drawn all run or show in here.
    Fl::check();
}

void FltkPlatform::RunEventLoop()
{
    Fl::run(); // returns once no window is shown
}

void FltkPlatform::EndProgram()
{
    // What the program drew and closed reaches the server before the process goes.
    XSync(fl_display, False);
    std::exit(0);
}
