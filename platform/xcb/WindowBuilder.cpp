#include "platform/xcb/WindowBuilder.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>
#include <utility>

#include "platform/xcb/Utf8.h"

namespace {

// WM_NORMAL_HINTS' flags (ICCCM 4.1.2.3).
constexpr std::uint32_t userPosition = 1u << 0;
constexpr std::uint32_t programPosition = 1u << 2;
constexpr std::uint32_t programSize = 1u << 3;
constexpr std::uint32_t minimumSize = 1u << 4;
constexpr std::uint32_t maximumSize = 1u << 5;
constexpr std::uint32_t gravityGiven = 1u << 9;
constexpr std::uint32_t staticGravity = 10;

// WM_HINTS' flags and states (ICCCM 4.1.2.4).
constexpr std::uint32_t inputGiven = 1u << 0;
constexpr std::uint32_t stateGiven = 1u << 1;
constexpr std::uint32_t normalState = 1;

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t motifFunctionsGiven = 1u << 0;
constexpr std::uint32_t motifDecorationsGiven = 1u << 1;
constexpr std::uint32_t motifResize = 1u << 1;
constexpr std::uint32_t motifMove = 1u << 2;
constexpr std::uint32_t motifMinimize = 1u << 3;
constexpr std::uint32_t motifMaximize = 1u << 4;
constexpr std::uint32_t motifClose = 1u << 5;
constexpr std::uint32_t decorBorder = 1u << 1;
constexpr std::uint32_t decorResizeHandle = 1u << 2;
constexpr std::uint32_t decorTitle = 1u << 3;
constexpr std::uint32_t decorMenu = 1u << 4;
constexpr std::uint32_t decorMinimize = 1u << 5;
constexpr std::uint32_t decorMaximize = 1u << 6;

// A client message's source: an application's own request.
constexpr std::uint32_t sourceApplication = 1;
// _NET_WM_STATE's action.
constexpr std::uint32_t stateAdd = 1;

// WM_NAME is Latin-1 (STRING): what it cannot hold reads as '?', the caption in full being
// _NET_WM_NAME's.
std::string Latin1Of(const std::string& utf8)
{
    std::string latin1;
    ForEachCharacter(utf8, [&](char32_t character, std::size_t) {
        latin1 += character < 0x100 ? static_cast<char>(character) : '?';
    });
    return latin1;
}

std::string HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

std::uint16_t Extent(int pixels) { return static_cast<std::uint16_t>(std::max(pixels, 1)); }

// A true-colour channel of 8 bits scaled into its mask.
std::uint32_t Scaled(std::uint8_t value, std::uint32_t mask)
{
    if (mask == 0) {
        return 0;
    }
    const int shift = __builtin_ctz(mask);
    const int bits = __builtin_popcount(mask);
    const std::uint32_t scaled =
        bits >= 8 ? std::uint32_t{value} << (bits - 8) : std::uint32_t{value} >> (8 - bits);
    return (scaled << shift) & mask;
}

} // namespace

WindowAtoms WindowAtomsFrom(std::span<const xcb_atom_t> atoms)
{
    WindowAtoms named;
    xcb_atom_t* const members[] = {&named.utf8String,
                                   &named.wmProtocols,
                                   &named.wmDeleteWindow,
                                   &named.netWmName,
                                   &named.netWmPid,
                                   &named.netWmIcon,
                                   &named.netWmWindowType,
                                   &named.netWmWindowTypeNormal,
                                   &named.netWmWindowTypeDialog,
                                   &named.netWmState,
                                   &named.netWmStateMaximizedVert,
                                   &named.netWmStateMaximizedHorz,
                                   &named.netWmStateFullscreen,
                                   &named.netWmStateSkipTaskbar,
                                   &named.motifWmHints,
                                   &named.wmTakeFocus};
    static_assert(std::size(members) == std::size(windowAtomNames));
    for (std::size_t i = 0; i < std::size(members) && i < atoms.size(); ++i) {
        *members[i] = atoms[i];
    }
    return named;
}

