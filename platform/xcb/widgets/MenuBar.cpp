/*
 * Turns keys and pointer events into one focus, a title and perhaps an item, and keeps the bar,
 * the dropdown and the pointer grab in step with it. A focused title is what makes the menus open.
 * FocusOn is the way in and along: it grabs the pointer once per opening and then redraws the bar
 * or just moves the dropdown's highlight. Each way out runs through Shut, which clears the focus
 * and lets go of the grab, and Choose closes the menus before it hands on a handler.
 */
#include "platform/xcb/widgets/MenuBar.h"

#include <utility>

#include "platform/rules/MenuLook.h"
#include "platform/rules/MonitorPlacement.h"

namespace {

// Button presses and releases and motions share these fields' places.
struct PointerAt {
    xcb_window_t event;
    int rootX;
    int rootY;
    int x;
    int y;
};

// Works for both event types because they name these fields alike; `event` is the window the event
// was reported to, and x and y are relative to it.
template <typename E>
PointerAt At(const E& e)
{
    return {e.event, e.root_x, e.root_y, e.event_x, e.event_y};
}

} // namespace

// The painter and the dropdown are built from `screen_`, not from the moved-from parameter, so
// `screen_` must stay declared before them.
MenuBar::MenuBar(std::vector<MenuItem> menu, MenuBarScreen screen, TextRenderer& text,
                 int textPixels, int height, MenuBarHooks hooks)
    : menu_(std::move(menu)), screen_(std::move(screen)), text_(text), textPixels_(textPixels),
      height_(height), hooks_(std::move(hooks)),
      painter_(ControlWindow{screen_.connection, screen_.window, screen_.pixelOf}, text,
               TextTarget{screen_.window, screen_.visual}),
      dropdown_(DropdownScreen{screen_.connection, screen_.root, screen_.visual, screen_.pixelOf},
                text)
{
    for (const MenuItem& entry : menu_) {
        // Kept parallel to `menu_`: one index serves the entry, its shown caption and its box.
        titles_.push_back(ShowCaption(entry.caption));
    }
}

MenuBar::~MenuBar() { Shut(); }

void MenuBar::Layout()
{
    // The boxes depend on the captions, the face and the height, none of which change, so they are
    // measured once and Resize need not touch them.
    if (face_ != nullptr) {
        return;
    }
    face_ = &text_.Face(textPixels_);
    std::vector<int> advances;
    for (const ShownCaption& title : titles_) {
        advances.push_back(face_->Advance(title.text));
    }
    titleBoxes_ = TitleBoxes(advances, height_, face_->Ascent() + face_->Descent());
}

void MenuBar::Resize(int width)
{
    if (width != width_) {
        width_ = width;
        // Its right edge moved, where it shrank no expose comes; before the first drawing
        // the first expose draws it.
        if (face_ != nullptr) {
            Draw();
        }
    }
}

void MenuBar::Draw()
{
    Layout();
    for (const ShadeFill& fill : BevelFills({0, 0, width_, height_}, false)) {
        painter_.Fill({fill.rect}, fill.shade);
    }
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        // With the menus closed the title is empty and equals no index, so this same drawing also
        // removes the highlight.
        const bool lit = focus_.title == i;
        if (lit) {
            painter_.Fill({titleBoxes_[i]}, kMenuHighlight);
        }
        painter_.Text(*face_, TitlePen(titleBoxes_[i], face_->Ascent(), face_->Descent()),
                      titles_[i], lit ? kMenuHighlightText : kControlText);
    }
    xcb_flush(screen_.connection);
}

