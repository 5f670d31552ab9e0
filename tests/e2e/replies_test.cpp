// The replies the layer asks ahead (RepliesAhead), taken by Xlib's calls, against Xlib's own
// answers to the same calls, on a server of the test's own with two monitors: the same answer,
// given without a request, and never one asked before the event it is read for.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "harness/VirtualDisplay.h"
#include "platform/x11/RepliesAhead.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace e2e;

// Gives the definition that comes after this program's own in the loader's search order, so Xlib's
// call rather than the layer's of the same name. Nothing checks the cast: the caller must name the
// exact function type, hence decltype of the declared call at each use.
template <class Function>
Function Xlibs(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Laid out as libXinerama's own screen record. The library's array is read through this type too,
// so the order and the widths of the fields must stay as they are.
struct ScreenInfo {
    int screen_number;
    short x_org;
    short y_org;
    short width;
    short height;
};

// Xinerama's calls, which the layer defines in front of its library's.
extern "C" Bool XineramaIsActive(Display* display);
// With C linkage the linker matches the name alone, so a parameter or result type that differs
// from the definition would go unnoticed.
extern "C" ScreenInfo* XineramaQueryScreens(Display* display, int* number);

// The window test handed to AskForEvent: it accepts any id, so no event here is turned down for
// its window.
bool ProgramWindow(XResourceId) { return true; }

// Calls whichever reader it is given and writes down everything that came back, so that two
// readers' answers compare as plain strings. It reads from the start of the property, at most 64
// four-byte units (256 bytes), of any type, and leaves the property in place.
std::string PropertyAsRead(decltype(&XGetWindowProperty) read, Display* display, Window window,
                           Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = read(display, window, property, 0, 64, False, AnyPropertyType, &type,
                            &format, &count, &after, &data);
    std::ostringstream text;
    text << "status " << status << " type " << type << " format " << format << " items " << count
         << " after " << after << " data";
    // The size in the client's memory, not on the wire: Xlib gives 32-bit items as longs, so three
    // of them take 24 bytes where a long has 8. A missing property has format 0 and falls to the
    // last branch with a count of 0.
    const std::size_t size = format == 32   ? count * sizeof(long)
                             : format == 16 ? count * sizeof(short)
                                            : count;
    if (data == nullptr) {
        text << " none";
    } else {
        // Runs one byte past the items. For an empty property size is 0 and the text is a single
        // 0, which tells it from a missing one, written as none.
        for (std::size_t i = 0; i <= size; ++i) { // with the terminating zero
            text << " " << static_cast<int>(data[i]);
        }
        // Both readers' data is released this way, so a served reply must be memory that XFree can
        // take.
        XFree(data);
    }
    return text.str();
}

// The visual and the screen are written as pointers, so two answers match only if both point to
// the same structures of the connection. The event mask is the calling client's own, another
// reason to read both answers through one display.
std::string AttributesAsRead(decltype(&XGetWindowAttributes) read, Display* display, Window window)
{
    // Zeroed, so that fields a failed call leaves alone read the same each time.
    XWindowAttributes a{};
    const Status status = read(display, window, &a);
    std::ostringstream text;
    text << "status " << status << " place " << a.width << "x" << a.height << "+" << a.x << "+"
         << a.y << " border " << a.border_width << " depth " << a.depth << " visual " << a.visual
         << " root " << a.root << " class " << a.c_class << " gravity " << a.bit_gravity << "/"
         << a.win_gravity << " backing " << a.backing_store << "/" << a.backing_planes << "/"
         << a.backing_pixel << " save under " << a.save_under << " colormap " << a.colormap
         << " installed " << a.map_installed << " map state " << a.map_state << " masks "
         << a.all_event_masks << "/" << a.your_event_mask << "/" << a.do_not_propagate_mask
         << " override " << a.override_redirect << " screen " << a.screen;
    return text.str();
}

// Writes down the result, the translated point and the child of the target window at that point.
// The outputs start at zero, so one left unset shows as 0.
std::string CoordinatesAsRead(decltype(&XTranslateCoordinates) read, Display* display, Window from,
                              Window to, int x, int y)
{
    int toX = 0;
    int toY = 0;
    Window child = 0;
    const Bool same = read(display, from, to, x, y, &toX, &toY, &child);
    std::ostringstream text;
    text << "same screen " << same << " at " << toX << "," << toY << " child " << child;
    return text.str();
}

// Each test gets a server and a connection of its own. The usual course is to change something on
// the server, hand AskForEvent an event that tells of it, read through the layer, then read
// through Xlib and compare.
class RepliesAheadTest : public testing::Test {
protected:
    void SetUp() override
    {
        display = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(display, nullptr);
        root = DefaultRootWindow(display);
        // The start's replies are asked here, before any test body runs, so the first test can
        // expect them to be served. The atom is interned between the two asks.
        RepliesAhead::AskAtStart(display);
        netState = XInternAtom(display, "_NET_WM_STATE", False);
        RepliesAhead::AskWithAtoms(display);
        window = XCreateSimpleWindow(display, root, 10, 20, 200, 100, 0, 0, 0);
        XSync(display, False);
    }
    void TearDown() override
    {
        // GoogleTest runs this even when the assertion in SetUp failed, hence the null check
        // below. The turn ends while the connection is still open.
        RepliesAhead::EndTurn();
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }

    // Whether the call was answered with no request of Xlib's. Xlib counts the requests sent
    // through xcb (those asked ahead) at its own next request: the sync brings it up to date.
    template <class Call>
    bool WithoutRequest(Call call)
    {
        XSync(display, False);
        // NextRequest is the serial the next request will get, so it stays the same across the
        // call exactly when Xlib issued nothing.
        const unsigned long before = NextRequest(display);
        call();
        return NextRequest(display) == before;
    }

    // Builds an event by hand, as if it had been read from the connection. It is passed straight
    // to the layer and never sent to the server; fields of the particular type are left zero for
    // the caller to fill.
    XEvent Event(int type, Window of)
    {
        XEvent event{};
        event.type = type;
        event.xany.display = display;
        event.xany.window = of;
        event.xany.serial = NextRequest(display);
        return event;
    }
    XEvent StateChanged()
    {
        XEvent event = Event(PropertyNotify, window);
        event.xproperty.atom = netState;
        event.xproperty.state = PropertyNewValue;
        event.xproperty.time = ++time; // each change its own event
        return event;
    }

    // Returns what the layer's call gave, and through the reference whether it did so without a
    // request. The flag is overwritten at each call.
    std::string ServedProperty(bool& withoutRequest)
    {
        std::string read;
        withoutRequest = WithoutRequest(
            [&] { read = PropertyAsRead(&XGetWindowProperty, display, window, netState); });
        return read;
    }
    // The yardstick: the same read through Xlib's own function. It does send a request, so it
    // stays outside WithoutRequest.
    std::string XlibsProperty()
    {
        return PropertyAsRead(Xlibs<decltype(&XGetWindowProperty)>("XGetWindowProperty"), display,
                              window, netState);
    }

    // With no window manager, nothing but the test reparents its window or writes its state
    // property. The second monitor stands directly right of the first, at x 640.
    VirtualDisplay server{{.windowManager = false,
                           .monitors = {{.width = 640, .height = 480, .primary = true},
                                        {.x = 640, .width = 400, .height = 300}}}};
    Display* display = nullptr;
    Window root = 0;
    Window window = 0;
    Atom netState = 0;
    // A made-up clock for the property events: the first carries 1, the second 2.
    Time time = 0;
};

TEST_F(RepliesAheadTest, TheStartsAnswersAreTheServers)
{
    // The three numbers compared are the extension's major opcode, first event and first error.
    for (const char* name : {"RANDR", "XINERAMA", "RENDER", "Generic Event Extension"}) {
        SCOPED_TRACE(name);
        int served[3] = {};
        Bool servedPresent = False;
        EXPECT_TRUE(WithoutRequest([&] {
            servedPresent = XQueryExtension(display, name, &served[0], &served[1], &served[2]);
        }));
        int xlibs[3] = {};
        const Bool xlibsPresent = Xlibs<decltype(&XQueryExtension)>("XQueryExtension")(
            display, name, &xlibs[0], &xlibs[1], &xlibs[2]);
        EXPECT_EQ(servedPresent, xlibsPresent);
        EXPECT_EQ(std::vector<int>(served, served + 3), std::vector<int>(xlibs, xlibs + 3));
    }

    // Xinerama's own library, as the toolkit has it.
    void* library = dlopen("libXinerama.so.1", RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // Looked up through the library's handle, which searches that library and what it depends on,
    // and so passes by the layer's functions of the same name in this program.
    const auto isActive = reinterpret_cast<Bool (*)(Display*)>(dlsym(library, "XineramaIsActive"));
    const auto queryScreens =
        reinterpret_cast<ScreenInfo* (*)(Display*, int*)>(dlsym(library, "XineramaQueryScreens"));
    // The count starts at -1, so a query that never sets it shows as -1 screens and the loop does
    // not run.
    const auto screensAsRead = [&](ScreenInfo* (*query)(Display*, int*)) {
        int count = -1;
        ScreenInfo* screens = query(display, &count);
        std::ostringstream text;
        text << count << " screens:";
        for (int i = 0; i < count; ++i) {
            text << " " << screens[i].screen_number << ": " << screens[i].width << "x"
                 << screens[i].height << "+" << screens[i].x_org << "+" << screens[i].y_org;
        }
        XFree(screens);
        return text.str();
    };
    Bool active = False;
    EXPECT_TRUE(WithoutRequest([&] { active = XineramaIsActive(display); }));
    EXPECT_EQ(active, isActive(display));
    std::string screens;
    EXPECT_TRUE(WithoutRequest([&] { screens = screensAsRead(&XineramaQueryScreens); }));
    EXPECT_EQ(screens, screensAsRead(queryScreens));
    // A fixed text beside the comparison, so that two equal but wrong answers would still fail. It
    // follows from the monitors given to the server above.
    EXPECT_EQ(screens, "2 screens: 0: 640x480+0+0 1: 400x300+640+0");
    // Later calls follow a change of the monitors: asked of the server.
    EXPECT_FALSE(WithoutRequest([&] { screensAsRead(&XineramaQueryScreens); }));

    Window servedRoot = 0;
    Window servedChild = 0;
    int served[4] = {};
    unsigned servedMask = 0;
    // Nothing in the test moves the pointer between this query and Xlib's, so the two can be
    // compared. The four numbers are its place on the root and its place in the window asked
    // about.
    EXPECT_TRUE(WithoutRequest([&] {
        XQueryPointer(display, root, &servedRoot, &servedChild, &served[0], &served[1], &served[2],
                      &served[3], &servedMask);
    }));
    Window xlibsRoot = 0;
    Window xlibsChild = 0;
    int xlibs[4] = {};
    unsigned xlibsMask = 0;
    Xlibs<decltype(&XQueryPointer)>("XQueryPointer")(display, root, &xlibsRoot, &xlibsChild,
                                                     &xlibs[0], &xlibs[1], &xlibs[2], &xlibs[3],
                                                     &xlibsMask);
    EXPECT_EQ(servedRoot, xlibsRoot);
    EXPECT_EQ(servedChild, xlibsChild);
    EXPECT_EQ(std::vector<int>(served, served + 4), std::vector<int>(xlibs, xlibs + 4));
    EXPECT_EQ(servedMask, xlibsMask);
}

// A property as Xlib gives it: 16- and 32-bit items widened (32-bit ones sign-extended), a
// zero after them, none for a missing property.
TEST_F(RepliesAheadTest, AStateReadForItsEventIsXlibsReading)
{
    // Where a long has 64 bits the first item is 4294967295 here, but 32 bits travel and come back
    // sign-extended as -1: eight bytes of 255 in the text. A reader that filled up with zeros
    // would show four.
    const long thirtyTwo[] = {static_cast<long>(0xFFFFFFFF), 7, static_cast<long>(XA_ATOM)};
    const short sixteen[] = {-1, 3};
    // The array has four bytes, but three are sent, so the zero read after them comes from the
    // reader and not from the property.
    const char eight[] = "abc";
    struct Case {
        const char* what;
        int format;
        const void* data;
        int items;
    };
    const Case cases[] = {
        {"32-bit items", 32, thirtyTwo, 3},
        {"16-bit items", 16, sixteen, 2},
        {"bytes", 8, eight, 3},
        {"empty", 32, thirtyTwo, 0},
        {"missing", 0, nullptr, 0},
    };
    // The order matters for the last case: the empty property set before it still exists, so there
    // is something to delete.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.format == 0) {
            XDeleteProperty(display, window, netState);
        } else {
            // For format 32 Xlib takes an array of longs, whatever their size, which is why the
            // items above are not ints.
            XChangeProperty(display, window, netState, XA_ATOM, c.format, PropModeReplace,
                            static_cast<const unsigned char*>(c.data), c.items);
        }
        XSync(display, False);
        RepliesAhead::AskForEvent(display, StateChanged(), &ProgramWindow);
        bool withoutRequest = false;
        const std::string served = ServedProperty(withoutRequest);
        EXPECT_TRUE(withoutRequest);
        EXPECT_EQ(served, XlibsProperty());
        // Drops the reply before the next case, which must be answered from its own ask.
        RepliesAhead::EndTurn();
    }
}

