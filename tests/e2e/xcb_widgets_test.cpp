// The new X layer's label and button in this process over an xcb connection to a server of
// the test's own: the About dialog's controls drawn in a window of its design size and read
// back against today's dialog of the real zorv2 on the same server, and the keys and clicks
// that press the OK button sent as a user's.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/about/Form1.h"
#include "platform/rules/DeviceUnits.h"
#include "platform/xcb/Keys.h"
#include "platform/xcb/Text.h"
#include "platform/xcb/widgets/Controls.h"
#include "tests/e2e/support/E2e.h"
#include "tests/e2e/support/InkBox.h"
#include "tests/e2e/support/XcbClient.h"

namespace {

using namespace e2e;

// In twips, so the text scales with the screen's dpi like the rest of the design: at 15 twips to
// the pixel it is 14 pixels.
constexpr int textTwips = 210;

// Green alone decides: 0x7F is ink and 0x80 is not, so the faint edges of smoothed glyphs on the
// light face drop out.
bool IsInk(Rgb pixel) { return pixel.g < 0x80; }

// Measures both dialogs by the same threshold. The three-argument call goes to another overload,
// so this does not recurse.
Rect InkBox(const Image& image, Rect within) { return InkBox(image, within, IsInk); }

// The button's two-pixel bevel, the same pixel for pixel.
testing::AssertionResult SameBevel(const Image& ours, const Image& todays, const PixelRect& b)
{
    for (int y = b.y; y < b.y + b.height; ++y) {
        for (int x = b.x; x < b.x + b.width; ++x) {
            // Leaves out all but the outer two pixels on each side. For a button 80 wide at x =
            // 10, columns 12 to 87 are inside, so on a middle row only 10, 11, 88 and 89 are
            // compared. Both images must have the client area's corner as their origin, since one
            // x and y index both.
            const bool inside = x >= b.x + 2 && x < b.x + b.width - 2 && y >= b.y + 2 &&
                                y < b.y + b.height - 2;
            if (!inside && ours.At(x, y) != todays.At(x, y)) {
                return testing::AssertionFailure() << "at " << x << "," << y << " ours is "
                                                   << ours.At(x, y) << ", today's "
                                                   << todays.At(x, y);
            }
        }
    }
    return testing::AssertionSuccess();
}

// The About dialog's controls on a window of this process's own connection, at the top-left
// of the screen, above whatever is there.
class OwnDialog {
public:
    // `takesKeys`: given the keyboard's focus, away from any other window.
    OwnDialog(const std::string& display, const FormDesign& design, bool takesKeys)
        : connection_(xcb_connect(display.c_str(), nullptr))
    {
        // xcb_connect returns a connection object even when it fails, so the error has to be asked
        // for.
        if (xcb_connection_has_error(connection_)) {
            Fail("cannot connect to " + display + " through xcb");
        }
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        // Both prefetches go out ahead of the one Sync, and the text and keyboard are set up only
        // after it.
        PrefetchTextExtension(connection_);
        PrefetchKeyboardExtension(connection_);
        Sync();
        text_.emplace(connection_, AskTextFormats(connection_));
        keyboard_.emplace(connection_, AskKeyboard(connection_));

        // 25.4 millimetres make an inch: a screen 1024 pixels and 271 millimetres wide gives about
        // 96 dpi, or 15 twips to the pixel.
        const double dpi = screen_->width_in_pixels * 25.4 / screen_->width_in_millimeters;
        twipsPerPixel_ = TwipsPerPixelForDpi(dpi);
        const double twipsPerPixel = twipsPerPixel_;
        size_ = {0, 0, PixelsFromTwips(design.clientWidth, twipsPerPixel),
                 PixelsFromTwips(design.clientHeight, twipsPerPixel)};
        // Only the address is kept, so treat face_ as usable no longer than text_.
        face_ = &text_->Face(PixelsFromTwips(textTwips, twipsPerPixel));
        for (const LabelDesign& label : design.labels) {
            labels_.emplace_back(label.text, Place(label.left, label.top, label.width,
                                                   label.height, twipsPerPixel));
        }
        // The design's first button is taken for OK; at() throws if the design has none.
        const ButtonDesign& ok = design.buttons.at(0);
        buttonRect_ = Place(ok.left, ok.top, ok.width, ok.height, twipsPerPixel);
        button_.emplace(ok.caption, buttonRect_);

        window_ = xcb_generate_id(connection_);
        // The values must stand in the order of their mask bits, lowest first: background pixel,
        // override-redirect, event mask. The 1 is override-redirect, which keeps a window manager
        // from framing or moving the window, so it stays at (0, 0) where the screen grabs expect
        // it.
        const std::uint32_t values[] = {PixelOf(kControlFace), 1,
                                        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS |
                                            XCB_EVENT_MASK_KEY_RELEASE |
                                            XCB_EVENT_MASK_BUTTON_PRESS |
                                            XCB_EVENT_MASK_BUTTON_RELEASE |
                                            XCB_EVENT_MASK_POINTER_MOTION};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0,
                          static_cast<std::uint16_t>(size_.width),
                          static_cast<std::uint16_t>(size_.height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                          values);
        painter_.emplace(ControlWindow{connection_, window_, [](Color c) { return PixelOf(c); }},
                         *text_, TextTarget{window_, screen_->root_visual});
        xcb_map_window(connection_, window_);
        // No window manager hands the focus to an override-redirect window, so it is set here.
        // This has to follow the map request, as the server refuses the focus to a window that is
        // not viewable.
        if (takesKeys) {
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_,
                                XCB_CURRENT_TIME);
        }
        Sync();
    }
    ~OwnDialog()
    {
        // The members would otherwise be destroyed after this body, when the connection is already
        // closed. So they are reset by hand: the painter before the window and text it was built
        // on, and all of them before the disconnect.
        painter_.reset();
        xcb_destroy_window(connection_, window_);
        text_.reset();
        keyboard_.reset();
        xcb_disconnect(connection_);
    }
    // A copy would destroy the same window and close the same connection a second time.
    OwnDialog(const OwnDialog&) = delete;
    OwnDialog& operator=(const OwnDialog&) = delete;

