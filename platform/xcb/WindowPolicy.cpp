#include "platform/xcb/WindowPolicy.h"

#include <xcb/randr.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "platform/rules/CurrentWorkArea.h"
#include "platform/rules/ShowRule.h"
#include "platform/rules/UnheardRequests.h"

namespace {

// A client message's source: an application's own request.
constexpr std::uint32_t sourceApplication = 1;
// _NET_WM_STATE's actions.
constexpr std::uint32_t stateRemove = 0;
constexpr std::uint32_t stateAdd = 1;
// WM_STATE's states (ICCCM 4.1.3.1).
constexpr std::uint32_t withdrawnState = 0;
constexpr std::uint32_t normalState = 1;
constexpr std::uint32_t iconicState = 3;

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// A reply, or none where the request was refused (a window another client destroyed
// meanwhile): no error of the program's.
template <class Reply>
Owned<Reply> Own(Reply* reply, xcb_generic_error_t* error)
{
    std::free(error);
    return Owned<Reply>(reply, &std::free);
}

Owned<xcb_get_property_reply_t> PropertyOf(xcb_connection_t* connection,
                                           xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, &error);
    return Own(reply, error);
}

// A property's 32-bit items; empty where it is missing or of another format.
std::vector<long> Items(const xcb_get_property_reply_t* reply)
{
    std::vector<long> items;
    if (reply == nullptr || reply->format != 32) {
        return items;
    }
    const auto* data = static_cast<const std::uint32_t*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    const int count = xcb_get_property_value_length(reply) / 4;
    items.assign(data, data + count);
    return items;
}

FrontRequest::Milliseconds Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct WindowPolicy::Entry {
    Entry(xcb_window_t window, const WindowStart& start, DesignSize design, Client& client,
          xcb_window_t owner)
        : window(window), start(start), design(design), client(&client), owner(owner),
          kept({.fullScreen = start.fullScreen,
                .maximized = start.maximized,
                .skipTaskbar = start.skipTaskbar}),
          place(start.place)
    {
    }

    xcb_window_t window;
    WindowStart start;
    ShowRule show;
    DesignSize design;
    Client* client;
    xcb_window_t owner; // the display a dialog is kept in front of
    KeptStates kept;
    Withdrawal withdrawal;
    PixelRect place; // on the screen, as last told
    bool mapped = false;
    bool onRoot = true;
    bool managed = false; // WM_STATE normal or iconic, as last read
    bool framed = false;  // in a window manager's frame, as last told
    // Let go of by the window manager without a word of WM_STATE, which it left as it was:
    // put back on the root by the one that framed it (fluxbox), or put into another client's
    // window (xfwm4). Until a window manager writes WM_STATE anew, what it says is stale.
    bool letGoSilently = false;
    xcb_window_t otherWindow = XCB_WINDOW_NONE; // another client's window it was put in
    bool looking = false;
    bool lookAgain = false;
};

WindowPolicy::WindowPolicy(Connection& connection) : connection_(connection)
{
    const xcb_screen_t& screen = connection_.Screen();
    screen_ = {0, 0, screen.width_in_pixels, screen.height_in_pixels};
    for (const ScreenMonitor& monitor : connection_.Monitors()) {
        monitors_.push_back(monitor.box);
    }
    workArea_ = connection_.WorkArea();

    answers_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, 0, answers_, connection_.Root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // An untrusted connection may not watch the root: it keeps the start's values.
    if (connection_.RootHearsProgram()) {
        const std::uint32_t properties = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, connection_.Root(), XCB_CW_EVENT_MASK,
                                     &properties);
        if (connection_.Has(LayerExtension::RandR)) {
            screenChange_ = xcb_get_extension_data(connection_, &xcb_randr_id)->first_event +
                            XCB_RANDR_SCREEN_CHANGE_NOTIFY;
            xcb_randr_select_input(connection_, connection_.Root(),
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE);
        }
    }
}

WindowPolicy::~WindowPolicy() { xcb_destroy_window(connection_, answers_); }

WindowPolicy::Entry* WindowPolicy::Find(xcb_window_t window)
{
    for (const auto& entry : entries_) {
        if (entry->window == window) {
            return entry.get();
        }
    }
    return nullptr;
}

