#include "platform/fltk/MenuTable.h"

#include <FL/Enumerations.H>

#include <algorithm>

#include "platform/rules/KeyCodes.h"

namespace {

std::vector<MenuTable*>& LiveTables()
{
    static std::vector<MenuTable*> tables;
    return tables;
}

} // namespace

MenuTable::MenuTable(const std::vector<MenuItem>& menu, ListenerGate& gate) : gate_(gate)
{
    Add(menu, true);
    LiveTables().push_back(this);
}

MenuTable::~MenuTable() { std::erase(LiveTables(), this); }

MenuTable::BarEntriesAsleep::BarEntriesAsleep()
{
    // Greyed only in the items: nothing is drawn while a key is handled, and the flags are
    // back before the next redraw.
    for (MenuTable* table : LiveTables()) {
        std::vector<int>& flags = saved_.emplace_back(table, std::vector<int>{}).second;
        for (const std::size_t entry : table->barEntries_) {
            Fl_Menu_Item& item = table->items_[entry];
            flags.push_back(item.flags);
            item.flags |= FL_MENU_INACTIVE;
        }
    }
}

MenuTable::BarEntriesAsleep::~BarEntriesAsleep()
{
    for (const auto& [table, flags] : saved_) {
        if (std::ranges::find(LiveTables(), table) == LiveTables().end()) {
            continue; // its window went meanwhile
        }
        for (std::size_t i = 0; i < flags.size(); ++i) {
            table->items_[table->barEntries_[i]].flags = flags[i];
        }
    }
}

void MenuTable::Add(const std::vector<MenuItem>& menu, bool topLevel)
{
    for (const MenuItem& entry : menu) {
        if (topLevel) {
            barEntries_.push_back(items_.size());
        }
        const char* caption = captions_.emplace_back(entry.caption).c_str();
        Fl_Menu_Item item{};
        item.text = caption;
        if (!entry.items.empty()) {
            // A dropdown: the toolkit opens it on Alt and its '&' letter by itself, and
            // picks its items by their letter alone while it is open.
            item.flags = FL_SUBMENU;
            items_.push_back(item);
            Add(entry.items, false);
            continue;
        }
        item.callback_ = &MenuTable::Chosen;
        item.user_data_ = &commands_.emplace_back(Command{&gate_, entry.onClick});
        if (topLevel) {
            // A command on the bar itself answers Alt and its letter only through an
            // explicit shortcut; the bar draws no shortcut text for it.
            if (const char key = AccessKey(entry.caption)) {
                item.shortcut_ = FL_ALT + key;
            }
        }
        items_.push_back(item);
    }
    items_.push_back(Fl_Menu_Item{}); // the end of this level
}

void MenuTable::Chosen(Fl_Widget*, void* data)
{
    const auto& command = *static_cast<const Command*>(data);
    command.gate->Dispatch([&](WindowListener& form) { form.Command(command.handler); });
}
