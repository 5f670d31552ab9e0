/*
 * Opens the program's windows on one X connection and turns that connection's events into calls on
 * the forms' listeners. Rooms is built once with the platform and holds what the windows share:
 * connection, text, keyboard, loop, flush, window policy and the count of shown windows.
 * CreateWindow makes a window of the program's own or, once, one drawn in a window given from
 * outside. The loop hands each event to the keyboard first, then to the policy, then to the
 * windows; a window offers input to its menus, then to its controls, and only then to its form,
 * through a gate that closes with the handle.
 */
#include "platform/xcb/XcbPlatform.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "platform/rules/ActivationRule.h"
#include "platform/rules/DeviceUnits.h"
#include "platform/rules/KeyCodes.h"
#include "platform/rules/ListenerGate.h"
#include "platform/rules/WindowStart.h"
#include "platform/xcb/Canvas.h"
#include "platform/xcb/Connection.h"
#include "platform/xcb/ForeignWindow.h"
#include "platform/xcb/Keys.h"
#include "platform/xcb/Loop.h"
#include "platform/xcb/TermSignal.h"
#include "platform/xcb/Text.h"
#include "platform/xcb/Utf8.h"
#include "platform/xcb/WindowBuilder.h"
#include "platform/xcb/WindowHandle.h"
#include "platform/xcb/WindowPolicy.h"
#include "platform/xcb/widgets/DesignControls.h"
#include "platform/xcb/widgets/MenuBar.h"

namespace {

WindowAtoms AtomsOf(const Connection& connection)
{
    WindowAtoms atoms;
    atoms.utf8String = connection.Atom(LayerAtom::Utf8String);
    atoms.wmProtocols = connection.Atom(LayerAtom::WmProtocols);
    atoms.wmDeleteWindow = connection.Atom(LayerAtom::WmDeleteWindow);
    atoms.netWmName = connection.Atom(LayerAtom::NetWmName);
    atoms.netWmPid = connection.Atom(LayerAtom::NetWmPid);
    atoms.netWmIcon = connection.Atom(LayerAtom::NetWmIcon);
    atoms.netWmWindowType = connection.Atom(LayerAtom::NetWmWindowType);
    atoms.netWmWindowTypeNormal = connection.Atom(LayerAtom::NetWmWindowTypeNormal);
    atoms.netWmWindowTypeDialog = connection.Atom(LayerAtom::NetWmWindowTypeDialog);
    atoms.netWmState = connection.Atom(LayerAtom::NetWmState);
    atoms.netWmStateMaximizedVert = connection.Atom(LayerAtom::NetWmStateMaximizedVert);
    atoms.netWmStateMaximizedHorz = connection.Atom(LayerAtom::NetWmStateMaximizedHorz);
    atoms.netWmStateFullscreen = connection.Atom(LayerAtom::NetWmStateFullscreen);
    atoms.netWmStateSkipTaskbar = connection.Atom(LayerAtom::NetWmStateSkipTaskbar);
    atoms.motifWmHints = connection.Atom(LayerAtom::MotifWmHints);
    atoms.wmTakeFocus = connection.Atom(LayerAtom::WmTakeFocus);
    return atoms;
}

// One row of a translation table: a bit in an X event's state field and the form's bit that it
// stands for.
struct BitOf {
    std::uint16_t state;
    int form;
};

// Alt is read from Mod1, where X keymaps conventionally put it.
constexpr BitOf shiftBits[] = {
    {XCB_MOD_MASK_SHIFT, ShiftKey}, {XCB_MOD_MASK_CONTROL, CtrlKey}, {XCB_MOD_MASK_1, AltKey}};
constexpr BitOf heldBits[] = {{XCB_BUTTON_MASK_1, LeftButton},
                              {XCB_BUTTON_MASK_2, MiddleButton},
                              {XCB_BUTTON_MASK_3, RightButton}};

// The table is taken by reference with its size, so one of another length would not compile. Bits
// absent from the table are dropped: with Shift, Caps Lock and Mod1 down the state is 0x1 | 0x2 |
// 0x8 = 0xB, and shiftBits gives ShiftKey | AltKey.
int FromState(std::uint16_t state, const BitOf (&table)[3])
{
    int bits = 0;
    for (const BitOf& entry : table) {
        if ((state & entry.state) != 0) {
            bits |= entry.form;
        }
    }
    return bits;
}

int ShiftBitsOf(std::uint16_t state) { return FromState(state, shiftBits); }

// X reports the state as it was just before the event, so a press does not show its own button
// here. That is why the held buttons are read for moves, while presses and releases go by the
// event's detail.
int HeldButtonsOf(std::uint16_t state) { return FromState(state, heldBits); }

// The wheel's buttons (4 and up) are no button of the forms'.
int ButtonBitOf(xcb_button_t button)
{
    // Callers test for 0 to leave wheel turns alone, so a button given a bit here starts to reach
    // the forms and the controls.
    switch (button) {
    case 1: return LeftButton;
    case 2: return MiddleButton;
    case 3: return RightButton;
    default: return 0;
    }
}

// The first character of what a key types, as today's forms take it (its low 16 bits); -1
// for none.
// The menus' and the controls' text, 14 pixels at 96 dpi.
constexpr int controlTextTwips = 210;

// Callers test for a value of 0 or more, so -1 covers both empty text and a leading NUL. A
// character beyond 16 bits is cut, not split in two: U+1F600 comes out as 0xF600.
int TypedCharacterOf(std::string_view text)
{
    if (text.empty()) {
        return -1;
    }
    std::optional<char32_t> first;
    ForEachCharacter(text, [&](char32_t character, std::size_t) {
        if (!first) {
            first = character;
        }
    });
    // Text that is not empty is taken to give at least one character, so first is set by now.
    return *first == 0 ? -1 : static_cast<int>(*first & 0xFFFFu);
}

} // namespace

