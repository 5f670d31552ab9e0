// Turns one of the programs' icons (icons/NAME.svg) into the pixels its windows carry, at the
// sizes desktops show, as a header for the build:
//   render_icon ICON.svg VARIABLE OUTPUT.h SIZE...
// The header defines VARIABLE, an array in the window property's layout: for each size its
// width, its height, then its pixels row by row as 0xAARRGGBB, not premultiplied.
//
// It reads the few things the icons are drawn with, and stops at anything else, so that a
// change to the artwork it cannot draw fails the build instead of drawing wrong: svg with a
// viewBox, g, rect (with rx), circle and path (M, L, Q and Z, absolute), with fill, stroke
// and stroke-width on the shape or its groups. Each pixel is 24 by 24 samples, so that a
// line a third of a pixel wide covers its part exactly.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Point {
    double x;
    double y;
};

struct Paint {
    std::optional<std::array<double, 3>> fill = std::array<double, 3>{0, 0, 0};
    std::optional<std::array<double, 3>> stroke;
    double strokeWidth = 1;
};

// One shape, as a test of whether a point lies in its fill and in its stroke.
struct Shape {
    enum class Kind { Rect, Circle, Polygon } kind;
    double x = 0, y = 0, width = 0, height = 0, rx = 0; // rect
    double cx = 0, cy = 0, r = 0;                       // circle
    std::vector<Point> polygon;                         // path, closed
    Paint paint;
};

[[noreturn]] void Refuse(const std::string& what) { throw std::runtime_error(what); }

std::optional<std::array<double, 3>> ParseColour(const std::string& text)
{
    if (text == "none") {
        return std::nullopt;
    }
    if (text.size() != 7 || text[0] != '#') {
        Refuse("colour '" + text + "' is not #RRGGBB or none");
    }
    const unsigned long value = std::stoul(text.substr(1), nullptr, 16);
    return std::array<double, 3>{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                                 (value & 0xFF) / 255.0};
}

std::map<std::string, std::string> Attributes(const std::string& tag)
{
    std::map<std::string, std::string> attributes;
    static const std::regex attribute(R"re(([a-zA-Z:-]+)="([^"]*)")re");
    for (auto it = std::sregex_iterator(tag.begin(), tag.end(), attribute);
         it != std::sregex_iterator(); ++it) {
        attributes[(*it)[1]] = (*it)[2];
    }
    return attributes;
}

Paint Inherit(Paint paint, const std::map<std::string, std::string>& attributes)
{
    if (auto it = attributes.find("fill"); it != attributes.end()) {
        paint.fill = ParseColour(it->second);
    }
    if (auto it = attributes.find("stroke"); it != attributes.end()) {
        paint.stroke = ParseColour(it->second);
    }
    if (auto it = attributes.find("stroke-width"); it != attributes.end()) {
        paint.strokeWidth = std::stod(it->second);
    }
    return paint;
}

double Number(const std::map<std::string, std::string>& attributes, const std::string& name)
{
    const auto it = attributes.find(name);
    return it == attributes.end() ? 0 : std::stod(it->second);
}

// A closed path of straight lines and quadratic curves, the curves cut into short lines.
std::vector<Point> ParsePath(const std::string& data)
{
    std::istringstream in(data);
    std::vector<Point> points;
    std::string command;
    bool closed = false;
    while (in >> command) {
        if (closed) {
            Refuse("path '" + data + "' goes on after Z");
        }
        if (command == "M" || command == "L") {
            if ((command == "M") != points.empty()) {
                Refuse("path '" + data + "' has M other than at its start");
            }
            Point p{};
            in >> p.x >> p.y;
            points.push_back(p);
        } else if (command == "Q") {
            Point control{};
            Point end{};
            in >> control.x >> control.y >> end.x >> end.y;
            const Point start = points.back();
            for (int i = 1; i <= 32; ++i) {
                const double t = i / 32.0;
                const double u = 1 - t;
                points.push_back({u * u * start.x + 2 * u * t * control.x + t * t * end.x,
                                  u * u * start.y + 2 * u * t * control.y + t * t * end.y});
            }
        } else if (command == "Z") {
            closed = true;
        } else {
            Refuse("path command '" + command + "' in '" + data + "'");
        }
        if (!in && !in.eof()) {
            Refuse("path '" + data + "' has a command without its numbers");
        }
    }
    if (!closed || points.size() < 3) {
        Refuse("path '" + data + "' is not a closed figure");
    }
    return points;
}

struct Artwork {
    double viewWidth = 0;
    double viewHeight = 0;
    std::vector<Shape> shapes;
};

Artwork Parse(const std::string& text)
{
    Artwork artwork;
    std::vector<Paint> groups{Paint{}};
    // Comments and the XML declaration say nothing about the picture.
    const std::string bare =
        std::regex_replace(std::regex_replace(text, std::regex("<!--[\\s\\S]*?-->"), ""),
                           std::regex("<\\?[\\s\\S]*?\\?>"), "");
    static const std::regex tag(R"(<(/?)([a-z]+)([^>]*?)(/?)>)");
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), tag);
         it != std::sregex_iterator(); ++it) {
        const bool closing = (*it)[1] == "/";
        const std::string name = (*it)[2];
        const auto attributes = Attributes((*it)[3]);
        const bool empty = (*it)[4] == "/";
        if (name == "svg") {
            if (!closing) {
                std::istringstream box(attributes.count("viewBox") ? attributes.at("viewBox") : "");
                double x = 0;
                double y = 0;
                if (!(box >> x >> y >> artwork.viewWidth >> artwork.viewHeight) || x != 0 ||
                    y != 0) {
                    Refuse("the svg element needs a viewBox starting at 0 0");
                }
            }
        } else if (name == "g") {
            if (closing) {
                groups.pop_back();
            } else if (!empty) {
                groups.push_back(Inherit(groups.back(), attributes));
            }
        } else if (name == "rect" || name == "circle" || name == "path") {
            if (closing) {
                continue;
            }
            Shape shape{};
            shape.paint = Inherit(groups.back(), attributes);
            if (name == "rect") {
                shape.kind = Shape::Kind::Rect;
                shape.x = Number(attributes, "x");
                shape.y = Number(attributes, "y");
                shape.width = Number(attributes, "width");
                shape.height = Number(attributes, "height");
                shape.rx = Number(attributes, "rx");
            } else if (name == "circle") {
                shape.kind = Shape::Kind::Circle;
                shape.cx = Number(attributes, "cx");
                shape.cy = Number(attributes, "cy");
                shape.r = Number(attributes, "r");
            } else {
                shape.kind = Shape::Kind::Polygon;
                shape.polygon = ParsePath(attributes.count("d") ? attributes.at("d") : "");
            }
            artwork.shapes.push_back(shape);
        } else {
            Refuse("element <" + name + ">");
        }
    }
    if (artwork.viewWidth <= 0 || artwork.viewHeight <= 0) {
        Refuse("no svg element with a size");
    }
    return artwork;
}

