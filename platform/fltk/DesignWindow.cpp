#include "platform/fltk/DesignWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Bar.H>
// The toolkit's window internals, for its EWMH check (ShowFirst).
#define FL_INTERNALS
#include <FL/x.H>
#undef FL_INTERNALS
#include <FL/fl_draw.H>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/fltk/DisplayConnection.h"
#include "platform/fltk/FontConfiguration.h"
#include "platform/rules/DeviceUnits.h"
#include "platform/rules/MonitorPlacement.h"
#include "platform/x11/ForeignDrops.h"

namespace {

// The menu bar and the controls' text, 25 and 14 pixels at 96 dpi, follow the resolution as
// the windows do: a window at 192 dpi looks as at 96, only larger.
constexpr int menuBarTwips = 375;
constexpr int textTwips = 210;

int MenuBarPixels(const FormDesign& design, double twipsPerPixel)
{
    return design.menu.empty() ? 0 : PixelsFromTwips(menuBarTwips, twipsPerPixel);
}

Fl_Color BackgroundOf(const FormDesign& design)
{
    if (!design.background) {
        return FL_BACKGROUND_COLOR;
    }
    const Color color = *design.background;
    return fl_rgb_color(color.red, color.green, color.blue);
}

int ClientPixels(int twips, double twipsPerPixel)
{
    return std::max(PixelsFromTwips(twips, twipsPerPixel), 1);
}

// A label shows its text as it stands: '@' would start one of the toolkit's symbols.
std::string PlainLabel(const std::string& text)
{
    std::string plain;
    for (const char c : text) {
        plain += c;
        if (c == '@') {
            plain += '@';
        }
    }
    return plain;
}

} // namespace

DesignWindow::DesignWindow(const FormDesign& design, WindowListener& listener, Services services)
    : Fl_Window(ClientPixels(design.clientWidth, services.twipsPerPixel),
                ClientPixels(design.clientHeight, services.twipsPerPixel) +
                    MenuBarPixels(design, services.twipsPerPixel)),
      gate_(listener, [this] { Fl::delete_widget(this); }),
      services_(services), settings_{design.border, design.maximized, design.showInTaskbar,
                                     design.minButton,
                                     design.border == Border::Borderless && design.maximized},
      menuBarHeight_(MenuBarPixels(design, services.twipsPerPixel)),
      textSize_(PixelsFromTwips(textTwips, services.twipsPerPixel)), designWidth_(w()),
      designHeight_(h()), showsText_(ShowsText(design))
{
    copy_label(design.caption.c_str());
    callback(&DesignWindow::OnCloseRequest, this);
    const Fl_Color background = BackgroundOf(design);
    color(background);
    // The menu bar and the drawing area cover the window: nothing else paints it.
    box(FL_NO_BOX);
    AddContents(design, background);
    if (showsText_) {
        StartReadingFontConfiguration();
    }
    SetBorder(design.border);
    if (settings_.fullScreen) {
        CoverPointersMonitor();
    }
    if (design.startPosition == StartPosition::CenterScreen) {
        CentreOnProgramsMonitor();
    }
    StartTimers(design.timers);
}

void DesignWindow::AddContents(const FormDesign& design, Fl_Color background)
{
    const int clientWidth = w();
    const int clientHeight = h() - menuBarHeight_;
    if (!design.menu.empty()) {
        menuTable_ = std::make_unique<MenuTable>(design.menu, gate_);
        menuBar_ = new Fl_Menu_Bar(0, 0, clientWidth, menuBarHeight_);
        menuBar_->textsize(textSize_); // its dropdowns' items too
        menuBar_->menu(menuTable_->items());
    }
    // Keys go to the form itself unless it has a button, which then has the focus.
    area_ = new DrawingArea(0, menuBarHeight_, clientWidth, clientHeight, fl_xpixel(background),
                            gate_, design.buttons.empty());
    services_.liveAreas.Add(*area_);
    AddControls(design, services_.twipsPerPixel, background);
    end();
    resizable(area_);
}

