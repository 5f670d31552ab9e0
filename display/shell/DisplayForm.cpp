#include "display/shell/DisplayForm.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/about/Form1.h"
#include "common/window/Program.h"

namespace {

// Closing the About dialog is the way to end a display.
constexpr bool EndsProgramOnClose = true;

struct DisplayRow {
    DisplayProgram program;
    std::string caption; // never seen: the window has no title bar
    Color background;
    std::vector<TimerDesign> timers;
    std::vector<InputEvent> aboutEvents;
};

// The main windows of the displays: caption, background, timers, and the inputs that
// show the About dialog.
const std::array<DisplayRow, 3> rows{{
    {DisplayProgram::Circles, "zorv5", MakeColor(0, 0, 0),
     {{"Timer1", 100, true, &DisplayForm::Timer1_Timer}},
     {InputEvent::KeyDown, InputEvent::KeyPress, InputEvent::MouseDown, InputEvent::MouseUp}},
    {DisplayProgram::Tunnel, "zorv1", MakeColor(255, 255, 255),
     {},
     {InputEvent::KeyPress, InputEvent::KeyUp, InputEvent::MouseDown, InputEvent::MouseUp}},
    {DisplayProgram::Points, "Form1", MakeColor(0, 0, 0),
     {},
     {InputEvent::Click, InputEvent::KeyPress}},
}};

const DisplayRow& RowOf(DisplayProgram program)
{
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const DisplayRow& row) { return row.program == program; });
    if (found == rows.end()) {
        throw std::out_of_range("no such display");
    }
    return *found;
}

FormDesign MakeDesign(const DisplayRow& row)
{
    return FormDesign{
        .caption = row.caption,
        .background = row.background,
        // Borderless and maximized: the layer gives such a window the whole screen.
        .border = Border::Borderless,
        .maximized = true,
        .showInTaskbar = false,
        .startPosition = StartPosition::WindowSystemDefault,
        .clientWidth = 4680,
        .clientHeight = 3195,
        .timers = row.timers,
        // Nothing on the window could end the program once the window system closed it.
        .closeEndsProgram = true,
    };
}

bool ShowsAboutOn(DisplayProgram program, InputEvent event)
{
    const auto& events = RowOf(program).aboutEvents;
    return std::find(events.begin(), events.end(), event) != events.end();
}

} // namespace

const FormDesign& DisplayDesign(DisplayProgram program)
{
    static const std::array<FormDesign, 3> designs{
        MakeDesign(rows[0]), MakeDesign(rows[1]), MakeDesign(rows[2])};
    const auto& row = RowOf(program);
    return designs[static_cast<std::size_t>(&row - rows.data())];
}

void DisplayForm::Answer(InputEvent event)
{
    if (ShowsAboutOn(program_, event)) {
        ShowForm<Form1>(EndsProgramOnClose);
    }
}

void DisplayForm::Form_MouseDown(std::int16_t, std::int16_t, float, float)
{
    Answer(InputEvent::MouseDown);
}

void DisplayForm::Form_MouseUp(std::int16_t, std::int16_t, float, float)
{
    Answer(InputEvent::MouseUp);
}

void DisplayForm::Form_MouseMove(std::int16_t, std::int16_t, float, float)
{
    Answer(InputEvent::MouseMove);
}

void DisplayForm::Form_Click()
{
    Answer(InputEvent::Click);
}

void DisplayForm::Form_KeyDown(std::int16_t, std::int16_t)
{
    Answer(InputEvent::KeyDown);
}

void DisplayForm::Form_KeyUp(std::int16_t, std::int16_t)
{
    Answer(InputEvent::KeyUp);
}

void DisplayForm::Form_KeyPress(std::int16_t)
{
    Answer(InputEvent::KeyPress);
}
