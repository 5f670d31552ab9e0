// The new X layer's menu bar and dropdowns in this process, behind the programs' interface,
// over a server of the test's own: zorv2's and zorv1's menus drawn and read back against
// today's zorv2 on the same server, keys and clicks as a user's reaching the form as its
// commands, the pointer's grab while the menus are open and let go on every way out, a close
// request held while they are open, and a layout without Latin letters.

#include "tests/e2e/support/E2e.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "menu/paint/PaintForm.h"
#include "menu/pattern/PatternForm.h"
#include "platform/xcb/Loop.h"
#include "platform/xcb/XcbPlatform.h"
#include "tests/e2e/support/InkBox.h"

// After GoogleTest and the layer: Xlib's macros (None, Bool) would break their headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace e2e;

constexpr Rgb kFace{0xC0, 0xC0, 0xC0};
constexpr Rgb kNavy{0, 0, 0x80};
constexpr int kColourItems = 15;

// The items' and commands' names by their handlers, from the design itself.
std::vector<std::pair<Handler::Member, std::string>> NamesOf(const std::vector<MenuItem>& menu)
{
    std::vector<std::pair<Handler::Member, std::string>> names;
    for (const MenuItem& entry : menu) {
        if (entry.onClick) {
            names.emplace_back(entry.onClick.member, entry.name);
        }
        for (const auto& inner : NamesOf(entry.items)) {
            names.push_back(inner);
        }
    }
    return names;
}

// What the window tells its form, but its moves and keys: the menus' commands by name, the
// mouse's presses and releases, the close.
class Recorder final : public WindowListener {
public:
    explicit Recorder(const FormDesign& design) : names_(NamesOf(design.menu)) {}

    std::vector<std::string> calls;

    void Activated() override { activated = true; }
    void MouseDown(int, int, float, float) override { calls.push_back("mouse down"); }
    void MouseUp(int, int, float, float) override { calls.push_back("mouse up"); }
    void MouseMove(int, int, float, float) override {}
    void Clicked() override { calls.push_back("clicked"); }
    void KeyDown(int, int) override {}
    void KeyUp(int, int) override {}
    void CharacterTyped(int) override {}
    void CloseRequested() override { calls.push_back("close"); }
    void Command(const Handler& handler) override
    {
        for (const auto& [member, name] : names_) {
            if (member == handler.member) {
                calls.push_back(name);
                return;
            }
        }
        calls.push_back("an unknown command");
    }

    bool activated = false;

private:
    std::vector<std::pair<Handler::Member, std::string>> names_;
};

std::string Joined(const std::vector<std::string>& calls)
{
    std::string joined;
    for (const std::string& call : calls) {
        joined += "[" + call + "] ";
    }
    return joined;
}

bool DarkInk(Rgb pixel) { return pixel.g < 0x80; }
bool LightInk(Rgb pixel) { return pixel.g >= 0x80; }
bool Navy(Rgb pixel) { return pixel == kNavy; }

