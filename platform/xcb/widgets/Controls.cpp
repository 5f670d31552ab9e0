/*
 * Paints labels and buttons into an X window from filled rectangles and text. Label and Button
 * work out the geometry and hand it to a ControlPainter, which sends the rectangles as X requests
 * and passes captions to the text renderer. Later drawing covers earlier, so each background goes
 * down before its caption.
 */
#include "platform/xcb/widgets/Controls.h"

#include <algorithm>
#include <limits>

namespace {

xcb_rectangle_t ToX(const PixelRect& rect)
{
    // X carries positions in 16 signed bits: 40000 becomes 32767 here, where a bare cast would
    // wrap to -25536.
    const auto coordinate = [](int value) {
        return static_cast<std::int16_t>(std::clamp<int>(value, std::numeric_limits<std::int16_t>::min(),
                                                         std::numeric_limits<std::int16_t>::max()));
    };
    // Sizes are unsigned, so -1 becomes 0 instead of wrapping to 65535.
    const auto extent = [](int value) {
        return static_cast<std::uint16_t>(
            std::clamp<int>(value, 0, std::numeric_limits<std::uint16_t>::max()));
    };
    return {coordinate(rect.x), coordinate(rect.y), extent(rect.width), extent(rect.height)};
}

} // namespace

ControlPainter::ControlPainter(ControlWindow window, TextRenderer& text, TextTarget target)
    : window_(std::move(window)), text_(text, target)
{
}

ControlPainter::~ControlPainter()
{
    // Zero means no fill ever needed a context. The connection must still be open here.
    if (gc_ != 0) {
        xcb_free_gc(window_.connection, gc_);
    }
}

void ControlPainter::Fill(const std::vector<PixelRect>& rects, Color color)
{
    std::vector<xcb_rectangle_t> filled;
    for (const PixelRect& rect : rects) {
        if (!rect.IsEmpty()) {
            filled.push_back(ToX(rect));
        }
    }
    // With nothing to paint, no context is made or recoloured.
    if (filled.empty()) {
        return;
    }
    const std::uint32_t pixel = window_.pixelOf(color);
    // The context is made at the first real fill, then kept and only recoloured.
    if (gc_ == 0) {
        gc_ = xcb_generate_id(window_.connection);
        xcb_create_gc(window_.connection, gc_, window_.window, XCB_GC_FOREGROUND, &pixel);
    } else {
        xcb_change_gc(window_.connection, gc_, XCB_GC_FOREGROUND, &pixel);
    }
    xcb_poly_fill_rectangle(window_.connection, window_.window, gc_,
                            static_cast<std::uint32_t>(filled.size()), filled.data());
}

void ControlPainter::Text(const TextFace& face, CaptionPen pen, const ShownCaption& caption,
                          Color color)
{
    text_.Draw(face, pen.x, pen.baseline, caption.text, color, caption.underlined);
}

void Label::Draw(ControlPainter& painter, const TextFace& face) const
{
    painter.Fill({box_}, background_);
    painter.Text(face, LabelPen(box_, face.Ascent()), text_, kControlText);
}

Button::Button(std::string_view caption, PixelRect rect)
    : caption_(caption), shown_(ShowCaption(caption)), rect_(rect), pointer_(rect)
{
}

bool Button::Key(const KeyInput& press) const
{
    // The raw caption is passed, not the shown one.
    return KeyPressesButton(caption_, {press.keysym, press.latin, press.modifiers}, focused_);
}

void Button::Draw(ControlPainter& painter, const TextFace& face) const
{
    for (const ShadeFill& fill : BevelFills(rect_, ShowsPressed())) {
        painter.Fill({fill.rect}, fill.shade);
    }
    const CaptionPen pen =
        ButtonCaptionPen(rect_, face.Advance(shown_.text), face.Ascent(), face.Descent());
    painter.Text(face, pen, shown_, kControlText);
    // The dots go last, over face and caption, in one request.
    if (focused_) {
        painter.Fill(FocusBoxDots(rect_), kControlText);
    }
}
