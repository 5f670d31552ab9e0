#include "tests/e2e/support/Programs.h"

#include "harness/InputDriver.h"
#include "harness/VirtualDisplay.h"
#include "harness/WindowInspector.h"

namespace e2e {

const std::vector<Program>& AllPrograms()
{
    // zorv9's main window bears the caption "zorv1" and zorv6's "Form1", by design.
    static const std::vector<Program> rows{
        {"zorv2", ZORV2_PATH, "zorv2", ProgramKind::Menu, Rgb{0, 0, 0}},
        {"zorv1", ZORV1_PATH, "zorv1", ProgramKind::Menu, Rgb{0, 0, 0}},
        {"zorv5", ZORV5_PATH, "zorv5", ProgramKind::Display, Rgb{0, 0, 0}},
        {"zorv9", ZORV9_PATH, "zorv1", ProgramKind::Display, Rgb{255, 255, 255}},
        {"zorv6", ZORV6_PATH, "Form1", ProgramKind::Display, Rgb{0, 0, 0}},
    };
    return rows;
}

std::vector<Program> ProgramsOfKind(ProgramKind kind)
{
    std::vector<Program> programs;
    for (const Program& program : AllPrograms()) {
        if (program.kind == kind) {
            programs.push_back(program);
        }
    }
    return programs;
}

const Program& ProgramNamed(const std::string& name)
{
    for (const Program& program : AllPrograms()) {
        if (program.name == name) {
            return program;
        }
    }
    Fail("no program named " + name);
}

std::string ProgramTestName(const ::testing::TestParamInfo<Program>& info)
{
    return info.param.name;
}

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

XWindow WaitForAbout(const VirtualDisplay& display, std::source_location where)
{
    return display.Windows().WaitForWindow("About", DefaultTimeout(), where);
}

Point AboutOkCentre(const VirtualDisplay& display, XWindow dialog)
{
    // The dialog's client area is designed 4680 x 2160 twips, the button's centre at 2347,
    // 1627; the pixels a twip takes depend on the server's resolution, so scale by the size.
    const Size client = display.Windows().Geometry(dialog).Dimensions();
    return {client.width * (1920 * 2 + 855) / (4680 * 2),
            client.height * (1440 * 2 + 375) / (2160 * 2)};
}

void PressAboutOk(const VirtualDisplay& display, std::source_location where)
{
    const XWindow dialog = WaitForAbout(display, where);
    display.Input().ClickAt(dialog, AboutOkCentre(display, dialog));
}

} // namespace e2e
