/*
 * Keeps one override-redirect window for a list of items, made at the first Show and reused by
 * moving, sizing, mapping and unmapping it. Show stores the items, face and place that drawing and
 * hit tests later read. Drawing waits until the window has been exposed since its last mapping;
 * from then on a new Show or a changed highlight redraws the whole list at once. The face is held
 * by pointer, so it must outlive its use here.
 */
#include "platform/xcb/widgets/Dropdown.h"

#include <algorithm>
#include <utility>

Dropdown::Dropdown(DropdownScreen screen, TextRenderer& text)
    : screen_(std::move(screen)), text_(text)
{
}

Dropdown::~Dropdown()
{
    painter_.reset(); // its drawing context and picture go before the window
    if (window_ != 0) {
        xcb_destroy_window(screen_.connection, window_);
    }
}

// Created at 1 by 1, because the server refuses a zero size; Show gives the real geometry before
// mapping it.
void Dropdown::Create()
{
    window_ = xcb_generate_id(screen_.connection);
    // The face's grey as its background: shown at once as it maps, before the first expose.
    const std::uint32_t values[] = {screen_.pixelOf(kControlFace), 1, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(screen_.connection, XCB_COPY_FROM_PARENT, window_, screen_.root, 0, 0, 1,
                      1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_.visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    painter_.emplace(ControlWindow{screen_.connection, window_, screen_.pixelOf}, text_,
                     TextTarget{window_, screen_.visual});
}

void Dropdown::Show(std::vector<ShownCaption> items, const TextFace& face,
                    const PixelRect& place, std::optional<std::size_t> highlighted)
{
    if (window_ == 0) {
        Create();
    }
    items_ = std::move(items);
    face_ = &face;
    highlighted_ = highlighted;
    place_ = place;
    // One value for each mask bit, in bit order, so the stacking mode comes last. The casts keep a
    // negative position's two's complement bits, so a place left of the root's origin survives.
    const std::uint32_t geometry[] = {
        static_cast<std::uint32_t>(place.x), static_cast<std::uint32_t>(place.y),
        static_cast<std::uint32_t>(std::max(place.width, 1)),
        static_cast<std::uint32_t>(std::max(place.height, 1)), XCB_STACK_MODE_ABOVE};
    xcb_configure_window(screen_.connection, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                         geometry);
    if (!shown_) {
        shown_ = true;
        // A new mapping starts unexposed, so Highlight only records its item until the first
        // expose draws it. That path does not flush here: the caller must.
        exposed_ = false;
        xcb_map_window(screen_.connection, window_);
    } else if (exposed_) {
        Draw(); // moved to another title: no expose need come
    }
}

void Dropdown::Highlight(std::optional<std::size_t> item)
{
    if (item == highlighted_) {
        return;
    }
    highlighted_ = item;
    if (shown_ && exposed_) {
        Draw();
    }
}

void Dropdown::Hide()
{
    if (!shown_) {
        return;
    }
    shown_ = false;
    highlighted_.reset();
    xcb_unmap_window(screen_.connection, window_);
}

bool Dropdown::Contains(int rootX, int rootY) const
{
    // Half-open on both axes: a list at x 100 of width 80 holds 100 to 179. Once hidden it
    // contains nothing, although `place_` keeps its last value.
    return shown_ && rootX >= place_.x && rootX < place_.x + place_.width && rootY >= place_.y &&
           rootY < place_.y + place_.height;
}

std::optional<std::size_t> Dropdown::ItemAt(int rootX, int rootY) const
{
    if (!Contains(rootX, rootY) || face_ == nullptr) {
        return std::nullopt;
    }
    // The leading colons reach the free function that this member's name hides. It works from the
    // list's corner: root point 120, 80 on a list at 100, 60 becomes 20, 20.
    return ::ItemAt(rootX - place_.x, rootY - place_.y, {place_.width, place_.height},
                    items_.size(), face_->Ascent() + face_->Descent());
}

bool Dropdown::Handle(const xcb_generic_event_t& event)
{
    // The top bit of the type only marks an event sent by another client, so it is masked off
    // before comparing.
    if (window_ == 0 || (event.response_type & 0x7F) != XCB_EXPOSE) {
        return false;
    }
    const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
    if (expose.window != window_) {
        return false;
    }
    // One drawing for the expose's last rectangle: the list is small.
    if (shown_ && expose.count == 0) {
        exposed_ = true;
        Draw();
    }
    return true;
}

void Dropdown::Draw()
{
    // Needs the face that Show stored; both ways here require `shown_`, which only Show sets.
    const int line = face_->Ascent() + face_->Descent();
    for (const ShadeFill& fill : BevelFills({0, 0, place_.width, place_.height}, false)) {
        painter_->Fill({fill.rect}, fill.shade);
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const PixelRect box = ItemBox(i, place_.width, line);
        // An empty highlight equals no index, so then no item is lit.
        const bool lit = highlighted_ == i;
        if (lit) {
            painter_->Fill({box}, kMenuHighlight);
        }
        painter_->Text(*face_, ItemPen(box, face_->Ascent(), face_->Descent()), items_[i],
                       lit ? kMenuHighlightText : kControlText);
    }
    xcb_flush(screen_.connection);
}
