#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "common/window/FormDesign.h"
#include "common/window/Platform.h"
#include "platform/rules/KeyCodes.h"

// What a key does to a menu bar and its dropdown, as the programs' menus have always
// answered: Alt and a title's access key opens that title (or runs it, a command on the bar),
// also from inside an open dropdown; a plain letter picks an item of the open dropdown only;
// the arrows move across the titles and down and up the items, stopping at the ends; Return
// and Space choose; Escape closes.

// A key as the menus see it: its keysym, the Latin letter at its place (lower case, 0 for
// none) and the held modifiers (ShiftKey, CtrlKey, AltKey).
struct MenuKey {
    unsigned keysym = 0;
    char latin = 0;
    int modifiers = 0;
};

// Where the keyboard is in the menus: no title while they are closed; a title while open
// (its dropdown shown when it has items), and the item highlighted in it, if any.
struct MenuFocus {
    std::optional<std::size_t> title;
    std::optional<std::size_t> item;
    bool operator==(const MenuFocus&) const = default;
};

enum class MenuMove {
    NotMine,    // the menus are closed and the key is not theirs: it goes on to the form
    Ignore,     // the menus are open and keep the key, changing nothing
    Focus,      // to `title`, with `item` highlighted (or none): the title opens
    ChooseTitle,// the command on the bar at `title`
    ChooseItem, // the item `item` of the dropdown of `title`
    Close,
};

struct MenuStep {
    MenuMove move = MenuMove::NotMine;
    std::size_t title = 0;
    std::optional<std::size_t> item;
    bool operator==(const MenuStep&) const = default;
};

inline constexpr MenuStep StepOf(MenuMove move, std::size_t title = 0,
                                 std::optional<std::size_t> item = std::nullopt)
{
    return {move, title, item};
}

namespace menu_keysym {
inline constexpr unsigned space = 0x20;
inline constexpr unsigned returnKey = 0xFF0D;
inline constexpr unsigned keypadEnter = 0xFF8D;
inline constexpr unsigned escape = 0xFF1B;
inline constexpr unsigned left = 0xFF51;
inline constexpr unsigned up = 0xFF52;
inline constexpr unsigned right = 0xFF53;
inline constexpr unsigned down = 0xFF54;
} // namespace menu_keysym

// The first entry whose access key the key is: by the letter the layout types, else (a layout
// whose letter no entry has: Russian, Greek) by the Latin letter at the key's place.
inline std::optional<std::size_t> EntryForAccessKey(const std::vector<MenuItem>& entries,
                                                    const MenuKey& key)
{
    const auto find = [&](char letter) -> std::optional<std::size_t> {
        if (letter == 0) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const char access = AccessKey(entries[i].caption);
            if (access != 0 && KeyCodeFromKeySymbol(static_cast<unsigned char>(access)) ==
                                   KeyCodeFromKeySymbol(static_cast<unsigned char>(letter))) {
                return i;
            }
        }
        return std::nullopt;
    };
    const char typed = key.keysym > ' ' && key.keysym < 0x7F ? static_cast<char>(key.keysym) : 0;
    if (const auto byTyped = find(typed)) {
        return byTyped;
    }
    return find(key.latin);
}

inline MenuStep StepForKey(const std::vector<MenuItem>& bar, const MenuFocus& focus,
                           const MenuKey& key)
{
    const bool open = focus.title.has_value() && *focus.title < bar.size();
    const MenuStep keep = StepOf(open ? MenuMove::Ignore : MenuMove::NotMine);
    if ((key.modifiers & CtrlKey) != 0) {
        return keep;
    }
    if ((key.modifiers & AltKey) != 0) {
        if (const auto title = EntryForAccessKey(bar, key)) {
            return bar[*title].items.empty() ? StepOf(MenuMove::ChooseTitle, *title)
                                             : StepOf(MenuMove::Focus, *title);
        }
    }
    if (!open) {
        return keep;
    }
    const std::size_t title = *focus.title;
    const std::vector<MenuItem>& items = bar[title].items;
    switch (key.keysym) {
    case menu_keysym::escape: return StepOf(MenuMove::Close);
    case menu_keysym::left:
        return title == 0 ? keep : StepOf(MenuMove::Focus, title - 1);
    case menu_keysym::right:
        return title + 1 == bar.size() ? keep : StepOf(MenuMove::Focus, title + 1);
    case menu_keysym::down:
        if (items.empty() || focus.item == items.size() - 1) {
            return keep;
        }
        return StepOf(MenuMove::Focus, title, focus.item ? *focus.item + 1 : 0);
    case menu_keysym::up:
        // Above the first item is the title alone.
        if (!focus.item) {
            return keep;
        }
        return StepOf(MenuMove::Focus, title,
                *focus.item == 0 ? std::nullopt : std::optional<std::size_t>(*focus.item - 1));
    case menu_keysym::returnKey:
    case menu_keysym::keypadEnter:
    case menu_keysym::space:
        if (focus.item && *focus.item < items.size()) {
            return StepOf(MenuMove::ChooseItem, title, focus.item);
        }
        return items.empty() ? StepOf(MenuMove::ChooseTitle, title) : keep;
    default: break;
    }
    if (const auto item = EntryForAccessKey(items, key)) {
        return StepOf(MenuMove::ChooseItem, title, item);
    }
    return keep;
}
