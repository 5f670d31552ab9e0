// The layer's drawing operations each drawn alone, by a form of the tests' own
// (tests/e2e/drawing), and read back from the screen pixel for pixel. In the real programs
// one operation's change can reach the screen on another's (zorv9's diamonds mark the whole
// window changed every frame); here nothing else is drawn.

#include "tests/e2e/support/E2e.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace e2e;

constexpr Rgb kBackground{0, 0, 0};
constexpr Rgb kPen{255, 255, 0};
constexpr Rgb kCircle{0, 255, 255};

// What the picture must be after a click: empty when it is, else what differs.
using Expected = std::function<std::string(const Image&)>;

// Every pixel `lit` names in `colour`, every other one the background.
Expected Exactly(Rgb colour, std::function<bool(int x, int y)> lit)
{
    return [colour, lit](const Image& image) {
        int wrong = 0;
        std::ostringstream first;
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                const Rgb want = lit(x, y) ? colour : kBackground;
                if (image.At(x, y) != want && wrong++ < 5) {
                    first << " (" << x << ", " << y << ") is " << image.At(x, y) << " not " << want
                          << ";";
                }
            }
        }
        return wrong == 0 ? std::string() : std::to_string(wrong) + " pixels differ:" + first.str();
    };
}

// A circle of one pixel's pen about (cx, cy): every pixel of the colour within a pixel of
// the radius, the figure the same mirrored about both axes and about the diagonal, reaching
// the radius on each axis, and nothing else drawn.
Expected Ring(Rgb colour, int cx, int cy, int radius)
{
    return [=](const Image& image) {
        std::ostringstream wrong;
        int ringPixels = 0;
        const auto onRing = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < image.Width() && y < image.Height() &&
                   image.At(x, y) == colour;
        };
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                const Rgb pixel = image.At(x, y);
                if (pixel == kBackground) {
                    continue;
                }
                const int dx = x - cx;
                const int dy = y - cy;
                if (pixel != colour) {
                    wrong << " (" << x << ", " << y << ") is " << pixel << ";";
                } else if (std::abs(std::hypot(dx, dy) - radius) > 1.0) {
                    wrong << " (" << x << ", " << y << ") lies off the circle;";
                } else if (!onRing(cx - dx, y) || !onRing(x, cy - dy) ||
                           !onRing(cx + dy, cy + dx)) {
                    wrong << " (" << x << ", " << y << ") has no mirror image;";
                }
                ++ringPixels;
                if (wrong.tellp() > 200) {
                    return wrong.str();
                }
            }
        }
        for (const auto& [x, y] : {std::pair{cx - radius, cy}, std::pair{cx + radius, cy},
                                   std::pair{cx, cy - radius}, std::pair{cx, cy + radius}}) {
            if (!onRing(x, y)) {
                wrong << " (" << x << ", " << y << ") on an axis is not drawn;";
            }
        }
        return wrong.str().empty() ? std::string()
                                   : std::to_string(ringPixels) + " pixels drawn:" + wrong.str();
    };
}

// A circle of a wide pen about (cx, cy): solid in the colour up to a pixel inside each edge of
// the pen, nothing beyond a pixel outside them (X rounds a wide arc's edges its own way).
Expected Band(Rgb colour, int cx, int cy, int radius, int penWidth)
{
    return [=](const Image& image) {
        const double half = penWidth / 2.0;
        int wrong = 0;
        std::ostringstream first;
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                const double off = std::abs(std::hypot(x - cx, y - cy) - radius);
                const Rgb pixel = image.At(x, y);
                const bool fine = off <= half - 1   ? pixel == colour
                                  : off <= half + 1 ? pixel == colour || pixel == kBackground
                                                    : pixel == kBackground;
                if (!fine && wrong++ < 5) {
                    first << " (" << x << ", " << y << ") is " << pixel << ", " << off
                          << " from the radius;";
                }
            }
        }
        return wrong == 0 ? std::string() : std::to_string(wrong) + " pixels wrong:" + first.str();
    };
}