void DesignWindow::SetBorder(Border border)
{
    switch (border) {
    case Border::Borderless: this->border(0); break;
    case Border::FixedDialog: size_range(w(), h(), w(), h()); break;
    case Border::Sizable:
        // As small as the window manager lets the user make it; the toolkit's own minimum
        // would keep the drawing area at 100 pixels or more.
        size_range(1, 1);
        break;
    }
}

void DesignWindow::CoverPointersMonitor()
{
    // The pointer's monitor, at its size from the start, not only once the window manager
    // has made it full screen: some do that after the first map, when the first picture is
    // drawn.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Fl::screen_xywh(x, y, width, height);
    resize(x, y, width, height);
    // Given as the program's own position even at (0, 0), where the toolkit sees no move:
    // some window managers place a window without one by their own rule, on another
    // monitor.
    force_position(1);
    fullscreen();
}

void DesignWindow::CentreOnProgramsMonitor()
{
    const PixelRect place = CentredIn(DialogWorkArea(), w(), h());
    // An explicit position, which the window manager honours as the user's.
    position(place.x, place.y);
}

DesignWindow::~DesignWindow()
{
    // Its timeouts went when it closed, which it did before the toolkit deletes it.
    clear(); // the widgets go before the menu table and the gate they point to
}

void DesignWindow::AddControls(const FormDesign& design, double twipsPerPixel, Fl_Color background)
{
    const auto place = [&](int left, int top, int width, int height) {
        return Control{nullptr, PixelsFromTwips(left, twipsPerPixel),
                       menuBarHeight_ + PixelsFromTwips(top, twipsPerPixel),
                       PixelsFromTwips(width, twipsPerPixel),
                       PixelsFromTwips(height, twipsPerPixel)};
    };
    for (const LabelDesign& label : design.labels) {
        Control control = place(label.left, label.top, label.width, label.height);
        auto* box =
            new Fl_Box(FL_FLAT_BOX, control.x, control.y, control.width, control.height, nullptr);
        box->copy_label(PlainLabel(label.text).c_str());
        box->labelsize(textSize_);
        box->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
        box->color(background);
        control.widget = box;
        controls_.push_back(control);
    }
    for (const ButtonDesign& button : design.buttons) {
        Control control = place(button.left, button.top, button.width, button.height);
        // A plain button: its '&' letter and Space press it, Enter does not.
        auto* widget = new Fl_Button(control.x, control.y, control.width, control.height);
        widget->copy_label(button.caption.c_str());
        widget->labelsize(textSize_);
        widget->callback(&DesignWindow::OnButton,
                         &buttonCommands_.emplace_back(Command{&gate_, button.onClick}));
        control.widget = widget;
        controls_.push_back(control);
    }
    for (const Control& control : controls_) {
        area_->AddControl(*control.widget);
    }
}

void DesignWindow::StartTimers(const std::vector<TimerDesign>& timers)
{
    for (const TimerDesign& timer : timers) {
        if (!timer.enabled || timer.intervalMs <= 0) {
            continue;
        }
        Timer& started =
            timers_.emplace_back(Timer{{&gate_, timer.onTimer}, timer.intervalMs / 1000.0});
        services_.timeouts.AddRepeating(started.seconds, &DesignWindow::OnTimer, &started);
    }
}

void DesignWindow::StopTimers()
{
    for (Timer& timer : timers_) {
        services_.timeouts.Remove(&DesignWindow::OnTimer, &timer);
    }
}

void DesignWindow::OnTimer(void* data)
{
    auto& timer = *static_cast<Timer*>(data);
    timer.command.gate->Dispatch(
        [&](WindowListener& form) { form.Command(timer.command.handler); });
}

void DesignWindow::OnButton(Fl_Widget*, void* data)
{
    const auto& command = *static_cast<const Command*>(data);
    command.gate->Dispatch([&](WindowListener& form) { form.Command(command.handler); });
}

void DesignWindow::OnCloseRequest(Fl_Widget*, void* data)
{
    // Escape also lands here when nothing took it: no window closes on a key.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
        return;
    }
    static_cast<DesignWindow*>(data)->gate_.Dispatch(
        [](WindowListener& form) { form.CloseRequested(); });
}