testing::AssertionResult Near(const Rect& ours, const Rect& todays, int slack)
{
    const auto near = [&](int a, int b) { return std::abs(a - b) <= slack; };
    if (ours.width > 0 && todays.width > 0 && near(ours.x, todays.x) && near(ours.y, todays.y) &&
        near(ours.x + ours.width, todays.x + todays.width) &&
        near(ours.y + ours.height, todays.y + todays.height)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "ours at " << ours << ", today's at " << todays;
}

// The two-pixel ring of a raised face, the same pixel for pixel.
testing::AssertionResult SameRing(const Image& ours, const Image& todays)
{
    if (ours.Width() != todays.Width() || ours.Height() != todays.Height()) {
        return testing::AssertionFailure() << "ours is " << ours.Width() << "x" << ours.Height()
                                           << ", today's " << todays.Width() << "x"
                                           << todays.Height();
    }
    for (int y = 0; y < ours.Height(); ++y) {
        for (int x = 0; x < ours.Width(); ++x) {
            const bool ring = x < 2 || y < 2 || x >= ours.Width() - 2 || y >= ours.Height() - 2;
            if (ring && ours.At(x, y) != todays.At(x, y)) {
                return testing::AssertionFailure() << "at " << x << "," << y << " ours is "
                                                   << ours.At(x, y) << ", today's "
                                                   << todays.At(x, y);
            }
        }
    }
    return testing::AssertionSuccess();
}

// What a menu shows, read from the screen: the bar, and the open dropdown where it is.
struct MenuPicture {
    Image bar;
    Rect dropdown; // relative to the client's top-left
    Image list;
};

class XcbMenus : public E2eTest {
protected:
    ~XcbMenus() override
    {
        window_.reset();
        platform_.reset();
    }

    // The design's window on the layer in this process: maximized as designed, and active.
    void Show(const FormDesign& design)
    {
        recorder_ = std::make_unique<Recorder>(design);
        platform_ = std::make_unique<XcbPlatform>("xcb_menus_test", Desktop().Name().c_str());
        window_ = platform_->CreateWindow(design, *recorder_);
        window_->Show();
        main_ = Windows().WaitForWindow(design.caption);
        if (design.maximized) {
            Pump([&] { return Windows().HasState(main_, "_NET_WM_STATE_MAXIMIZED_VERT"); },
                 "the window maximized");
        }
        WaitForFocus(main_);
        Pump([&] { return recorder_->activated; }, "the window active");
        client_ = Windows().Geometry(main_);
        barHeight_ = platform_->TwipsPerPixel() == 15 ? 25 : 0;
        ASSERT_EQ(barHeight_, 25) << "the harness's servers are at 96 dpi";
    }

    void Pump(const std::function<bool()>& done, const std::string& what)
    {
        WaitUntil(
            [&] {
                platform_->PumpEvents();
                return done();
            },
            what, DefaultTimeout(), [&] { return "; calls: " + Joined(recorder_->calls); });
    }

    // Pumps until the server has sent what the input so far brings, and it is handled.
    void Settle()
    {
        Desktop().Sync();
        std::this_thread::sleep_for(2 * Loop::readInterval);
        platform_->PumpEvents();
        Desktop().Sync();
        std::this_thread::sleep_for(2 * Loop::readInterval);
        platform_->PumpEvents();
    }

    void WaitForFocus(XWindow window)
    {
        Pump([&] { return Windows().ActiveWindow() == window && Windows().FocusWindow() == window; },
             "the window to have the focus");
    }

    std::optional<Rect> Dropdown() { return Windows().OpenDropdown(); }

    Rect WaitForDropdown(int minHeight = 1)
    {
        std::optional<Rect> dropdown;
        Pump(
            [&] {
                dropdown = Dropdown();
                return dropdown && dropdown->height >= minHeight;
            },
            "a dropdown to open");
        return *dropdown;
    }

    void WaitForMenusClosed()
    {
        Pump([&] { return Windows().Popups().empty(); }, "the dropdown to close");
    }

    // Whether another client could take the pointer now: no grab of ours holds it.
    bool PointerFree()
    {
        Display* x = Desktop().Connection();
        const int status = XGrabPointer(x, DefaultRootWindow(x), False, ButtonPressMask,
                                        GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
        if (status == GrabSuccess) {
            XUngrabPointer(x, CurrentTime);
        }
        XSync(x, False);
        return status == GrabSuccess;
    }

    // The middle of the `position`th item (1 is the top) of the dropdown, on the root.
    static Point ItemMiddle(const Rect& dropdown, int position, int items)
    {
        return {dropdown.x + dropdown.width / 2,
                dropdown.y + dropdown.height * (2 * position - 1) / (2 * items)};
    }

    // A title's letters on the bar, on the root (the captions' middles at 14 pixels).
    Point Title(const std::string& caption) const
    {
        static const std::map<std::string, int> middles = {
            {"Clear", 28}, {"Brush", 83}, {"Color", 139}, {"About", 195}, {"Image", 28}};
        return {client_.x + middles.at(caption), client_.y + 12};
    }

    MenuPicture ReadMenu(const std::function<void()>& pump)
    {
        const Rect bar{client_.x, client_.y, client_.width, barHeight_};
        std::optional<Rect> dropdown;
        WaitUntil(
            [&] {
                pump();
                dropdown = Dropdown();
                return dropdown.has_value();
            },
            "the Color dropdown");
        // The second item highlighted, in navy.
        Image list;
        WaitUntil(
            [&] {
                pump();
                list = Desktop().Screen().Grab(*Dropdown());
                return list.Count(kNavy) > 0;
            },
            "the highlight");
        std::this_thread::sleep_for(100ms);
        pump();
        return {Desktop().Screen().Grab(bar),
                {dropdown->x - client_.x, dropdown->y - client_.y, dropdown->width,
                 dropdown->height},
                Desktop().Screen().Grab(*Dropdown())};
    }

    WindowInspector Windows() { return Desktop().Windows(); }
    InputDriver Input() { return Desktop().Input(); }

    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<XcbPlatform> platform_;
    std::unique_ptr<PlatformWindow> window_;
    XWindow main_{};
    Rect client_;
    int barHeight_ = 0;
};

TEST_F(XcbMenus, TheBarAndTheColorDropdownLieAndLookAsTodays)
{
    // Today's zorv2, its Color dropdown open with its second item highlighted.
    ChildProcess& today = Launch(ZORV2_PATH);
    const XWindow todaysMain = Windows().WaitForWindow("zorv2");
    Windows().WaitForState(todaysMain, "_NET_WM_STATE_MAXIMIZED_VERT");
    Windows().WaitUntilStill(todaysMain);
    WaitUntil([&] { return Windows().ActiveWindow() == todaysMain; }, "zorv2 to have the keys");
    client_ = Windows().Geometry(todaysMain);
    const Rect todaysClient = client_;
    barHeight_ = 25;
    Input().Chord({"Alt_L", "c"});
    Desktop().Screen().WaitUntil(
        Rect{client_.x, client_.y, 200, barHeight_},
        [](const Image& i) { return i.Count(kNavy) > 0; }, "today's Color title highlighted");
    Input().Tap("Down");
    Input().Tap("Down");
    const MenuPicture todays = ReadMenu([] {});
    Input().Tap("Escape");
    Windows().Close(todaysMain);
    ASSERT_EQ(today.WaitExit(), ExitStatus::Exited(0)) << today.Stderr();

    PaintForm paint;
    Show(paint.Design());
    EXPECT_EQ(client_, todaysClient) << "our window lies elsewhere";
    Input().Chord({"Alt_L", "c"});
    Input().Tap("Down");
    Input().Tap("Down");
    const MenuPicture ours = ReadMenu([&] { platform_->PumpEvents(); });

    // The dropdown: where it lies, its bevel, the highlight's box, each item's letters.
    EXPECT_EQ(ours.dropdown, todays.dropdown);
    EXPECT_TRUE(SameRing(ours.list, todays.list));
    const Rect whole{0, 0, todays.list.Width(), todays.list.Height()};
    EXPECT_EQ(InkBox(ours.list, whole, Navy), InkBox(todays.list, whole, Navy)) << "the highlight";
    const int pitch = (todays.list.Height() - 3) / kColourItems;
    for (int item = 0; item < kColourItems; ++item) {
        SCOPED_TRACE("item " + std::to_string(item + 1));
        const Rect row{3, 2 + item * pitch, todays.list.Width() - 7, pitch - 2};
        const auto ink = item == 1 ? LightInk : DarkInk;
        EXPECT_TRUE(Near(InkBox(ours.list, row, ink), InkBox(todays.list, row, ink), 1));
    }

    // The bar: its bevel, the open title's highlight, each title's letters with the
    // underline of its access key.
    EXPECT_TRUE(SameRing(ours.bar, todays.bar));
    const Rect bar{0, 0, todays.bar.Width(), todays.bar.Height()};
    const Rect colourBox = InkBox(todays.bar, bar, Navy);
    EXPECT_EQ(InkBox(ours.bar, bar, Navy), colourBox) << "the Color title's highlight";
    const struct {
        const char* caption;
        int left;
        int right;
    } titles[] = {{"Clear", 3, 56}, {"Brush", 57, 113}, {"Color", 114, 167}, {"About", 168, 230}};
    for (const auto& title : titles) {
        SCOPED_TRACE(title.caption);
        const Rect within{title.left, 4, title.right - title.left, barHeight_ - 8};
        const auto ink = std::string(title.caption) == "Color" ? LightInk : DarkInk;
        const Rect oursInk = InkBox(ours.bar, within, ink);
        EXPECT_TRUE(Near(oursInk, InkBox(todays.bar, within, ink), 1));
        // Below the letters, which stand on the line at row 17: the access key's underline
        // (a row higher than today's, where the text's face puts it).
        EXPECT_GT(oursInk.y + oursInk.height, 18) << "no underline";
    }
    Input().Tap("Escape");
    WaitForMenusClosed();
}

class XcbMenusInput : public XcbMenus {
protected:
    // Keys pressed in turn, each released before the next; a "+" joins a chord.
    void Keys(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys) {
            const auto plus = key.find('+');
            if (plus == std::string::npos) {
                Input().Tap(key);
            } else {
                Input().Chord({key.substr(0, plus), key.substr(plus + 1)});
            }
            Settle();
        }
    }
    void Click(Point at)
    {
        Input().ClickAt(at);
        Settle();
    }
    void ClickItem(int position, int items)
    {
        Click(ItemMiddle(WaitForDropdown(items * 10), position, items));
    }
    // The menus open and holding the pointer: no one else can take it.
    void ExpectOpenAndGrabbed()
    {
        Settle();
        EXPECT_TRUE(Dropdown().has_value()) << "the dropdown closed";
        EXPECT_FALSE(PointerFree()) << "the open menus do not hold the pointer";
    }
    Point InArea(int x, int y) const { return {client_.x + x, client_.y + barHeight_ + y}; }
};

struct MenuCase {
    std::string what;
    std::function<void()> act;
    std::vector<std::string> calls;
};

// Every way a key or a click picks an item or a command, and those that pick nothing; after
// each the menus are closed and the pointer is free again.
TEST_F(XcbMenusInput, KeysAndClicksReachTheFormAsItsCommands)
{
    PaintForm paint;
    Show(paint.Design());
    const auto downs = [](std::size_t count, std::vector<std::string> before,
                          std::vector<std::string> after) {
        before.insert(before.end(), count, "Down");
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    const std::vector<MenuCase> cases = {
        {"Alt+B, then 3", [&] { Keys({"Alt_L+b", "3"}); }, {"Size3"}},
        {"Alt+C, four Downs, Return", [&] { Keys(downs(4, {"Alt_L+c"}, {"Return"})); }, {"Red"}},
        {"Alt+C, ten Downs, Space", [&] { Keys(downs(10, {"Alt_L+c"}, {"space"})); },
         {"LightGreen"}},
        {"Alt+C, Downs past the last item stop there",
         [&] { Keys(downs(kColourItems + 3, {"Alt_L+c"}, {"Return"})); }, {"LightWhite"}},
        {"Alt+C, Down and Up back to the title: Return picks nothing",
         [&] {
             Keys({"Alt_L+c", "Down", "Up", "Return"});
             ExpectOpenAndGrabbed();
             Keys({"Escape"});
         },
         {}},
        {"Alt+L runs Clear", [&] { Keys({"Alt_L+l"}); }, {"Clear"}},
        {"Alt+B, then Clear's, About's and Color's letters alone pick nothing",
         [&] {
             Keys({"Alt_L+b", "l", "a", "c"});
             ExpectOpenAndGrabbed();
             Keys({"Escape"});
         },
         {}},
        {"Alt+B, then Alt+A runs About", [&] { Keys({"Alt_L+b", "Alt_L+a"}); }, {"About"}},
        {"Alt+B, then Alt+C opens Color", [&] { Keys({"Alt_L+b", "Alt_L+c", "Down", "Return"}); },
         {"Blue"}},
        {"Alt+B, Right to Color, Down, Return", [&] { Keys({"Alt_L+b", "Right", "Down", "Return"}); },
         {"Blue"}},
        {"Alt+C, Right to the About command, Return", [&] { Keys({"Alt_L+c", "Right", "Return"}); },
         {"About"}},
        {"Alt+B, Left to Clear, Left stays, Return",
         [&] { Keys({"Alt_L+b", "Left", "Left", "Return"}); }, {"Clear"}},
        {"Alt+B, Escape", [&] { Keys({"Alt_L+b", "Escape"}); }, {}},
        {"a click on Color, a click on its thirteenth item",
         [&] {
             Click(Title("Color"));
             ExpectOpenAndGrabbed();
             ClickItem(13, kColourItems);
         },
         {"LightMagneta"}},
        {"Alt+C, a click on its last item",
         [&] {
             Keys({"Alt_L+c"});
             ClickItem(kColourItems, kColourItems);
         },
         {"LightWhite"}},
        {"pressed on Brush, dragged to its second item, released",
         [&] {
             Input().MoveTo(Title("Brush"));
             Input().Press();
             Settle();
             const Rect dropdown = WaitForDropdown(50);
             Input().MoveTo(ItemMiddle(dropdown, 2, 5));
             Settle();
             Input().Release();
             Settle();
         },
         {"Size2"}},
        {"a click on Brush, a click in the drawing area: closed, nothing painted",
         [&] {
             Click(Title("Brush"));
             ExpectOpenAndGrabbed();
             Click(InArea(400, 400));
         },
         {}},
        {"a click on Brush, a click on the bar past the titles",
         [&] {
             Click(Title("Brush"));
             WaitForDropdown();
             Click({client_.x + 600, client_.y + 12});
         },
         {}},
        {"two clicks on Brush: open, then closed",
         [&] {
             Click(Title("Brush"));
             WaitForDropdown();
             Click(Title("Brush"));
         },
         {}},
        {"a click on About", [&] { Click(Title("About")); }, {"About"}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        recorder_->calls.clear();
        c.act();
        WaitForMenusClosed();
        Settle();
        EXPECT_EQ(recorder_->calls, c.calls) << Joined(recorder_->calls);
        EXPECT_TRUE(PointerFree()) << "the pointer still grabbed";
        WaitForFocus(main_);
    }
}

// The window closed by its form while its menus are open: they go with it, and so does
// their hold on the pointer.
TEST_F(XcbMenusInput, TheWindowClosedUnderItsOpenMenusLetsThePointerGo)
{
    PaintForm paint;
    Show(paint.Design());
    Keys({"Alt_L+c"});
    WaitForDropdown();
    ExpectOpenAndGrabbed();
    window_.reset();
    Settle();
    EXPECT_TRUE(Windows().Popups().empty()) << "the dropdown outlived its window";
    EXPECT_TRUE(PointerFree()) << "the pointer still grabbed";
}

// The window manager's close request while a dropdown is open waits, the dropdown staying,
// until the menus close; then the form has it.
TEST_F(XcbMenusInput, ACloseRequestWaitsUntilTheMenusClose)
{
    PaintForm paint;
    Show(paint.Design());
    Keys({"Alt_L+b"});
    const Rect dropdown = WaitForDropdown();
    recorder_->calls.clear();
    Windows().Close(main_);
    HoldsFor(
        Scaled(300ms),
        [&] {
            platform_->PumpEvents();
            return recorder_->calls.empty() && Dropdown() == dropdown;
        },
        "the close reached the form, or the dropdown closed, while the menus were open");
    Keys({"Escape"});
    WaitForMenusClosed();
    Pump([&] { return !recorder_->calls.empty(); }, "the close request");
    EXPECT_EQ(recorder_->calls, std::vector<std::string>{"close"});
    EXPECT_TRUE(PointerFree());
}

struct LayoutCase {
    std::string what;
    std::vector<std::vector<std::string>> chords; // each chord's keys by their US places
    std::vector<std::string> calls;
};

// On a layout without Latin letters, zorv1's access keys and items answer the keys at the
// places of their Latin letters, with Alt and without, as on a Latin layout.
TEST_F(XcbMenusInput, OnARussianLayoutTheKeysCountByTheirLatinLetters)
{
    std::map<std::string, unsigned> places;
    Display* x = Desktop().Connection();
    for (const char* name : {"Alt_L", "Shift_L", "Escape", "Down", "Return", "a", "c", "i", "l"}) {
        places[name] = XKeysymToKeycode(x, XStringToKeysym(name));
    }
    ChildProcess setxkbmap("setxkbmap", {.args = {"-layout", "ru"}, .display = Desktop().Name()});
    ASSERT_EQ(setxkbmap.WaitExit(), ExitStatus::Exited(0)) << setxkbmap.Stderr();
    // Asked of the server: the harness's connection keeps the map it read first.
    int perKey = 0;
    KeySym* const symbols = XGetKeyboardMapping(x, static_cast<KeyCode>(places["l"]), 1, &perKey);
    const KeySym atL = perKey > 0 ? symbols[0] : 0;
    XFree(symbols);
    ASSERT_NE(atL, static_cast<KeySym>('l')) << "the key of l still types l";
    PatternForm pattern;
    Show(pattern.Design());
    const auto press = [&](const std::vector<std::string>& chord) {
        for (const std::string& key : chord) {
            XTestFakeKeyEvent(x, places.at(key), True, CurrentTime);
            Settle();
        }
        for (auto key = chord.rbegin(); key != chord.rend(); ++key) {
            XTestFakeKeyEvent(x, places.at(*key), False, CurrentTime);
            Settle();
        }
    };
    const std::vector<LayoutCase> cases = {
        {"Alt and the key of I, then the key of L", {{"Alt_L", "i"}, {"l"}}, {"Circle"}},
        {"the same with Shift", {{"Alt_L", "i"}, {"Shift_L", "l"}}, {"Circle"}},
        {"Alt+I, then the key of A alone: nothing", {{"Alt_L", "i"}, {"a"}, {"Escape"}}, {}},
        {"Alt+I, then Alt and the key of A", {{"Alt_L", "i"}, {"Alt_L", "a"}}, {"About"}},
        {"Alt+C, Down, Return", {{"Alt_L", "c"}, {"Down"}, {"Return"}}, {"Blue"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        recorder_->calls.clear();
        for (const auto& chord : c.chords) {
            press(chord);
        }
        WaitForMenusClosed();
        Settle();
        EXPECT_EQ(recorder_->calls, c.calls) << Joined(recorder_->calls);
        EXPECT_TRUE(PointerFree());
    }
}

// A dropdown that would reach over its monitor's right edge moves left to end there, on the
// monitor its title is on, though its window reaches onto the next.
TEST_F(XcbMenusInput, ADropdownStaysOnItsTitlesMonitor)
{
    StartDesktop({.monitors = {{0, 0, 800, 600, true}, {800, 0, 1024, 768}}});
    FormDesign design = PaintForm().Design();
    design.maximized = false;
    Show(design);
    Display* x = Desktop().Connection();
    XMoveWindow(x, main_, 620, 100);
    XSync(x, False);
    Pump([&] { return Windows().Geometry(main_).x >= 600; }, "the window moved");
    client_ = Windows().Geometry(main_);
    WaitForFocus(main_);

    // Brush's title ends far from the edge: its dropdown lies under it.
    Keys({"Alt_L+b"});
    const Rect brush = WaitForDropdown();
    EXPECT_EQ(brush.x, client_.x + 57);
    EXPECT_EQ(brush.y, client_.y + barHeight_);
    Keys({"Escape"});
    WaitForMenusClosed();
    // Color's would cross over to the second monitor.
    ASSERT_LT(client_.x + 114, 800);
    ASSERT_GT(client_.x + 114 + 112, 800);
    Keys({"Alt_L+c"});
    const Rect colour = WaitForDropdown(kColourItems * 10);
    EXPECT_EQ(colour.x + colour.width, 800) << "at " << colour;
    EXPECT_EQ(colour.y, client_.y + barHeight_);
    Keys({"Escape"});
    WaitForMenusClosed();
}

} // namespace