// The rooms on one connection, in the order they are made and the reverse they go in.
struct XcbPlatform::Rooms {
    // The order matters: the lookup must exist before Start, whose callback asks through it, and
    // the text and keyboard rooms are built after Start because they need the queries the callback
    // fills in.
    Rooms(std::string program, const char* displayName, std::span<const unsigned long> icon,
          std::optional<GivenWindow> drawIn)
        : connection(program, displayName), refusal(program)
    {
        if (drawIn) {
            lookup.emplace(program, *drawIn);
        }
        // These questions are only sent here; their answers are taken later by whoever needs them.
        // Asking them together with the connection's own lets them share its waits instead of
        // adding a round trip for each.
        connection.Start([this](xcb_connection_t* raw) {
            textQuery = AskTextFormats(raw);
            keyboardQuery = AskKeyboard(raw);
            pointer = xcb_query_pointer(raw, connection.Root());
            if (lookup) {
                lookup->Ask(raw, connection.Root());
            }
        });
        text = std::make_unique<TextRenderer>(connection, textQuery);
        keyboard = std::make_unique<Keyboard>(connection, keyboardQuery);
        const xcb_screen_t& screen = connection.Screen();
        builder = std::make_unique<WindowBuilder>(
            connection, WindowBuilder::Context{AtomsOf(connection),
                                               {screen.root, &connection.VisualType(),
                                                screen.black_pixel, screen.white_pixel},
                                               {std::move(program), icon}});
        flush = std::make_unique<CanvasFlush>(connection, connection.Root());
        events = std::make_unique<ConnectionEvents>(connection);
        loop = std::make_unique<Loop>(*events,
                                      Loop::Hooks{.flush = [this] { flush->Flush(); },
                                                  .connectionLost = [this] { events->SayLost(); }});
        // Handlers are offered events in turn, so this one goes in before the policy and the
        // windows: a key is then translated with the keymap as it stands after a keyboard event.
        loop->AddHandler(keyboardEvents);
        if (lookup) {
            StartInGivenWindow();
        }
    }

    // Made with the first window of the program's own: a window a screensaver manager gives
    // is none of the window managers', and the policy's hidden window would be one more child.
    WindowPolicy& Policy()
    {
        // Every window of the program's own comes through here before it adds its handler, since
        // its constructor calls Facts first. The policy therefore sits ahead of the windows in the
        // loop, as it must to see events before they do.
        if (!policy) {
            policy = std::make_unique<WindowPolicy>(connection);
            loop->AddHandler(*policy);
        }
        return *policy;
    }

    // The main window is the one given; the program ends as a screensaver manager ends it.
    void StartInGivenWindow()
    {
        // From here until the first CreateWindow, given holds a value, and that is what steers
        // CreateWindow to the given window.
        given = lookup->Take(connection);
        termSignal = std::make_unique<TermSignal>();
        // The signal is taken as a readable descriptor in the loop, so the program ends from
        // ordinary code and not inside a signal handler. The loop keeps a bare pointer to these
        // rooms.
        loop->Watch(
            termSignal->Descriptor(),
            [](void* rooms) { static_cast<Rooms*>(rooms)->loop->EndProgram(); }, this);
    }

