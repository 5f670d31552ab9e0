// The screen changes size while each program runs. The harness's virtual server has one
// fixed size, so these tests run a nested X server that can change its size through RandR
// (Xephyr, shown in a window of the harness's server), with the window manager on it. The
// window manager gives full-screen and maximized windows the new size; the displays draw at
// that size from their next step, the menu programs centre their figures in it and paint
// all over it, and nothing crashes.

#include "tests/e2e/robustness_support.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

namespace robustness {
namespace {

// A nested X server with openbox, on the harness's server, and a connection to it.
class NestedScreen {
public:
    NestedScreen(const VirtualDisplay& host, Size size)
    {
        const auto xephyr = FindExecutable("Xephyr");
        if (!xephyr) {
            Fail("Xephyr is not installed: the screen tests need it (apt-get install xserver-xephyr)");
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            Fail(std::string("pipe2: ") + strerror(errno));
        }
        server_.emplace(*xephyr,
                        LaunchOptions{.args = {"-displayfd", std::to_string(fds[1]), "-screen",
                                               std::to_string(size.width) + "x" +
                                                   std::to_string(size.height),
                                               "-dpi", "96", "-nolisten", "tcp"},
                                      .display = host.Name(),
                                      .inheritedFd = fds[1]});
        close(fds[1]);
        name_ = ":" + ReadLine(fds[0]);
        close(fds[0]);
        WaitUntil([&] { return (dpy_ = XOpenDisplay(name_.c_str())) != nullptr; },
                  "a connection to the nested server " + name_);
        windowManager_.emplace("openbox", LaunchOptions{.args = {"--sm-disable"}, .display = name_});
        WaitUntil([&] { return WindowManagerManages(); }, "openbox on the nested server", DefaultTimeout(),
                  [&] { return "; openbox's stderr:\n" + windowManager_->Stderr(); });
    }
    ~NestedScreen()
    {
        if (dpy_ != nullptr) {
            XCloseDisplay(dpy_);
        }
        if (windowManager_) {
            windowManager_->Terminate(2s);
        }
        if (server_) {
            server_->Terminate(3s);
        }
    }
    NestedScreen(const NestedScreen&) = delete;
    NestedScreen& operator=(const NestedScreen&) = delete;

    const std::string& Name() const { return name_; }
    Window Root() const { return DefaultRootWindow(dpy_); }

    ChildProcess Launch(const std::string& program) const
    {
        return ChildProcess(program, LaunchOptions{.display = name_});
    }

    // The screen's new size, as a user's display settings would set it.
    void ChangeSize(Size size) const
    {
        ChildProcess xrandr("xrandr", LaunchOptions{.args = {"-s", std::to_string(size.width) + "x" +
                                                                       std::to_string(size.height)},
                                                    .display = name_});
        const ExitStatus status = xrandr.WaitExit();
        if (status != ExitStatus::Exited(0)) {
            Fail("xrandr -s failed (" + status.Describe() + "): " + xrandr.Stderr());
        }
        WaitUntil([&] { return ScreenSize() == size; }, "the nested screen at its new size");
    }

    Size ScreenSize() const
    {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy_, Root(), &a);
        return {a.width, a.height};
    }

    // The last mapped client whose name is `name`, waiting for one.
    Window WaitForWindow(const std::string& caption) const
    {
        Window found = 0;
        WaitUntil(
            [&] {
                found = 0;
                for (Window w : Clients()) {
                    if (NameOf(w) == caption && Viewable(w)) {
                        found = w;
                    }
                }
                return found != 0;
            },
            "a window named \"" + caption + "\" on the nested server");
        return found;
    }

    int Count(const std::string& caption) const
    {
        int count = 0;
        for (Window w : Clients()) {
            count += NameOf(w) == caption ? 1 : 0;
        }
        return count;
    }