// Signed distance to a rectangle's outline with corners of radius `radius` (negative inside).
double RoundedBoxDistance(Point p, const Shape& s, double grow, double radius)
{
    const double halfWidth = s.width / 2 + grow;
    const double halfHeight = s.height / 2 + grow;
    const double qx = std::abs(p.x - (s.x + s.width / 2)) - halfWidth + radius;
    const double qy = std::abs(p.y - (s.y + s.height / 2)) - halfHeight + radius;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
           radius;
}

bool InsideRect(Point p, const Shape& s, double grow)
{
    // The outline of a rounded rectangle grown or shrunk is a rounded rectangle whose corners
    // grow or shrink with it; a square corner stays square (the stroke's mitre).
    const double radius = s.rx > 0 ? std::max(s.rx + grow, 0.0) : 0.0;
    return RoundedBoxDistance(p, s, grow, radius) <= 0;
}

bool InsidePolygon(Point p, const std::vector<Point>& polygon)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point a = polygon[i];
        const Point b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

// The polygon with each side moved outward by `grow` (inward when negative), its corners the
// meeting points of the moved sides: a stroke's mitred outline. Convex figures only, which
// every stroked path of the artwork is.
std::vector<Point> Offset(const std::vector<Point>& polygon, double grow)
{
    double area = 0;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        area += polygon[j].x * polygon[i].y - polygon[i].x * polygon[j].y;
    }
    const double outward = area > 0 ? 1 : -1; // y grows downward
    std::vector<Point> moved;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const Point prev = polygon[(i + n - 1) % n];
        const Point at = polygon[i];
        const Point next = polygon[(i + 1) % n];
        auto normal = [&](Point a, Point b) {
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            return Point{outward * (b.y - a.y) / length, -outward * (b.x - a.x) / length};
        };
        const Point n1 = normal(prev, at);
        const Point n2 = normal(at, next);
        const double cosine = 1 + n1.x * n2.x + n1.y * n2.y;
        moved.push_back(
            {at.x + grow * (n1.x + n2.x) / cosine, at.y + grow * (n1.y + n2.y) / cosine});
    }
    return moved;
}