    Button& Ok() { return *button_; }
    const PixelRect& OkRect() const { return buttonRect_; }
    double TwipsPerPixel() const { return twipsPerPixel_; }
    Rect OnScreen() const { return {0, 0, size_.width, size_.height}; }

    void Draw()
    {
        for (const Label& label : labels_) {
            label.Draw(*painter_, *face_);
        }
        button_->Draw(*painter_, *face_);
        // The round trip has the server take in the drawing requests, so a screen grab made after
        // Draw returns finds them carried out.
        Sync();
    }

    // Takes the events that came so far as the dialog would: returns whether any pressed OK.
    bool TakeEvents()
    {
        // The loop below polls without waiting. The round trip first brings in whatever events the
        // server had already sent this connection.
        Sync();
        bool pressed = false;
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
            // Events from xcb are allocated with malloc and belong to the caller; the owner frees
            // them on the early continue too.
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            // The keyboard sees each event first and keeps those meant for itself, which then
            // never reach the button.
            if (keyboard_->TakeEvent(*event)) {
                continue;
            }
            // The top bit only marks an event sent by another client with SendEvent; masking it
            // off leaves the type.
            switch (event->response_type & 0x7F) {
            case XCB_KEY_PRESS:
                // Or-ed in, so a later event that presses nothing does not wipe out an earlier
                // press. Key releases fall to the default case.
                pressed |= button_->Key(
                    keyboard_->Translate(*reinterpret_cast<xcb_key_press_event_t*>(raw)));
                break;
            case XCB_BUTTON_PRESS: {
                const auto* press = reinterpret_cast<xcb_button_press_event_t*>(raw);
                // The detail is the mouse button's number. Only the first counts, so the wheel,
                // which arrives as buttons 4 and 5, does nothing.
                if (press->detail == 1) {
                    button_->Press(press->event_x, press->event_y);
                }
                break;
            }
            case XCB_MOTION_NOTIFY: {
                const auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(raw);
                button_->Move(motion->event_x, motion->event_y);
                break;
            }
            case XCB_BUTTON_RELEASE: {
                const auto* release = reinterpret_cast<xcb_button_release_event_t*>(raw);
                if (release->detail == 1) {
                    pressed |= button_->Release(release->event_x, release->event_y);
                }
                break;
            }
            default: break;
            }
        }
        return pressed;
    }

