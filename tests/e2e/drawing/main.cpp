/*
 * Picks the form's one drawing operation from the sole argument, exiting with 2 before RunProgram
 * if it names none.
 */
#include <cstdio>

#include "platform/fltk/RunProgram.h"
#include "tests/e2e/drawing/DrawingForm.h"

namespace {

// At namespace scope, so the captureless lambda in main can read it.
drawing::Operation chosen = drawing::Operation::Line;

} // namespace

int main(int argc, char** argv)
{
    const auto operation = argc == 2 ? drawing::OperationNamed(argv[1]) : std::nullopt;
    if (!operation) {
        std::fputs("usage: e2e_drawing_form line|dot|box|circle|wide-circle|erase|under-label\n",
                   stderr);
        return 2;
    }
    chosen = *operation;
    return RunProgram("e2e_drawing_form", [] { ShowForm<drawing::DrawingForm>(chosen); });
}
