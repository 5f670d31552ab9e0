#pragma once

#include <FL/Fl_Menu_Item.H>

#include <deque>
#include <string>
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

    const Fl_Menu_Item* items() const { return items_.data(); }

private:
    struct Command {
        ListenerGate* gate;
        Handler handler;
    };

    void Add(const std::vector<MenuItem>& menu, bool topLevel);
    static void Chosen(Fl_Widget*, void* command);

    ListenerGate& gate_;
    std::vector<Fl_Menu_Item> items_;
    std::deque<std::string> captions_;
    std::deque<Command> commands_;
};
