#include "platform/xcb/Connection.h"

#include <xcb/bigreq.h>
#include <xcb/randr.h>
#include <xcb/render.h>
// The keyboard extension's header names struct members for a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/rules/CurrentWorkArea.h"
#include "platform/rules/DeviceUnits.h"

namespace {

constexpr std::array<const char*, static_cast<std::size_t>(LayerAtom::Count)> atomNames = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_TAKE_FOCUS",
    "WM_STATE",
    "WM_CHANGE_STATE",
    "UTF8_STRING",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_WM_ICON",
    "_NET_WM_PID",
    "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_ACTIVE_WINDOW",
    "_NET_FRAME_EXTENTS",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WORKAREA",
    "_NET_CURRENT_DESKTOP",
    "_MOTIF_WM_HINTS",
};

xcb_extension_t* ExtensionId(LayerExtension extension)
{
    switch (extension) {
    case LayerExtension::Render: return &xcb_render_id;
    case LayerExtension::RandR: return &xcb_randr_id;
    case LayerExtension::Keyboard: return &xcb_xkb_id;
    case LayerExtension::BigRequests:
    case LayerExtension::Count: break;
    }
    return &xcb_big_requests_id;
}

// RandR's monitors came with 1.5.
constexpr std::uint32_t randrMajor = 1;
constexpr std::uint32_t randrMinor = 5;

// Every resource the program has, and nothing else, lies at or above its base: the probe's
// copy is told from any other client's message by it.
std::uint32_t ProbeMark(xcb_connection_t* connection)
{
    return xcb_get_setup(connection)->resource_id_base;
}

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
Owned<Reply> Own(Reply* reply)
{
    return Owned<Reply>(reply, &std::free);
}

// A property read as 32-bit items; empty where it is missing, of another type or format.
std::vector<long> Cardinals(xcb_get_property_reply_t* reply)
{
    std::vector<long> items;
    if (reply == nullptr || reply->format != 32) {
        return items;
    }
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    items.assign(data, data + count);
    return items;
}

const char* CoreErrorName(int code)
{
    static constexpr const char* names[] = {
        nullptr,     "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
        "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
        "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation",
    };
    return code > 0 && code < static_cast<int>(std::size(names)) ? names[code] : nullptr;
}

} // namespace

const char* NameOf(LayerAtom atom) { return atomNames[static_cast<std::size_t>(atom)]; }

Connection::Connection(std::string program, const char* displayName) : program_(std::move(program))
{
    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    displayName_ = name ? name : "";
    connection_ = xcb_connect(displayName, &screenNumber_);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        throw DisplayUnavailable(displayName_.empty()
                                     ? program_ + ": cannot open display (DISPLAY is not set)"
                                     : program_ + ": cannot open display " + displayName_);
    }
    auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber_ && screen.rem; ++i) {
        xcb_screen_next(&screen);
    }
    if (!screen.rem) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        throw DisplayUnavailable(program_ + ": display " + displayName_ + " has no screen " +
                                 std::to_string(screenNumber_));
    }
    screen_ = screen.data;
    for (auto depth = xcb_screen_allowed_depths_iterator(screen_); depth.rem && !visualType_;
         xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == screen_->root_visual) {
                visualType_ = visual.data;
                break;
            }
        }
    }
    // A write to a server that is gone fails and is seen, instead of killing the process
    // without a word.
    std::signal(SIGPIPE, SIG_IGN);

    // The probe first: its copy then comes before the first reply.
    const std::uint32_t substructure = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    probeSelect_ =
        xcb_change_window_attributes_checked(connection_, Root(), XCB_CW_EVENT_MASK, &substructure);
    xcb_client_message_event_t probe{};
    probe.response_type = XCB_CLIENT_MESSAGE;
    probe.format = 32;
    probe.window = Root();
    probe.type = XCB_ATOM_INTEGER;
    probe.data.data32[0] = ProbeMark(connection_);
    probeSend_ = xcb_send_event_checked(connection_, false, Root(), substructure,
                                        reinterpret_cast<const char*>(&probe));
    probeRestore_ =
        xcb_change_window_attributes_checked(connection_, Root(), XCB_CW_EVENT_MASK, &none);

    for (std::size_t i = 0; i < atomNames.size(); ++i) {
        atomCookies_[i] =
            xcb_intern_atom(connection_, false,
                            static_cast<std::uint16_t>(std::strlen(atomNames[i])), atomNames[i]);
    }
    for (std::size_t i = 0; i < extensions_.size(); ++i) {
        xcb_prefetch_extension_data(connection_, ExtensionId(static_cast<LayerExtension>(i)));
    }
    // Desktops write far less; what is longer is cut, and Xft.dpi is near the top.
    resources_ = xcb_get_property(connection_, false, Root(), XCB_ATOM_RESOURCE_MANAGER,
                                  XCB_ATOM_STRING, 0, 16384);
    xcb_flush(connection_);
}

