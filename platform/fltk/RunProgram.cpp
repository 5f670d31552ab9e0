#include "platform/fltk/RunProgram.h"

#include "platform/fltk/DisplayConnection.h"
#include "platform/fltk/FltkPlatform.h"

int RunProgram(const char* name, void (*showMainForm)())
{
    if (!OpenToolkitDisplay(name)) {
        return 1;
    }

    FltkPlatform platform;
    Program program(platform);
    showMainForm();
    program.Run();
    return 0;
}
