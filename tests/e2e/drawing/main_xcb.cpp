/*
 * Shows the drawing form for the operation its one argument names and runs the program on it;
 * exits with 2 on bad usage, 1 on DisplayUnavailable, else 0.
 */
#include <cstdio>

#include "common/window/Program.h"
#include "platform/xcb/Connection.h"
#include "platform/xcb/XcbPlatform.h"
#include "tests/e2e/drawing/DrawingForm.h"

// The drawing form on the new X layer, beside e2e_drawing_form on today's.
int main(int argc, char** argv)
{
    // A missing or extra argument ends in the usage message, as does a name that yields no
    // operation.
    const auto operation = argc == 2 ? drawing::OperationNamed(argv[1]) : std::nullopt;
    if (!operation) {
        std::fputs(
            "usage: e2e_drawing_form_xcb line|dot|box|circle|wide-circle|erase|under-label\n",
            stderr);
        return 2;
    }
    try {
        // Declared before the program that is given it, so destroyed after it.
        XcbPlatform platform("e2e_drawing_form_xcb", nullptr);
        Program program(platform);
        ShowForm<drawing::DrawingForm>(*operation);
        program.Run();
    } catch (const DisplayUnavailable& unavailable) {
        std::fprintf(stderr, "%s\n", unavailable.what());
        return 1;
    }
    return 0;
}