Connection::~Connection()
{
    for (xcb_generic_event_t* event : kept_) {
        std::free(event);
    }
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

void Connection::Start(const std::function<void(xcb_connection_t*)>& askWithExtensions)
{
    if (started_) {
        return;
    }
    started_ = true;

    // The first wait: the whole first batch answers together.
    for (std::size_t i = 0; i < atomCookies_.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        auto reply = Own(xcb_intern_atom_reply(connection_, atomCookies_[i], &error));
        if (error) {
            Report(*error);
            std::free(error);
        }
        atoms_[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    EndIfLost();
    // The probe's requests came before: their errors (an untrusted connection may not select
    // on the root) are in without a wait, and say only that the copy will not come.
    for (const xcb_void_cookie_t cookie : {probeSelect_, probeSend_, probeRestore_}) {
        std::free(xcb_request_check(connection_, cookie));
    }
    const std::uint32_t mark = ProbeMark(connection_);
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && message->window == Root() &&
            message->type == XCB_ATOM_INTEGER && message->data.data32[0] == mark) {
            rootHearsProgram_ = true;
            std::free(event);
        } else {
            kept_.push_back(event);
        }
    }
    for (std::size_t i = 0; i < extensions_.size(); ++i) {
        const xcb_query_extension_reply_t* reply =
            xcb_get_extension_data(connection_, ExtensionId(static_cast<LayerExtension>(i)));
        extensions_[i] = reply && reply->present;
    }
    {
        auto reply = Own(xcb_get_property_reply(connection_, resources_, nullptr));
        if (reply && reply->format == 8) {
            desktopDpi_ = XftDpiFromResources(
                {static_cast<const char*>(xcb_get_property_value(reply.get())),
                 static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))});
        }
    }
    dpi_ = ResolutionDpi(desktopDpi_, ServerDpi());

    // The second batch: what needs the atoms or the extensions.
    const auto rootProperty = [&](LayerAtom atom, xcb_atom_t type, std::uint32_t length) {
        return xcb_get_property(connection_, false, Root(), Atom(atom), type, 0, length);
    };
    const xcb_get_property_cookie_t check =
        rootProperty(LayerAtom::NetSupportingWmCheck, XCB_ATOM_WINDOW, 1);
    if (rootHearsProgram_) {
        // Watched before the work area is read: a window manager that writes it later (icewm,
        // once its taskbar is up) is heard, however soon after this read. An untrusted
        // connection may not watch the root, and keeps what it reads here.
        const std::uint32_t properties = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, Root(), XCB_CW_EVENT_MASK, &properties);
    }
    // Four items a desktop; no desktop has thousands.
    const xcb_get_property_cookie_t workAreas =
        rootProperty(LayerAtom::NetWorkarea, XCB_ATOM_CARDINAL, 4096);
    const xcb_get_property_cookie_t desktop =
        rootProperty(LayerAtom::NetCurrentDesktop, XCB_ATOM_CARDINAL, 1);
    std::optional<xcb_randr_get_monitors_cookie_t> monitors;
    if (Has(LayerExtension::RandR)) {
        // The version first: the server takes the requests of 1.5 from a client that said so.
        xcb_discard_reply(connection_,
                          xcb_randr_query_version(connection_, randrMajor, randrMinor).sequence);
        monitors = xcb_randr_get_monitors(connection_, Root(), true);
    }
    xcb_prefetch_maximum_request_length(connection_);
    if (askWithExtensions) {
        askWithExtensions(connection_);
    }
    xcb_flush(connection_);

    // The second wait, for the root's check; the window it names is asked at once.
    std::optional<xcb_get_property_cookie_t> checkOfWindow;
    xcb_window_t named = XCB_WINDOW_NONE;
    {
        const std::vector<long> items =
            Cardinals(Own(xcb_get_property_reply(connection_, check, nullptr)).get());
        if (!items.empty() && items[0] != XCB_WINDOW_NONE) {
            named = static_cast<xcb_window_t>(items[0]);
            checkOfWindow =
                xcb_get_property(connection_, false, named, Atom(LayerAtom::NetSupportingWmCheck),
                                 XCB_ATOM_WINDOW, 0, 1);
            xcb_flush(connection_);
        }
    }
    workArea_ = CurrentWorkArea(
        Cardinals(Own(xcb_get_property_reply(connection_, desktop, nullptr)).get()),
        Cardinals(Own(xcb_get_property_reply(connection_, workAreas, nullptr)).get()));
    if (monitors) {
        // An error (a server before 1.5) reads as no monitors.
        auto reply = Own(xcb_randr_get_monitors_reply(connection_, *monitors, nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                monitors_.push_back({{it.data->x, it.data->y, it.data->width, it.data->height},
                                     it.data->primary != 0});
            }
        }
    }
    if (monitors_.empty()) {
        monitors_.push_back({{0, 0, screen_->width_in_pixels, screen_->height_in_pixels}, true});
    }

    // The third wait, where the root named a window: a window that is gone answers with an
    // error, which is no error of the program's.
    if (checkOfWindow) {
        xcb_generic_error_t* error = nullptr;
        const std::vector<long> items =
            Cardinals(Own(xcb_get_property_reply(connection_, *checkOfWindow, &error)).get());
        std::free(error);
        if (!items.empty() && static_cast<xcb_window_t>(items[0]) == named) {
            windowManagerCheck_ = named;
        }
    }
    EndIfLost();
}

