// Which keys type a character, in the C locale, in C.UTF-8 and in a Russian UTF-8 locale: the
// points display opens its dialog on a typed character only, the tunnel on any key, a
// character as it goes down and any other key as it is released. A dead key alone types
// nothing yet.

#include "tests/e2e/support/E2e.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;

struct KeyCase {
    const char* label;
    KeySymbol key;
    bool types; // it types a character
};

const KeyCase kKeys[] = {
    {"a", XK_a, true},
    {"CyrillicA", XK_Cyrillic_a, true},
    {"Euro", XK_EuroSign, true},
    {"EAcute", XK_eacute, true},
    {"DeadAcute", XK_dead_acute, false},
    {"Left", XK_Left, false},
    {"Shift", XK_Shift_L, false},
    {"F5", XK_F5, false},
};

struct LocaleCase {
    const char* label;
    const char* name;
    bool compiled; // compiled by the test from the system's locale sources
};

const LocaleCase kLocales[] = {
    {"C", "C", false},
    {"CUtf8", "C.UTF-8", false},
    {"RussianUtf8", "ru_RU.UTF-8", true},
};

// The Russian locale, compiled once into a folder of its own (LOCPATH), so that the test needs
// no locale generated on the machine. Each case is a process of its own and several run at
// once: each compiles into a private folder and puts it in place whole, as localedef rewrites
// the files of a folder one by one while another case's program may be reading them.
const std::string& CompiledLocales()
{
    static const std::string folder = [] {
        mkdir(ArtifactDirectory().c_str(), 0755);
        const std::string path = ArtifactDirectory() + "/compiled-locales";
        if (std::filesystem::exists(path + "/ru_RU.UTF-8")) {
            return path;
        }
        std::string scratch = path + ".XXXXXX";
        if (!mkdtemp(scratch.data())) {
            throw HarnessFailure("cannot make a folder next to " + path);
        }
        ChildProcess compile("localedef",
                             {.args = {"-i", "ru_RU", "-f", "UTF-8", scratch + "/ru_RU.UTF-8"}});
        const ExitStatus status = compile.WaitExit();
        if (status != ExitStatus::Exited(0)) {
            std::filesystem::remove_all(scratch);
            throw HarnessFailure("localedef could not compile ru_RU.UTF-8 (apt-get install "
                                 "locales): " +
                                 compile.Stderr());
        }
        // Another case may have put its own in place first: either one will do.
        if (rename(scratch.c_str(), path.c_str()) != 0) {
            std::filesystem::remove_all(scratch);
        }
        return path;
    }();
    return folder;
}

struct Case {
    Program display;
    LocaleCase locale;
    KeyCase key;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.display.name << " " << c.locale.name << " " << c.key.label;
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const char* name : {"zorv6", "zorv9"}) {
        for (const LocaleCase& locale : kLocales) {
            for (const KeyCase& key : kKeys) {
                cases.push_back({ProgramNamed(name), locale, key});
            }
        }
    }
    return cases;
}

class KeyText : public E2eTest, public testing::WithParamInterface<Case> {
protected:
    // The key's code on the server's keymap, unshifted; a key the keymap lacks gets a spare
    // code of its own.
    unsigned CodeOf(KeySymbol key)
    {
        Display* connection = Desktop().ScreenConnection();
        int low = 0;
        int high = 0;
        XDisplayKeycodes(connection, &low, &high);
        int perCode = 0;
        KeySym* map =
            XGetKeyboardMapping(connection, static_cast<KeyCode>(low), high - low + 1, &perCode);
        unsigned found = 0;
        unsigned spare = 0;
        for (int code = low; code <= high && found == 0; ++code) {
            const KeySym* syms = map + (code - low) * perCode;
            if (syms[0] == key) {
                found = static_cast<unsigned>(code);
            }
            bool empty = true;
            for (int column = 0; column < perCode; ++column) {
                empty = empty && syms[column] == NoSymbol;
            }
            if (empty && spare == 0) {
                spare = static_cast<unsigned>(code);
            }
        }
        XFree(map);
        if (found != 0) {
            return found;
        }
        if (spare == 0) {
            throw HarnessFailure("no spare key code on the keymap");
        }
        KeySym symbol = key;
        XChangeKeyboardMapping(connection, static_cast<int>(spare), 1, &symbol, 1);
        XSync(connection, False);
        return spare;
    }

    void Send(unsigned code, bool down)
    {
        Display* connection = Desktop().ScreenConnection();
        XTestFakeKeyEvent(connection, code, down ? True : False, CurrentTime);
        XSync(connection, False);
    }

    void ExpectNoDialogFor(Duration span, const std::string& after)
    {
        WindowInspector windows = Desktop().Windows();
        HoldsFor(
            span, [&] { return windows.VisibleTopLevels("About").empty(); },
            "a dialog opened " + after);
    }
};

TEST_P(KeyText, OpensTheDialogAsTheKeyTypesACharacter)
{
    const Case& c = GetParam();
    // Mapped before the program reads the keymap.
    const unsigned code = CodeOf(c.key.key);
    const unsigned letterA = CodeOf(XK_a);
    XAutoRepeatOff(Desktop().Connection());
    Desktop().Sync();
    std::vector<std::pair<std::string, std::string>> environment{{"LC_ALL", c.locale.name}};
    if (c.locale.compiled) {
        environment.emplace_back("LOCPATH", CompiledLocales());
    }
    ChildProcess app(c.display.path, {.display = Desktop().Name(), .environment = environment});
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(c.display.mainCaption);
    WaitUntil([&] { return windows.ActiveWindow() == main && windows.FocusWindow() == main; },
              "the display's window to be active and to have the keyboard");
    Desktop().Input().MoveTo(main, {60, 60}); // clear of the dialog

    const Duration quiet = Scaled(600ms);
    Send(code, true);
    if (c.key.types) {
        WaitForAbout(Desktop());
        Send(code, false);
        return;
    }
    ExpectNoDialogFor(quiet, "while the key was held down");
    Send(code, false);
    if (c.display.name == std::string("zorv9")) {
        WaitForAbout(Desktop()); // any key, once released
        return;
    }
    ExpectNoDialogFor(quiet, "after the key was released");
    // It had the keyboard all along: a letter does open the dialog.
    Send(letterA, true);
    Send(letterA, false);
    WaitForAbout(Desktop());
    EXPECT_EQ(app.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Displays, KeyText, testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::string(info.param.display.name) + "_" + info.param.locale.label + "_" +
           info.param.key.label;
});

} // namespace
