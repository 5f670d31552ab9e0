/*
 * Draws a form into a window that another client owns. ForeignWindowLookup works in two halves:
 * Ask sends requests along with the start's, and Take collects the answers as ForeignWindowFacts,
 * so Take must follow Ask on the same object. ForeignWindow is built from those facts, registers
 * with the flush, the loop and the timers, and turns exposures and resizes into work for its
 * canvas. Calls into the form pass through the gate, which Close shuts after taking the
 * registrations back.
 */
#include "platform/xcb/ForeignWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/xcb/WindowBuilder.h"

namespace {

template <class Reply>
struct Freed {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyOf = std::unique_ptr<Reply, Freed<Reply>>;

std::string Hex(std::uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

// Searches under every depth of the screen, since the window's may differ from the root's. The
// result points into the screen's data and is not to be freed.
const xcb_visualtype_t* FindVisual(const xcb_screen_t& screen, xcb_visualid_t id)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == id) {
                return visuals.data;
            }
        }
    }
    return nullptr;
}

// Fits an 8-bit component into the bits of a visual's mask, rounding to the nearest step. With
// mask 0xF800 the shift is 11 and the top value 31, so 128 becomes (128 * 31 + 127) / 255 = 16,
// placed as 0x8000.
std::uint32_t Scaled(std::uint8_t component, std::uint32_t mask)
{
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    const std::uint32_t top = mask >> shift;
    return ((component * top + 127) / 255) << shift;
}

// A colour on the window's own visual, which need not be the root's: a compositing manager's
// window may be 32 bits deep, its alpha then opaque.
std::uint32_t PixelOn(const ForeignWindowFacts& facts, Color color)
{
    const xcb_visualtype_t* visual = facts.visual;
    if (visual == nullptr || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
                              visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR)) {
        // No colour masks to go by: the pixel is all ones or all zeros by weighted lightness. The
        // weights add up to 10, hence 128 * 10; a grey of 128 gives 1280 and, at depth 8, the
        // pixel 0xFF.
        const int lightness = color.red * 3 + color.green * 6 + color.blue;
        return lightness >= 128 * 10 ? ~0u >> (32 - std::min<int>(facts.depth, 32)) : 0;
    }
    const std::uint32_t colours = visual->red_mask | visual->green_mask | visual->blue_mask;
    // Shifting a 32-bit one by 32 is undefined, so depth 32 is handled apart. Bits of the depth
    // outside the colour masks are set: with masks filling the low 24 bits that adds 0xFF000000 at
    // depth 32 and nothing at depth 24.
    const std::uint32_t depthBits = facts.depth >= 32 ? ~0u : (1u << facts.depth) - 1;
    return Scaled(color.red, visual->red_mask) | Scaled(color.green, visual->green_mask) |
           Scaled(color.blue, visual->blue_mask) | (depthBits & ~colours);
}

} // namespace

ForeignWindowLookup::ForeignWindowLookup(std::string program, GivenWindow given)
    : program_(std::move(program)), given_(given)
{
}

void ForeignWindowLookup::Ask(xcb_connection_t* connection, xcb_window_t root)
{
    if (given_.kind == GivenWindow::Kind::Id) {
        AskWindow(connection, given_.id);
        return;
    }
    // Holds the root only until Take: VirtualRoot reads it back, then AskWindow puts the chosen
    // window in its place.
    window_ = root;
    static constexpr char name[] = "__SWM_VROOT";
    virtualRootAtom_ = xcb_intern_atom(connection, 1, sizeof name - 1, name);
    children_ = xcb_query_tree(connection, root);
}

void ForeignWindowLookup::AskWindow(xcb_connection_t* connection, xcb_window_t window)
{
    window_ = window;
    // Selected first: a window that has its geometry now reports its destruction.
    const std::uint32_t mask[] = {eventMask};
    select_ = xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, mask);
    geometry_ = xcb_get_geometry(connection, window);
    attributes_ = xcb_get_window_attributes(connection, window);
}

xcb_window_t ForeignWindowLookup::VirtualRoot(const Connection& connection)
{
    const xcb_window_t root = window_;
    ReplyOf<xcb_intern_atom_reply_t> atom{
        xcb_intern_atom_reply(connection, virtualRootAtom_, nullptr)};
    ReplyOf<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(connection, children_, nullptr)};
    if (!atom || atom->atom == XCB_ATOM_NONE || !tree) {
        return root; // nobody ever named one
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_property_cookie_t> asked;
    asked.reserve(static_cast<std::size_t>(count));
    // Every child is asked before the first reply is read, so the search costs one round trip
    // however many there are.
    for (int i = 0; i < count; ++i) {
        asked.push_back(
            xcb_get_property(connection, 0, children[i], atom->atom, XCB_ATOM_WINDOW, 0, 1));
    }
    xcb_window_t found = root;
    for (const xcb_get_property_cookie_t cookie : asked) {
        // A child gone meanwhile answers with an error, and is no virtual root.
        ReplyOf<xcb_get_property_reply_t> reply{
            xcb_get_property_reply(connection, cookie, nullptr)};
        // The first child with a well-formed value wins; the loop still runs on to take the
        // remaining replies, which would otherwise stay held in the connection.
        if (found == root && reply && reply->format == 32 && reply->value_len == 1) {
            found = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        }
    }
    return found;
}