void DesignWindow::ShowOrRaise()
{
    switch (show_.Shown()) {
    case ShowRule::Step::Map: ShowFirst(); return;
    case ShowRule::Step::Nothing: return;
    case ShowRule::Step::Front: break;
    }
    show(); // maps it again if it was minimized, and raises it
    // Asked with no time of the click's: a window manager that acts on the same click late
    // (mutter under load) gives the clicked window the focus at a later time of its own,
    // and would refuse a request that carries an earlier one.
    services_.hints.Activate(xid_, 0);
    services_.watcher.FrontRequested(xid_);
}

void DesignWindow::ShowFirst()
{
    // What the toolkit sets up lazily as its first window maps asks the server and waits for
    // the answers: its screens and whether a window manager speaks EWMH. Asked here first,
    // so that nothing waits for a reply while the server is held below, when every other
    // client, the window manager included, waits with it.
    Fl::screen_count();
    // Without such a window manager the toolkit makes a full-screen window override-redirect,
    // one that no window manager sees, and leaves it unnamed.
    const bool unmanaged = fullscreen_active() && !Fl_X::ewmh_supported();
    route_ = services_.hints.Route();
    // The toolkit maps the window as it makes it, so the start states follow the map
    // request. The server is held for this program from before the one to after the other:
    // a busy server could otherwise let the window manager take the window on in between,
    // without its states. Nothing here waits for another program or for the server.
    // weston's window manager is not held off by the grab, though: it reads the window and
    // takes it on as soon as the map request reaches the server. So the map request and all
    // that a window manager reads as it takes a window on go to the server in one write,
    // which the server handles in one go; what would have Xlib write out what it holds
    // (the picture's request, on the connection underneath; the icon, some 14 KB) follows.
    XFlush(fl_display);
    XGrabServer(fl_display);
    show();
    xid_ = fl_xid(this);
    WindowShown(xid_);
    // Until the window's first draw the server paints it with its background as it maps it,
    // without waiting for the program's first expose; after that, exposed parts keep what
    // they show until the program repaints them, with no flash of the background.
    XSetWindowBackground(fl_display, xid_, fl_xpixel(color()));
    RefuseDrops(fl_display, xid_);
    if (SkipsTaskbarByRequest()) {
        services_.hints.AddSkipTaskbar(xid_);
    }
    if (settings_.border == Border::FixedDialog) {
        services_.hints.SetFunctions(
            xid_, {.resize = false, .minimize = settings_.minButton, .maximize = false});
        owner_ = FullScreenOwner();
        if (owner_ != 0) {
            services_.hints.SetOwner(xid_, owner_);
        }
    }
    if (route_.maximizedBeforeMap) {
        // Taken on by a window manager that hears nothing the program sends: what it would be
        // asked, it reads from the window's states as it takes the window on.
        services_.hints.SetStartStates(
            xid_, settings_.fullScreen, StartsMaximized(),
            !settings_.showInTaskbar && !route_.everyWindowOnTaskbar);
    }
    // Asked right behind the map request, which the window manager takes first: weston shows
    // a window as soon as it takes it on, and one not yet maximized by then is shown at the
    // place the toolkit gave it, under the panel, and goes back there when restored.
    if (StartsMaximized() && route_.askWindowManager) {
        services_.hints.Maximize(xid_);
    }
    XFlush(fl_display);
    area_->AskPictureAhead();
    services_.hints.SetIcon(xid_);
    XUngrabServer(fl_display);
    if (unmanaged) {
        services_.hints.NameUnmanaged(xid_, label(), xclass());
    }
    XFlush(fl_display);
    services_.watcher.Add(xid_, *this, settings_.fullScreen);
    LoadTextFont();
}

void DesignWindow::draw()
{
    if (!drawn_ && xid_ != 0) {
        drawn_ = true;
        XSetWindowBackgroundPixmap(fl_display, xid_, None);
    }
    Fl_Window::draw();
}

bool DesignWindow::SkipsTaskbarByRequest() const
{
    // A borderless window has its states from the toolkit, set before its map request.
    return settings_.border != Border::Borderless && !settings_.showInTaskbar;
}

bool DesignWindow::StartsMaximized() const
{
    return settings_.maximized && settings_.border != Border::Borderless;
}