    std::unique_ptr<PlatformWindow> CreateInGivenWindow(const FormDesign& design,
                                                        WindowListener& listener)
    {
        // Needs given to be set, which CreateWindow checks. The exchange empties it, so a second
        // window is built as one of the program's own.
        const ForeignWindowFacts facts = *std::exchange(given, std::nullopt);
        return std::make_unique<WindowHandle<ForeignWindow>>(std::make_shared<ForeignWindow>(
            ForeignWindowRooms{connection, *loop, *flush, refusal, shownWindows,
                               [this] { loop->EndProgram(); }},
            facts, design, listener));
    }

    ~Rooms()
    {
        // The pointer's answer is collected by Facts, which runs only for windows of the program's
        // own. Where none was made, xcb is told to drop the reply instead of keeping it for a
        // caller that will not come.
        if (pointer) {
            xcb_discard_reply(connection, pointer->sequence);
        }
    }

    // Gathers what placing a window depends on. The values of the connection's start are filled in
    // first, and the policy then completes them with the present monitors, work area and main
    // window.
    WindowStartFacts Facts()
    {
        WindowStartFacts facts;
        // A twip is 1/1440 inch, so 96 dpi gives 15 twips to the pixel.
        facts.twipsPerPixel = TwipsPerPixelForDpi(connection.Dpi());
        const xcb_screen_t& screen = connection.Screen();
        facts.screen = {0, 0, screen.width_in_pixels, screen.height_in_pixels};
        for (const ScreenMonitor& monitor : connection.Monitors()) {
            facts.monitors.push_back(monitor.box);
        }
        facts.desktopWorkArea = connection.WorkArea();
        // The pointer is asked for once, at the start. The first call takes the reply and clears
        // the cookie, because a cookie's reply can be taken only once; later calls reuse
        // pointerAt. A failed query leaves it at 0, 0.
        if (pointer) {
            // In by now where the start waited a third time; else this is its one wait.
            if (auto* reply = xcb_query_pointer_reply(connection, *pointer, nullptr)) {
                pointerAt = {reply->root_x, reply->root_y};
                std::free(reply);
            }
            pointer.reset();
        }
        facts.pointerX = pointerAt.first;
        facts.pointerY = pointerAt.second;
        Policy().Complete(facts);
        return facts;
    }

    // The keyboard extension's own events, before any window sees them.
    struct KeyboardEvents final : EventHandler {
        explicit KeyboardEvents(Rooms& rooms) : rooms(rooms) {}
        bool Handle(const xcb_generic_event_t& event) override
        {
            return rooms.keyboard->TakeEvent(event);
        }
        Rooms& rooms;
    };

    // Members go in the reverse of this order, so the connection, declared first, outlives the
    // rooms that hold a reference to it. Keep it first.
    Connection connection;
    PictureRefusal refusal;
    // The cookies of questions sent during Start, kept until the renderer, the keyboard and Facts
    // take the answers.
    TextFormatsQuery textQuery;
    KeyboardQuery keyboardQuery;
    std::optional<xcb_query_pointer_cookie_t> pointer;
    std::pair<int, int> pointerAt{0, 0};
    std::unique_ptr<TextRenderer> text;
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<WindowBuilder> builder;
    std::unique_ptr<CanvasFlush> flush;
    std::unique_ptr<ConnectionEvents> events;
    std::unique_ptr<Loop> loop;
    std::unique_ptr<WindowPolicy> policy;
    KeyboardEvents keyboardEvents{*this};
    // Shared by the windows, since whether a form is to hear Activated depends on which of them
    // was active before. Both a first map and a focus change ask it.
    ActivationRule activation;
    // Raised when a window is first shown and lowered when it closes; RunEventLoop goes on while
    // it is above zero. The given window gets the same counter.
    int shownWindows = 0;
    std::optional<ForeignWindowLookup> lookup;
    std::optional<ForeignWindowFacts> given; // until the main window takes it
    std::unique_ptr<TermSignal> termSignal;
};

