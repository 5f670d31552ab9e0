#include "tests/e2e/drawing/DrawingForm.h"

namespace drawing {

namespace {

// 320 x 240 pixels at the harness's 96 dpi, a fixed size so the tests know every pixel.
const FormDesign design{
    .caption = "Drawing",
    .background = MakeColor(0, 0, 0),
    .border = Border::FixedDialog,
    .minButton = false,
    .maxButton = false,
    .startPosition = StartPosition::CenterScreen,
    .clientWidth = 4800,
    .clientHeight = 3600,
};

// The same window with a label over the box's top edge, from (100, 40) to (159, 99): black
// on black, so that where it stands the picture must show nothing.
FormDesign WithLabel()
{
    FormDesign labelled = design;
    labelled.labels = {
        {.name = "Label1", .text = "", .left = 1500, .top = 600, .width = 900, .height = 900}};
    return labelled;
}

const FormDesign labelledDesign = WithLabel();

const Color kPen = MakeColor(255, 255, 0);
const Color kCircle = MakeColor(0, 255, 255);

} // namespace

std::optional<Operation> OperationNamed(const std::string& name)
{
    if (name == "line") {
        return Operation::Line;
    }
    if (name == "dot") {
        return Operation::Dot;
    }
    if (name == "box") {
        return Operation::Box;
    }
    if (name == "circle") {
        return Operation::Circle;
    }
    if (name == "wide-circle") {
        return Operation::WideCircle;
    }
    if (name == "erase") {
        return Operation::Erase;
    }
    if (name == "under-label") {
        return Operation::UnderLabel;
    }
    return std::nullopt;
}

const FormDesign& DrawingForm::Design() const
{
    return operation_ == Operation::UnderLabel ? labelledDesign : design;
}

// The figures are the tests' own (tests/e2e/drawing_test.cpp reads them back).
void DrawingForm::Form_Click()
{
    SetPixelScale();
    SetPenWidth(1);
    SetPenColor(kPen);
    switch (operation_) {
    case Operation::Line: DrawLine(40, 50, 140, 50); break;
    case Operation::Dot: PlotPoint(100, 100); break;
    case Operation::Box:
    case Operation::UnderLabel: DrawBox(40, 60, 200, 160); break;
    case Operation::Circle: DrawCircle(160, 120, 50, kCircle); break;
    case Operation::WideCircle:
        SetPenWidth(15);
        DrawCircle(160, 120, 50, kCircle);
        break;
    case Operation::Erase:
        if (drawn_) {
            ClearForm();
        } else {
            DrawBox(40, 60, 200, 160);
        }
        drawn_ = !drawn_;
        break;
    }
}

} // namespace drawing