const WindowPolicy::Entry* WindowPolicy::Main() const
{
    for (const auto& entry : entries_) {
        if (!entry->start.fixedSize && entry->mapped) {
            return entry.get();
        }
    }
    return nullptr;
}

bool WindowPolicy::Reads(const Entry& entry)
{
    return KeptShown(entry) || entry.start.fullScreen || entry.start.maximized ||
           entry.start.skipTaskbar;
}

bool WindowPolicy::KeptShown(const Entry& entry)
{
    return entry.start.fullScreen || entry.owner != XCB_WINDOW_NONE;
}

void WindowPolicy::Complete(WindowStartFacts& facts)
{
    // A window made while the work area is read again waits for it: it is placed by it.
    TakeWorkArea();
    facts.screen = screen_;
    facts.monitors = monitors_;
    facts.desktopWorkArea = workArea_;
    facts.everyWindowOnTaskbar =
        UnheardRequests::For(connection_.WindowManagerCheck().has_value(),
                             connection_.RootHearsProgram())
            .everyWindowOnTaskbar;
    if (const Entry* main = Main()) {
        facts.mainWindowPlace = main->place;
        facts.mainWindowFullScreen = main->start.fullScreen;
    }
}

xcb_window_t WindowPolicy::FullScreenMain() const
{
    const Entry* main = Main();
    return main != nullptr && main->start.fullScreen ? main->window : xcb_window_t{XCB_WINDOW_NONE};
}

void WindowPolicy::Add(xcb_window_t window, const WindowStart& start, DesignSize design,
                       Client& client)
{
    const xcb_window_t owner = start.owned ? FullScreenMain() : xcb_window_t{XCB_WINDOW_NONE};
    entries_.push_back(std::make_unique<Entry>(window, start, design, client, owner));
    entries_.back()->show.Shown(); // its map request follows
}

void WindowPolicy::Remove(xcb_window_t window)
{
    std::erase_if(entries_, [&](const auto& entry) { return entry->window == window; });
}

void WindowPolicy::Front(xcb_window_t window)
{
    // A show while the first map is under way is the same show.
    if (Entry* entry = Find(window);
        entry != nullptr && entry->show.Shown() != ShowRule::Step::Front) {
        return;
    }
    const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    // A window the window manager minimized comes back with its map request.
    xcb_map_window(connection_, window);
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
    Activate(window);
    front_.Requested(window, Now());
}

void WindowPolicy::AskThen(Take take)
{
    const std::uint32_t mark = ++nextMark_;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = answers_;
    message.type = XCB_ATOM_CARDINAL;
    message.data.data32[0] = mark;
    // No event mask: the server hands it to the window's own client, this one.
    xcb_send_event(connection_, false, answers_, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
    pending_.emplace_back(mark, std::move(take));
}

void WindowPolicy::TakeAnswers(std::uint32_t mark)
{
    // In order: the replies to everything asked up to the mark are in.
    while (!pending_.empty() && pending_.front().first <= mark) {
        Take take = std::move(pending_.front().second);
        pending_.pop_front();
        take();
    }
}

bool WindowPolicy::Handle(const xcb_generic_event_t& event)
{
    const std::uint8_t type = event.response_type & 0x7F;
    if (screenChange_ && type == *screenChange_) {
        const auto& change = reinterpret_cast<const xcb_randr_screen_change_notify_event_t&>(event);
        screen_ = {0, 0, change.width, change.height};
        ReadMonitors();
        return false;
    }
    switch (type) {
    case XCB_MAP_NOTIFY: Mapped(reinterpret_cast<const xcb_map_notify_event_t&>(event)); break;
    case XCB_UNMAP_NOTIFY:
        if (Entry* entry = Find(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window)) {
            Look(*entry);
        }
        break;
    case XCB_REPARENT_NOTIFY:
        Reparented(reinterpret_cast<const xcb_reparent_notify_event_t&>(event));
        break;
    case XCB_CONFIGURE_NOTIFY:
        Configured(reinterpret_cast<const xcb_configure_notify_event_t&>(event));
        break;
    case XCB_PROPERTY_NOTIFY:
        PropertyChanged(reinterpret_cast<const xcb_property_notify_event_t&>(event));
        break;
    case XCB_FOCUS_IN: FocusCame(reinterpret_cast<const xcb_focus_in_event_t&>(event)); break;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
        InputSeen(key.event, key.time, key.root_x - key.event_x, key.root_y - key.event_y,
                  type == XCB_KEY_PRESS);
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
        InputSeen(button.event, button.time, button.root_x - button.event_x,
                  button.root_y - button.event_y, type == XCB_BUTTON_PRESS);
        break;
    }
    case XCB_DESTROY_NOTIFY:
        Destroyed(reinterpret_cast<const xcb_destroy_notify_event_t&>(event));
        break;
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (message.window == answers_) {
            TakeAnswers(message.data.data32[0]);
            return true;
        }
        Message(message);
        break;
    }
    default: break;
    }
    return false;
}