WindowBuilder::WindowBuilder(xcb_connection_t* connection, Context context)
    : connection_(connection), context_(std::move(context)), host_(HostName())
{
    // Format 32 items go out as 32 bits, whatever the width of the table's longs.
    icon_.reserve(context_.program.icon.size());
    for (const unsigned long item : context_.program.icon) {
        icon_.push_back(static_cast<std::uint32_t>(item));
    }
}

std::uint32_t WindowBuilder::PixelOf(Color color) const
{
    const xcb_visualtype_t* visual = context_.screen.rootVisual;
    if (visual != nullptr && (visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                              visual->_class == XCB_VISUAL_CLASS_DIRECT_COLOR)) {
        return Scaled(color.red, visual->red_mask) | Scaled(color.green, visual->green_mask) |
               Scaled(color.blue, visual->blue_mask);
    }
    // A colour map's cells would be allocated, one reply each: the background, painted only
    // until the first draw, takes the nearer of black and white instead.
    const int lightness = color.red * 3 + color.green * 6 + color.blue;
    return lightness >= 128 * 10 ? context_.screen.whitePixel : context_.screen.blackPixel;
}

void WindowBuilder::SetText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                            const std::string& text) const
{
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
}

void WindowBuilder::SetCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                 std::span<const std::uint32_t> values) const
{
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
}