    // The client area in root coordinates.
    Rect Geometry(Window window) const
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy_, window, &a)) {
            Fail("the window is gone");
        }
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(dpy_, window, Root(), 0, 0, &x, &y, &child);
        return {x, y, a.width, a.height};
    }

    template <class Predicate>
    Rect WaitForGeometry(Window window, Predicate holds, const std::string& what) const
    {
        Rect last;
        WaitUntil([&] { return holds(last = Geometry(window)); }, what, DefaultTimeout(), [&] {
            std::ostringstream out;
            out << "; last geometry " << last;
            return out.str();
        });
        return last;
    }

    Image Grab(Rect area) const
    {
        XImage* image = XGetImage(dpy_, Root(), area.x, area.y, static_cast<unsigned>(area.width),
                                  static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            Fail("XGetImage failed on the nested server");
        }
        std::vector<Rgb> pixels;
        pixels.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                pixels.push_back({static_cast<std::uint8_t>((p & image->red_mask) >> 16),
                                  static_cast<std::uint8_t>((p & image->green_mask) >> 8),
                                  static_cast<std::uint8_t>(p & image->blue_mask)});
            }
        }
        XDestroyImage(image);
        return Image(area, std::move(pixels));
    }

    Image WaitForPicture(Rect area, const std::function<bool(const Image&)>& holds,
                         const std::string& what, Duration timeout = DefaultTimeout()) const
    {
        Image last;
        WaitUntil([&] { return holds(last = Grab(area)); }, what, timeout);
        return last;
    }

    Image WaitUntilStill(Rect area, Duration quiet, Duration timeout) const
    {
        Image last = Grab(area);
        auto since = std::chrono::steady_clock::now();
        WaitUntil(
            [&] {
                Image now = Grab(area);
                if (now != last) {
                    last = std::move(now);
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since >= quiet;
            },
            "the nested screen to stay still", timeout);
        return last;
    }

    // Input through XTest, each event taken by the server before the next.
    void Key(unsigned long keysym, bool down) const
    {
        XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, keysym), down ? True : False, CurrentTime);
        XSync(dpy_, False);
    }
    void Tap(unsigned long keysym) const
    {
        Key(keysym, true);
        Key(keysym, false);
    }
    void AltTap(unsigned long keysym) const
    {
        Key(XK_Alt_L, true);
        Tap(keysym);
        Key(XK_Alt_L, false);
    }
    void MoveTo(Point p) const
    {
        XTestFakeMotionEvent(dpy_, -1, p.x, p.y, CurrentTime);
        XSync(dpy_, False);
        std::this_thread::sleep_for(kMotionInterval);
    }
    void Button(bool down) const
    {
        XTestFakeButtonEvent(dpy_, 1, down ? True : False, CurrentTime);
        XSync(dpy_, False);
    }
    void ClickAt(Point p) const
    {
        MoveTo(p);
        Button(true);
        Button(false);
    }
    void CloseRequest(Window window) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, window, False, NoEventMask, &event);
        XSync(dpy_, False);
    }
    // One of the toolkit's dropdowns: an override-redirect window shown on the root.
    bool DropdownShown() const
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        bool shown = false;
        if (XQueryTree(dpy_, Root(), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !shown; ++i) {
                XWindowAttributes a{};
                shown = XGetWindowAttributes(dpy_, children[i], &a) && a.override_redirect &&
                        a.map_state == IsViewable && a.x >= 0 && a.y >= 0 && a.width > 1;
            }
            XFree(children);
        }
        return shown;
    }
    Window ActiveWindow() const
    {
        const auto active = Longs(Root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return active && !active->empty() ? (*active)[0] : 0;
    }

private:
    std::string ReadLine(int fd) const
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + DefaultTimeout();
        while (text.find('\n') == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                Fail("Xephyr reported no display; its stderr:\n" + server_->Stderr());
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            char buffer[32];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                Fail("Xephyr ended before reporting a display; its stderr:\n" + server_->Stderr());
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text.substr(0, text.find('\n'));
    }

    std::optional<std::vector<unsigned long>> Longs(Window window, const char* property,
                                                    Atom type) const
    {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy_, window, XInternAtom(dpy_, property, False), 0, 4096, False,
                               type, &actual, &format, &count, &after, &data) != Success ||
            data == nullptr) {
            return std::nullopt;
        }
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        std::vector<unsigned long> result(values, values + count);
        XFree(data);
        return result;
    }

    std::vector<Window> Clients() const
    {
        const auto list = Longs(Root(), "_NET_CLIENT_LIST", XA_WINDOW);
        return list ? std::vector<Window>(list->begin(), list->end()) : std::vector<Window>{};
    }

    std::string NameOf(Window window) const
    {
        char* text = nullptr;
        std::string name;
        if (XFetchName(dpy_, window, &text) && text != nullptr) {
            name = text;
            XFree(text);
        }
        return name;
    }

    bool Viewable(Window window) const
    {
        XWindowAttributes a{};
        return XGetWindowAttributes(dpy_, window, &a) && a.map_state == IsViewable;
    }

    // openbox announces itself before it takes windows on: a probe window it frames is proof.
    bool WindowManagerManages()
    {
        if (!windowManager_->Running()) {
            Fail("openbox ended on the nested server: " + windowManager_->Stderr());
        }
        if (!Longs(Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)) {
            return false;
        }
        const Window probe = XCreateSimpleWindow(dpy_, Root(), 0, 0, 1, 1, 0, 0, 0);
        XStoreName(dpy_, probe, "zorv-nested-probe");
        XMapWindow(dpy_, probe);
        XSync(dpy_, False);
        bool managed = false;
        for (int i = 0; i < 40 && !managed; ++i) {
            std::this_thread::sleep_for(5ms);
            const auto clients = Clients();
            managed = std::find(clients.begin(), clients.end(), probe) != clients.end();
        }
        XDestroyWindow(dpy_, probe);
        XSync(dpy_, False);
        if (managed) {
            WaitUntil([&] {
                const auto clients = Clients();
                return std::find(clients.begin(), clients.end(), probe) == clients.end();
            }, "openbox to forget its probe");
        }
        return managed;
    }

    std::optional<ChildProcess> server_;
    std::optional<ChildProcess> windowManager_;
    std::string name_;
    Display* dpy_ = nullptr;
};