// The form's figures (tests/e2e/drawing/DrawingForm.cpp), in its drawing area's pixels.
const Expected kLine = Exactly(kPen, [](int x, int y) { return y == 50 && x >= 40 && x <= 140; });
const Expected kDot = Exactly(kPen, [](int x, int y) { return x == 100 && y == 100; });
// An outline, not filled.
bool OnBox(int x, int y)
{
    const bool across = x >= 40 && x <= 200 && (y == 60 || y == 160);
    const bool down = y >= 60 && y <= 160 && (x == 40 || x == 200);
    return across || down;
}
const Expected kBox = Exactly(kPen, OnBox);
// The box but for the label's square, which stands over the picture in the background colour.
const Expected kBoxUnderLabel = Exactly(kPen, [](int x, int y) {
    const bool underLabel = x >= 100 && x < 160 && y >= 40 && y < 100;
    return OnBox(x, y) && !underLabel;
});
const Expected kCircleRing = Ring(kCircle, 160, 120, 50);
const Expected kWideCircle = Band(kCircle, 160, 120, 50, 15);
const Expected kNothing = Exactly(kPen, [](int, int) { return false; });

struct DrawingCase {
    const char* operation; // the form's argument
    // The picture after each click.
    std::vector<Expected> afterClick;
};

// The form built on a layer: today's, or the new X layer.
struct Layer {
    const char* name;
    const char* program;
};

void PrintTo(const DrawingCase& c, std::ostream* out) { *out << c.operation; }
void PrintTo(const Layer& layer, std::ostream* out) { *out << layer.name; }

using DrawingParam = std::tuple<Layer, DrawingCase>;

class DrawingOperation : public E2eTest, public testing::WithParamInterface<DrawingParam> {};

TEST_P(DrawingOperation, ReachesTheScreenAloneAndExactly)
{
    const auto& [layer, c] = GetParam();
    Launch(layer.program, {c.operation});
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow("Drawing");
    const Rect area = windows.Geometry(main);
    ASSERT_EQ(area.Dimensions(), (Size{320, 240}));
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the window active");
    ScreenReader screen = Desktop().Screen();
    screen.WaitUntil(
        area, [](const Image& i) { return kNothing(i).empty(); },
        "the window shown, all background");

    for (std::size_t click = 0; click < c.afterClick.size(); ++click) {
        SCOPED_TRACE(testing::Message() << "click " << click + 1);
        // Clear of every figure, though the pointer is not part of the picture read back.
        Desktop().Input().ClickAt(main, {300, 220});
        std::string differences;
        WaitUntil([&] { return (differences = c.afterClick[click](screen.Grab(area))).empty(); },
                  std::string("the ") + c.operation + "'s picture", DefaultTimeout(),
                  [&] { return "; last seen: " + differences; });
    }
}

const DrawingCase kLineCase{"line", {kLine}};
const DrawingCase kDotCase{"dot", {kDot}};
const DrawingCase kBoxCase{"box", {kBox}};
const DrawingCase kCircleCase{"circle", {kCircleRing}};
// Its pen reaches well beyond the radius.
const DrawingCase kWideCircleCase{"wide-circle", {kWideCircle}};
// The label is drawn again over what was copied.
const DrawingCase kUnderLabelCase{"under-label", {kBoxUnderLabel}};
// A box first, so that there is something to erase.
const DrawingCase kEraseCase{"erase", {kBox, kNothing}};

std::string NameOf(const testing::TestParamInfo<DrawingParam>& info)
{
    std::string name = std::get<DrawingCase>(info.param).operation;
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Layer, DrawingOperation,
                         testing::Combine(testing::Values(Layer{"today", E2E_DRAWING_FORM_PATH}),
                                          testing::Values(kLineCase, kDotCase, kBoxCase,
                                                          kCircleCase, kWideCircleCase,
                                                          kUnderLabelCase, kEraseCase)),
                         NameOf);

INSTANTIATE_TEST_SUITE_P(XcbLayer, DrawingOperation,
                         testing::Combine(testing::Values(Layer{"xcb", E2E_DRAWING_FORM_XCB_PATH}),
                                          testing::Values(kLineCase, kDotCase, kBoxCase,
                                                          kCircleCase, kWideCircleCase,
                                                          kUnderLabelCase, kEraseCase)),
                         NameOf);

} // namespace
