#include "display/shell/DisplayForm.h"

#include <utility>

#include "common/about/Form1.h"
#include "common/window/Program.h"

namespace {

// Closing the About dialog is the way to end a display.
constexpr bool EndsProgramOnClose = true;

} // namespace

FormDesign FullScreenDesign(DisplayDesign own)
{
    return FormDesign{
        .caption = std::move(own.caption),
        .background = own.background,
        // Borderless and maximized: the layer gives such a window the whole screen.
        .border = Border::Borderless,
        .maximized = true,
        .showInTaskbar = false,
        .startPosition = StartPosition::WindowSystemDefault,
        .clientWidth = 4680,
        .clientHeight = 3195,
        .timers = std::move(own.timers),
        // Nothing on the window could end the program once the window system closed it.
        .closeEndsProgram = true,
    };
}

void DisplayForm::ShowAbout() { ShowForm<Form1>(EndsProgramOnClose); }
