#pragma once

#include <optional>
#include <string>

#include "common/window/Form.h"

namespace drawing {

// The layer's drawing operations, each drawn alone by the test-only form below.
enum class Operation { Line, Dot, Box, Circle, WideCircle, Erase, UnderLabel };

// "line", "dot", "box", "circle", "wide-circle", "erase", "under-label"; nullopt for anything
// else.
std::optional<Operation> OperationNamed(const std::string& name);

// A window for the end-to-end tests (never installed): a click draws its one operation in
// pixels, nothing else is ever drawn, so only that operation can bring its change to the
// screen. The erase form draws a box on its first click and erases it on the second; the
// under-label form has a label, in the background colour, over part of where its box goes.
class DrawingForm : public Form {
public:
    explicit DrawingForm(Operation operation) : operation_(operation) {}

    const FormDesign& Design() const override;

    void Form_Click() override;

private:
    Operation operation_;
    bool drawn_ = false;
};

} // namespace drawing
