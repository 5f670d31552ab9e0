#include "platform/fltk/FltkPlatform.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "platform/fltk/DesignWindow.h"
#include "platform/fltk/DrawingArea.h"
#include "platform/fltk/KeyRouting.h"
#include "platform/fltk/WindowHandle.h"
#include "platform/rules/DeviceUnits.h"
#include "platform/x11/ForeignDrops.h"
#include "platform/x11/RepliesAhead.h"

namespace {

// The server's resolution as the core protocol gives it, from the screen's size in pixels and
// millimetres (what the fonts' library itself takes where the desktop gives none); 0 where
// the server gives no size.
double ServerDpi()
{
    const int screen = fl_screen;
    const double millimetres =
        DisplayWidthMM(fl_display, screen) + DisplayHeightMM(fl_display, screen);
    if (millimetres <= 0) {
        return 0;
    }
    const double pixels = DisplayWidth(fl_display, screen) + DisplayHeight(fl_display, screen);
    return pixels * 25.4 / millimetres;
}

// The desktop's resolution (the X resources as the connection opened) before the server's.
double ScreenTwipsPerPixel()
{
    const char* resources = XResourceManagerString(fl_display);
    const std::optional<double> desktopDpi =
        resources != nullptr ? XftDpiFromResources(resources) : std::nullopt;
    return TwipsPerPixelForDpi(ResolutionDpi(desktopDpi, ServerDpi()));
}

} // namespace

FltkPlatform::FltkPlatform()
    : twipsPerPixel_(ScreenTwipsPerPixel()), hints_(fl_display), liveAreas_(fl_display)
{
    // The toolkit runs its checks at every turn of its loop, in a pump and in the event loop
    // alike, before it redraws its widgets.
    Fl::add_check(&FltkPlatform::CopyChangedAtTurn, this);
    // The handler added last sees each event first: a drag motion taken by a drawing area
    // is nothing the watcher needs.
    Fl::add_system_handler(&FltkPlatform::ShowToWatcher, this);
    Fl::add_system_handler(&DrawingArea::TakeDragMotion, nullptr);
    Fl::add_system_handler(&FltkPlatform::IgnoreDropMessages, nullptr);
    RouteKeysAsDesktopsDo();
}

FltkPlatform::~FltkPlatform()
{
    Fl::remove_system_handler(&FltkPlatform::IgnoreDropMessages);
    Fl::remove_system_handler(&DrawingArea::TakeDragMotion);
    Fl::remove_system_handler(&FltkPlatform::ShowToWatcher);
    Fl::remove_check(&FltkPlatform::CopyChangedAtTurn, this);
}

void FltkPlatform::CopyChangedAtTurn(void* platform)
{
    RepliesAhead::EndTurn();
    static_cast<FltkPlatform*>(platform)->liveAreas_.CopyChanged();
}

namespace {

// The toolkit reads back a top-level window's place and states as it handles its events.
bool IsTopLevelWindow(XResourceId window)
{
    const Fl_Window* found = fl_find(window);
    return found != nullptr && found->parent() == nullptr;
}

} // namespace

int FltkPlatform::ShowToWatcher(void* event, void* platform)
{
    if (static_cast<FltkPlatform*>(platform)->hints_.TakeEcho(*static_cast<const XEvent*>(event))) {
        return 1;
    }
    RepliesAhead::AskForEvent(fl_display, *static_cast<const XEvent*>(event), &IsTopLevelWindow);
    static_cast<FltkPlatform*>(platform)->watcher_.Handle(*static_cast<const XEvent*>(event),
                                                          Fl::grab() != nullptr);
    return 0; // the toolkit handles every event as usual
}

int FltkPlatform::IgnoreDropMessages(void* event, void*)
{
    // Kept from the toolkit, whose answers would go to whatever window the sender names.
    return IsDropMessage(fl_display, *static_cast<const XEvent*>(event)) ? 1 : 0;
}

std::unique_ptr<PlatformWindow> FltkPlatform::CreateWindow(const FormDesign& design,
                                                           WindowListener& listener)
{
    // The toolkit owns the window; the form's handle closes it.
    auto* window = new DesignWindow(design, listener,
                                    {twipsPerPixel_, hints_, watcher_, liveAreas_, timeouts_});
    return std::make_unique<WindowHandle>(*window);
}

void FltkPlatform::PumpEvents()
{
    // Every pump runs the timers and deferred deliveries that are due.
    timeouts_.RunDue();
    // Input, other windows' handlers and what was drawn run or show in a full turn of the
    // toolkit, which also asks the system whether anything else waits: one call more per
    // pump than drawing needs, paid at every dot by a loop that pumps after each
    // (bench/RESULTS.md, change 4). So between full turns, at most fullTurnInterval apart,
    // a pump copies what was drawn, sends it and reads what the server sent; anything read
    // makes the turn full at once.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFullTurn_ < fullTurnInterval) {
        CopyChanged();
        if (XEventsQueued(fl_display, QueuedAfterFlush) == 0) {
            return;
        }
    }
    lastFullTurn_ = now;
    Fl::check();
}

void FltkPlatform::CopyChanged()
{
    liveAreas_.CopyChanged();
    if (Fl::damage() != 0) {
        Fl::flush(); // the controls over what was copied
    }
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
