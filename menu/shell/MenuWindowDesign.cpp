/*
 * Wraps the caption and menu a program supplies in the window settings both menu programs share.
 */
#include "menu/shell/MenuWindowDesign.h"

#include <utility>

#include "common/window/Color.h"

FormDesign MenuWindowDesign(MenuDesign own)
{
    // The parameter is this function's own copy, so its caption and menu can be moved out.
    return FormDesign{
        .caption = std::move(own.caption),
        .background = MakeColor(0, 0, 0),
        .border = Border::Sizable,
        .minButton = true,
        .maxButton = true,
        .maximized = true,
        .showInTaskbar = true,
        .startPosition = StartPosition::WindowSystemDefault,
        .clientWidth = 4680,
        .clientHeight = 3195,
        .menu = std::move(own.menu),
    };
}