void DesignWindow::LoadTextFont()
{
    if (showsText_) {
        // The font itself is looked up while the window manager takes the window on, rather
        // than after, before the first draw of its text; the configuration it needs has
        // been read meanwhile.
        WaitForFontConfiguration();
        fl_font(FL_HELVETICA, textSize_);
    }
}

void DesignWindow::Close()
{
    StopTimers();
    services_.timeouts.Remove(&DesignWindow::DeliverActivation, this);
    services_.timeouts.Remove(&DesignWindow::DeliverCloseAfterGrab, this);
    services_.timeouts.Remove(&DesignWindow::ShowDisplayAgain, this);
    services_.timeouts.Remove(&DesignWindow::ShowWithdrawnAgain, this);
    services_.timeouts.Remove(&DesignWindow::TakeDesignSize, this);
    if (xid_ != 0) {
        services_.watcher.Remove(xid_);
        WindowClosing(xid_);
    }
    services_.liveAreas.Remove(*area_);
    hide();
    gate_.Close();
}

void DesignWindow::resize(int x, int y, int width, int height)
{
    Fl_Window::resize(x, y, width, height);
    // The drawing area takes the new size below the bar; the controls keep their places.
    if (menuBar_ != nullptr) {
        menuBar_->resize(0, 0, w(), menuBarHeight_);
    }
    if (area_ != nullptr) {
        area_->resize(0, menuBarHeight_, w(), std::max(h() - menuBarHeight_, 0));
    }
    for (const Control& control : controls_) {
        control.widget->resize(control.x, control.y, control.width, control.height);
    }
    AskDesignSizeAgain();
}

XResourceId DesignWindow::FullScreenOwner() const
{
    // A dialog over a full-screen window of the program is kept in front of it: the window
    // manager stacks a transient window over its owner, whatever has the focus. Told by the
    // design, not by the toolkit's full-screen flag, which follows the window manager's
    // states: one (Enlightenment) covers the screen with the window but names no such state,
    // and a dialog without its owner there never got the keyboard.
    for (Fl_Window* window = Fl::first_window(); window != nullptr;
         window = Fl::next_window(window)) {
        const auto* other = dynamic_cast<const DesignWindow*>(window);
        if (other != nullptr && other != this && other->settings_.fullScreen &&
            other->xid_ != 0 && other->visible()) {
            return other->xid_;
        }
    }
    return 0;
}

const DesignWindow* DesignWindow::ShownMainWindow() const
{
    for (Fl_Window* window = Fl::first_window(); window != nullptr;
         window = Fl::next_window(window)) {
        const auto* other = dynamic_cast<const DesignWindow*>(window);
        if (other != nullptr && other != this && other->xid_ != 0 &&
            other->settings_.border != Border::FixedDialog && other->visible()) {
            return other;
        }
    }
    return nullptr;
}

PixelRect DesignWindow::DialogWorkArea() const
{
    std::vector<PixelRect> monitors;
    for (int n = 0; n < Fl::screen_count(); ++n) {
        PixelRect monitor;
        Fl::screen_xywh(monitor.x, monitor.y, monitor.width, monitor.height, n);
        monitors.push_back(monitor);
    }
    // The program's monitor is the one its main window is on, asked of the server: the
    // toolkit may not have seen the window manager's last move. The pointer's only where
    // the main window is not shown.
    std::optional<PixelRect> monitor;
    if (const DesignWindow* main = ShownMainWindow()) {
        if (const auto place = services_.hints.PlaceOnScreen(main->xid_)) {
            monitor = MonitorHoldingMost(*place, monitors);
        }
    }
    if (!monitor) {
        int x = 0;
        int y = 0;
        Fl::get_mouse(x, y);
        monitor = MonitorAt(x, y, monitors);
    }
    if (!monitor) {
        monitor = monitors.empty() ? PixelRect{0, 0, Fl::w(), Fl::h()} : monitors.front();
    }
    return WorkAreaOf(*monitor, services_.hints.DesktopWorkArea());
}