// A form's window: the X window, its drawing area's canvas, its timers, and its events turned
// into the listener's calls. Lives on while one of its handlers runs, though the form closes
// it from inside (the handle's end closes the gate; the last handler out frees it).
class XcbPlatform::Window final : public EventHandler,
                                  private WindowPolicy::Client,
                                  public std::enable_shared_from_this<XcbPlatform::Window> {
public:
    // The initializers run in the order the members are declared, and each leans on the ones
    // before. Facts makes the policy, so facts_ must come before built_, which reads rooms.policy
    // directly. The area's top is needed for the canvas: a window 300 high under a bar of 20 gets
    // a canvas of 280, and one no higher than its bar gets 1, never 0 or less.
    Window(Rooms& rooms, const FormDesign& design, WindowListener& listener)
        : rooms_(rooms), facts_(rooms.Facts()),
          built_(rooms.builder->Build(design, facts_, rooms.policy->FullScreenMain())),
          areaTop_(MenuBarPixels(design, facts_.twipsPerPixel)),
          canvas_(
              CanvasScreen{rooms.connection, rooms.connection.Root(), rooms.connection.Depth(),
                           [&builder = *rooms.builder](Color c) { return builder.PixelOf(c); },
                           &rooms.refusal},
              built_.start.place.width, std::max(built_.start.place.height - areaTop_, 1),
              rooms.builder->PixelOf(design.background.value_or(WindowBuilder::defaultBackground))),
          gate_(listener, [] {})
    {
        if (!design.menu.empty()) {
            AddMenuBar(design);
        }
        // Designs without labels and buttons have no controls object, so every use of controls_
        // tests it first.
        if (!design.labels.empty() || !design.buttons.empty()) {
            controls_ = std::make_unique<DesignControls>(
                ControlsWindow{rooms_.connection, built_.window,
                               rooms_.connection.VisualType().visual_id,
                               [&builder = *rooms_.builder](Color c) { return builder.PixelOf(c); }},
                *rooms_.text, PixelsFromTwips(controlTextTwips, facts_.twipsPerPixel), design,
                facts_.twipsPerPixel, areaTop_,
                design.background.value_or(WindowBuilder::defaultBackground));
        }
        rooms_.flush->Add(canvas_);
        rooms_.loop->AddHandler(*this);
        // The policy gets the size out of full screen, bar included. At 15 twips to the pixel a
        // client of 4800 by 3600 under a bar of 20 gives 320 by 260.
        rooms_.policy->Add(
            built_.window, built_.start,
            {std::max(PixelsFromTwips(design.clientWidth, facts_.twipsPerPixel), 1),
             std::max(PixelsFromTwips(design.clientHeight, facts_.twipsPerPixel), 1) + areaTop_},
            *this);
        // Timers that are disabled or have no positive interval are left out altogether.
        // Milliseconds become seconds in floating point: 250 gives 0.25.
        for (const TimerDesign& timer : design.timers) {
            if (timer.enabled && timer.intervalMs > 0) {
                timers_.push_back(Timer{this, timer.onTimer, timer.intervalMs / 1000.0});
            }
        }
        // A second pass on purpose: the loop keeps the address of each timer, and those addresses
        // hold only once the vector has stopped growing. Adding to timers_ after this would leave
        // the loop with dangling pointers.
        for (Timer& timer : timers_) {
            rooms_.loop->AddRepeating(timer.seconds, &Window::OnTimer, &timer);
        }
    }

    // The handle's end: nothing more reaches the form, and the window goes from the server.
    void Close()
    {
        // Everything that holds an address in this object lets go before the window is destroyed.
        // Close may run inside one of this window's own handlers, so the object itself can outlive
        // this call.
        for (Timer& timer : timers_) {
            rooms_.loop->Remove(&Window::OnTimer, &timer);
        }
        rooms_.loop->RemoveHandler(*this);
        // Before the destroy request, so that the policy does not take the program's own
        // destruction for another client's and ask the form to close again.
        rooms_.policy->Remove(built_.window);
        rooms_.flush->Remove(canvas_);
        if (menu_) {
            menu_->Shut();
        }
        controls_.reset();
        // Only a window that Show counted is taken off the count; one built and closed unseen
        // leaves it alone.
        if (mapped_) {
            --rooms_.shownWindows;
        }
        // The canvas is detached from the window while the window still exists, so it does not
        // draw into a destroyed one.
        canvas_.ShowIn(0, 0, 0);
        xcb_destroy_window(rooms_.connection, built_.window);
        xcb_flush(rooms_.connection);
        // From here a dispatch reaches no form, even from a handler still running further up the
        // stack.
        gate_.Close();
    }

    void Show()
    {
        // The first call counts and maps the window; later calls bring it to the front. The flag
        // stays set until the end, so showing a window twice counts it once. The canvas is told
        // its window before the map request, since exposes may follow at once.
        if (!mapped_) {
            mapped_ = true;
            ++rooms_.shownWindows;
            canvas_.ShowIn(built_.window, 0, areaTop_);
            canvas_.AskAhead(); // its answer in by the first expose
            rooms_.builder->Map(built_);
            return;
        }
        rooms_.policy->Front(built_.window);
    }

    RetainedCanvas& Canvas() { return canvas_; }

    void Repaint()
    {
        // The flush to the server makes the repaint visible now, even if the caller does not
        // return to the loop for a while.
        canvas_.Erase();
        canvas_.Flush();
        xcb_flush(rooms_.connection);
    }

    bool Handle(const xcb_generic_event_t& event) override
    {
        // A form may close itself from within any of the calls below, and the handle then drops
        // its share of this object. This copy keeps the members valid until the handler returns.
        const auto keep = shared_from_this();
        // Comes before the switch because it takes events the tests on built_.window further down
        // would turn away.
        if (menu_ && menu_->HandleOwn(event)) {
            return true;
        }
        // The top bit marks an event sent by another client, as window managers send close
        // requests: a client message is 33 and arrives as 161, and the mask gives 33 again. Press
        // and release, and focus in and out, share one layout in xcb, so each pair has one cast.
        switch (event.response_type & 0x7F) {
        case XCB_EXPOSE: return Exposed(reinterpret_cast<const xcb_expose_event_t&>(event));
        case XCB_CONFIGURE_NOTIFY:
            return Configured(reinterpret_cast<const xcb_configure_notify_event_t&>(event));
        case XCB_MAP_NOTIFY: return Mapped(reinterpret_cast<const xcb_map_notify_event_t&>(event));
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: return Focused(reinterpret_cast<const xcb_focus_in_event_t&>(event));
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            return Button(reinterpret_cast<const xcb_button_press_event_t&>(event));
        case XCB_MOTION_NOTIFY:
            return Motion(reinterpret_cast<const xcb_motion_notify_event_t&>(event));
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: return Key(reinterpret_cast<const xcb_key_press_event_t&>(event));
        case XCB_CLIENT_MESSAGE:
            return Message(reinterpret_cast<const xcb_client_message_event_t&>(event));
        default: return false;
        }
    }

private:
    // The loop's callback data is the address of one of these. The bare window pointer is good
    // because Close removes the timers first.
    struct Timer {
        Window* window;
        Handler handler;
        double seconds;
    };

    void AddMenuBar(const FormDesign& design)
    {
        const xcb_screen_t& screen = rooms_.connection.Screen();
        std::vector<PixelRect> monitors;
        for (const ScreenMonitor& monitor : rooms_.connection.Monitors()) {
            monitors.push_back(monitor.box);
        }
        // The monitors and the screen's size are copied as the connection has them when the window
        // is built. Commands chosen in a menu pass through the gate like other input, so a closed
        // form hears none.
        menu_ = std::make_unique<MenuBar>(
            design.menu,
            MenuBarScreen{rooms_.connection,
                          built_.window,
                          screen.root,
                          rooms_.connection.VisualType().visual_id,
                          [&builder = *rooms_.builder](Color c) { return builder.PixelOf(c); },
                          std::move(monitors),
                          {0, 0, screen.width_in_pixels, screen.height_in_pixels}},
            *rooms_.text, PixelsFromTwips(controlTextTwips, facts_.twipsPerPixel), areaTop_,
            MenuBarHooks{.chosen =
                             [this](const Handler& handler) {
                                 gate_.Dispatch(
                                     [&](WindowListener& form) { form.Command(handler); });
                             },
                         .closed = [this] { DeliverCloseHeldByMenus(); }});
        menu_->Resize(built_.start.place.width);
    }

    // A press on one of the design's buttons is the button's up to its release, which may
    // click it; the form hears neither.
    bool ControlsButton(const xcb_button_press_event_t& button, bool press)
    {
        // The button that pressed the control owns the hold. With the left button held on a
        // control, a right press and its release are swallowed; only the left release ends the
        // hold. A press that misses the controls returns false and goes on to the form.
        if (press) {
            if (controlsHold_ || ButtonBitOf(button.detail) == 0) {
                return controlsHold_;
            }
            controlsHold_ = controls_->Press(button.event_x, button.event_y);
            controlsHoldBit_ = ButtonBitOf(button.detail);
            return controlsHold_;
        }
        // Without a hold the release is the form's. With one, a release of a different button is
        // swallowed and the hold goes on.
        if (!controlsHold_ || ButtonBitOf(button.detail) != controlsHoldBit_) {
            return controlsHold_;
        }
        // Cleared before the command runs, so a form that handles events inside its command does
        // not find a hold left over. An empty answer from Release means no click, yet the release
        // is still kept from the form.
        controlsHold_ = false;
        if (const std::optional<Handler> clicked =
                controls_->Release(button.event_x, button.event_y)) {
            gate_.Dispatch([&](WindowListener& form) { form.Command(*clicked); });
        }
        return true;
    }

    // A close request that came while the menus were open, once they have closed.
    void DeliverCloseHeldByMenus()
    {
        // The flag is cleared before the form is called, so the request is delivered once, however
        // many came while the menus were open. Menus that close with none waiting do nothing here.
        if (std::exchange(closeHeldByMenus_, false)) {
            gate_.Dispatch([](WindowListener& form) { form.CloseRequested(); });
        }
    }

    void DestroyedByAnother() override
    {
        // The policy calls this directly, outside Handle, so it needs its own hold on the object.
        const auto keep = shared_from_this();
        gate_.Dispatch([](WindowListener& form) { form.CloseRequested(); });
    }

    // The function and the timer's address together name the registration, and Close passes the
    // same pair to remove it. As in Handle, the window is held while the form runs.
    static void OnTimer(void* data)
    {
        auto& timer = *static_cast<Timer*>(data);
        const auto keep = timer.window->shared_from_this();
        timer.window->gate_.Dispatch([&](WindowListener& form) { form.Command(timer.handler); });
    }

    bool Exposed(const xcb_expose_event_t& expose)
    {
        if (expose.window != built_.window) {
            return controls_ && controls_->Expose(expose);
        }
        // From window to canvas coordinates, then clipped. With a bar of 20, an expose at y 5 and
        // 40 high becomes y -15 to 25, and the canvas is told of 0 to 25. One wholly over the bar
        // comes out empty.
        const PixelRect inArea =
            PixelRect{expose.x, expose.y - areaTop_, expose.width, expose.height}.Intersection(
                {0, 0, canvas_.Width(), canvas_.Height()});
        if (!inArea.IsEmpty()) {
            canvas_.Exposed(inArea);
        }
        if (menu_ && expose.y < areaTop_ && expose.count == 0) {
            menu_->Draw();
        }
        if (!firstDrawn_) {
            // From now on the window keeps what it shows: no flash of the background between
            // an expose and its repaint.
            firstDrawn_ = true;
            rooms_.builder->FirstDrawn(built_);
        }
        return true;
    }

    bool Configured(const xcb_configure_notify_event_t& configure)
    {
        if (configure.window != built_.window) {
            return false;
        }
        // Sizes are the whole window's, so the bar's height comes off again, with the same lower
        // limit of 1 as at the start.
        canvas_.Resize(configure.width, std::max(configure.height - areaTop_, 1));
        if (menu_) {
            menu_->Resize(configure.width);
        }
        return true;
    }

    bool Mapped(const xcb_map_notify_event_t& map)
    {
        if (map.window != built_.window) {
            return false;
        }
        // Only the first map may tell the form it is active, where no focus event need have come
        // yet. A window mapped again, as after being minimized, hears of it through the focus.
        if (!everMapped_) {
            everMapped_ = true;
            if (rooms_.activation.FirstMapped(built_.window)) {
                gate_.Dispatch([](WindowListener& form) { form.Activated(); });
            }
        }
        return true;
    }

    bool Focused(const xcb_focus_in_event_t& focus)
    {
        if (focus.event != built_.window) {
            return false;
        }
        // A grab's focus events say nothing of where focus is.
        if (focus.mode == XCB_NOTIFY_MODE_GRAB || focus.mode == XCB_NOTIFY_MODE_UNGRAB ||
            focus.detail == XCB_NOTIFY_DETAIL_POINTER) {
            return true;
        }
        // The controls follow the focus both ways. The form hears only of its coming, and only
        // where the activation rule finds that it moved here from elsewhere.
        const bool in = (focus.response_type & 0x7F) == XCB_FOCUS_IN;
        if (controls_) {
            controls_->SetWindowFocused(in);
        }
        if (!in) {
            return true;
        }
        if (rooms_.activation.FocusMovedTo(built_.window)) {
            gate_.Dispatch([](WindowListener& form) { form.Activated(); });
        }
        return true;
    }

    bool InArea(float x, float y) const
    {
        // The right and bottom edges are outside: in a canvas 320 wide, x 319 is in and 320 is
        // not.
        return x >= 0 && y >= 0 && x < canvas_.Width() && y < canvas_.Height();
    }

    bool Button(const xcb_button_press_event_t& button)
    {
        if (button.event != built_.window) {
            return false;
        }
        if (menu_ && menu_->Pointer(reinterpret_cast<const xcb_generic_event_t&>(button))) {
            return true;
        }
        // Wheel turns end here, reported as handled though nobody is told.
        const int bit = ButtonBitOf(button.detail);
        if (bit == 0) {
            return true;
        }
        const bool press = (button.response_type & 0x7F) == XCB_BUTTON_PRESS;
        if (controls_ && ControlsButton(button, press)) {
            return true;
        }
        const float x = button.event_x;
        const float y = static_cast<float>(button.event_y - areaTop_);
        const int shift = ShiftBitsOf(button.state);
        if (press) {
            // Over the menu bar's place: the bar's, once it is drawn.
            if (!InArea(x, y)) {
                return true;
            }
            // Set before the form hears the press, so that a move or release handled from inside
            // MouseDown already counts as part of the drag.
            pressedInside_ = true;
            gate_.Dispatch([&](WindowListener& form) { form.MouseDown(bit, shift, x, y); });
            return true;
        }
        // A release whose press the form never heard, such as one that began on the bar, is not
        // passed on.
        if (!pressedInside_) {
            return true;
        }
        // Worked out before MouseUp runs, since the form may change the window's size there.
        const bool click = InArea(x, y);
        pressedInside_ = false;
        // Clicked follows only a release inside the area, and only if the gate still passes calls
        // after MouseUp, where the form may have closed. A press dragged off the area ends in
        // MouseUp alone.
        if (gate_.Dispatch([&](WindowListener& form) { form.MouseUp(bit, shift, x, y); }) &&
            click) {
            gate_.Dispatch([](WindowListener& form) { form.Clicked(); });
        }
        return true;
    }

    bool Motion(const xcb_motion_notify_event_t& motion)
    {
        if (motion.event != built_.window) {
            return false;
        }
        if (menu_ && menu_->Pointer(reinterpret_cast<const xcb_generic_event_t&>(motion))) {
            return true;
        }
        // While a button of the design is held, moves are the controls' even outside it, and the
        // form sees no drag.
        if (controls_ && controlsHold_) {
            controls_->Move(motion.event_x, motion.event_y);
            return true;
        }
        const float x = motion.event_x;
        const float y = static_cast<float>(motion.event_y - areaTop_);
        // A drag started in the area follows the pointer anywhere; else the area's own moves.
        if (pressedInside_ || InArea(x, y)) {
            const int buttons = HeldButtonsOf(motion.state);
            const int shift = ShiftBitsOf(motion.state);
            gate_.Dispatch([&](WindowListener& form) { form.MouseMove(buttons, shift, x, y); });
        }
        return true;
    }

    bool Key(const xcb_key_press_event_t& key)
    {
        if (key.event != built_.window) {
            return false;
        }
        const KeyInput input = rooms_.keyboard->Translate(key);
        const int code = KeyCodeFromKeySymbol(input.keysym);
        const bool release = (key.response_type & 0x7F) == XCB_KEY_RELEASE;
        // A key the menus or a button took is theirs up to its release.
        if (release && takenKeys_.erase(key.detail) != 0) {
            return true;
        }
        // The difference between root and event coordinates is the window's origin on the screen:
        // a pointer at 500 on the root and 120 in the window puts its left edge at 380. The menus
        // get it without asking the server.
        if (!release && menu_ &&
            menu_->Key(input, {key.root_x - key.event_x, key.root_y - key.event_y})) {
            takenKeys_.insert(key.detail);
            return true;
        }
        // Reached only when the menus left the key alone. A key that yields no command goes on to
        // the form, even where the design has buttons.
        if (!release && controls_) {
            if (const std::optional<Handler> pressed = controls_->Key(input)) {
                takenKeys_.insert(key.detail);
                gate_.Dispatch([&](WindowListener& form) { form.Command(*pressed); });
                return true;
            }
        }
        if (release) {
            gate_.Dispatch([&](WindowListener& form) { form.KeyUp(code, input.modifiers); });
            return true;
        }
        // Keys with Alt held are the access keys', and type nothing.
        const int character = (input.modifiers & AltKey) != 0 ? -1 : TypedCharacterOf(input.text);
        // KeyDown comes first and may close the form, so the character follows only if the gate
        // still passes calls. Typing a gives KeyDown and then CharacterTyped(97); a key without
        // text gives KeyDown alone.
        if (gate_.Dispatch([&](WindowListener& form) { form.KeyDown(code, input.modifiers); }) &&
            character >= 0) {
            gate_.Dispatch([&](WindowListener& form) { form.CharacterTyped(character); });
        }
        return true;
    }

    bool Message(const xcb_client_message_event_t& message)
    {
        if (message.window != built_.window) {
            return false;
        }
        // The format is tested first because only a format of 32 makes the data 32-bit words.
        // Other messages to this window are taken as handled and ignored.
        if (message.format == 32 &&
            message.type == rooms_.connection.Atom(LayerAtom::WmProtocols) &&
            message.data.data32[0] == rooms_.connection.Atom(LayerAtom::WmDeleteWindow)) {
            // Closing the window under its open menus would leave them nowhere: the request
            // waits until they close.
            if (menu_ && menu_->IsOpen()) {
                closeHeldByMenus_ = true;
                return true;
            }
            gate_.Dispatch([](WindowListener& form) { form.CloseRequested(); });
        }
        return true;
    }

    Rooms& rooms_;
    // Fixed when the window is built: the menus, controls and sizes are all converted with this
    // one twipsPerPixel.
    WindowStartFacts facts_;
    BuiltWindow built_;
    // The menu bar's height, and so where the canvas begins in the window. Event heights have it
    // subtracted before the form sees them.
    int areaTop_;
    RetainedCanvas canvas_;
    ListenerGate gate_;
    std::vector<Timer> timers_;
    std::unique_ptr<MenuBar> menu_;
    std::unique_ptr<DesignControls> controls_;
    bool controlsHold_ = false; // a press went to a button, until its release
    int controlsHoldBit_ = 0;
    // Keycodes whose press went to the menus or to a button and whose release is still due.
    std::set<xcb_keycode_t> takenKeys_;
    bool closeHeldByMenus_ = false;
    // Set when the program asks for the window to be shown; everMapped_ is set later, when the
    // server reports the map.
    bool mapped_ = false;
    bool everMapped_ = false;
    bool firstDrawn_ = false;
    bool pressedInside_ = false;
};