void WindowPolicy::Mapped(const xcb_map_notify_event_t& map)
{
    Entry* entry = Find(map.window);
    if (entry == nullptr || (map.response_type & 0x80) != 0) {
        return;
    }
    if (!entry->mapped) {
        entry->mapped = true;
        // Where the window manager would not focus it by itself (a window without a taskbar
        // entry), the window still gets the keys from the start. A dialog over a full-screen
        // display is asked for only where the window manager did not focus it already: a
        // tiling one (i3) takes the request as the user's move away from the display, and ends
        // its full screen.
        if (entry->owner != XCB_WINDOW_NONE) {
            const xcb_window_t window = entry->window;
            const auto focus = xcb_get_input_focus(connection_);
            AskThen([this, window, focus] {
                xcb_generic_error_t* error = nullptr;
                const auto reply = Own(xcb_get_input_focus_reply(connection_, focus, &error), error);
                Entry* dialog = Find(window);
                if (dialog != nullptr &&
                    dialog->show.FirstMapped(window, reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE})) {
                    Activate(window);
                }
            });
        } else if (entry->show.FirstMapped(entry->window, XCB_WINDOW_NONE)) {
            Activate(entry->window);
        }
        if (Reads(*entry)) {
            // What the window manager took it on with, written before the map came.
            ReadStates(*entry);
        }
        return;
    }
    Look(*entry);
}

void WindowPolicy::Reparented(const xcb_reparent_notify_event_t& reparent)
{
    Entry* entry = Find(reparent.window);
    if (entry == nullptr) {
        return;
    }
    // Back on the root, no window manager frames it (one that ended leaves it there still
    // marked managed): the next to frame it marks it managed only after.
    entry->onRoot = reparent.parent == connection_.Root();
    if (entry->onRoot) {
        if (entry->framed) {
            entry->letGoSilently = true;
            // Shown, as one that ends leaves it, it waits for the next; else it is mapped again.
            if (KeptShown(*entry)) {
                entry->withdrawal.LetGo(XCB_WINDOW_NONE);
            }
        }
        entry->framed = false;
        entry->managed = false;
        entry->otherWindow = XCB_WINDOW_NONE;
        entry->place.x = reparent.x;
        entry->place.y = reparent.y;
    } else {
        entry->framed = !entry->managed;
        // A window manager frames a window only as it takes it on, before it marks it managed:
        // one put into another window while managed was put there by another client, and the
        // window manager lets go of it.
        entry->otherWindow = entry->managed ? reparent.parent : xcb_window_t{XCB_WINDOW_NONE};
        if (entry->otherWindow != XCB_WINDOW_NONE) {
            entry->letGoSilently = true;
            entry->managed = false;
            if (KeptShown(*entry)) {
                entry->withdrawal.LetGo(entry->otherWindow);
            }
        }
    }
    Look(*entry);
}

void WindowPolicy::Configured(const xcb_configure_notify_event_t& configure)
{
    Entry* entry = Find(configure.window);
    if (entry == nullptr) {
        return;
    }
    // In root coordinates where the window manager says so (a synthetic event, ICCCM 4.1.5)
    // or nothing frames the window; in its frame's otherwise, and input's origins tell.
    if ((configure.response_type & 0x80) != 0 || entry->onRoot) {
        entry->place.x = configure.x;
        entry->place.y = configure.y;
    }
    entry->place.width = configure.width;
    entry->place.height = configure.height;
    if (entry->kept.DesignSizeAgain(configure.width == entry->design.width &&
                                    configure.height == entry->design.height)) {
        AskDesignSize(*entry);
    }
}