bool MenuBar::Key(const KeyInput& press, RootOrigin origin)
{
    // The rules decide from the menu and the current focus alone; this method only carries out the
    // step. A key the rules ignore still counts as taken, so the caller does not pass it on.
    const MenuStep step = StepForKey(menu_, focus_, {press.keysym, press.latin, press.modifiers});
    switch (step.move) {
    case MenuMove::NotMine: return false;
    case MenuMove::Ignore: return true;
    case MenuMove::Close: CloseMenus(); return true;
    case MenuMove::Focus:
        // The origin is taken only at the opening and kept until the menus close, so every
        // dropdown of that opening is placed from the same point.
        if (!IsOpen()) {
            origin_ = origin;
        }
        FocusOn(step.title, step.item);
        return true;
    case MenuMove::ChooseTitle: Choose(menu_[step.title].onClick); return true;
    case MenuMove::ChooseItem: Choose(menu_[step.title].items[*step.item].onClick); return true;
    }
    return true;
}

bool MenuBar::Pointer(const xcb_generic_event_t& event)
{
    const std::uint8_t type = event.response_type & 0x7F;
    PointerAt at{};
    xcb_button_t button = 0;
    if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
        const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
        at = At(press);
        button = press.detail;
    } else if (type == XCB_MOTION_NOTIFY) {
        at = At(reinterpret_cast<const xcb_motion_notify_event_t&>(event));
    } else {
        return false;
    }
    if (at.event != screen_.window) {
        return false;
    }
    Layout();
    // The grab reports every event to the bar's window, wherever the pointer is.
    const RootOrigin origin{at.rootX - at.x, at.rootY - at.y};
    const std::optional<std::size_t> title =
        at.x < width_ ? TitleAt(at.x, at.y, titleBoxes_, height_) : std::nullopt;
    const std::optional<std::size_t> item = dropdown_.ItemAt(at.rootX, at.rootY);
    const bool overDropdown = dropdown_.Contains(at.rootX, at.rootY);
    // Buttons 4 and up are the wheel and extra buttons. They never open, choose or close, but are
    // swallowed while the menus are open. For a motion `button` stays 0.
    const bool wheel = button > 3;

    if (type == XCB_BUTTON_PRESS) {
        if (wheel) {
            return IsOpen();
        }
        if (!IsOpen()) {
            if (!title) {
                return false;
            }
            origin_ = origin;
            // A title without items is a command: the press only arms it, and the release decides.
            pressedCommand_ = menu_[*title].items.empty() ? title : std::nullopt;
            FocusOn(*title, std::nullopt);
            return true;
        }
        if (title) {
            if (title == focus_.title && !menu_[*title].items.empty()) {
                CloseMenus(); // a click on the open title closes it again
                return true;
            }
            pressedCommand_ = menu_[*title].items.empty() ? title : std::nullopt;
            FocusOn(*title, std::nullopt);
        } else if (overDropdown) {
            if (item) {
                FocusOn(*focus_.title, item);
            }
        } else {
            // The press outside is used up by closing: it returns true, so nothing beneath acts on
            // it.
            CloseMenus();
        }
        return true;
    }
    if (!IsOpen()) {
        return false;
    }
    if (type == XCB_BUTTON_RELEASE) {
        if (wheel) {
            return true;
        }
        // Disarmed by any release, so an old press cannot choose a command later.
        const std::optional<std::size_t> command = std::exchange(pressedCommand_, std::nullopt);
        // Covers both a click on an item and a press on a title dragged down to the item. A
        // release over neither an item nor an armed command leaves the menus open, which is how a
        // plain click on a title keeps its list.
        if (item) {
            Choose(menu_[*focus_.title].items[*item].onClick);
        } else if (command) {
            if (title == command) {
                Choose(menu_[*command].onClick);
            } else {
                CloseMenus();
            }
        }
        return true;
    }
    // A motion: the pointer moves the highlight across the titles and down the items.
    if (title && title != focus_.title) {
        FocusOn(*title, std::nullopt);
    } else if (overDropdown && item != focus_.item) {
        FocusOn(*focus_.title, item);
    }
    return true;
}