TEST_F(RepliesAheadTest, APlaceReadForItsEventIsXlibsReading)
{
    // Plays the part of a window manager's frame. Without borders, the window at 3,4 inside a
    // frame at 30,40 has its corner at 33,44 on the root.
    const Window frame = XCreateSimpleWindow(display, root, 30, 40, 300, 200, 0, 0, 0);
    XReparentWindow(display, window, frame, 3, 4);
    XMapWindow(display, frame);
    XMapWindow(display, window);
    XSync(display, False);
    const auto translate = Xlibs<decltype(&XTranslateCoordinates)>("XTranslateCoordinates");
    const auto attributes = Xlibs<decltype(&XGetWindowAttributes)>("XGetWindowAttributes");

    // The events are written by hand, since the test selects none on these windows. This one
    // carries the new parent and the place in it, the very coordinates translated first below.
    XEvent reparented = Event(ReparentNotify, window);
    reparented.xreparent.event = window;
    reparented.xreparent.window = window;
    reparented.xreparent.parent = frame;
    reparented.xreparent.x = 3;
    reparented.xreparent.y = 4;
    XEvent configured = Event(ConfigureNotify, window);
    configured.xconfigure.event = window;
    configured.xconfigure.window = window;
    configured.xconfigure.width = 200;
    XEvent mapped = Event(MapNotify, window);
    mapped.xmap.event = window;
    mapped.xmap.window = window;
    // All three are asked for in one turn before anything is read, so the replies for one event
    // must outlast the asks for the next.
    for (const XEvent& event : {reparented, configured, mapped}) {
        RepliesAhead::AskForEvent(display, event, &ProgramWindow);
    }

    std::string served;
    EXPECT_TRUE(WithoutRequest(
        [&] { served = CoordinatesAsRead(&XTranslateCoordinates, display, frame, root, 3, 4); }));
    EXPECT_EQ(served, CoordinatesAsRead(translate, display, frame, root, 3, 4));
    EXPECT_TRUE(WithoutRequest(
        [&] { served = CoordinatesAsRead(&XTranslateCoordinates, display, window, root, 0, 0); }));
    EXPECT_EQ(served, CoordinatesAsRead(translate, display, window, root, 0, 0));
    // The child is the frame, not the window, because the translation names the root's direct
    // child at that point.
    EXPECT_EQ(served, "same screen 1 at 33,44 child " + std::to_string(frame));
    for (const Window of : {window, root}) {
        SCOPED_TRACE(of == root ? "the root" : "the window");
        EXPECT_TRUE(
            WithoutRequest([&] { served = AttributesAsRead(&XGetWindowAttributes, display, of); }));
        EXPECT_EQ(served, AttributesAsRead(attributes, display, of));
    }
    // Other coordinates than the event's are asked of the server.
    EXPECT_FALSE(WithoutRequest(
        [&] { CoordinatesAsRead(&XTranslateCoordinates, display, window, root, 1, 0); }));
}