private:
    // The servers here are 24-bit true colour.
    static std::uint32_t PixelOf(Color c)
    {
        // Red is the high byte: red 0xC0, green 0x80, blue 0x40 gives 0xC08040.
        return std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
    }
    void Sync() const { RoundTrip(connection_); }

    xcb_connection_t* connection_;
    const xcb_screen_t* screen_ = nullptr;
    // Optional, because these can be built only once the connection is known to work and must go
    // before it closes.
    std::optional<TextRenderer> text_;
    std::optional<Keyboard> keyboard_;
    const TextFace* face_ = nullptr;
    double twipsPerPixel_ = 15;
    PixelRect size_;
    std::vector<Label> labels_;
    PixelRect buttonRect_;
    std::optional<Button> button_;
    xcb_window_t window_ = 0;
    std::optional<ControlPainter> painter_;
};

class XcbControls : public E2eTest {
protected:
    const FormDesign& About() const { return about_.Design(); }

private:
    Form1 about_{false};
};

TEST_F(XcbControls, TheAboutDialogsLabelsAndButtonLieWhereTodaysDo)
{
    Launch(ZORV2_PATH);
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow("zorv2");
    // The chord goes to whichever window has the focus, so sending it earlier could lose it.
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "zorv2 to have the keys");
    Desktop().Input().Chord({"Alt_L", "a"});
    const XWindow dialog = windows.WaitForWindow("About");
    WaitUntil([&] { return windows.ActiveWindow() == dialog; }, "the dialog to have the keys");

    // Today's dialog keeps the keyboard, and with it its focus box.
    OwnDialog own(Desktop().Name(), About(), false);
    // The server's focus stays with the other dialog, so the focused look is set directly; without
    // it the focus box would be missing from ours.
    own.Ok().SetFocused(true);
    own.Draw();
    const PixelRect ok = own.OkRect();
    const Rect client = windows.Geometry(dialog);
    ASSERT_EQ(client.width, own.OnScreen().width);
    ASSERT_EQ(client.height, own.OnScreen().height);
    // Ours starts at the origin, so two comparisons find an overlap. With ours 312 by 144, a
    // dialog at (300, 200) passes, being below it.
    ASSERT_FALSE(client.x < own.OnScreen().width && client.y < own.OnScreen().height)
        << "the dialog at " << client << " covers ours";

    // Today's button shows its focus box once the dialog has drawn.
    const Rect todaysCorner{client.x + ok.x + 2, client.y + ok.y + 2, 1, 1};
    Desktop().Screen().WaitUntil(
        todaysCorner, [](const Image& i) { return i.Count(Rgb{0, 0, 0}) == 1; },
        "today's focus box");
    const Image todays = Desktop().Screen().WaitUntilStill(client);
    const Image ours = Desktop().Screen().Grab(own.OnScreen());

    for (const LabelDesign& label : About().labels) {
        SCOPED_TRACE(label.text);
        const Rect box = ToRect(Place(label.left, label.top, label.width, label.height,
                                         own.TwipsPerPixel()));
        EXPECT_TRUE(WithinPixels(InkBox(ours, box), InkBox(todays, box), 1));
    }
    // The caption with its underline, inside the focus box.
    const Rect face{ok.x + 3, ok.y + 3, ok.width - 7, ok.height - 7};
    // The box starts 3 pixels in and stops 4 short of the right and bottom edges: columns 3 to 75
    // of a button 80 wide. Bevel and focus box dots are dark enough to count as ink and would
    // stretch the result.
    EXPECT_TRUE(WithinPixels(InkBox(ours, face), InkBox(todays, face), 2));
    EXPECT_TRUE(SameBevel(ours, todays, ok));
    for (const PixelRect& dot : FocusBoxDots(ok)) {
        EXPECT_EQ(IsInk(ours.At(dot.x, dot.y)), IsInk(todays.At(dot.x, dot.y)))
            << "focus box at " << dot.x << "," << dot.y;
    }
    const PixelRect outline = FocusBoxOutline(ok);
    for (int x = outline.x; x < outline.x + outline.width; ++x) {
        EXPECT_EQ(ours.At(x, outline.y), todays.At(x, outline.y)) << "focus box's top at " << x;
    }

    // Held down by the mouse, both show the same pressed bevel.
    Desktop().Input().MoveTo(Point{client.x + ok.x + ok.width / 2, client.y + ok.y + 4});
    Desktop().Input().Press();
    // Waits for the bevel's corner pixel to differ from the raised image, so the grab that follows
    // cannot catch the button before it reacts.
    Desktop().Screen().WaitUntil(
        Rect{client.x + ok.x, client.y + ok.y, 1, 1},
        [&](const Image& i) { return i.At(0, 0) != todays.At(ok.x, ok.y); },
        "today's button to show pressed");
    const Image todaysPressed = Desktop().Screen().WaitUntilStill(client);
    // The real pointer is holding the other button, so ours gets the same point by a direct call,
    // in client coordinates.
    own.Ok().Press(ok.x + ok.width / 2, ok.y + 4);
    own.Draw();
    const Image oursPressed = Desktop().Screen().Grab(own.OnScreen());
    EXPECT_TRUE(SameBevel(oursPressed, todaysPressed, ok));
    EXPECT_TRUE(WithinPixels(InkBox(oursPressed, face), InkBox(todaysPressed, face), 2));
    EXPECT_FALSE(SameBevel(oursPressed, ours, ok)) << "the pressed look is the raised one";
    // Let go off the button, which leaves today's dialog open.
    Desktop().Input().MoveTo(Point{client.x + client.width + 40, client.y + client.height + 40});
    Desktop().Input().Release();
}

