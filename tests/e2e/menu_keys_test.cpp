// Plain letters typed into an open dropdown, in zorv2 and zorv1: a letter of one of the
// dropdown's items picks it; any other letter, even one a menu-bar title or command is known by
// with Alt, does nothing at all. With Alt held, the letter is the bar's access key again.

#include "tests/e2e/support/E2e.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBrightWhite = Rgb::FromHex(0xFFFFFF);

enum class Outcome {
    Ignored, // the dropdown stays open, nothing else happens
    Picked,  // the dropdown's own item is chosen
    About,   // the bar's About command runs: the dropdown closes and the dialog opens
};

struct LetterCase {
    const char* name;
    const char* program;
    const char* layout;              // the keyboard layout: the keys are pressed at their US places
    const char* menu;                // the dropdown's title letter, typed with Alt
    std::vector<std::string> letter; // the keys pressed together in the open dropdown
    Outcome outcome;
};

void PrintTo(const LetterCase& c, std::ostream* out) { *out << c.name; }

int Differing(const Image& a, const Image& b)
{
    int count = 0;
    for (size_t i = 0; i < a.Pixels().size(); ++i) {
        count += a.Pixels()[i] != b.Pixels()[i] ? 1 : 0;
    }
    return count;
}

// The width and height that `colour` covers in the square of `reach` pixels about `centre`.
Size ExtentOf(const Image& image, Point centre, int reach, Rgb colour)
{
    int left = centre.x + reach + 1;
    int right = centre.x - reach - 1;
    int top = centre.y + reach + 1;
    int bottom = centre.y - reach - 1;
    for (int y = centre.y - reach; y <= centre.y + reach; ++y) {
        for (int x = centre.x - reach; x <= centre.x + reach; ++x) {
            if (image.At(x, y) == colour) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < left ? Size{0, 0} : Size{right - left + 1, bottom - top + 1};
}

class DropdownLetters : public E2eTest, public testing::WithParamInterface<LetterCase> {
protected:
    // The program up, maximized and focused, and where its drawing area is: from the top of
    // its dropdowns (right below the menu bar) to the bottom of the client.
    void Start()
    {
        // The places of the keys on the server's US keyboard, whatever the layout is then.
        for (const char* name :
             {"Alt_L", "Shift_L", "Escape", "Down", "a", "b", "c", "i", "l", "3"}) {
            keycodes[name] = XKeysymToKeycode(Desktop().Connection(), XStringToKeysym(name));
        }
        ChildProcess setxkbmap(
            "setxkbmap", {.args = {"-layout", GetParam().layout}, .display = Desktop().Name()});
        ASSERT_EQ(setxkbmap.WaitExit(), ExitStatus::Exited(0)) << setxkbmap.Stderr();
        // Asked of the server: the harness's connection keeps the map it read first.
        int perKey = 0;
        KeySym* const symbols = XGetKeyboardMapping(
            Desktop().Connection(), static_cast<KeyCode>(keycodes["l"]), 1, &perKey);
        const KeySym atL = perKey > 0 ? symbols[0] : NoSymbol;
        XFree(symbols);
        ASSERT_EQ(atL == XK_l, std::string(GetParam().layout) == "us")
            << "the key of l types " << (atL == NoSymbol ? "nothing" : XKeysymToString(atL));
        const Program& program = ProgramNamed(GetParam().program);
        app = &Launch(program.path);
        main = Windows().WaitForWindow(program.mainCaption);
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT");
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_HORZ");
        Windows().WaitUntilStill(main);
        WaitForFocus();
        const Rect client = Windows().Geometry(main);
        const Rect dropdown = OpenMenu(GetParam().menu);
        Press({"Escape"});
        WaitForMenusClosed();
        area = {client.x, dropdown.y, client.width, client.y + client.height - dropdown.y};
        Screen().WaitUntil(
            area, [](const Image& i) { return i.Count(kBlack) == i.Width() * i.Height(); },
            "the drawing area all black");
    }

    // Something on the screen that a command erasing the picture would take away: marks in
    // zorv2, the circles in zorv1.
    Image DrawPicture()
    {
        if (std::string(GetParam().program) == "zorv2") {
            const int y = area.y - Windows().Geometry(main).y + area.height / 2;
            Input().Drag(main, InputDriver::Line({100, y}, {300, y}, 10));
        } else {
            OpenMenu("i");
            Press({"l"});
            WaitForMenusClosed();
        }
        Screen().WaitUntil(
            area, [](const Image& i) { return i.Count(kBlack) < i.Width() * i.Height(); },
            "a picture to show");
        return Screen().WaitUntilStill(area);
    }

    Rect OpenMenu(const std::string& letter)
    {
        Press({"Alt_L", letter});
        std::optional<Rect> dropdown;
        WaitUntil(
            [&] {
                dropdown = Desktop().Windows().OpenDropdown();
                return dropdown.has_value();
            },
            "a dropdown after Alt+" + letter);
        return *dropdown;
    }

    void WaitForMenusClosed()
    {
        WaitUntil([&] { return Windows().Popups().empty(); }, "the dropdown to close");
    }

    void WaitForFocus()
    {
        WaitUntil(
            [&] { return Windows().ActiveWindow() == main && Windows().FocusWindow() == main; },
            "the main window to have the focus");
    }

    // The keys pressed together at their places, released in the reverse order.
    void Press(const std::vector<std::string>& keys)
    {
        for (const std::string& key : keys) {
            Send(key, true);
        }
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            Send(*key, false);
        }
    }

    void Send(const std::string& key, bool down)
    {
        const auto found = keycodes.find(key);
        ASSERT_NE(found, keycodes.end()) << key;
        XTestFakeKeyEvent(Desktop().Connection(), found->second, down ? True : False, CurrentTime);
        Desktop().Sync();
        std::this_thread::sleep_for(20ms);
    }

    WindowInspector Windows() { return Desktop().Windows(); }
    InputDriver Input() { return Desktop().Input(); }
    ScreenReader Screen() { return Desktop().Screen(); }

    std::map<std::string, unsigned> keycodes;
    ChildProcess* app = nullptr;
    XWindow main = 0;
    Rect area; // the drawing area, on the root
};

TEST_P(DropdownLetters, ActOnlyOnTheOpenDropdownsOwnItems)
{
    const LetterCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    if (c.outcome == Outcome::Ignored) {
        const Image before = DrawPicture();
        const Rect dropdown = OpenMenu(c.menu);
        const Image opened = Screen().WaitUntilStill(dropdown);
        Press(c.letter);
        // Down moves the highlight once the letter has been dealt with: the same dropdown is
        // still open then, not another one, and no command has closed it.
        Press({"Down"});
        Screen().WaitUntil(
            dropdown, [&](const Image& i) { return i != opened; }, "the highlight to move");
        EXPECT_EQ(Desktop().Windows().OpenDropdown(), dropdown);
        Press({"Escape"});
        WaitForMenusClosed();
        const Image after = Screen().WaitUntilStill(area);
        EXPECT_EQ(Differing(before, after), 0) << "pixels of the picture changed";
        EXPECT_TRUE(Windows().VisibleTopLevels("About").empty()) << "the About dialog opened";
        EXPECT_EQ(Windows().ActiveWindow(), main);
    } else if (c.outcome == Outcome::About) {
        OpenMenu(c.menu);
        Press(c.letter);
        WaitForMenusClosed();
        Windows().WaitForWindow("About");
    } else if (std::string(c.program) == "zorv2") {
        // Size 3's pen is 9 pixels wide; the program starts with 3.
        OpenMenu(c.menu);
        Press(c.letter);
        WaitForMenusClosed();
        const Point at{150, area.height / 2};
        const int bar = area.y - Windows().Geometry(main).y;
        Input().Drag(main, {{at.x - 1, at.y + bar}, {at.x, at.y + bar}});
        const Image picture = Screen().WaitUntil(
            area, [&](const Image& i) { return i.At(at.x, at.y) == kBrightWhite; },
            "the mark to show");
        EXPECT_EQ(ExtentOf(picture, at, 12, kBrightWhite), (Size{9, 9}));
    } else {
        OpenMenu(c.menu);
        Press(c.letter);
        WaitForMenusClosed();
        Screen().WaitUntil(
            area, [](const Image& i) { return i.Count(kBlack) < i.Width() * i.Height(); },
            "the circles to show");
    }
    EXPECT_TRUE(app->Running()) << app->Stderr();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    MenuKeys, DropdownLetters,
    testing::Values(
        // Letters of menu-bar entries: Clear, About, and About in zorv1 from either dropdown.
        LetterCase{"zorv2_Brush_l", "zorv2", "us", "b", {"l"}, Outcome::Ignored},
        LetterCase{"zorv2_Brush_a", "zorv2", "us", "b", {"a"}, Outcome::Ignored},
        LetterCase{"zorv1_Color_a", "zorv1", "us", "c", {"a"}, Outcome::Ignored},
        LetterCase{"zorv1_Image_a", "zorv1", "us", "i", {"a"}, Outcome::Ignored},
        // Another dropdown's title letter does not switch to it.
        LetterCase{"zorv1_Color_i", "zorv1", "us", "c", {"i"}, Outcome::Ignored},
        // The dropdown's own items, by their letter in either case.
        LetterCase{"zorv2_Brush_3", "zorv2", "us", "b", {"3"}, Outcome::Picked},
        LetterCase{"zorv1_Image_L", "zorv1", "us", "i", {"Shift_L", "l"}, Outcome::Picked},
        // Alt and a bar command's letter, in an open dropdown: the command, not the dropdown.
        LetterCase{"zorv1_Image_Alt_a", "zorv1", "us", "i", {"Alt_L", "a"}, Outcome::About},
        LetterCase{"zorv2_Brush_Alt_a", "zorv2", "us", "b", {"Alt_L", "a"}, Outcome::About},
        // On a layout without Latin letters the keys count by their Latin letters, here too.
        LetterCase{"ru_zorv2_Brush_l", "zorv2", "ru", "b", {"l"}, Outcome::Ignored},
        LetterCase{"ru_zorv1_Image_l", "zorv1", "ru", "i", {"l"}, Outcome::Picked}),
    [](const testing::TestParamInfo<LetterCase>& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