// Events come while the toolkit handles those read before them: a reply asked for the first
// would tell the second what was true before it.
TEST_F(RepliesAheadTest, AnEventReadLaterIsAnsweredAnew)
{
    // The number stands in for an atom and need not name one, as the server does not look into
    // property data. The sync has the change in force before anything is asked.
    const auto setState = [&](long state) {
        XChangeProperty(display, window, netState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&state), 1);
        XSync(display, False);
    };
    setState(1);
    RepliesAhead::AskForEvent(display, StateChanged(), &ProgramWindow);
    bool withoutRequest = false;
    const std::string first = ServedProperty(withoutRequest);
    EXPECT_TRUE(withoutRequest);
    EXPECT_EQ(first, XlibsProperty());

    setState(2);
    // No turn has ended since the first ask, so the reply to that one could still be at hand. This
    // event has a later time, and the read must give 2, not 1.
    RepliesAhead::AskForEvent(display, StateChanged(), &ProgramWindow);
    const std::string second = ServedProperty(withoutRequest);
    EXPECT_TRUE(withoutRequest);
    EXPECT_EQ(second, XlibsProperty());
    // Guards the comparison above: the two states really do read differently, so a stale reply
    // could not have passed.
    EXPECT_NE(second, first);

    // Nothing is kept past the turn: read after it, the property is asked of the server.
    RepliesAhead::EndTurn();
    // No event is announced for this change, so the read has no reply waiting and goes to the
    // server, where it finds 3.
    setState(3);
    const std::string third = ServedProperty(withoutRequest);
    EXPECT_FALSE(withoutRequest);
    EXPECT_EQ(third, XlibsProperty());
}

} // namespace
