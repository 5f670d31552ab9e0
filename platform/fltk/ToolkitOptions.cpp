#include "platform/fltk/ToolkitOptions.h"

#include <FL/Fl.H>

#include <iterator>

namespace {

struct OptionSetting {
    Fl::Fl_Option option;
    bool on;
};

// The toolkit's own defaults, so that the controls look and act as they always did: the
// focused button shows its focus box and Space presses it.
constexpr OptionSetting kOptions[] = {
    {Fl::OPTION_ARROW_FOCUS, false},  {Fl::OPTION_VISIBLE_FOCUS, true}, {Fl::OPTION_DND_TEXT, true},
    {Fl::OPTION_SHOW_TOOLTIPS, true}, {Fl::OPTION_FNFC_USES_GTK, true},
};
static_assert(std::size(kOptions) == Fl::OPTION_LAST, "every option of the toolkit is set");

// Where the toolkit keeps its options and whether it has read them.
struct OptionsRecord {
    unsigned char* read;
    unsigned char* values;
};

// Those are private members, and the toolkit's one setter reads the files before it sets.
// They are reached the one way the language leaves open: names in an explicit
// instantiation's arguments are not access-checked.
template <unsigned char* Read, unsigned char (*Values)[Fl::OPTION_LAST]>
struct OptionsAccess {
    friend OptionsRecord ToolkitOptionsRecord() { return {Read, *Values}; }
};
template struct OptionsAccess<&Fl::options_read_, &Fl::options_>;
OptionsRecord ToolkitOptionsRecord();

} // namespace

void SetToolkitOptions()
{
    const OptionsRecord record = ToolkitOptionsRecord();
    for (const OptionSetting& setting : kOptions) {
        record.values[setting.option] = setting.on ? 1 : 0;
    }
    *record.read = 1; // nothing left to read
}