XcbPlatform::XcbPlatform(std::string program, const char* displayName,
                         std::span<const unsigned long> icon, std::optional<GivenWindow> drawIn)
    : rooms_(std::make_unique<Rooms>(std::move(program), displayName, icon, drawIn))
{
}

XcbPlatform::~XcbPlatform() = default;

std::unique_ptr<PlatformWindow> XcbPlatform::CreateWindow(const FormDesign& design,
                                                          WindowListener& listener)
{
    // True for at most the first window, and only where the platform was started with a window to
    // draw in.
    if (rooms_->given) {
        return rooms_->CreateInGivenWindow(design, listener);
    }
    // The handle shares ownership with whichever handler is running, so destroying it from inside
    // a form's call does not free the window under that call.
    return std::make_unique<WindowHandle<Window>>(
        std::make_shared<Window>(*rooms_, design, listener));
}

double XcbPlatform::TwipsPerPixel() const { return TwipsPerPixelForDpi(rooms_->connection.Dpi()); }

void XcbPlatform::PumpEvents() { rooms_->loop->PumpEvents(); }

void XcbPlatform::RunEventLoop()
{
    // The condition is read afresh through the rooms, so closing the last shown window lets the
    // loop end.
    rooms_->loop->RunEventLoop([this] { return rooms_->shownWindows > 0; });
}

void XcbPlatform::EndProgram()
{
    // Open menus hold the pointer: let go of it before the server hears the end.
    xcb_ungrab_pointer(rooms_->connection, XCB_CURRENT_TIME);
    rooms_->loop->EndProgram();
}