void WindowPolicy::PropertyChanged(const xcb_property_notify_event_t& property)
{
    serverTime_ = property.time;
    if (property.window == connection_.Root()) {
        if (property.atom == connection_.Atom(LayerAtom::NetWorkarea) ||
            property.atom == connection_.Atom(LayerAtom::NetCurrentDesktop)) {
            ReadWorkArea();
        }
        return;
    }
    Entry* entry = Find(property.window);
    if (entry == nullptr || !entry->mapped || !Reads(*entry)) {
        return;
    }
    const bool deleted = property.state == XCB_PROPERTY_DELETE;
    if (property.atom == connection_.Atom(LayerAtom::NetWmState)) {
        if (deleted) {
            // A window manager letting go of the window (ending, or handing it over), not one
            // taking it out of full screen: that one writes the states it keeps.
            entry->kept.Deleted();
            Look(*entry);
        } else {
            ReadStates(*entry);
        }
    } else if (property.atom == connection_.Atom(LayerAtom::WmState)) {
        // Written anew: a window manager taking the window on.
        entry->letGoSilently = entry->letGoSilently && deleted;
        if (deleted) {
            entry->managed = false;
            if (KeptShown(*entry)) {
                entry->withdrawal.LetGo(entry->otherWindow);
            }
            Look(*entry);
        } else {
            ReadStates(*entry);
        }
    }
}

void WindowPolicy::FocusCame(const xcb_focus_in_event_t& focus)
{
    // Grabs come and go with dropdown menus; pointer focus is no choice of the user's.
    if (focus.mode == XCB_NOTIFY_MODE_GRAB || focus.mode == XCB_NOTIFY_MODE_UNGRAB ||
        focus.detail == XCB_NOTIFY_DETAIL_POINTER || Find(focus.event) == nullptr) {
        return;
    }
    active_ = focus.event;
    if (const xcb_window_t again = front_.FocusMovedTo(focus.event, Now());
        again != 0 && Find(static_cast<xcb_window_t>(again)) != nullptr) {
        Activate(static_cast<xcb_window_t>(again));
    }
}

void WindowPolicy::InputSeen(xcb_window_t window, xcb_timestamp_t time, int originX, int originY,
                             bool press)
{
    Entry* entry = Find(window);
    if (entry == nullptr) {
        return;
    }
    userTime_ = time;
    if (press) {
        front_.InputSeen();
    }
    // The pointer in the window's and in the screen's coordinates: weston moves a frame
    // without telling the window.
    entry->place.x = originX;
    entry->place.y = originY;
}

void WindowPolicy::Destroyed(const xcb_destroy_notify_event_t& destroy)
{
    Entry* entry = Find(destroy.window);
    if (entry == nullptr || destroy.window != destroy.event) {
        return;
    }
    connection_.Gone(entry->window);
    Client* client = entry->client;
    Remove(entry->window);
    client->DestroyedByAnother();
}

void WindowPolicy::Message(const xcb_client_message_event_t& message)
{
    if (message.format != 32 || message.type != connection_.Atom(LayerAtom::WmProtocols) ||
        message.data.data32[0] != connection_.Atom(LayerAtom::WmTakeFocus) ||
        Find(message.window) == nullptr) {
        return;
    }
    const xcb_timestamp_t time = message.data.data32[1];
    // Another client may have unmapped the window since the offer (withdrawn it): the server
    // then refuses the focus, which is no error of the program's.
    const xcb_void_cookie_t taken = xcb_set_input_focus_checked(
        connection_, XCB_INPUT_FOCUS_PARENT, message.window, time);
    xcb_discard_reply(connection_, taken.sequence);
    xcb_flush(connection_);
}

