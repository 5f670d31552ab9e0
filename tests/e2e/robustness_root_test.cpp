// What any client can write on the root and the programs read as they place their About
// dialog: the current desktop and the desktops' work areas, whatever their values.

#include "tests/e2e/robustness_support.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace robustness {
namespace {

// Runs a program against odd values of two root window properties and expects its About dialog to
// open and close, exit status 0 and an empty standard error. Each row names a program and the
// values to set, an absent or empty one meaning that the property is deleted. The test writes both
// properties before it starts the program, then takes it through the dialog to its end.
struct RootProperties {
    const char* what;
    const char* program;
    std::optional<unsigned long> currentDesktop; // nullopt: deleted
    std::vector<long> workAreas;                 // empty: deleted
};

void PrintTo(const RootProperties& row, std::ostream* out) { *out << row.program << "_" << row.what; }

class HostileRootProperties : public E2eTest,
                              public ::testing::WithParamInterface<RootProperties> {};

void SetCardinals(VirtualDisplay& display, const char* name, const std::vector<long>& items)
{
    // Format 32 takes an array of C longs even where a long has 64 bits; Xlib sends the low 32
    // bits of each, so 0xFFFFFFFF arrives whole.
    const Atom property = display.Intern(name);
    if (items.empty()) {
        XDeleteProperty(display.Connection(), display.Root(), property);
    } else {
        XChangeProperty(display.Connection(), display.Root(), property, XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(items.data()),
                        static_cast<int>(items.size()));
    }
    // The program reads over its own connection, so the change must have reached the server before
    // it starts.
    display.Sync();
}

TEST_P(HostileRootProperties, TheAboutDialogStillOpensAndClosesWithNothingSaid)
{
    const RootProperties row = GetParam();
    const Program& program = ProgramNamed(row.program);
    VirtualDisplay& display = Desktop();
    SetCardinals(display, "_NET_WORKAREA", row.workAreas);
    SetCardinals(display, "_NET_CURRENT_DESKTOP",
                 row.currentDesktop ? std::vector<long>{static_cast<long>(*row.currentDesktop)}
                                    : std::vector<long>{});

    const Started started = Start(program);
    AboutThenEnd(display, program, started.main);
    EXPECT_EQ(started.process.WaitExit(), ExitStatus::Exited(0)) << started.process.Stderr();
    EXPECT_EQ(started.process.Stderr(), "");
}

constexpr unsigned long largestCardinal = 0xFFFFFFFFUL;
const std::vector<long> oneDesktop{0, 0, 1024, 768};

std::vector<RootProperties> Rows()
{
    std::vector<RootProperties> rows;
    for (const Program& program : AllPrograms()) {
        rows.push_back({"LargestDesktopNoWorkArea", program.name, largestCardinal, {}});
    }
    for (const char* program : {"zorv2", "zorv5"}) {
        rows.push_back({"LargestDesktopOneWorkArea", program, largestCardinal, oneDesktop});
        // A work area is four values, so desktop 7 would begin at item 28 of a list of 4.
        rows.push_back({"DesktopPastTheWorkAreas", program, 7, oneDesktop});
        rows.push_back({"WorkAreaCutShort", program, 0, {0, 0, 1024}});
        // Position plus size is 0xFFFFFFE0, more than a signed 32-bit int holds.
        rows.push_back({"WorkAreaFarOutside", program, 0,
                        {0x7FFFFFF0L, 0x7FFFFFF0L, 0x7FFFFFF0L, 0x7FFFFFF0L}});
        rows.push_back({"NeitherProperty", program, std::nullopt, {}});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(CurrentDesktopAndWorkArea, HostileRootProperties,
                         ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<RootProperties>& info) {
                             // GoogleTest wants unique names of letters, digits and underscores;
                             // the program's name tells apart rows that share a case.
                             return std::string(info.param.program) + "_" + info.param.what;
                         });

} // namespace
} // namespace robustness
