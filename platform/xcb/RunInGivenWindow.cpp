/*
 * Builds a platform and a program on it, and turns two start failures into exit statuses.
 */
#include "platform/xcb/RunInGivenWindow.h"

#include <cstdio>

#include "platform/xcb/Connection.h"
#include "platform/xcb/ForeignWindow.h"
#include "platform/xcb/XcbPlatform.h"

int RunInGivenWindow(const ProgramInfo& info, GivenWindow window, void (*showMainForm)())
{
    try {
        // Destroyed in reverse order, also when an exception leaves the block: the program goes
        // before its platform.
        XcbPlatform platform(info.name, nullptr, info.icon, window);
        Program program(platform);
        showMainForm();
        program.Run();
    } catch (const DisplayUnavailable& unavailable) {
        std::fprintf(stderr, "%s\n", unavailable.what());
        return 1;
    } catch (const ForeignWindowMissing& missing) {
        std::fprintf(stderr, "%s\n", missing.what());
        return 2;
    }
    return 0;
}
