#include "platform/x11/RepliesAhead.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The extensions the toolkit and the libraries under it look up as a program starts (the
// screen resize extension, Xinerama, the rendering one for text, and the generic events one
// that the extension library registers with the first). xcb keeps their codes for the
// connection's life once asked.
xcb_extension_t extensions[] = {
    {"RANDR", 0}, {"Generic Event Extension", 0}, {"XINERAMA", 0}, {"RENDER", 0}};
xcb_extension_t& xinerama = extensions[2];

// Xinerama's two requests, sent raw: they have no fields of their own.
constexpr std::uint8_t xineramaIsActive = 4;
constexpr std::uint8_t xineramaQueryScreens = 5;

enum class Kind { Property, Coordinates, Attributes, Pointer, XineramaActive, XineramaScreens };

// A request as its caller gives it: the window, and the rest of its arguments.
struct Key {
    Kind kind;
    Window window = 0;
    long first = 0;  // a property's name; coordinates' destination window
    long second = 0; // a property's length; coordinates' x
    long third = 0;  // coordinates' y
    bool operator==(const Key&) const = default;
};

struct Asked {
    Key key;
    unsigned int sequences[2] = {0, 0};
    int requests = 1; // a window's attributes take two: its attributes and its geometry
    void* replies[2] = {nullptr, nullptr};
    bool fetched = false;
    bool failed = false;    // an error or a lost reply: the caller asks Xlib itself
    std::uint8_t error = 0; // the error's code, where the server answered with one
    // The screens and the pointer as they were at start: taken by the first call alone,
    // as later calls follow a change of them.
    bool once = false;
    bool taken = false;
};

struct State {
    Display* display = nullptr;
    xcb_connection_t* connection = nullptr;
    Atom wmCheck = 0;
    Atom netState = 0;
    Atom wmState = 0;
    // The window manager's check property names a window whose own check property names it
    // again: that second request waits for the first's reply.
    bool checkWindowAsked = false;
    std::vector<Asked> asked;
    // The events whose handling the replies asked are for: those read when they were asked.
    std::vector<XEvent> covered;

    // At the process's end, the replies taken from xcb (those not yet taken are still xcb's).
    ~State()
    {
        for (Asked& one : asked) {
            for (void* reply : one.replies) {
                std::free(reply);
            }
        }
    }
};
State state;

// The same event: copied whole from Xlib's queue each time, byte for byte.
bool Same(const XEvent& one, const XEvent& other)
{
    return std::memcmp(&one, &other, sizeof one) == 0;
}

Window Root() { return DefaultRootWindow(state.display); }

Asked* Find(Display* display, const Key& key)
{
    if (display != state.display || display == nullptr) {
        return nullptr;
    }
    const auto found = std::find_if(state.asked.begin(), state.asked.end(),
                                    [&](const Asked& asked) { return asked.key == key; });
    if (found == state.asked.end() || (found->once && found->taken)) {
        return nullptr;
    }
    found->taken = true;
    return &*found;
}

// Waiting for a reply, xcb reads the events that came before it into a queue of its own, which
// the toolkit's loop does not look at: it waits on the connection itself, and would sleep
// with events read. Handed to Xlib's queue, they are handled as every other.
void TakeEventsRead() { XEventsQueued(state.display, QueuedAfterReading); }

// Waits for the replies (most have come by the time they are taken) and keeps them for the
// turn; false where the server answered with an error.
bool Fetch(Asked& asked)
{
    if (!asked.fetched) {
        asked.fetched = true;
        for (int i = 0; i < asked.requests; ++i) {
            xcb_generic_error_t* error = nullptr;
            asked.replies[i] = xcb_wait_for_reply(state.connection, asked.sequences[i], &error);
            if (error != nullptr || asked.replies[i] == nullptr) {
                if (error != nullptr) {
                    asked.error = error->error_code;
                }
                std::free(error);
                asked.failed = true;
            }
        }
        TakeEventsRead();
    }
    return !asked.failed;
}

void Drop(Asked& asked)
{
    for (int i = 0; i < asked.requests; ++i) {
        if (asked.fetched) {
            std::free(asked.replies[i]);
        } else {
            xcb_discard_reply(state.connection, asked.sequences[i]);
        }
    }
}

unsigned int SendXinerama(std::uint8_t opcode)
{
    const xcb_protocol_request_t request{1, &xinerama, opcode, 0};
    std::uint32_t header = 0; // xcb writes the codes and the length
    // xcb_send_request uses the two entries before the ones it is given.
    iovec parts[3] = {{}, {}, {&header, sizeof header}};
    return xcb_send_request(state.connection, XCB_REQUEST_CHECKED, parts + 2, &request);
}