void MenuBar::FocusOn(std::size_t title, std::optional<std::size_t> item)
{
    Layout();
    // Compared before `focus_` is overwritten. On opening, the empty title differs from any index,
    // so the bar is drawn and the list shown.
    const bool titleChanged = focus_.title != title;
    // Set before Draw and ShowDropdown, which both read it.
    focus_ = {title, item};
    if (!grabbed_) {
        Grab();
    }
    if (titleChanged) {
        Draw();
        ShowDropdown();
    } else {
        dropdown_.Highlight(item);
    }
    xcb_flush(screen_.connection);
}

void MenuBar::ShowDropdown()
{
    const std::vector<MenuItem>& items = menu_[*focus_.title].items;
    // Moving on to a command's title hides the previous list, but the menus still count as open
    // and the grab stays.
    if (items.empty()) {
        dropdown_.Hide();
        return;
    }
    std::vector<ShownCaption> shown;
    std::vector<int> advances;
    for (const MenuItem& item : items) {
        shown.push_back(ShowCaption(item.caption));
        advances.push_back(face_->Advance(shown.back().text));
    }
    const DropdownExtent size = DropdownSize(advances, face_->Ascent() + face_->Descent());
    const PixelRect& box = titleBoxes_[*focus_.title];
    // The title's box moved from the window onto the root: a box at x 10 in a window at 500 lies
    // at 510.
    const PixelRect title{origin_.x + box.x, origin_.y + box.y, box.width, box.height};
    const PixelRect place =
        DropdownPlace(BarOnRoot(), title, size, MonitorOf(title.x, title.y + title.height));
    dropdown_.Show(std::move(shown), *face_, place, focus_.item);
}

PixelRect MenuBar::BarOnRoot() const { return {origin_.x, origin_.y, width_, height_}; }

PixelRect MenuBar::MonitorOf(int rootX, int rootY) const
{
    // With no monitors listed, or a point on none of them, the whole screen stands in.
    if (const auto monitor = MonitorAt(rootX, rootY, screen_.monitors)) {
        return *monitor;
    }
    return screen_.screen;
}

void MenuBar::Grab()
{
    // Every pointer event to the bar's window, reported there: a click outside is seen, and
    // no other window takes one while the menus are open.
    const xcb_grab_pointer_cookie_t grab = xcb_grab_pointer(
        screen_.connection, 0, screen_.window,
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_POINTER_MOTION,
        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_discard_reply(screen_.connection, grab.sequence);
    // Set without knowing the answer, so Shut also ungrabs after a refused grab, which the server
    // ignores.
    grabbed_ = true;
}

void MenuBar::CloseQuietly()
{
    // Read before Shut, which clears the focus that IsOpen tests.
    const bool wasOpen = IsOpen();
    Shut();
    if (wasOpen) {
        Draw();
        xcb_flush(screen_.connection);
    }
}

void MenuBar::CloseMenus()
{
    // Keeps the closed hook from running when nothing was open.
    if (!IsOpen()) {
        return;
    }
    CloseQuietly();
    if (hooks_.closed) {
        hooks_.closed();
    }
}

void MenuBar::Choose(Handler handler)
{
    // The grab is gone and the bar redrawn before the hook runs, so a command that opens a window
    // finds the pointer free.
    CloseQuietly();
    // A command of no handler is none: nothing is handed on.
    if (handler && hooks_.chosen) {
        hooks_.chosen(handler);
    }
    if (hooks_.closed) {
        hooks_.closed();
    }
}

// May be called again or with nothing open: the ungrab depends on `grabbed_`, and Hide returns at
// once. It does not redraw the bar; CloseQuietly does that.
void MenuBar::Shut()
{
    focus_ = {};
    pressedCommand_.reset();
    if (grabbed_) {
        grabbed_ = false;
        xcb_ungrab_pointer(screen_.connection, XCB_CURRENT_TIME);
    }
    dropdown_.Hide();
    // Sends the ungrab now rather than leaving it in the buffer, where the pointer would stay
    // held.
    xcb_flush(screen_.connection);
}