void DesignWindow::FirstMapped()
{
    if (SkipsTaskbarByRequest() && route_.askWindowManager) {
        services_.hints.AskSkipTaskbar(xid_);
    }
    // Where the window manager would not focus it by itself (a window without a taskbar
    // entry), the window still gets the keys from the start. One that focuses itself may be
    // mapped inside a frame not shown yet. Whether the window manager focused it already is
    // asked only of a dialog over a full-screen window, the case a tiling window manager
    // would take a request amiss: at a main window's map the round trip would come before
    // its first picture.
    const XResourceId focused = FullScreenOwner() != 0 ? services_.hints.FocusedWindow() : 0;
    if (show_.FirstMapped(xid_, focused)) {
        focusWhenViewable_ = !services_.hints.Activate(xid_, fl_event_time);
    }
}

void DesignWindow::FirstExposed()
{
    if (focusWhenViewable_) {
        focusWhenViewable_ = false;
        services_.hints.Activate(xid_, fl_event_time);
    }
}

void DesignWindow::Remapped()
{
    area_->Erase(); // minimized and restored: repainted, so erased
}

void DesignWindow::FrontTakenAway() { services_.hints.Activate(xid_, 0); }

void DesignWindow::BecameActive()
{
    // Delivered from the top of the event loop, never from inside the toolkit's event
    // dispatch: the form's handler may run a long loop that pumps events.
    if (!activationPending_) {
        activationPending_ = true;
        services_.timeouts.Add(0.0, &DesignWindow::DeliverActivation, this);
    }
}

void DesignWindow::OriginSeen(int x, int y)
{
    // The toolkit's record only: the window is where the window manager put it.
    Fl_Widget::x(x);
    Fl_Widget::y(y);
}

bool DesignWindow::KeptShown() const
{
    // A display and its dialog are all the program shows: hidden, nothing would be left to
    // click or type at. The menu programs' windows may stay minimized, or withdrawn.
    return settings_.fullScreen || owner_ != 0;
}

void DesignWindow::Minimized()
{
    if (!KeptShown()) {
        return;
    }
    if (!showAgainPending_) {
        showAgainPending_ = true;
        services_.timeouts.Add(0.0, &DesignWindow::ShowDisplayAgain, this);
    }
}

void DesignWindow::ShowDisplayAgain(void* data)
{
    auto& window = *static_cast<DesignWindow*>(data);
    window.showAgainPending_ = false;
    const XResourceId display = window.owner_ != 0 ? window.owner_ : window.xid_;
    // The display first, then its dialog over it, which takes the keys where one is open.
    window.services_.hints.Unminimize(display);
    XResourceId front = display;
    for (Fl_Window* shown = Fl::first_window(); shown != nullptr; shown = Fl::next_window(shown)) {
        const auto* dialog = dynamic_cast<const DesignWindow*>(shown);
        if (dialog != nullptr && dialog->owner_ == display && dialog->xid_ != 0) {
            window.services_.hints.Unminimize(dialog->xid_);
            front = dialog->xid_;
        }
    }
    window.services_.hints.Activate(front, fl_event_time);
}

void DesignWindow::Withdrawn(XResourceId otherWindow)
{
    if (!KeptShown()) {
        return;
    }
    withdrawal_.LetGo(otherWindow);
    StandingChanged();
}

void DesignWindow::StandingChanged()
{
    // Looked at once the events of the moment are in: the window manager lets go of a window
    // and takes it on again in a burst of them.
    if (withdrawal_.Recovering() && !withdrawnCheckPending_) {
        withdrawnCheckPending_ = true;
        services_.timeouts.Add(0.0, &DesignWindow::ShowWithdrawnAgain, this);
    }
}

void DesignWindow::ShowWithdrawnAgain(void* data)
{
    auto& window = *static_cast<DesignWindow*>(data);
    window.withdrawnCheckPending_ = false;
    const WindowManagerHints& hints = window.services_.hints;
    const Withdrawal::Step step =
        window.withdrawal_.Next(hints.StandingOf(window.xid_), window.settings_.fullScreen);
    switch (step) {
    case Withdrawal::Step::Wait: break;
    case Withdrawal::Step::MapAgain:
    case Withdrawal::Step::TakeOutAndMap:
        hints.MapWithdrawn(window.xid_, window.settings_.fullScreen,
                           window.settings_.fullScreen || !window.settings_.showInTaskbar,
                           step == Withdrawal::Step::TakeOutAndMap);
        break;
    case Withdrawal::Step::AskFullScreen: hints.AskFullScreen(window.xid_); break;
    case Withdrawal::Step::Activate: window.ActivateFront(); break;
    }
}

