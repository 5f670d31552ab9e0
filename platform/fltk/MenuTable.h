#pragma once

#include <FL/Fl_Menu_Item.H>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "common/window/FormDesign.h"
#include "platform/rules/ListenerGate.h"

// A design's menu as the toolkit's item table. The table points into this object: it
// lives as long as the menu bar that shows it.
class MenuTable {
public:
    MenuTable(const std::vector<MenuItem>& menu, ListenerGate& gate);
    MenuTable(const MenuTable&) = delete;
    MenuTable& operator=(const MenuTable&) = delete;

    ~MenuTable();

    const Fl_Menu_Item* items() const { return items_.data(); }

    // While one lives, the entries on every menu bar take no key: an open dropdown's loop
    // tries a plain letter on each open level, the bar's included, so a letter that none of
    // the dropdown's items has would fire the bar's command of that letter (Clear, About) or
    // open another dropdown. Held while a dropdown handles a plain character; not for the
    // keys that move in the menus, which skip inactive entries.
    class BarEntriesAsleep {
    public:
        BarEntriesAsleep();
        ~BarEntriesAsleep();
        BarEntriesAsleep(const BarEntriesAsleep&) = delete;
        BarEntriesAsleep& operator=(const BarEntriesAsleep&) = delete;

    private:
        std::vector<std::pair<MenuTable*, std::vector<int>>> saved_;
    };

private:
    struct Command {
        ListenerGate* gate;
        Handler handler;
    };

    void Add(const std::vector<MenuItem>& menu, bool topLevel);
    static void Chosen(Fl_Widget*, void* command);

    ListenerGate& gate_;
    std::vector<Fl_Menu_Item> items_;
    std::vector<std::size_t> barEntries_; // where the bar's own entries are in items_
    std::deque<std::string> captions_;
    std::deque<Command> commands_;
};