void WindowPolicy::ReadStates(Entry& entry)
{
    const xcb_window_t window = entry.window;
    const xcb_atom_t wmState = connection_.Atom(LayerAtom::WmState);
    const xcb_atom_t netState = connection_.Atom(LayerAtom::NetWmState);
    const auto icccm = xcb_get_property(connection_, false, window, wmState, wmState, 0, 2);
    // No window manager writes more than a few.
    const auto states =
        xcb_get_property(connection_, false, window, netState, XCB_ATOM_ATOM, 0, 64);
    AskThen([this, window, icccm, states] {
        const auto icccmReply = PropertyOf(connection_, icccm);
        const auto statesReply = PropertyOf(connection_, states);
        Entry* entry = Find(window);
        if (entry == nullptr) {
            return;
        }
        const std::vector<long> state = Items(icccmReply.get());
        const std::vector<long> list = Items(statesReply.get());
        const auto has = [&](LayerAtom atom) {
            return std::find(list.begin(), list.end(), static_cast<long>(connection_.Atom(atom))) !=
                   list.end();
        };
        const bool iconic = !state.empty() && state[0] == iconicState;
        if (!entry->letGoSilently) {
            entry->managed = !state.empty() && (state[0] == normalState || iconic);
        }
        if (!state.empty() && state[0] == withdrawnState && KeptShown(*entry)) {
            entry->withdrawal.LetGo(entry->otherWindow);
        }
        if (KeptShown(*entry) && (iconic || has(LayerAtom::NetWmStateHidden))) {
            // What the window manager keeps of the other states while the window is hidden
            // is its own affair.
            ShowAgain(*entry);
            return;
        }
        if (entry->managed && statesReply && statesReply->type != XCB_ATOM_NONE &&
            !entry->withdrawal.Recovering()) {
            const KeptStates::Steps steps =
                entry->kept.Read({.fullScreen = has(LayerAtom::NetWmStateFullscreen),
                                  .maximized = has(LayerAtom::NetWmStateMaximizedVert) &&
                                               has(LayerAtom::NetWmStateMaximizedHorz),
                                  .skipTaskbar = has(LayerAtom::NetWmStateSkipTaskbar)});
            AskStates(entry->window, steps.askAgain, true);
            if (steps.designSize) {
                AskDesignSize(*entry);
            }
        }
        Look(*entry);
    });
}

