#pragma once

#include "common/window/CommandLine.h"
#include "common/window/Program.h"

// Starts a display: on today's layer, full screen, as ever; or, told a window by a screensaver
// manager (--root, --window-id, XSCREENSAVER_WINDOW), in that window on the new X layer. The
// command line is answered first, without a display, as every program's is.
int RunDisplay(const ProgramInfo& info, int argc, char** argv, void (*showMainForm)(),
               const FormDesign& mainDesign);

template <class MainForm>
int RunDisplay(const ProgramInfo& info, int argc, char** argv)
{
    return RunDisplay(
        info, argc, argv, [] { ShowForm<MainForm>(); }, MainForm{}.Design());
}