void DesignWindow::ActivateFront() const
{
    // A display's open dialog takes the keys over it.
    const XResourceId display = owner_ != 0 ? owner_ : xid_;
    XResourceId front = display;
    for (Fl_Window* shown = Fl::first_window(); shown != nullptr; shown = Fl::next_window(shown)) {
        const auto* dialog = dynamic_cast<const DesignWindow*>(shown);
        if (dialog != nullptr && dialog->owner_ == display && dialog->xid_ != 0) {
            front = dialog->xid_;
        }
    }
    services_.hints.Activate(front, 0);
}

void DesignWindow::FullScreenLeft()
{
    // Let go of by one window manager and taken on again without its states: full screen is
    // asked again.
    if (withdrawal_.Recovering()) {
        return;
    }
    // Out of full screen the window manager gives back the size the window was made at, the
    // monitor's: the display takes its design size instead.
    if (settings_.fullScreen) {
        designSizeTries_ = 3;
        // A moment later, when it still holds: a window manager taking over from another may
        // write the states in steps.
        services_.timeouts.Remove(&DesignWindow::TakeDesignSize, this);
        services_.timeouts.Add(0.1, &DesignWindow::TakeDesignSize, this);
    }
}

void DesignWindow::FullScreenNotTaken()
{
    // A window manager that writes its own states at the map, over the program's, never read
    // them (sway's Xwayland, the program's start requests held together with the map).
    if (!withdrawal_.Recovering()) {
        services_.hints.AskFullScreen(xid_);
    }
}

void DesignWindow::AskDesignSizeAgain()
{
    // Some window managers (kwin_x11) give back the old size only after announcing the state,
    // over a size asked for in between: asked again once they have, a few times at most, so
    // that one that refuses is not asked for ever.
    if (designSizeTries_ == 0 || askingDesignSize_) {
        return;
    }
    if (w() == designWidth_ && h() == designHeight_) {
        designSizeTries_ = 0;
    } else if (!fullscreen_active()) {
        services_.timeouts.Remove(&DesignWindow::TakeDesignSize, this);
        services_.timeouts.Add(0.0, &DesignWindow::TakeDesignSize, this);
    }
}

void DesignWindow::TakeDesignSize(void* data)
{
    auto& window = *static_cast<DesignWindow*>(data);
    if (window.designSizeTries_ == 0 || window.fullscreen_active()) {
        return;
    }
    --window.designSizeTries_;
    // kwin_x11 marks a window made at the monitor's size maximized too, and keeps a maximized
    // window at its size.
    window.services_.hints.Unmaximize(window.xid_);
    window.askingDesignSize_ = true;
    window.size(window.designWidth_, window.designHeight_);
    window.askingDesignSize_ = false;
}

void DesignWindow::CloseRequestedDuringGrab()
{
    if (!closePending_) {
        closePending_ = true;
        services_.timeouts.Add(0.0, &DesignWindow::DeliverCloseAfterGrab, this);
    }
}

void DesignWindow::DeliverCloseAfterGrab(void* data)
{
    auto& window = *static_cast<DesignWindow*>(data);
    // Closing the window under its own open dropdown would pull the menu from under the
    // toolkit: wait until the menu has closed.
    if (Fl::grab() != nullptr) {
        window.services_.timeouts.Add(0.02, &DesignWindow::DeliverCloseAfterGrab, data);
        return;
    }
    window.closePending_ = false;
    window.gate_.Dispatch([](WindowListener& form) { form.CloseRequested(); });
}

void DesignWindow::DeliverActivation(void* data)
{
    auto& window = *static_cast<DesignWindow*>(data);
    window.activationPending_ = false;
    window.gate_.Dispatch([](WindowListener& form) { form.Activated(); });
}