void WindowPolicy::Look(Entry& entry)
{
    // Looked at once the events of the moment are in: the window manager lets go of a window
    // and takes it on again in a burst of them.
    if (!entry.withdrawal.Recovering()) {
        return;
    }
    if (entry.looking) {
        entry.lookAgain = true;
        return;
    }
    entry.looking = true;
    const xcb_window_t window = entry.window;
    const xcb_window_t root = connection_.Root();
    const xcb_atom_t wmState = connection_.Atom(LayerAtom::WmState);
    const auto icccm = xcb_get_property(connection_, false, window, wmState, wmState, 0, 2);
    const auto attributes = xcb_get_window_attributes(connection_, window);
    const auto tree = xcb_query_tree(connection_, window);
    const auto states = xcb_get_property(
        connection_, false, window, connection_.Atom(LayerAtom::NetWmState), XCB_ATOM_ATOM, 0, 64);
    const auto onScreen = xcb_translate_coordinates(connection_, window, root, 0, 0);
    const auto rootAttributes = xcb_get_window_attributes(connection_, root);
    AskThen([this, window, root, icccm, attributes, tree, states, onScreen, rootAttributes] {
        const auto icccmReply = PropertyOf(connection_, icccm);
        xcb_generic_error_t* error = nullptr;
        const auto attributesReply =
            Own(xcb_get_window_attributes_reply(connection_, attributes, &error), error);
        error = nullptr;
        const auto treeReply = Own(xcb_query_tree_reply(connection_, tree, &error), error);
        const auto statesReply = PropertyOf(connection_, states);
        error = nullptr;
        const auto onScreenReply =
            Own(xcb_translate_coordinates_reply(connection_, onScreen, &error), error);
        error = nullptr;
        const auto rootReply =
            Own(xcb_get_window_attributes_reply(connection_, rootAttributes, &error), error);
        Entry* entry = Find(window);
        if (entry == nullptr) {
            return;
        }
        entry->looking = false;
        if (!attributesReply) {
            return;
        }
        Withdrawal::Standing standing;
        const std::vector<long> state = Items(icccmReply.get());
        if (!state.empty() && state[0] == normalState) {
            standing.manager = Withdrawal::Manager::Normal;
        } else if (!state.empty() && state[0] == iconicState) {
            standing.manager = Withdrawal::Manager::Iconic;
        }
        standing.viewable = attributesReply->map_state == XCB_MAP_STATE_VIEWABLE;
        // The window manager is the client that redirects the root's children.
        standing.managerRunning =
            rootReply && (rootReply->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
        if (treeReply) {
            standing.onRoot = treeReply->parent == root;
            standing.parent = treeReply->parent;
            // No window manager holds a window inside another client's, nor one it put back
            // on the root, whatever WM_STATE it left.
            if ((entry->otherWindow != XCB_WINDOW_NONE && standing.parent == entry->otherWindow) ||
                (entry->letGoSilently && standing.onRoot)) {
                standing.manager = Withdrawal::Manager::Withdrawn;
            }
        }
        const std::vector<long> list = Items(statesReply.get());
        standing.fullScreen =
            std::find(list.begin(), list.end(),
                      static_cast<long>(connection_.Atom(LayerAtom::NetWmStateFullscreen))) !=
            list.end();
        const Withdrawal::Step step = entry->withdrawal.Next(standing, entry->start.fullScreen);
        switch (step) {
        case Withdrawal::Step::Wait: break;
        case Withdrawal::Step::MapAgain:
        case Withdrawal::Step::TakeOutAndMap: {
            // The next window manager to take it on reads these as it does: the last one
            // removed them.
            std::vector<std::uint32_t> kept;
            if (entry->start.fullScreen) {
                kept.push_back(connection_.Atom(LayerAtom::NetWmStateFullscreen));
            }
            if (entry->start.skipTaskbar) {
                kept.push_back(connection_.Atom(LayerAtom::NetWmStateSkipTaskbar));
            }
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window,
                                connection_.Atom(LayerAtom::NetWmState), XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(kept.size()), kept.data());
            if (step == Withdrawal::Step::TakeOutAndMap && onScreenReply) {
                // Where it is on the screen: the window manager places it from there.
                xcb_reparent_window(connection_, window, root, onScreenReply->dst_x,
                                    onScreenReply->dst_y);
            }
            if (standing.viewable) {
                // A window manager takes a window on from its map request only.
                xcb_unmap_window(connection_, window);
            }
            const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
            xcb_map_window(connection_, window);
            xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
            xcb_flush(connection_);
            break;
        }
        case Withdrawal::Step::AskFullScreen: AskStates(window, {.fullScreen = true}, true); break;
        case Withdrawal::Step::Activate: ActivateFront(*entry); break;
        }
        if (entry->lookAgain) {
            entry->lookAgain = false;
            Look(*entry);
        }
    });
}

void WindowPolicy::ReadMonitors()
{
    if (monitorsAsked_) {
        return;
    }
    monitorsAsked_ = true;
    const auto monitors = xcb_randr_get_monitors(connection_, connection_.Root(), true);
    AskThen([this, monitors] {
        monitorsAsked_ = false;
        xcb_generic_error_t* error = nullptr;
        const auto reply = Own(xcb_randr_get_monitors_reply(connection_, monitors, &error), error);
        monitors_.clear();
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                monitors_.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
            }
        }
        if (monitors_.empty()) {
            monitors_.push_back(screen_);
        }
    });
}

void WindowPolicy::ReadWorkArea()
{
    if (workAreaRead_) {
        // Asked before this change, perhaps: asked again once its answer is in.
        workAreaAgain_ = true;
        return;
    }
    const auto rootProperty = [&](LayerAtom atom, std::uint32_t length) {
        return xcb_get_property(connection_, false, connection_.Root(), connection_.Atom(atom),
                                XCB_ATOM_CARDINAL, 0, length);
    };
    workAreaRead_ = WorkAreaRead{rootProperty(LayerAtom::NetCurrentDesktop, 1),
                                 rootProperty(LayerAtom::NetWorkarea, 4096)};
    AskThen([this] {
        TakeWorkArea();
        if (std::exchange(workAreaAgain_, false)) {
            ReadWorkArea();
        }
    });
}