void Ask(const Key& key, bool once = false)
{
    Asked asked{key};
    asked.once = once;
    xcb_connection_t* c = state.connection;
    const auto window = static_cast<xcb_window_t>(key.window);
    switch (key.kind) {
    case Kind::Property:
        asked.sequences[0] =
            xcb_get_property(c, 0, window, static_cast<xcb_atom_t>(key.first),
                             XCB_GET_PROPERTY_TYPE_ANY, 0, static_cast<std::uint32_t>(key.second))
                .sequence;
        break;
    case Kind::Coordinates:
        asked.sequences[0] =
            xcb_translate_coordinates(c, window, static_cast<xcb_window_t>(key.first),
                                      static_cast<std::int16_t>(key.second),
                                      static_cast<std::int16_t>(key.third))
                .sequence;
        break;
    case Kind::Attributes:
        asked.requests = 2;
        asked.sequences[0] = xcb_get_window_attributes(c, window).sequence;
        asked.sequences[1] = xcb_get_geometry(c, window).sequence;
        break;
    case Kind::Pointer: asked.sequences[0] = xcb_query_pointer(c, window).sequence; break;
    case Kind::XineramaActive: asked.sequences[0] = SendXinerama(xineramaIsActive); break;
    case Kind::XineramaScreens: asked.sequences[0] = SendXinerama(xineramaQueryScreens); break;
    }
    state.asked.push_back(asked);
}

const xcb_query_extension_reply_t* ExtensionAsked(Display* display, const char* name)
{
    if (display != state.display || display == nullptr) {
        return nullptr;
    }
    for (xcb_extension_t& extension : extensions) {
        if (std::strcmp(extension.name, name) == 0) {
            const xcb_query_extension_reply_t* reply =
                xcb_get_extension_data(state.connection, &extension);
            TakeEventsRead();
            return reply;
        }
    }
    return nullptr;
}

// The check window is asked as soon as the root's property has come, whoever is called then.
void AskCheckWindow()
{
    if (state.checkWindowAsked || state.display == nullptr) {
        return;
    }
    const auto found = std::find_if(state.asked.begin(), state.asked.end(), [](const Asked& a) {
        return a.key == Key{Kind::Property, Root(), static_cast<long>(state.wmCheck), 64};
    });
    if (found == state.asked.end()) {
        return;
    }
    if (!found->fetched) {
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(state.connection, found->sequences[0], &found->replies[0], &error) ==
            0) {
            return; // not come yet
        }
        found->fetched = true;
        found->failed = error != nullptr || found->replies[0] == nullptr;
        if (error != nullptr) {
            found->error = error->error_code;
        }
        std::free(error);
    }
    state.checkWindowAsked = true;
    if (found->failed) {
        return;
    }
    const auto* reply = static_cast<const xcb_get_property_reply_t*>(found->replies[0]);
    if (reply->format == 32 && reply->value_len == 1) {
        const auto window = *static_cast<const std::uint32_t*>(
            xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
        Ask({Kind::Property, window, static_cast<long>(state.wmCheck), 64});
        xcb_flush(state.connection);
    }
}

// What the toolkit's handling of the event reads back (fl_handle): a window's states as they
// change, where a new frame put it, and where a move or resize left it; and the layer's: the
// minimized state, and whether a window manager redirects the root (on a first map).
void WantedFor(const XEvent& event, bool (*isProgramWindow)(XResourceId), std::vector<Key>& wanted)
{
    switch (event.type) {
    case PropertyNotify:
        if (event.xproperty.state == PropertyNewValue &&
            (event.xproperty.atom == state.netState || event.xproperty.atom == state.wmState) &&
            isProgramWindow(event.xproperty.window)) {
            wanted.push_back({Kind::Property, event.xproperty.window,
                              static_cast<long>(event.xproperty.atom), 64});
        }
        break;
    case ReparentNotify:
        if (isProgramWindow(event.xreparent.window)) {
            wanted.push_back({Kind::Coordinates, event.xreparent.parent, static_cast<long>(Root()),
                              event.xreparent.x, event.xreparent.y});
        }
        break;
    case ConfigureNotify:
        if (event.xconfigure.event == event.xconfigure.window &&
            isProgramWindow(event.xconfigure.window)) {
            wanted.push_back({Kind::Attributes, event.xconfigure.window});
            wanted.push_back(
                {Kind::Coordinates, event.xconfigure.window, static_cast<long>(Root()), 0, 0});
        }
        break;
    case MapNotify:
        if (isProgramWindow(event.xmap.window)) {
            wanted.push_back({Kind::Attributes, Root()});
        }
        break;
    default: break;
    }
}