BuiltWindow WindowBuilder::Build(const FormDesign& design, const WindowStartFacts& facts,
                                 xcb_window_t owner) const
{
    const WindowAtoms& atoms = context_.atoms;
    BuiltWindow built{xcb_generate_id(connection_), PlanWindowStart(design, facts)};
    const WindowStart& start = built.start;
    const xcb_window_t window = built.window;

    // Until the window's first draw the server paints it with its background as it maps it
    // and as it grows, without waiting for the program's first expose.
    const std::uint32_t values[] = {PixelOf(design.background.value_or(defaultBackground)),
                                    eventMask};
    xcb_create_window(
        connection_, XCB_COPY_FROM_PARENT, window, context_.screen.root,
        static_cast<std::int16_t>(start.place.x), static_cast<std::int16_t>(start.place.y),
        Extent(start.place.width), Extent(start.place.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        context_.screen.rootVisual != nullptr ? context_.screen.rootVisual->visual_id
                                              : static_cast<xcb_visualid_t>(XCB_COPY_FROM_PARENT),
        XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    SetText(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, Latin1Of(design.caption));
    SetText(window, atoms.netWmName, atoms.utf8String, design.caption);
    // As today's windows are named: the class is the instance with a capital.
    std::string className = context_.program.name;
    if (!className.empty()) {
        className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    }
    std::string classHint = context_.program.name;
    classHint += '\0';
    classHint += className;
    classHint += '\0';
    SetText(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, classHint);
    SetText(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host_);
    const std::uint32_t pid[] = {static_cast<std::uint32_t>(getpid())};
    SetCardinals(window, atoms.netWmPid, XCB_ATOM_CARDINAL, pid);

    // A close request comes as a message the program answers, not as the connection's end;
    // the focus, where the window manager offers it so, is taken with the offer's time.
    const std::uint32_t protocols[] = {atoms.wmDeleteWindow, atoms.wmTakeFocus};
    SetCardinals(window, atoms.wmProtocols, XCB_ATOM_ATOM, protocols);
    // The window takes the keyboard when the window manager gives it the focus.
    const std::uint32_t hints[9] = {inputGiven | stateGiven, 1, normalState};
    SetCardinals(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints);

    // The size hints say where the window goes only where the program chose the place: a
    // window manager takes a given position as the user's and honours it.
    std::uint32_t sizeHints[18] = {};
    sizeHints[0] = programSize | gravityGiven;
    sizeHints[1] = static_cast<std::uint32_t>(start.place.x);
    sizeHints[2] = static_cast<std::uint32_t>(start.place.y);
    sizeHints[3] = static_cast<std::uint32_t>(start.place.width);
    sizeHints[4] = static_cast<std::uint32_t>(start.place.height);
    if (start.programPosition) {
        sizeHints[0] |= userPosition | programPosition;
    }
    if (start.fixedSize) {
        sizeHints[0] |= minimumSize | maximumSize;
        sizeHints[5] = sizeHints[7] = static_cast<std::uint32_t>(start.place.width);
        sizeHints[6] = sizeHints[8] = static_cast<std::uint32_t>(start.place.height);
    } else if (!start.fullScreen) {
        // As small as the window manager lets the user make it.
        sizeHints[0] |= minimumSize;
        sizeHints[5] = sizeHints[6] = 1;
    }
    // The place is the window's own, inside whatever frame the window manager adds: with the
    // frame's corner there instead, gnome-shell shows a dialog centred on the work area a
    // title bar lower.
    sizeHints[17] = staticGravity;
    SetCardinals(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, sizeHints);

    if (start.functions || start.undecorated) {
        std::uint32_t motif[5] = {motifDecorationsGiven, 0, 0, 0, 0};
        if (start.functions) {
            motif[0] |= motifFunctionsGiven;
            motif[1] = motifMove | motifClose;
            motif[2] = decorBorder | decorTitle | decorMenu;
            if (start.functions->resize) {
                motif[1] |= motifResize;
                motif[2] |= decorResizeHandle;
            }
            if (start.functions->minimize) {
                motif[1] |= motifMinimize;
                motif[2] |= decorMinimize;
            }
            if (start.functions->maximize) {
                motif[1] |= motifMaximize;
                motif[2] |= decorMaximize;
            }
        }
        if (start.undecorated) {
            motif[2] = 0;
        }
        SetCardinals(window, atoms.motifWmHints, atoms.motifWmHints, motif);
    }

    // A dialog type only with an owner: mutter puts every dialog without one on the taskbar.
    const bool owned = start.owned && owner != XCB_WINDOW_NONE;
    const std::uint32_t type[] = {owned ? atoms.netWmWindowTypeDialog
                                        : atoms.netWmWindowTypeNormal};
    SetCardinals(window, atoms.netWmWindowType, XCB_ATOM_ATOM, type);
    if (owned) {
        const std::uint32_t transientFor[] = {owner};
        SetCardinals(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, transientFor);
    }

    if (!icon_.empty()) {
        SetCardinals(window, atoms.netWmIcon, XCB_ATOM_CARDINAL, icon_);
    }

    std::vector<std::uint32_t> states;
    if (start.fullScreen) {
        states.push_back(atoms.netWmStateFullscreen);
    }
    if (start.skipTaskbar) {
        states.push_back(atoms.netWmStateSkipTaskbar);
    }
    if (!states.empty()) {
        SetCardinals(window, atoms.netWmState, XCB_ATOM_ATOM, states);
    }
    return built;
}

void WindowBuilder::Map(const BuiltWindow& built) const
{
    xcb_map_window(connection_, built.window);
    if (built.start.maximized) {
        // Asked, not set as a start state: icewm would restore the window to its maximized
        // size.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = built.window;
        message.type = context_.atoms.netWmState;
        message.data.data32[0] = stateAdd;
        message.data.data32[1] = context_.atoms.netWmStateMaximizedVert;
        message.data.data32[2] = context_.atoms.netWmStateMaximizedHorz;
        message.data.data32[3] = sourceApplication;
        xcb_send_event(connection_, 0, context_.screen.root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(connection_);
}

void WindowBuilder::FirstDrawn(const BuiltWindow& built) const
{
    const std::uint32_t none[] = {XCB_BACK_PIXMAP_NONE};
    xcb_change_window_attributes(connection_, built.window, XCB_CW_BACK_PIXMAP, none);
}