TEST(XcbControlsInput, KeysAndClicksThatPressTheOkButton)
{
    VirtualDisplay display({.windowManager = false});
    OwnDialog own(display.Name(), Form1(false).Design(), true);
    own.Draw();
    const PixelRect ok = own.OkRect();
    const Point inside{ok.x + ok.width / 2, ok.y + ok.height / 2};
    const Point outside{ok.x + ok.width + 30, ok.y + ok.height + 5};
    InputDriver input = display.Input();
    // The rows fix the rules: O presses with or without Alt or focus, Space only with focus,
    // Return and Escape not at all, and a click only when both press and release fall inside.
    const struct {
        std::string what;
        bool focused;
        std::function<void()> send;
        bool pressed;
    } cases[] = {
        {"O", true, [&] { input.Tap("o"); }, true},
        {"O, unfocused", false, [&] { input.Tap("o"); }, true},
        {"Alt+O", false, [&] { input.Chord({"Alt_L", "o"}); }, true},
        {"Space focused", true, [&] { input.Tap("space"); }, true},
        {"Space unfocused", false, [&] { input.Tap("space"); }, false},
        {"Escape", true, [&] { input.Tap("Escape"); }, false},
        {"Return", true, [&] { input.Tap("Return"); }, false},
        {"K", true, [&] { input.Tap("k"); }, false},
        {"click released inside", true, [&] { input.ClickAt(inside); }, true},
        {"press inside, release outside", true,
         [&] {
             input.MoveTo(inside);
             input.Press();
             input.MoveTo(outside);
             input.Release();
         },
         false},
        {"press outside, release inside", true,
         [&] {
             input.MoveTo(outside);
             input.Press();
             input.MoveTo(inside);
             input.Release();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the previous row left queued, such as key releases, so the result below
        // belongs to this row alone.
        own.TakeEvents();
        own.Ok().SetFocused(c.focused);
        c.send();
        EXPECT_EQ(own.TakeEvents(), c.pressed);
        // Holds for the cancelled clicks too: a release outside must leave the button raised.
        EXPECT_FALSE(own.Ok().ShowsPressed());
    }
}

} // namespace