struct Coverage {
    bool fill;
    bool stroke;
};

// Per shape, the tests a sample point goes through, with the stroke's outlines made once.
struct PreparedShape {
    const Shape* shape;
    std::vector<Point> outer;
    std::vector<Point> inner;

    Coverage At(Point p) const
    {
        const Shape& s = *shape;
        const double half = s.paint.strokeWidth / 2;
        switch (s.kind) {
        case Shape::Kind::Rect:
            return {InsideRect(p, s, 0), InsideRect(p, s, half) && !InsideRect(p, s, -half)};
        case Shape::Kind::Circle: {
            const double d = std::hypot(p.x - s.cx, p.y - s.cy);
            return {d <= s.r, std::abs(d - s.r) <= half};
        }
        case Shape::Kind::Polygon:
            return {InsidePolygon(p, s.polygon),
                    s.paint.stroke && InsidePolygon(p, outer) && !InsidePolygon(p, inner)};
        }
        return {false, false};
    }
};

struct Pixel {
    double r = 0, g = 0, b = 0, a = 0; // premultiplied
};

void Over(Pixel& under, const std::array<double, 3>& colour, double alpha)
{
    under.r = colour[0] * alpha + under.r * (1 - alpha);
    under.g = colour[1] * alpha + under.g * (1 - alpha);
    under.b = colour[2] * alpha + under.b * (1 - alpha);
    under.a = alpha + under.a * (1 - alpha);
}

std::vector<std::uint32_t> Render(const Artwork& artwork, int size)
{
    constexpr int samples = 24;
    std::vector<PreparedShape> shapes;
    for (const Shape& shape : artwork.shapes) {
        PreparedShape prepared{&shape, {}, {}};
        if (shape.kind == Shape::Kind::Polygon && shape.paint.stroke) {
            prepared.outer = Offset(shape.polygon, shape.paint.strokeWidth / 2);
            prepared.inner = Offset(shape.polygon, -shape.paint.strokeWidth / 2);
        }
        shapes.push_back(prepared);
    }
    std::vector<std::uint32_t> pixels;
    const double scaleX = artwork.viewWidth / size;
    const double scaleY = artwork.viewHeight / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Pixel pixel;
            for (const PreparedShape& shape : shapes) {
                int filled = 0;
                int stroked = 0;
                for (int sy = 0; sy < samples; ++sy) {
                    for (int sx = 0; sx < samples; ++sx) {
                        const Point p{(x + (sx + 0.5) / samples) * scaleX,
                                      (y + (sy + 0.5) / samples) * scaleY};
                        const Coverage c = shape.At(p);
                        filled += c.fill;
                        stroked += c.stroke;
                    }
                }
                const Paint& paint = shape.shape->paint;
                if (paint.fill && filled > 0) {
                    Over(pixel, *paint.fill, filled / double(samples * samples));
                }
                if (paint.stroke && stroked > 0) {
                    Over(pixel, *paint.stroke, stroked / double(samples * samples));
                }
            }
            auto channel = [&](double premultiplied) {
                const double value = pixel.a > 0 ? premultiplied / pixel.a : 0;
                return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
            };
            const auto alpha = static_cast<std::uint32_t>(std::lround(pixel.a * 255));
            pixels.push_back(alpha << 24 | channel(pixel.r) << 16 | channel(pixel.g) << 8 |
                             channel(pixel.b));
        }
    }
    return pixels;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fputs("usage: render_icon ICON.svg VARIABLE OUTPUT.h SIZE...\n", stderr);
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) {
            Refuse("cannot read it");
        }
        std::stringstream text;
        text << in.rdbuf();
        const Artwork artwork = Parse(text.str());

        std::ostringstream header;
        header << "// Made by the build from icons/"
               << std::filesystem::path(argv[1]).filename().string()
               << " (packaging/icons/render_icon.cpp).\n"
               << "#pragma once\n\ninline constexpr unsigned long " << argv[2] << "[] = {\n";
        for (int i = 4; i < argc; ++i) {
            const int size = std::stoi(argv[i]);
            header << "    " << size << ", " << size << ",\n";
            const auto pixels = Render(artwork, size);
            for (size_t p = 0; p < pixels.size(); ++p) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "0x%08x,", pixels[p]);
                header << (p % 8 == 0 ? "    " : " ") << hex << (p % 8 == 7 ? "\n" : "");
            }
        }
        header << "};\n";
        std::ofstream out(argv[3]);
        out << header.str();
        if (!out) {
            Refuse(std::string("cannot write ") + argv[3]);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "render_icon: %s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