ForeignWindowFacts ForeignWindowLookup::Take(Connection& connection)
{
    // For the root the window is known only now, so its three requests go out here rather than in
    // Ask.
    if (given_.kind == GivenWindow::Kind::Root) {
        AskWindow(connection, VirtualRoot(connection));
    }
    ReplyOf<xcb_generic_error_t> refused{xcb_request_check(connection, select_)};
    ReplyOf<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(connection, geometry_, nullptr)};
    ReplyOf<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(connection, attributes_, nullptr)};
    if (refused || !geometry || !attributes) {
        // A lost connection leaves the replies null as well, so it is ruled out before the window
        // is called missing.
        connection.EndIfLost();
        throw ForeignWindowMissing(program_ + ": there is no window " + Hex(window_));
    }
    ForeignWindowFacts facts;
    facts.window = window_;
    facts.width = std::max<int>(geometry->width, 1);
    facts.height = std::max<int>(geometry->height, 1);
    facts.depth = geometry->depth;
    facts.visual = FindVisual(connection.Screen(), attributes->visual);
    return facts;
}

// The colour function holds its own copy of the facts, so it doesn't depend on the caller's. The
// canvas reads rooms_, not the moved-from parameter, which works because rooms_ is declared before
// it.
ForeignWindow::ForeignWindow(ForeignWindowRooms rooms, const ForeignWindowFacts& facts,
                             const FormDesign& design, WindowListener& listener)
    : rooms_(std::move(rooms)), window_(facts.window),
      canvas_(CanvasScreen{rooms_.connection, rooms_.connection.Root(), facts.depth,
                           [facts](Color c) { return PixelOn(facts, c); }, &rooms_.refusal},
              facts.width, facts.height,
              PixelOn(facts, design.background.value_or(WindowBuilder::defaultBackground))),
      gate_(listener, [] {})
{
    rooms_.flush.Add(canvas_);
    rooms_.loop.AddHandler(*this);
    for (const TimerDesign& timer : design.timers) {
        if (timer.enabled && timer.intervalMs > 0) {
            timers_.push_back(Timer{this, timer.onTimer, timer.intervalMs / 1000.0});
        }
    }
    // A second loop, because each timer's address is handed out: while timers_ was still growing,
    // a push could move its elements and leave those addresses dangling.
    for (Timer& timer : timers_) {
        rooms_.loop.AddRepeating(timer.seconds, &ForeignWindow::OnTimer, &timer);
    }
}

void ForeignWindow::Show()
{
    if (shown_) {
        return; // never restacked: the window is its owner's
    }
    shown_ = true;
    ++rooms_.shownWindows;
    canvas_.ShowIn(window_, 0, 0);
    canvas_.AskAhead();
    // No expose comes for what the owner shows already: the whole window is painted.
    canvas_.Exposed({0, 0, canvas_.Width(), canvas_.Height()});
    rooms_.loop.Defer(&ForeignWindow::OnShown, this);
}

// Must run before the object dies, as the loop was given bare pointers to it and to its timers.
// The count of shown windows is lowered only if Show raised it.
void ForeignWindow::Close()
{
    for (Timer& timer : timers_) {
        rooms_.loop.Remove(&ForeignWindow::OnTimer, &timer);
    }
    rooms_.loop.Remove(&ForeignWindow::OnShown, this);
    rooms_.loop.RemoveHandler(*this);
    rooms_.flush.Remove(canvas_);
    if (shown_) {
        --rooms_.shownWindows;
    }
    canvas_.ShowIn(0, 0, 0);
    gate_.Close();
}

void ForeignWindow::Repaint()
{
    canvas_.Erase();
    canvas_.Flush();
    xcb_flush(rooms_.connection);
}

void ForeignWindow::OnTimer(void* data)
{
    auto& timer = *static_cast<Timer*>(data);
    // The handler may lead to the last other owner letting go; this reference keeps the window,
    // and the timer stored in it, alive until the dispatch returns. It requires that a shared_ptr
    // owns the window.
    const auto keep = timer.window->shared_from_this();
    timer.window->gate_.Dispatch([&](WindowListener& form) { form.Command(timer.handler); });
}

void ForeignWindow::OnShown(void* data)
{
    auto& window = *static_cast<ForeignWindow*>(data);
    const auto keep = window.shared_from_this();
    window.gate_.Dispatch([](WindowListener& form) { form.Activated(); });
}

bool ForeignWindow::Handle(const xcb_generic_event_t& event)
{
    // The top bit only marks an event sent by a client through SendEvent; without the mask such an
    // event would match no case.
    switch (event.response_type & 0x7F) {
    case XCB_EXPOSE: {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        if (expose.window != window_) {
            return false;
        }
        const PixelRect exposed =
            PixelRect{expose.x, expose.y, expose.width, expose.height}.Intersection(
                {0, 0, canvas_.Width(), canvas_.Height()});
        if (!exposed.IsEmpty()) {
            canvas_.Exposed(exposed);
        }
        return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (configure.window != window_) {
            return false;
        }
        canvas_.Resize(std::max<int>(configure.width, 1), std::max<int>(configure.height, 1));
        return true;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (destroy.window != window_) {
            return false;
        }
        // What a screensaver manager does as it is done with the saver.
        rooms_.end();
        return true;
    }
    default: return false;
    }
}