constexpr Size kStart{1024, 768};
constexpr Size kLarger{1280, 1024}; // larger than any picture the programs made at start
constexpr Size kSmaller{800, 600};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

class ScreenResize : public E2eTest, public ::testing::WithParamInterface<ProgramRow> {
protected:
    NestedScreen& Nested()
    {
        if (!nested_) {
            // The host holds the nested screen at its largest.
            StartDesktop({.width = 1400, .height = 1100, .windowManager = false});
            nested_ = std::make_unique<NestedScreen>(Desktop(), kStart);
        }
        return *nested_;
    }
    void TearDown() override
    {
        if (app_) {
            if (HasFailure()) {
                std::cout << "[ e2e ] " << app_->Program() << " stderr:\n" << app_->Stderr() << "\n";
            }
            app_.reset();
        }
        nested_.reset();
        E2eTest::TearDown();
    }

    std::unique_ptr<NestedScreen> nested_;
    std::optional<ChildProcess> app_;
};

// Where the new part of a larger screen lies: right of and below the old one.
bool DrawnBeyond(const Image& image, Rgb background)
{
    return image.Count(background) < image.Width() * image.Height();
}

TEST_P(ScreenResize, ProgramFollowsTheNewSize)
{
    const ProgramRow& program = GetParam();
    NestedScreen& screen = Nested();
    app_.emplace(screen.Launch(program.path));
    ChildProcess& app = *app_;
    const Window main = screen.WaitForWindow(program.mainCaption);
    const std::string name = program.name;

    if (program.kind == Kind::Display) {
        screen.WaitForGeometry(main, [](const Rect& r) { return r.Dimensions() == kStart; },
                               "the display covering the screen");
        const Rgb background = name == "zorv9" ? kWhite : kBlack;
        screen.ChangeSize(kLarger);
        screen.WaitForGeometry(main, [](const Rect& r) { return r.Dimensions() == kLarger; },
                               "the display covering the larger screen");
        // The About dialog, then a click on the display: zorv9 plays its frames again, now
        // on the larger area.
        WaitUntil([&] { return screen.ActiveWindow() == main; }, "the display active");
        screen.Tap(XK_a);
        screen.WaitForWindow("About");
        screen.ClickAt({40, 40});
        const Rect newPart{kStart.width, 0, kLarger.width - kStart.width, kLarger.height};
        if (name == "zorv9") {
            // The last frame's outermost rectangle runs along the new edges, in palette 0.
            screen.WaitUntilStill({0, 0, kLarger.width, kLarger.height}, 500ms, Scaled(60s));
            const Image edges = screen.Grab({0, 0, kLarger.width, kLarger.height});
            EXPECT_EQ(edges.At(kLarger.width - 2, 100), kBlack);
            EXPECT_EQ(edges.At(100, kLarger.height - 2), kBlack);
            EXPECT_EQ(edges.At(kLarger.width / 2 + 200, 2), kBlack);
        } else {
            screen.WaitForPicture(newPart, [&](const Image& i) { return DrawnBeyond(i, background); },
                                  name + " drawing on the part the screen gained");
        }

        screen.ChangeSize(kSmaller);
        screen.WaitForGeometry(main, [](const Rect& r) { return r.Dimensions() == kSmaller; },
                               "the display covering the smaller screen");
        if (name != "zorv9") {
            const Rect corner{0, 0, 200, 200};
            const Image before = screen.Grab(corner);
            screen.WaitForPicture(corner, [&](const Image& now) { return now != before; },
                                  name + " drawing on after the screen shrank");
        }
        EXPECT_EQ(screen.Count("About"), 1);
        const Window about = screen.WaitForWindow("About");
        const Rect dialog = screen.Geometry(about);
        const Point ok = OkButton(dialog.Dimensions());
        screen.ClickAt({dialog.x + ok.x, dialog.y + ok.y});
    } else {
        screen.WaitForGeometry(main, [](const Rect& r) { return r.width == kStart.width; },
                               "the maximized window");
        WaitUntil([&] { return screen.ActiveWindow() == main; }, "the window active");
        screen.ChangeSize(kLarger);
        const Rect client = screen.WaitForGeometry(
            main, [](const Rect& r) { return r.width == kLarger.width && r.height > kStart.height; },
            "the window maximized on the larger screen");
        constexpr int menuBar = 25;
        if (name == "zorv1") {
            // Circles about the centre of the new drawing area; its radius-0 dot is at the centre.
            screen.AltTap(XK_i);
            WaitUntil([&] { return screen.DropdownShown(); }, "the Image dropdown");
            screen.Tap(XK_l);
            const int areaHeight = client.height - menuBar;
            const Point centre{client.x + client.width / 2, client.y + menuBar + areaHeight / 2};
            screen.WaitForPicture({centre.x - 1, centre.y - 1, 3, 3},
                                  [](const Image& i) { return i.Count(kWhite) > 0; },
                                  "the circles' centre in the middle of the larger area");
            // The outermost circle reaches half the smaller side from the centre.
            const int limit = std::min(client.width, areaHeight) / 2;
            screen.WaitForPicture({centre.x, centre.y - limit, 1, 8},
                                  [](const Image& i) { return i.Count(kWhite) > 0; },
                                  "the outermost circle");
        } else {
            // Painting where the old screen ended.
            const Point from{client.x + kStart.width + 40, client.y + kStart.height - 20};
            screen.MoveTo(from);
            screen.Button(true);
            for (int step = 1; step <= 10; ++step) {
                screen.MoveTo({from.x + 10 * step, from.y + 10 * step});
            }
            screen.Button(false);
            screen.WaitForPicture({from.x - 5, from.y - 5, 120, 120},
                                  [](const Image& i) { return DrawnBeyond(i, kBlack); },
                                  "marks on the part the screen gained");
        }
        screen.ChangeSize(kSmaller);
        screen.WaitForGeometry(main, [](const Rect& r) { return r.width == kSmaller.width; },
                               "the window maximized on the smaller screen");
        screen.CloseRequest(main);
    }
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
    EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ScreenResize, ::testing::ValuesIn(AllPrograms()), RowName);

} // namespace
} // namespace robustness