bool Connection::Has(LayerExtension extension) const
{
    return extensions_[static_cast<std::size_t>(extension)];
}

double Connection::ServerDpi() const
{
    if (screen_->width_in_millimeters == 0) {
        return 96;
    }
    return screen_->width_in_pixels * 25.4 / screen_->width_in_millimeters;
}

xcb_generic_event_t* Connection::Filtered(xcb_generic_event_t* event)
{
    if (event && event->response_type == 0) {
        Report(*reinterpret_cast<xcb_generic_error_t*>(event));
        std::free(event);
        return nullptr;
    }
    return event;
}

xcb_generic_event_t* Connection::WaitForEvent()
{
    for (;;) {
        if (!kept_.empty()) {
            xcb_generic_event_t* event = kept_.front();
            kept_.pop_front();
            if ((event = Filtered(event))) {
                return event;
            }
            continue;
        }
        xcb_generic_event_t* event = xcb_wait_for_event(connection_);
        if (!event) {
            EndLost();
        }
        if ((event = Filtered(event))) {
            return event;
        }
    }
}

xcb_generic_event_t* Connection::PollForEvent()
{
    while (!kept_.empty()) {
        xcb_generic_event_t* event = Filtered(kept_.front());
        kept_.pop_front();
        if (event) {
            return event;
        }
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event = Filtered(event))) {
            return event;
        }
    }
    EndIfLost();
    return nullptr;
}

void Connection::Report(const xcb_generic_error_t& error)
{
    if (gone_.contains(error.resource_id)) {
        return;
    }
    // A request repeated by a loop would otherwise fill the disk.
    if (!told_.emplace(error.error_code, error.major_code, error.minor_code).second) {
        return;
    }
    const char* name = CoreErrorName(error.error_code);
    const std::string kind = name ? name : "error " + std::to_string(error.error_code);
    if (error.major_code >= 128) {
        std::fprintf(stderr, "%s: X error: %s (request %d, minor %d)\n", program_.c_str(),
                     kind.c_str(), error.major_code, error.minor_code);
    } else {
        std::fprintf(stderr, "%s: X error: %s (request %d)\n", program_.c_str(), kind.c_str(),
                     error.major_code);
    }
}

void Connection::EndIfLost()
{
    if (xcb_connection_has_error(connection_)) {
        EndLost();
    }
}

void Connection::EndLost()
{
    std::fprintf(stderr, "%s: lost the connection to display %s\n", program_.c_str(),
                 displayName_.c_str());
    std::fflush(stderr);
    _exit(1); // nothing can be said to a server that is gone
}