void WindowPolicy::TakeWorkArea()
{
    if (!workAreaRead_) {
        return;
    }
    const auto desktopReply = PropertyOf(connection_, workAreaRead_->desktop);
    const auto areasReply = PropertyOf(connection_, workAreaRead_->areas);
    workAreaRead_.reset();
    workArea_ = CurrentWorkArea(Items(desktopReply.get()), Items(areasReply.get()));
}

xcb_timestamp_t WindowPolicy::LastTime() const
{
    // Before any input, the server's time as the window's properties were written: the start
    // is the user's own doing.
    return userTime_ != XCB_CURRENT_TIME ? userTime_ : serverTime_;
}

void WindowPolicy::Activate(xcb_window_t window)
{
    if (!connection_.WindowManagerCheck() || !connection_.RootHearsProgram()) {
        // Nobody would answer the request: raised and focused here. Its map request went
        // before, so the server has it viewable by now where nothing redirects it. The server
        // ignores an untrusted connection's focus while a trusted client's window has it; the
        // window manager that does not hear it may not have shown the window's frame yet,
        // and the focus then refused is no error of the program's.
        const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
        if (connection_.WindowManagerCheck()) {
            const xcb_void_cookie_t focus = xcb_set_input_focus_checked(
                connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
            xcb_discard_reply(connection_, focus.sequence);
        } else {
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window,
                                XCB_CURRENT_TIME);
        }
        xcb_flush(connection_);
        return;
    }
    SendToRoot(window, connection_.Atom(LayerAtom::NetActiveWindow),
               {sourceApplication, LastTime(), active_, 0, 0});
    xcb_flush(connection_);
}

void WindowPolicy::ActivateFront(const Entry& entry)
{
    // A display's open dialog takes the keys over it.
    const xcb_window_t display = entry.owner != XCB_WINDOW_NONE ? entry.owner : entry.window;
    xcb_window_t front = display;
    for (const auto& dialog : entries_) {
        if (dialog->owner == display) {
            front = dialog->window;
        }
    }
    Activate(front);
}

void WindowPolicy::ShowAgain(const Entry& entry)
{
    // The display first, then its dialogs over it.
    const xcb_window_t display = entry.owner != XCB_WINDOW_NONE ? entry.owner : entry.window;
    const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    for (const auto& shown : entries_) {
        if (shown->window == display || shown->owner == display) {
            xcb_map_window(connection_, shown->window);
            xcb_configure_window(connection_, shown->window, XCB_CONFIG_WINDOW_STACK_MODE, above);
        }
    }
    ActivateFront(entry);
}

void WindowPolicy::AskDesignSize(const Entry& entry)
{
    // kwin_x11 marks a window made at the monitor's size maximized too, and keeps a maximized
    // window at its size.
    AskStates(entry.window, {.maximized = true}, false);
    const std::uint32_t size[] = {static_cast<std::uint32_t>(entry.design.width),
                                  static_cast<std::uint32_t>(entry.design.height)};
    xcb_configure_window(connection_, entry.window,
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(connection_);
}

void WindowPolicy::AskStates(xcb_window_t window, const KeptStates::States& states, bool add)
{
    const xcb_atom_t netState = connection_.Atom(LayerAtom::NetWmState);
    const std::uint32_t action = add ? stateAdd : stateRemove;
    if (states.fullScreen) {
        SendToRoot(
            window, netState,
            {action, connection_.Atom(LayerAtom::NetWmStateFullscreen), 0, sourceApplication, 0});
    }
    if (states.maximized) {
        SendToRoot(window, netState,
                   {action, connection_.Atom(LayerAtom::NetWmStateMaximizedVert),
                    connection_.Atom(LayerAtom::NetWmStateMaximizedHorz), sourceApplication, 0});
    }
    if (states.skipTaskbar) {
        SendToRoot(
            window, netState,
            {action, connection_.Atom(LayerAtom::NetWmStateSkipTaskbar), 0, sourceApplication, 0});
    }
    xcb_flush(connection_);
}

void WindowPolicy::SendToRoot(xcb_window_t window, xcb_atom_t type,
                              std::array<std::uint32_t, 5> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(connection_, false, connection_.Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}