Bool CollectQueued(Display*, XEvent* event, XPointer queued)
{
    reinterpret_cast<std::vector<XEvent>*>(queued)->push_back(*event);
    return False; // none is taken off the queue
}

template <class Function>
Function Xlibs(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

void RepliesAhead::AskAtStart(Display* display)
{
    state.display = display;
    state.connection = XGetXCBConnection(display);
    for (xcb_extension_t& extension : extensions) {
        xcb_prefetch_extension_data(state.connection, &extension);
    }
    // Where the pointer is decides the monitor of a display that covers one.
    Ask({Kind::Pointer, Root()}, true);
    xcb_flush(state.connection);
}

void RepliesAhead::AskWithAtoms(Display* display)
{
    if (display != state.display) {
        return;
    }
    // Interned already: these come from Xlib's cache.
    state.wmCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    state.netState = XInternAtom(display, "_NET_WM_STATE", False);
    state.wmState = XInternAtom(display, "WM_STATE", False);
    Ask({Kind::Property, Root(), static_cast<long>(state.wmCheck), 64});
    const xcb_query_extension_reply_t* screens =
        xcb_get_extension_data(state.connection, &xinerama);
    TakeEventsRead();
    if (screens != nullptr && screens->present) {
        Ask({Kind::XineramaActive}, true);
        Ask({Kind::XineramaScreens}, true);
    }
    xcb_flush(state.connection);
}

void RepliesAhead::AskForEvent(Display* display, const XEvent& event,
                               bool (*isProgramWindow)(XResourceId))
{
    if (display != state.display || display == nullptr) {
        return;
    }
    std::vector<Key> wanted;
    WantedFor(event, isProgramWindow, wanted);
    if (wanted.empty() ||
        std::any_of(state.covered.begin(), state.covered.end(),
                    [&](const XEvent& covered) { return Same(covered, event); })) {
        return;
    }
    // Read after the replies there are were asked: asked again, with the events read with it,
    // which are answered in the same round trip.
    std::vector<XEvent> queued;
    XEvent unused;
    XCheckIfEvent(display, &unused, &CollectQueued, reinterpret_cast<XPointer>(&queued));
    state.covered.assign(1, event);
    state.covered.insert(state.covered.end(), queued.begin(), queued.end());
    for (const XEvent& next : queued) {
        WantedFor(next, isProgramWindow, wanted);
    }
    std::vector<Key> asking;
    for (const Key& key : wanted) {
        if (std::find(asking.begin(), asking.end(), key) == asking.end()) {
            asking.push_back(key);
        }
    }
    for (const Key& key : asking) {
        std::erase_if(state.asked, [&](Asked& asked) {
            const bool old = asked.key == key;
            if (old) {
                Drop(asked);
            }
            return old;
        });
        Ask(key);
    }
    xcb_flush(state.connection);
}

void RepliesAhead::EndTurn()
{
    state.covered.clear();
    for (Asked& asked : state.asked) {
        Drop(asked);
    }
    state.asked.clear();
}

// Xlib's calls, in front of Xlib's own. Each takes a reply asked ahead where one matches it
// and has come without an error; otherwise it is Xlib's call as before.

extern "C" Bool XQueryExtension(Display* display, _Xconst char* name, int* major, int* event,
                                int* error)
{
    static const auto xlibs = Xlibs<decltype(&XQueryExtension)>("XQueryExtension");
    if (const xcb_query_extension_reply_t* reply = ExtensionAsked(display, name)) {
        *major = reply->major_opcode;
        *event = reply->first_event;
        *error = reply->first_error;
        return reply->present;
    }
    return xlibs(display, name, major, event, error);
}

// The toolkit uses the fixes extension for one thing: notes of other clients taking the
// clipboard, which no program reads (they have no clipboard). With it, every top-level
// window it makes asks for those notes, and the first such request waits for the extension's
// version while the window's start holds the server. So it is told the extension is missing,
// as on a server without it: it then asks for no such notes, and the server sends none.
extern "C" Bool XFixesQueryExtension(Display*, int*, int*) { return False; }

extern "C" int XGetWindowProperty(Display* display, Window window, Atom property, long offset,
                                  long length, Bool remove, Atom type, Atom* actualType,
                                  int* actualFormat, unsigned long* count, unsigned long* after,
                                  unsigned char** data)
{
    static const auto xlibs = Xlibs<decltype(&XGetWindowProperty)>("XGetWindowProperty");
    AskCheckWindow();
    const bool plain = offset == 0 && !remove && type == AnyPropertyType;
    const Key key{Kind::Property, window, static_cast<long>(property), length};
    Asked* asked = plain ? Find(display, key) : nullptr;
    // A window manager that was killed leaves its check on the root, naming a window that is
    // gone: read through xcb, whose errors come back here, so that it reads as no check at
    // all, as where no window manager ever ran, rather than as an error of the program.
    const bool checkWindow = display == state.display && display != nullptr &&
                             property == state.wmCheck && window != Root();
    if (asked == nullptr && plain && checkWindow) {
        Ask(key);
        asked = Find(display, key);
    }
    if (asked != nullptr && !Fetch(*asked) && checkWindow && asked->error == BadWindow) {
        *actualType = None;
        *actualFormat = 0;
        *count = 0;
        *after = 0;
        *data = nullptr;
        return Success;
    }
    if (asked != nullptr && Fetch(*asked)) {
        auto* reply = static_cast<xcb_get_property_reply_t*>(asked->replies[0]);
        const unsigned long items = reply->value_len;
        const void* value = xcb_get_property_value(reply);
        // As Xlib gives them: 16- and 32-bit items widened to short and long (the latter
        // sign-extended, as Xlib reads them), and a terminating zero after the items.
        std::size_t size = 0;
        switch (reply->format) {
        case 0: size = 0; break;
        case 8: size = items; break;
        case 16: size = items * sizeof(short); break;
        case 32: size = items * sizeof(long); break;
        default:
            return xlibs(display, window, property, offset, length, remove, type, actualType,
                         actualFormat, count, after, data);
        }
        *data = nullptr;
        if (reply->type != XCB_NONE) {
            auto* bytes = static_cast<unsigned char*>(std::malloc(size + 1));
            if (bytes == nullptr) {
                return BadAlloc;
            }
            for (unsigned long i = 0; i < items; ++i) {
                if (reply->format == 8) {
                    bytes[i] = static_cast<const std::uint8_t*>(value)[i];
                } else if (reply->format == 16) {
                    reinterpret_cast<short*>(bytes)[i] =
                        static_cast<short>(static_cast<const std::uint16_t*>(value)[i]);
                } else {
                    reinterpret_cast<long*>(bytes)[i] =
                        static_cast<std::int32_t>(static_cast<const std::uint32_t*>(value)[i]);
                }
            }
            bytes[size] = '\0';
            *data = bytes;
        }
        *actualType = reply->type;
        *actualFormat = reply->format;
        *count = items;
        *after = reply->bytes_after;
        return Success;
    }
    return xlibs(display, window, property, offset, length, remove, type, actualType, actualFormat,
                 count, after, data);
}

extern "C" Bool XTranslateCoordinates(Display* display, Window from, Window to, int x, int y,
                                      int* toX, int* toY, Window* child)
{
    static const auto xlibs = Xlibs<decltype(&XTranslateCoordinates)>("XTranslateCoordinates");
    AskCheckWindow();
    if (Asked* asked = Find(display, {Kind::Coordinates, from, static_cast<long>(to), x, y});
        asked != nullptr && Fetch(*asked)) {
        const auto* reply =
            static_cast<const xcb_translate_coordinates_reply_t*>(asked->replies[0]);
        *toX = reply->dst_x;
        *toY = reply->dst_y;
        *child = reply->child;
        return reply->same_screen;
    }
    return xlibs(display, from, to, x, y, toX, toY, child);
}

namespace {

Visual* VisualOf(Display* display, VisualID id)
{
    for (int s = 0; s < ScreenCount(display); ++s) {
        const Screen* screen = ScreenOfDisplay(display, s);
        for (int d = 0; d < screen->ndepths; ++d) {
            const Depth& depth = screen->depths[d];
            for (int v = 0; v < depth.nvisuals; ++v) {
                if (depth.visuals[v].visualid == id) {
                    return &depth.visuals[v];
                }
            }
        }
    }
    return nullptr;
}

Screen* ScreenWithRoot(Display* display, Window root)
{
    for (int s = 0; s < ScreenCount(display); ++s) {
        if (RootWindow(display, s) == root) {
            return ScreenOfDisplay(display, s);
        }
    }
    return nullptr;
}

} // namespace

extern "C" Status XGetWindowAttributes(Display* display, Window window,
                                       XWindowAttributes* attributes)
{
    static const auto xlibs = Xlibs<decltype(&XGetWindowAttributes)>("XGetWindowAttributes");
    AskCheckWindow();
    if (Asked* asked = Find(display, {Kind::Attributes, window});
        asked != nullptr && Fetch(*asked)) {
        const auto* kept = static_cast<const xcb_get_window_attributes_reply_t*>(asked->replies[0]);
        const auto* place = static_cast<const xcb_get_geometry_reply_t*>(asked->replies[1]);
        *attributes = XWindowAttributes{};
        attributes->x = place->x;
        attributes->y = place->y;
        attributes->width = place->width;
        attributes->height = place->height;
        attributes->border_width = place->border_width;
        attributes->depth = place->depth;
        attributes->visual = VisualOf(display, kept->visual);
        attributes->root = place->root;
        attributes->c_class = kept->_class;
        attributes->bit_gravity = kept->bit_gravity;
        attributes->win_gravity = kept->win_gravity;
        attributes->backing_store = kept->backing_store;
        attributes->backing_planes = kept->backing_planes;
        attributes->backing_pixel = kept->backing_pixel;
        attributes->save_under = kept->save_under;
        attributes->colormap = kept->colormap;
        attributes->map_installed = kept->map_is_installed;
        attributes->map_state = kept->map_state;
        attributes->all_event_masks = kept->all_event_masks;
        attributes->your_event_mask = kept->your_event_mask;
        attributes->do_not_propagate_mask = kept->do_not_propagate_mask;
        attributes->override_redirect = kept->override_redirect;
        attributes->screen = ScreenWithRoot(display, place->root);
        return 1;
    }
    return xlibs(display, window, attributes);
}

extern "C" Bool XQueryPointer(Display* display, Window window, Window* root, Window* child,
                              int* rootX, int* rootY, int* windowX, int* windowY,
                              unsigned int* mask)
{
    static const auto xlibs = Xlibs<decltype(&XQueryPointer)>("XQueryPointer");
    AskCheckWindow();
    if (Asked* asked = Find(display, {Kind::Pointer, window}); asked != nullptr && Fetch(*asked)) {
        const auto* reply = static_cast<const xcb_query_pointer_reply_t*>(asked->replies[0]);
        *root = reply->root;
        *child = reply->child;
        *rootX = reply->root_x;
        *rootY = reply->root_y;
        *windowX = reply->win_x;
        *windowY = reply->win_y;
        *mask = reply->mask;
        return reply->same_screen;
    }
    return xlibs(display, window, root, child, rootX, rootY, windowX, windowY, mask);
}

namespace {

// Xinerama's own type, as its library gives the screens.
struct XineramaScreen {
    int screen_number;
    short x_org;
    short y_org;
    short width;
    short height;
};

// Xinerama's replies on the wire: the state or the count at their ninth byte, the screens
// (x, y, width, height, 16 bits each) after the 32-byte header.
std::uint32_t WordAt(const void* reply, std::size_t offset)
{
    std::uint32_t word = 0;
    std::memcpy(&word, static_cast<const char*>(reply) + offset, sizeof word);
    return word;
}

} // namespace

extern "C" Bool XineramaIsActive(Display* display)
{
    using Function = Bool (*)(Display*);
    static const auto xlibs = Xlibs<Function>("XineramaIsActive");
    AskCheckWindow();
    if (Asked* asked = Find(display, {Kind::XineramaActive}); asked != nullptr && Fetch(*asked)) {
        return WordAt(asked->replies[0], 8) != 0;
    }
    return xlibs != nullptr && xlibs(display); // without Xinerama's library, as without it
}

extern "C" XineramaScreen* XineramaQueryScreens(Display* display, int* number)
{
    using Function = XineramaScreen* (*)(Display*, int*);
    static const auto xlibs = Xlibs<Function>("XineramaQueryScreens");
    AskCheckWindow();
    if (Asked* asked = Find(display, {Kind::XineramaScreens}); asked != nullptr && Fetch(*asked)) {
        const void* reply = asked->replies[0];
        const std::uint32_t count = WordAt(reply, 8);
        *number = 0;
        if (count == 0) {
            return nullptr;
        }
        auto* screens = static_cast<XineramaScreen*>(std::malloc(count * sizeof(XineramaScreen)));
        if (screens == nullptr) {
            return nullptr;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::int16_t fields[4];
            std::memcpy(fields, static_cast<const char*>(reply) + 32 + i * sizeof fields,
                        sizeof fields);
            screens[i] = {static_cast<int>(i), fields[0], fields[1], fields[2], fields[3]};
        }
        *number = static_cast<int>(count);
        return screens;
    }
    return xlibs != nullptr ? xlibs(display, number) : nullptr;
}
