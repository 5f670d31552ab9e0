// Runs every benchmark case several times on a private X server with its window manager
// (the end-to-end tests' harness starts both), the layer's and the reference's runs taking
// turns so that a busy machine weighs on both alike, and prints one table, ratio first.
// Nothing here fails: a case that cannot run says so in its row.
//
//   bench_driver [--quick] [--bin DIR] [--results FILE]
//   bench_driver --startup RUNS PROGRAM [ARG...]   start-up times of one program alone
//   bench_driver --remote-startup RUNS PROGRAM [ARG...]   the same over a 10 ms round trip
//                (BENCH_LIST_ROUND_TRIPS=1 lists the requests each start waited for)
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Measure.h"
#include "harness/InputDriver.h"
#include "harness/Process.h"
#include "harness/ScreenReader.h"
#include "harness/VirtualDisplay.h"
#include "harness/WindowInspector.h"
#include "harness/XRelay.h"

namespace {

using bench::NowSeconds;
using bench::Summarize;
using bench::Summary;
using Figures = std::map<std::string, std::vector<double>>;

// Filled by ParseOptions before the cases run. The two start-up modes skip ParseOptions, so there
// `bin` stays empty and the program's path is used just as it was typed. An empty `results` means
// the table goes to standard output alone.
struct Options {
    bool quick = false;
    std::string bin;
    std::string results;
};

Options options;

// How much of each case a run does.
struct Sizes {
    int rounds;         // runs of each drawing case, the layer's and the reference's in turn
    long dots;          // dots of one points run
    int ticks;          // ticks of one circles run
    int startupRounds;  // starts of each program
    double idleSeconds; // after the first picture, before the idle size is read
    double longSeconds; // the points display drawing while its size is watched
};

// The values are matched to the fields of Sizes by position, so a field added or moved there has
// to be changed in both of these lines too.
const Sizes fullSizes{7, 200000, 100, 7, 1.0, 60.0};
const Sizes quickSizes{3, 50000, 20, 3, 0.5, 10.0};

// Joins with a plain slash, so "--bin out" turns "zorv5" into "out/zorv5". The names given here
// must match the built programs' file names.
std::string Bin(const std::string& name) { return options.bin + "/" + name; }

// The display every case runs on.
e2e::VirtualDisplay* display = nullptr;

// A program on the display, its output captured; nullopt (and `error` said) if it cannot start.
std::optional<e2e::ChildProcess> Launch(const std::vector<std::string>& argv, std::string& error,
                                        const std::string& displayName = {})
{
    // Turns a failure of the harness into a value, so that one program that cannot start costs its
    // own figures and not the whole run. An empty displayName means the driver's own display;
    // StartOnce passes a relay's name instead.
    try {
        return e2e::ChildProcess(argv[0],
                                 {.args = {argv.begin() + 1, argv.end()},
                                  .display = displayName.empty() ? display->Name() : displayName});
    } catch (const e2e::HarnessFailure& failure) {
        error = failure.what();
        return std::nullopt;
    }
}

// The processor time the X server has used since it started, in seconds. It is a running total, so
// callers take the difference of two readings; NaN if the stat file holds no closing parenthesis.
double ServerCpuSeconds()
{
    std::ifstream stat("/proc/" + std::to_string(display->ServerProcess().Pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program's name stands in parentheses and may itself hold spaces or parentheses, so
    // fields are counted from the last ")". For "412 (Xvfb) S 1 ..." the text kept starts at "S",
    // which is field 3.
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return NAN;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0;
    // Both times are counted in clock ticks: at 100 ticks a second, a utime of 250 and an stime of
    // 50 give 3.0 seconds.
    double stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) {
            utime = std::atof(field.c_str());
        } else if (index == 15) {
            stime = std::atof(field.c_str());
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// What one benchmark process left behind. An empty `error` means it ran to its end with exit code
// 0; the CPU times stay NaN if it never started.
struct Run {
    Figures figures;
    double clientCpu = NAN;
    double serverCpu = NAN;
    std::string error;
};

// Runs one benchmark process to its end and collects the "name value" lines it prints.
Run RunToEnd(const std::vector<std::string>& argv, double timeoutSeconds)
{
    Run run;
    // Read before the launch, so that the server's work for the program's connection and first
    // window is counted. The difference covers all the server did meanwhile, for whichever client
    // asked.
    const double serverBefore = ServerCpuSeconds();
    std::optional<e2e::ChildProcess> child = Launch(argv, run.error);
    if (!child) {
        return run;
    }
    const auto timeout =
        std::chrono::duration_cast<e2e::Duration>(std::chrono::duration<double>(timeoutSeconds));
    // No status means the process was still running when the time was up. It is then ended with no
    // grace period, and `error` is set first, so the exit status check below does not replace
    // "timed out" with the way it was killed.
    std::optional<e2e::ExitStatus> status = child->TryWaitExit(timeout);
    if (!status) {
        status = child->Terminate(e2e::Duration(0));
        run.error = "timed out";
    }
    run.serverCpu = ServerCpuSeconds() - serverBefore;
    run.clientCpu = std::chrono::duration<double>(child->CpuTime()).count();
    // `status` holds a value on both paths by now, from the normal exit or from Terminate, so it
    // can be dereferenced.
    if (run.error.empty() && *status != e2e::ExitStatus::Exited(0)) {
        run.error = "ended with " + status->Describe();
    }
    // Output is parsed even after a failure, so the caller decides what partial figures are worth:
    // TakeTurns drops them, Ticks keeps them if there are two ticks or more.
    std::istringstream lines(child->Stdout());
    std::string name;
    double value = 0;
    // A name may come many times, as "tick_at" does, and its values are kept in the order printed.
    // Reading stops at the first pair whose second word is not a number, so the benchmarks must
    // print nothing else on standard output before their figures.
    while (lines >> name >> value) {
        run.figures[name].push_back(value);
    }
    return run;
}

// The screen's pixels as the server holds them, from the file Xvfb keeps its screen in
// (-fbdir, an XWD image mapped into memory). Reading them asks the server nothing, so a
// program that keeps the server busy drawing does not delay the reading: a picture is seen
// when the server has drawn it, to within the probe's poll, not when the server next turns
// to the driver's connection.
class Framebuffer {
public:
    // Maps the file once; because the mapping is shared, later reads of the same addresses see
    // what the server has drawn since. The file must exist already, so the server has to be
    // running before a probe is made.
    explicit Framebuffer(const std::string& path)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat about {};
        if (fd < 0 || fstat(fd, &about) != 0) {
            throw e2e::HarnessFailure("bench_driver: cannot read the screen's file " + path);
        }
        size_ = static_cast<std::size_t>(about.st_size);
        void* mapped = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
        // The mapping stays valid after the descriptor is closed, so nothing but the address and
        // size need be kept for the destructor.
        close(fd);
        if (mapped == MAP_FAILED) {
            throw e2e::HarnessFailure("bench_driver: cannot map " + path);
        }
        bytes_ = static_cast<const unsigned char*>(mapped);
        // The XWD header's fields are 32-bit, most significant byte first; the pixels end the
        // file.
        const auto field = [&](int index) {
            const unsigned char* at = bytes_ + 4 * index;
            return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
                   (std::uint32_t{at[2]} << 8) | at[3];
        };
        height_ = static_cast<int>(field(5));
        bitsPerPixel_ = static_cast<int>(field(11));
        bytesPerLine_ = field(12);
        // Pixel relies on four bytes per pixel and on all rows lying within the file. At 1024x768
        // with 4096 bytes a row, the pixels take 3,145,728 bytes, and the file must be at least
        // that long.
        if (bitsPerPixel_ != 32 || std::size_t{bytesPerLine_} * height_ > size_) {
            throw e2e::HarnessFailure("bench_driver: the screen's file is not 32-bit XWD");
        }
        // Counted back from the end of the file, so the length of the header and of any colour
        // table before the pixels need not be known.
        pixels_ = bytes_ + size_ - std::size_t{bytesPerLine_} * height_;
    }
    // The object owns its mapping; a copy would unmap the same memory a second time.
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;
    ~Framebuffer() { munmap(const_cast<unsigned char*>(bytes_), size_); }

    // The colour at one point as 0xRRGGBB. Coordinates are not checked, so callers must stay
    // within the screen.
    std::uint32_t Pixel(int x, int y) const
    {
        std::uint32_t pixel;
        // Rows are bytesPerLine_ apart, which may be more than four times the width. The point
        // (508, 380) with 4096 bytes a row lies 380 * 4096 + 4 * 508 = 1,558,512 bytes into the
        // pixels.
        std::memcpy(&pixel, pixels_ + std::size_t{bytesPerLine_} * y + 4 * x, 4);
        // The top byte of a 32-bit pixel carries no colour on a 24-bit screen; it is cleared so
        // that the value can be compared with rootPixel.
        return pixel & 0xFFFFFFu;
    }

private:
    const unsigned char* bytes_ = nullptr;
    const unsigned char* pixels_ = nullptr;
    std::size_t size_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    std::uint32_t bytesPerLine_ = 0;
};

// Where the driver's server keeps its screen.
std::string framebufferDirectory;

// The screen as the driver sees it, to tell when a program's first picture is there.
class ScreenProbe {
public:
    // A root colour that no program draws at the centre of the screen.
    static constexpr unsigned long rootPixel = 0x5A1E3C;
    static constexpr int side = 8;
    // The two ends of the count RootPixels gives: 64 means the bare root shows in the whole
    // sample, 0 means a window has painted all of it.
    static constexpr int samplePixels = side * side;

    ScreenProbe() : ScreenProbe(*display, framebufferDirectory) {}
    // The screen of `on`, kept in `folder` (its framebufferDirectory).
    ScreenProbe(e2e::VirtualDisplay& on, const std::string& folder)
        : framebuffer_(folder + "/Xvfb_screen0"), left_(on.Width() / 2 - side / 2),
          top_(on.Height() / 2 - side / 2)
    {
        Display* connection = on.Connection();
        // The server draws its pointer into the screen's memory: kept away from the sample.
        XWarpPointer(connection, 0, on.Root(), 0, 0, 0, 0, on.Width() - 1, on.Height() - 1);
        XSetWindowBackground(connection, on.Root(), rootPixel);
        XClearWindow(connection, on.Root());
        on.Sync();
    }

    const Framebuffer& Screen() const { return framebuffer_; }

    // How many pixels of the sample show the root.
    int RootPixels() const
    {
        int count = 0;
        for (int y = top_; y < top_ + side; ++y) {
            for (int x = left_; x < left_ + side; ++x) {
                count += framebuffer_.Pixel(x, y) == rootPixel;
            }
        }
        return count;
    }

    // Polls until `wanted` accepts the count of root pixels, or gives false when the time is up.
    // The pause of 250 microseconds bounds how late a picture is noticed, small against start-up
    // times in milliseconds, without keeping a core busy.
    bool WaitFor(const std::function<bool(int)>& wanted, double timeoutSeconds)
    {
        const double deadline = NowSeconds() + timeoutSeconds;
        while (NowSeconds() < deadline) {
            if (wanted(RootPixels())) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        return false;
    }

private:
    Framebuffer framebuffer_;
    int left_;
    int top_;
};

// NaN when the size cannot be read, for instance because the program has ended; otherwise
// kilobytes over 1024, so 20,480 kB gives 20.0.
double ResidentMegabytes(const e2e::ChildProcess& program)
{
    const std::optional<long> kb = program.ResidentKb();
    return kb ? static_cast<double>(*kb) / 1024.0 : NAN;
}

// The outcome of one start. The figures hold only while `error` is empty; StartsInTurn and
// StartupOnly check it before they use them.
struct Start {
    double seconds = NAN;
    double idleMegabytes = NAN;
    int roundTrips = -1; // the replies it waited for, over a relay
    std::string error;
};

// A round trip to a remote display, made on this machine by a relay that hands on each byte
// half of it late each way.
constexpr double remoteRoundTripSeconds = 0.010;

// Process start to the first picture at the centre of the screen; then the resident size
// a while later; then the program is stopped and its window gone. `roundTrip`: the program
// talks to the server through a relay that delays it so.
Start StartOnce(ScreenProbe& probe, const std::vector<std::string>& argv, double idleSeconds,
                double roundTrip = 0)
{
    Start start;
    // The sample must be bare root first. A window left from the run before would count as this
    // program's picture at once and give a start-up time near zero.
    if (!probe.WaitFor([](int rootPixels) { return rootPixels == ScreenProbe::samplePixels; },
                       3.0)) {
        start.error = "something else covers the centre of the screen";
        return start;
    }
    // Declared before `program`, so it is destroyed after it on each way out and the program does
    // not lose its server connection while it still runs.
    std::optional<e2e::XRelay> relay;
    if (roundTrip > 0) {
        // Each direction gets half: 0.010 seconds of round trip means 5 ms for a request and 5 ms
        // for its reply.
        relay.emplace(display->Name(), e2e::XRelay::Options{.oneWayDelaySeconds = roundTrip / 2});
    }
    // Taken after the relay is set up, so that its own start is not charged to the program.
    const double before = NowSeconds();
    std::optional<e2e::ChildProcess> program =
        Launch(argv, start.error, relay ? relay->Name() : std::string());
    if (!program) {
        return start;
    }
    // The picture counts when no root pixel is left in the sample, so a window that has covered
    // just part of it does not stop the clock.
    if (probe.WaitFor([](int rootPixels) { return rootPixels == 0; }, 10.0)) {
        start.seconds = NowSeconds() - before;
        if (relay) {
            // Read as soon as the picture is seen, before the idle pause, so that replies awaited
            // later do not enter the count.
            start.roundTrips = relay->BlockingRoundTrips();
            if (std::getenv("BENCH_LIST_ROUND_TRIPS") != nullptr) {
                for (const e2e::XRelay::Request& request : relay->Requests()) {
                    if (request.connection == 0 && request.waitedFor) {
                        std::fprintf(stderr, "  waited for %s (#%lu)\n",
                                     relay->NameOf(request).c_str(), request.sequence);
                    }
                }
            }
        }
        // The size is read after this pause so that the work of starting up has settled; callers
        // that want just the time pass 0.
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        start.idleMegabytes = ResidentMegabytes(*program);
    } else {
        start.error = "no picture; its errors: " + program->Stderr();
    }
    program->Terminate();
    // The result is not looked at here: if the window is still there after 3 seconds, the next
    // StartOnce waits again and reports it.
    probe.WaitFor([](int rootPixels) { return rootPixels == ScreenProbe::samplePixels; }, 3.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the window manager settles
    return start;
}

// The rows of the table.

struct Row {
    // All cells are finished text in the order of the table's columns. A "|" inside one would
    // split it into two cells, because Table joins them as they are.
    std::string ratio;
    std::string target;
    std::string met;
    std::string what;
    std::string ours;
    std::string reference;
};

// Both lists are shared by all the cases, which append to them; Benchmarks prints them in that
// order, so the order of the cases is the order of the rows.
std::vector<Row> rows;
std::vector<std::string> notes;

// The one place where a missing figure becomes "n/a". Callers may therefore pass NaN on, also
// after scaling it, since NaN times a number stays NaN.
std::string Format(double value, int decimals)
{
    if (std::isnan(value)) {
        return "n/a";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Median, then lowest and highest, then the number of runs. A median of 0.00042 s with a range of
// 0.0004 to 0.0005 over 100 runs, scale 1e3 and three decimals, reads "0.420 ms [0.400–0.500]
// ×100".
std::string Describe(const Summary& summary, double scale, int decimals, const std::string& unit)
{
    if (summary.count == 0) {
        return "n/a";
    }
    return Format(summary.median * scale, decimals) + " " + unit + " [" +
           Format(summary.low * scale, decimals) + "–" + Format(summary.high * scale, decimals) +
           "] ×" + std::to_string(summary.count);
}

std::string YesNo(bool met) { return met ? "yes" : "**no**"; }

// Divides run by run, not median by median, so that a slow spell of the machine that hits both
// runs of a round largely cancels out. Pairs with a gap on either side are dropped: {2, NaN, 3}
// over {4, 5, 6} gives {0.5, 0.5}.
std::vector<double> Ratios(const std::vector<double>& ours, const std::vector<double>& theirs)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        if (!std::isnan(ours[i]) && !std::isnan(theirs[i])) {
            ratios.push_back(ours[i] / theirs[i]);
        }
    }
    return ratios;
}

// Takes the ratios Ratios has made and gives, say, "1.03 [0.98–1.07]"; with no usable pair left it
// gives "n/a".
std::string RatioText(const std::vector<double>& ratios)
{
    const Summary summary = Summarize(ratios);
    if (summary.count == 0) {
        return "n/a";
    }
    return Format(summary.median, 2) + " [" + Format(summary.low, 2) + "–" +
           Format(summary.high, 2) + "]";
}

// Goes to standard error, so that standard output holds nothing but the report and can be
// redirected to a file.
void Progress(const std::string& text) { std::fprintf(stderr, "bench: %s\n", text.c_str()); }

// One drawing case: the layer's run and the reference's two forms, taking turns.
struct Turns {
    // In the six lists of figures, index i belongs to round i; Ratios pairs them by that index.
    // `errors` has an entry only for a run that failed.
    std::vector<double> ours;
    std::vector<double> retained;
    std::vector<double> windowOnly;
    std::vector<double> oursCpu;
    std::vector<double> retainedCpu;
    std::vector<double> windowCpu;
    std::vector<std::string> errors;
};

// Runs the three commands one after another in each round and picks the value named `figure` from
// each one's output. `timeout` is in seconds and holds for each process, not for the whole case.
Turns TakeTurns(int rounds, const std::vector<std::string>& oursArgv,
                const std::vector<std::string>& retainedArgv,
                const std::vector<std::string>& windowArgv, const std::string& figure,
                double timeout)
{
    Turns turns;
    // A run that fails leaves a gap (NaN), so the runs of one round stay side by side.
    const auto one = [&](int round, const std::vector<std::string>& argv,
                         std::vector<double>& values, std::vector<double>& cpu) {
        const Run run = RunToEnd(argv, timeout);
        const auto found = run.figures.find(figure);
        if (!run.error.empty() || found == run.figures.end()) {
            turns.errors.push_back(argv[0] + " (round " + std::to_string(round + 1) +
                                   "): " + (run.error.empty() ? "no figure" : run.error));
            values.push_back(NAN);
            cpu.push_back(NAN);
            return;
        }
        // The last value printed under the name is taken, should a process report it more than
        // once.
        values.push_back(found->second.back());
        // Client and server time are added because drawing work can move from one to the other;
        // either alone would make such a shift look like a gain.
        cpu.push_back(run.clientCpu + run.serverCpu);
    };
    for (int round = 0; round < rounds; ++round) {
        one(round, oursArgv, turns.ours, turns.oursCpu);
        one(round, retainedArgv, turns.retained, turns.retainedCpu);
        one(round, windowArgv, turns.windowOnly, turns.windowCpu);
    }
    return turns;
}

// The figure is a time, so lower is better: 2.10 s against 2.00 s gives 1.05, the most that is
// allowed. The reference draws in two ways, but the target is set against the pixmap form alone.
void TunnelCase(const Sizes& sizes)
{
    Progress("tunnel, 1,001 frames");
    const Turns turns =
        TakeTurns(sizes.rounds, {Bin("bench_tunnel")}, {Bin("bench_reference"), "tunnel", "pixmap"},
                  {Bin("bench_reference"), "tunnel", "window"}, "seconds", 120);
    const auto retained = Ratios(turns.ours, turns.retained);
    // With no usable pair of runs the target counts as not met, so a benchmark that could not run
    // does not show as a success.
    const bool met = !retained.empty() && Summarize(retained).median <= 1.05;
    rows.push_back({RatioText(retained), "≤ 1.05 × retained", YesNo(met),
                    "tunnel: 1,001 frames, first expose to XSync",
                    Describe(Summarize(turns.ours), 1, 3, "s"),
                    "retained " + Describe(Summarize(turns.retained), 1, 3, "s")});
    rows.push_back({RatioText(Ratios(turns.ours, turns.windowOnly)), "(window only)", "",
                    "tunnel, against drawing straight to the window", "",
                    "window " + Describe(Summarize(turns.windowOnly), 1, 3, "s")});
    rows.push_back({RatioText(Ratios(turns.oursCpu, turns.retainedCpu)), "(CPU, retained)", "",
                    "tunnel: client + X server CPU time",
                    Describe(Summarize(turns.oursCpu), 1, 3, "s"),
                    "retained " + Describe(Summarize(turns.retainedCpu), 1, 3, "s")});
    for (const std::string& error : turns.errors) {
        notes.push_back("tunnel: " + error);
    }
}

// A key's About dialog on a full screen of a given size, the tunnel drawing: from the key to
// the dialog drawn on the screen, each run a tunnel of its own. What the tunnel sent ahead of
// the server, the dialog waits behind; the bigger the screen, the longer each frame takes the
// server.
struct KeyToAboutFigures {
    std::vector<double> seconds;
    std::vector<double> frameSeconds; // the server's time per frame, just before the key
    std::vector<std::string> errors;
};

// The server's time per frame of the tunnel, from how often the centre of the screen changes
// colour (once a frame: the innermost figures take the frame's first step) over `seconds`;
// NaN if it did not change.
double FramePeriod(const Framebuffer& screen, int x, int y, double seconds)
{
    const double start = NowSeconds();
    std::uint32_t shown = screen.Pixel(x, y);
    int changes = 0;
    double first = NAN;
    double last = NAN;
    while (NowSeconds() - start < seconds) {
        const std::uint32_t now = screen.Pixel(x, y);
        if (now != shown) {
            shown = now;
            last = NowSeconds();
            if (changes++ == 0) {
                first = last;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return changes > 1 ? (last - first) / (changes - 1) : NAN;
}

// The dialog's window once the window manager has framed it and shown the frame, read from
// the root's events on a connection of its own; 0 if none came in time.
Window WaitForFramedWindow(Display* watch, double timeoutSeconds)
{
    const double deadline = NowSeconds() + timeoutSeconds;
    Window framed = 0;
    Window frame = 0;
    while (NowSeconds() < deadline) {
        while (XPending(watch) > 0) {
            XEvent event;
            XNextEvent(watch, &event);
            if (event.type == ReparentNotify && framed == 0) {
                framed = event.xreparent.window;
                frame = event.xreparent.parent;
            } else if (event.type == MapNotify && framed != 0 && event.xmap.window == frame) {
                return framed;
            }
        }
        pollfd readable{ConnectionNumber(watch), POLLIN, 0};
        poll(&readable, 1, 1);
    }
    return 0;
}

// Whether the window's area on the screen shows a drawn dialog: mostly one colour (its
// background, painted by the server as it maps) with others on it (its text and button).
bool ShowsDrawnDialog(const Framebuffer& screen, int left, int top, int width, int height)
{
    std::map<std::uint32_t, int> colours;
    int samples = 0;
    for (int y = top; y < top + height; y += 2) {
        for (int x = left; x < left + width; x += 2) {
            ++colours[screen.Pixel(x, y)];
            ++samples;
        }
    }
    int most = 0;
    for (const auto& [colour, count] : colours) {
        most = std::max(most, count);
    }
    return colours.size() > 2 && 2 * most > samples;
}

KeyToAboutFigures KeyToAbout(int width, int height, int rounds)
{
    KeyToAboutFigures figures;
    char folder[] = "/tmp/bench-screen-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        figures.errors.push_back("no folder for the screen");
        return figures;
    }
    struct RemoveFolder {
        std::string path;
        ~RemoveFolder()
        {
            std::remove((path + "/Xvfb_screen0").c_str());
            rmdir(path.c_str());
        }
    } removeFolder{folder};
    try {
        e2e::VirtualDisplay screen(
            {.width = width, .height = height, .framebufferDirectory = folder});
        ScreenProbe probe(screen, folder);
        e2e::WindowInspector windows(screen);
        e2e::InputDriver input(screen);
        Display* watch = XOpenDisplay(screen.Name().c_str());
        if (watch == nullptr) {
            figures.errors.push_back("cannot watch the screen");
            return figures;
        }
        struct CloseWatch {
            Display* display;
            ~CloseWatch() { XCloseDisplay(display); }
        } closeWatch{watch};
        XSelectInput(watch, DefaultRootWindow(watch), SubstructureNotifyMask);
        XSync(watch, False);
        for (int round = 0; round < rounds; ++round) {
            const std::string which = "round " + std::to_string(round + 1) + ": ";
            if (!probe.WaitFor([](int root) { return root == ScreenProbe::samplePixels; }, 5.0)) {
                figures.errors.push_back(which + "something else covers the screen");
                continue;
            }
            std::string error;
            std::optional<e2e::ChildProcess> program = Launch({Bin("zorv9")}, error, screen.Name());
            if (!program) {
                figures.errors.push_back(which + error);
                continue;
            }
            const auto end = [&](const std::string& failure) {
                if (!failure.empty()) {
                    figures.errors.push_back(which + failure);
                }
                program->Terminate();
                probe.WaitFor([](int root) { return root == ScreenProbe::samplePixels; }, 5.0);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            };
            if (!probe.WaitFor([](int root) { return root == 0; }, 10.0)) {
                end("no picture");
                continue;
            }
            const e2e::XWindow main = windows.WaitForWindow("zorv1");
            e2e::WaitUntil([&] { return windows.ActiveWindow() == main; }, "zorv9 to have the keys");
            // The animation under way; what the start mapped is read.
            const double frame = FramePeriod(probe.Screen(), width / 2, height / 2, 0.1);
            while (XPending(watch) > 0) {
                XEvent event;
                XNextEvent(watch, &event);
            }
            const double pressed = NowSeconds();
            input.Tap("a");
            const Window dialog = WaitForFramedWindow(watch, 20.0);
            if (dialog == 0) {
                end("no dialog framed");
                continue;
            }
            XWindowAttributes place{};
            Window child = 0;
            int left = 0;
            int top = 0;
            if (XGetWindowAttributes(watch, dialog, &place) == 0 ||
                !XTranslateCoordinates(watch, dialog, DefaultRootWindow(watch), 0, 0, &left, &top,
                                       &child)) {
                end("the dialog went");
                continue;
            }
            const int w = std::min(place.width, width - left);
            const int h = std::min(place.height, height - top);
            const double deadline = NowSeconds() + 20.0;
            bool drawn = false;
            while (!(drawn = ShowsDrawnDialog(probe.Screen(), left, top, w, h)) &&
                   NowSeconds() < deadline) {
                std::this_thread::sleep_for(std::chrono::microseconds(250));
            }
            if (!drawn) {
                end("the dialog was not drawn");
                continue;
            }
            figures.seconds.push_back(NowSeconds() - pressed);
            figures.frameSeconds.push_back(frame);
            end("");
        }
    } catch (const e2e::HarnessFailure& failure) {
        figures.errors.push_back(failure.what());
    }
    return figures;
}

void KeyToAboutCase(const Sizes& sizes)
{
    Progress("tunnel: key to About at 1024x768 and 3840x2160, " + std::to_string(sizes.rounds) +
             " rounds");
    const KeyToAboutFigures small = KeyToAbout(1024, 768, sizes.rounds);
    const KeyToAboutFigures large = KeyToAbout(3840, 2160, sizes.rounds);
    const Summary smallSummary = Summarize(small.seconds);
    const Summary largeSummary = Summarize(large.seconds);
    const bool known = smallSummary.count > 0 && largeSummary.count > 0;
    // How many of the server's frames the key waited, each run by its own frames.
    const auto inFrames = [](const KeyToAboutFigures& figures) {
        std::vector<double> frames;
        for (std::size_t i = 0; i < figures.seconds.size(); ++i) {
            if (!std::isnan(figures.frameSeconds[i])) {
                frames.push_back(figures.seconds[i] / figures.frameSeconds[i]);
            }
        }
        const Summary summary = Summarize(frames);
        return summary.count == 0 ? std::string()
                                  : ", " + Format(summary.median, 1) + " frames of " +
                                        Format(Summarize(figures.frameSeconds).median * 1e3, 1) +
                                        " ms";
    };
    rows.push_back({known ? Format(largeSummary.median / smallSummary.median, 2) : "n/a",
                    "(3840x2160 against 1024x768)", "",
                    "tunnel: a key to its About dialog drawn, at 3840x2160",
                    Describe(largeSummary, 1e3, 1, "ms") + inFrames(large),
                    "1024x768 " + Describe(smallSummary, 1e3, 1, "ms") + inFrames(small)});
    for (const std::string& error : small.errors) {
        notes.push_back("key to About at 1024x768: " + error);
    }
    for (const std::string& error : large.errors) {
        notes.push_back("key to About at 3840x2160: " + error);
    }
}

// Here the figure is a rate, so higher is better and the test is turned round: the median ratio
// must reach at least 1.0. All three commands get the same number of dots, and 200,000 dots a
// second are shown as 200.0 k/s.
void PointsCase(const Sizes& sizes)
{
    Progress("points, " + std::to_string(sizes.dots) + " dots");
    const std::string dots = std::to_string(sizes.dots);
    const Turns turns = TakeTurns(
        sizes.rounds, {Bin("bench_points"), dots}, {Bin("bench_reference"), "dots", "pixmap", dots},
        {Bin("bench_reference"), "dots", "window", dots}, "dots_per_second", 120);
    const auto retained = Ratios(turns.ours, turns.retained);
    const bool met = !retained.empty() && Summarize(retained).median >= 1.0;
    rows.push_back({RatioText(retained), "≥ 1.00 × retained", YesNo(met),
                    "points: dots per second, one pump per dot (" + dots + " dots)",
                    Describe(Summarize(turns.ours), 1e-3, 1, "k/s"),
                    "retained " + Describe(Summarize(turns.retained), 1e-3, 1, "k/s")});
    rows.push_back({RatioText(Ratios(turns.ours, turns.windowOnly)), "→ 1 × window only", "",
                    "points, against drawing straight to the window", "",
                    "window " + Describe(Summarize(turns.windowOnly), 1e-3, 1, "k/s")});
    // CPU per dot: the inverse direction, lower is better.
    rows.push_back({RatioText(Ratios(turns.oursCpu, turns.retainedCpu)), "(CPU, retained)", "",
                    "points: client + X server CPU time per run",
                    Describe(Summarize(turns.oursCpu), 1, 3, "s"),
                    "retained " + Describe(Summarize(turns.retainedCpu), 1, 3, "s")});
    for (const std::string& error : turns.errors) {
        notes.push_back("points: " + error);
    }
}

// The new X layer's canvas on xcb against today's on Xlib, each with its own flush and pace,
// taking turns: the server's time for the tunnel's frames and for the dots.
void CanvasesCase(const Sizes& sizes)
{
    const std::string dots = std::to_string(sizes.dots);
    struct Drawing {
        const char* name;
        std::vector<std::string> args;
        std::string what;
    };
    const Drawing drawings[] = {
        {"tunnel", {"tunnel"}, "tunnel's 1,001 frames"},
        {"dots", {"dots", dots}, dots + " dots, one flush per dot"},
    };
    for (const Drawing& drawing : drawings) {
        Progress(std::string("canvases, ") + drawing.what);
        std::vector<double> xcb;
        std::vector<double> xlib;
        const auto one = [&](const char* canvas, int round, std::vector<double>& server) {
            std::vector<std::string> argv = {Bin("bench_canvases"), canvas};
            argv.insert(argv.end(), drawing.args.begin(), drawing.args.end());
            const Run run = RunToEnd(argv, 120);
            if (!run.error.empty() || !run.figures.contains("seconds")) {
                notes.push_back(std::string("canvases, ") + drawing.name + ", " + canvas +
                                " (round " + std::to_string(round + 1) +
                                "): " + (run.error.empty() ? "no figure" : run.error));
                server.push_back(NAN);
                return;
            }
            server.push_back(run.serverCpu);
        };
        for (int round = 0; round < sizes.rounds; ++round) {
            one("xcb", round, xcb);
            one("xlib", round, xlib);
        }
        const auto ratios = Ratios(xcb, xlib);
        const bool met = !ratios.empty() && Summarize(ratios).median <= 1.05;
        rows.push_back({RatioText(ratios), "≤ 1.05 × Xlib canvas", YesNo(met),
                        "canvas on xcb, X server CPU time: " + drawing.what,
                        Describe(Summarize(xcb), 1, 3, "s"),
                        "Xlib canvas " + Describe(Summarize(xlib), 1, 3, "s")});
    }
}

// Times in seconds taken from one run's output. `periods` has one entry fewer than there are
// ticks.
struct TickFigures {
    std::vector<double> handler;
    std::vector<double> shown;
    std::vector<double> periods;
    double drift = NAN;
    double firstAfterLoad = NAN;
    std::string error;
};

// Sorts one run's output into handler times, shown times and the gaps between ticks. At least two
// ticks are needed for a gap; with fewer, the lists stay empty and `error` says why.
TickFigures Ticks(const Run& run)
{
    TickFigures ticks;
    ticks.error = run.error;
    const auto at = run.figures.find("tick_at");
    if (at == run.figures.end() || at->second.size() < 2) {
        if (ticks.error.empty()) {
            ticks.error = "no ticks";
        }
        return ticks;
    }
    const std::vector<double>& times = at->second;
    // at() requires both names to be there once "tick_at" is; TimedCircles reports the three
    // together in each tick.
    ticks.handler = run.figures.at("tick_handler");
    ticks.shown = run.figures.at("tick_shown");
    for (std::size_t i = 1; i < times.size(); ++i) {
        ticks.periods.push_back(times[i] - times[i - 1]);
    }
    // How far the last tick is from where an exact 100 ms clock, started at the first tick, would
    // put it. 100 ticks span 99 periods, or 9.9 s; if they took 9.9015 s the drift is 1.5 ms. A
    // negative value means the ticks came early.
    ticks.drift = (times.back() - times.front()) - 0.1 * static_cast<double>(times.size() - 1);
    // A run without "loaded_at" leaves this NaN, which is shown as "n/a".
    if (const auto loaded = run.figures.find("loaded_at"); loaded != run.figures.end()) {
        ticks.firstAfterLoad = times.front() - loaded->second.front();
    }
    return ticks;
}

// One run of each program is enough here, as every tick is a sample of its own. The ratio is
// therefore one median over the other, not a median of ratios as in the drawing cases.
void CirclesCase(const Sizes& sizes)
{
    Progress("circles, " + std::to_string(sizes.ticks) + " ticks");
    const std::string count = std::to_string(sizes.ticks);
    // The ticks should take a tenth of a second each, with 30 seconds to spare for starting and
    // ending: 100 ticks give 40 s, 20 ticks give 32 s.
    const double timeout = sizes.ticks * 0.1 + 30;
    const TickFigures ours = Ticks(RunToEnd({Bin("bench_circles"), count}, timeout));
    const TickFigures reference =
        Ticks(RunToEnd({Bin("bench_reference"), "ticks", count}, timeout));
    if (!ours.error.empty() || !reference.error.empty()) {
        notes.push_back("circles: " + ours.error + " / reference: " + reference.error);
    }
    const Summary shown = Summarize(ours.shown);
    const Summary referenceShown = Summarize(reference.shown);
    rows.push_back({shown.count && referenceShown.count
                        ? Format(shown.median / referenceShown.median, 2)
                        : "n/a",
                    "< 1 ms", YesNo(shown.count > 0 && shown.median < 1e-3),
                    "circles: one tick, drawn, shown and synced", Describe(shown, 1e3, 3, "ms"),
                    Describe(referenceShown, 1e3, 3, "ms")});
    rows.push_back({"", "(handler alone)", "", "circles: Timer1_Timer alone",
                    Describe(Summarize(ours.handler), 1e3, 3, "ms"),
                    Describe(Summarize(reference.handler), 1e3, 3, "ms")});
    // The median must lie within 1 ms of 100 ms, so between 99 and 101 ms. A few late ticks do not
    // change it; lasting slowness shows up in the drift row below.
    const Summary period = Summarize(ours.periods);
    rows.push_back({period.count ? Format(period.median / 0.1, 3) : "n/a", "100 ms",
                    YesNo(period.count > 0 && std::abs(period.median - 0.1) < 1e-3),
                    "circles: timer period", Describe(period, 1e3, 2, "ms"),
                    Describe(Summarize(reference.periods), 1e3, 2, "ms") + " (clock)"});
    rows.push_back(
        {"", "no drift", YesNo(!std::isnan(ours.drift) && std::abs(ours.drift) < 2e-3),
         "circles: drift over " + std::to_string(ours.periods.size() + 1) +
             " ticks; first tick after load " + Format(ours.firstAfterLoad * 1e3, 1) + " ms",
         Format(ours.drift * 1e3, 2) + " ms", Format(reference.drift * 1e3, 2) + " ms (clock)"});
}

struct Program {
    std::string name;
    bool maximized;      // a menu window, else a full-screen display
    // The targets are factors, not times: 1.8 allows 90 ms where the reference takes 50 ms.
    double startTarget;  // start-up, at most this many times the reference's
    double remoteTarget; // the same over a remote display's round trip; 0: none set
};

// StartsInTurn starts these in this order in each round, and both start-up cases make their rows
// from it. A program added here is measured and listed with no other change, as long as its file
// is in the --bin directory.
const std::vector<Program> programs{{"zorv2", true, 1.8, 2.5},
                                    {"zorv1", true, 1.8, 0},
                                    {"zorv5", false, 1.35, 2.5},
                                    {"zorv9", false, 1.5, 0},
                                    {"zorv6", false, 1.35, 0}};

std::string TargetText(double target) { return "≤ " + Format(target, 2) + " × reference"; }

// Each program's and the references' starts, taking turns round by round; the figures of
// each by its key (the program's name, "reference fullscreen"...).
struct StartFigures {
    std::map<std::string, std::vector<double>> seconds;
    std::map<std::string, std::vector<double>> megabytes;
    std::map<std::string, std::vector<double>> roundTrips;
};

// Starts the references and all programs once per round, so that each meets much the same state of
// the machine. `how` is added to the name in the notes, to tell local starts from those over the
// relay.
StartFigures StartsInTurn(int rounds, double idleSeconds, double roundTrip, bool emptyWindow,
                          const std::string& how)
{
    ScreenProbe probe;
    StartFigures figures;
    const auto once = [&](const std::string& key, const std::vector<std::string>& argv) {
        // A start that failed is noted and leaves no gap in the lists, so their indexes do not
        // line up by round as those of Turns do. They must be compared by their medians, not
        // through Ratios.
        const Start start = StartOnce(probe, argv, idleSeconds, roundTrip);
        if (!start.error.empty()) {
            notes.push_back("start-up of " + key + how + ": " + start.error);
            return;
        }
        figures.seconds[key].push_back(start.seconds);
        figures.megabytes[key].push_back(start.idleMegabytes);
        // Without a relay this is the -1 set in Start; only the case that uses a relay reads these
        // figures.
        figures.roundTrips[key].push_back(start.roundTrips);
    };
    for (int round = 0; round < rounds; ++round) {
        once("reference fullscreen", {Bin("bench_reference"), "startup", "fullscreen"});
        once("reference maximized", {Bin("bench_reference"), "startup", "maximized"});
        if (emptyWindow) {
            once("empty window", {Bin("bench_empty_window")});
        }
        for (const Program& program : programs) {
            once(program.name, {Bin(program.name)});
        }
    }
    return figures;
}

// Gives the key under which StartsInTurn files the matching reference. A program is compared with
// a window of its own kind, since maximizing and going full screen take different exchanges with
// the window manager.
std::string ReferenceOf(const Program& program)
{
    return program.maximized ? "reference maximized" : "reference fullscreen";
}

void StartupAndMemoryCase(const Sizes& sizes)
{
    Progress("start-up and idle memory, " + std::to_string(sizes.startupRounds) + " rounds");
    // Not const, because the lookups below use operator[], which makes an empty list for a program
    // that never started; its rows then show "n/a" instead of ending the run.
    StartFigures figures = StartsInTurn(sizes.startupRounds, sizes.idleSeconds, 0, true, "");
    for (const Program& program : programs) {
        const std::string reference = ReferenceOf(program);
        const Summary ours = Summarize(figures.seconds[program.name]);
        const Summary theirs = Summarize(figures.seconds[reference]);
        const bool known = ours.count > 0 && theirs.count > 0;
        // Median over median: 90 ms against 60 ms gives 1.50, within a target of 1.8. If either
        // side has no figures the ratio is NaN and the target counts as not met.
        const double ratio = known ? ours.median / theirs.median : NAN;
        rows.push_back({Format(ratio, 2), TargetText(program.startTarget),
                        YesNo(known && ratio <= program.startTarget),
                        "start-up of " + program.name + " to its first picture (" +
                            (program.maximized ? "maximized" : "full screen") + ")",
                        Describe(ours, 1e3, 1, "ms"),
                        reference.substr(10) + " " + Describe(theirs, 1e3, 1, "ms")});
    }
    rows.push_back({"", "(toolkit alone)", "", "start-up of an empty toolkit window",
                    Describe(Summarize(figures.seconds["empty window"]), 1e3, 1, "ms"), ""});
    // The empty window comes from the same rounds as the programs, so the ratio shows what a
    // program needs beyond the bare toolkit.
    const Summary empty = Summarize(figures.megabytes["empty window"]);
    for (const Program& program : programs) {
        const Summary ours = Summarize(figures.megabytes[program.name]);
        rows.push_back({ours.count && empty.count ? Format(ours.median / empty.median, 2) : "n/a",
                        "(against an empty window)", "",
                        "resident size of " + program.name + ", " + Format(sizes.idleSeconds, 1) +
                            " s after its first picture",
                        Describe(ours, 1, 1, "MB"), "empty window " + Describe(empty, 1, 1, "MB")});
    }
}

// Each start through a relay that makes every round trip to the server take
// remoteRoundTripSeconds, as a remote display's does: what counts there is the replies a
// program waits for before its first picture, printed beside each figure.
void RemoteStartupCase(const Sizes& sizes)
{
    const std::string trip = Format(remoteRoundTripSeconds * 1e3, 0) + " ms round trip";
    Progress("start-up over a " + trip + ", " + std::to_string(sizes.startupRounds) + " rounds");
    // No idle pause and no empty window: this case uses neither the memory figures nor the
    // toolkit's floor, and leaving them out keeps the rounds short.
    StartFigures figures =
        StartsInTurn(sizes.startupRounds, 0, remoteRoundTripSeconds, false, " over a " + trip);
    // Gives an empty text for a key with no figures, so that the cell ends after "n/a".
    const auto tripsText = [&](const std::string& key) {
        const Summary summary = Summarize(figures.roundTrips[key]);
        return summary.count == 0
                   ? std::string()
                   : ", " + Format(summary.median, 0) + " round trips [" + Format(summary.low, 0) +
                         "–" + Format(summary.high, 0) + "]";
    };
    for (const Program& program : programs) {
        const std::string reference = ReferenceOf(program);
        const Summary ours = Summarize(figures.seconds[program.name]);
        const Summary theirs = Summarize(figures.seconds[reference]);
        const bool known = ours.count > 0 && theirs.count > 0;
        const double ratio = known ? ours.median / theirs.median : NAN;
        // A program whose remoteTarget is 0 still gets its row with the ratio, but the target and
        // met cells stay empty.
        const bool targeted = program.remoteTarget > 0;
        rows.push_back(
            {Format(ratio, 2), targeted ? TargetText(program.remoteTarget) : "",
             targeted ? YesNo(known && ratio <= program.remoteTarget) : "",
             "start-up of " + program.name + " over a " + trip,
             Describe(ours, 1e3, 1, "ms") + tripsText(program.name),
             reference.substr(10) + " " + Describe(theirs, 1e3, 1, "ms") + tripsText(reference)});
    }
}

// Watches one long run instead of many short ones, because memory that is lost little by little
// shows only with time.
void LongPointsCase(const Sizes& sizes)
{
    Progress("resident size of zorv6 over " + Format(sizes.longSeconds, 0) + " s");
    ScreenProbe probe;
    std::string error;
    std::optional<e2e::ChildProcess> program = Launch({Bin("zorv6")}, error);
    if (!program) {
        notes.push_back("zorv6 over time: " + error);
        return;
    }
    if (!probe.WaitFor([](int rootPixels) { return rootPixels == 0; }, 10.0)) {
        notes.push_back("zorv6 over time: no picture");
        return;
    }
    const double shownAt = NowSeconds();
    std::vector<double> samples;
    std::string series;
    const int steps = 6;
    for (int step = 0; step <= steps; ++step) {
        // Each sample is due at a time counted from the first picture, so delays in reading do not
        // add up. With 60 s the samples fall at 1, 10.8, 20.7, 30.5, 40.3, 50.2 and 60 s. The
        // first second is left out, as the program is still settling then.
        const double due = shownAt + 1.0 + (sizes.longSeconds - 1.0) * step / steps;
        std::this_thread::sleep_for(std::chrono::duration<double>(due - NowSeconds()));
        samples.push_back(ResidentMegabytes(*program));
        series += (series.empty() ? "" : ", ") + Format(samples.back(), 2);
    }
    program->Terminate();
    probe.WaitFor([](int rootPixels) { return rootPixels > 0; }, 3.0);
    // Last sample less first, so a bump in between that goes away again does not count. The limit
    // of 0.05 MB is about 51 kB, or 12 pages of 4 kB.
    const double growth = samples.back() - samples.front();
    // Resident pages come and go by a page or two; growth is what keeps on coming.
    rows.push_back({Format(samples.back() / samples.front(), 3), "no growth", YesNo(growth <= 0.05),
                    "zorv6 resident size from 1 s to " + Format(sizes.longSeconds, 0) +
                        " s of drawing (MB: " + series + ")",
                    Format(growth * 1024, 0) + " kB growth", ""});
}

std::string CpuModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // rfind with position 0 tests whether the line begins with these words. The first
        // processor's entry stands for all, and the + 2 skips the colon and the space after it.
        if (line.rfind("model name", 0) == 0) {
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown";
}

std::string Machine()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    std::getline(meminfo, line);
    const double memoryGb = std::atof(line.c_str() + 9) / 1024.0 / 1024.0;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    utsname system{};
    uname(&system);
    const std::time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return std::string("- date: ") + date +
           "\n- cores: " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
           "\n- CPU: " + CpuModel() + "\n- memory: " + Format(memoryGb, 1) +
           " GB\n- kernel: " + system.release +
           "\n- load average at the start: " + Format(load[0], 2) + ", " + Format(load[1], 2) +
           ", " + Format(load[2], 2) +
           "\n- X server: Xvfb 1024x768x24 -dpi 96 with openbox, private to the run (the key to "
           "About: one such at 1024x768 and one at 3840x2160)\n";
}

// Writes the rows as a Markdown table, in the order the cases added them.
std::string Table()
{
    std::string table = "| ratio | target | met | case | ours | reference |\n"
                        "|---|---|---|---|---|---|\n";
    for (const Row& row : rows) {
        table += "| " + row.ratio + " | " + row.target + " | " + row.met + " | " + row.what +
                 " | " + row.ours + " | " + row.reference + " |\n";
    }
    return table;
}

bool ParseOptions(int argc, char** argv)
{
    // By default the programs are looked for beside the driver: "out/bench/bench_driver" gives
    // "out/bench". A --bin argument replaces this.
    options.bin = std::string(argv[0]).substr(0, std::string(argv[0]).rfind('/'));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--bin" && i + 1 < argc) {
            options.bin = argv[++i];
        } else if (arg == "--results" && i + 1 < argc) {
            options.results = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_driver [--quick] [--bin DIR] [--results FILE]\n");
            return false;
        }
    }
    return true;
}

} // namespace

// Start-up to the first picture of one command, run after run, for looking into it;
// roundTrip > 0: over the relay, with the round trips each start waited for.
int StartupOnly(int runs, const std::vector<std::string>& argv, double roundTrip)
{
    ScreenProbe probe;
    std::vector<double> seconds;
    std::vector<double> trips;
    // A run that fails is reported and skipped, so the ×count in the output can be lower than the
    // number of runs asked for.
    for (int run = 0; run < runs; ++run) {
        const Start start = StartOnce(probe, argv, 0.0, roundTrip);
        if (!start.error.empty()) {
            std::fprintf(stderr, "bench_driver: %s\n", start.error.c_str());
            continue;
        }
        seconds.push_back(start.seconds);
        trips.push_back(start.roundTrips);
    }
    std::printf("%s: %s", argv[0].c_str(), Describe(Summarize(seconds), 1e3, 1, "ms").c_str());
    if (roundTrip > 0) {
        std::printf(", %s round trips", Describe(Summarize(trips), 1, 0, "").c_str());
    }
    std::printf("\n");
    return 0;
}

int Benchmarks()
{
    const Sizes& sizes = options.quick ? quickSizes : fullSizes;
    const std::string machine = Machine();

    TunnelCase(sizes);
    KeyToAboutCase(sizes);
    PointsCase(sizes);
    CanvasesCase(sizes);
    CirclesCase(sizes);
    StartupAndMemoryCase(sizes);
    RemoteStartupCase(sizes);
    LongPointsCase(sizes);

    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::string text = machine + "- load average at the end: " + Format(load[0], 2) +
                       "\n- run: " + (options.quick ? "quick (--quick)" : "full") +
                       "; figures are median [lowest–highest] ×runs; a ratio is the median of "
                       "the ratios of runs taken in turn\n\n" +
                       Table();
    for (const std::string& note : notes) {
        text += "\n- " + note;
    }
    if (!notes.empty()) {
        text += "\n";
    }
    std::fputs(text.c_str(), stdout);
    if (!options.results.empty()) {
        std::ofstream(options.results) << text;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // Both modes need a number of runs and a program after the flag, hence more than three
    // arguments. With fewer, the flag goes to ParseOptions, which does not know it and prints the
    // usage.
    const bool remote = argc > 3 && std::strcmp(argv[1], "--remote-startup") == 0;
    const bool startupOnly = remote || (argc > 3 && std::strcmp(argv[1], "--startup") == 0);
    if (!startupOnly && !ParseOptions(argc, argv)) {
        return 2;
    }
    // A write to a pipe or socket whose other end has gone then fails with an error the caller can
    // handle, instead of killing the driver in the middle of a run.
    signal(SIGPIPE, SIG_IGN);
    try {
        // The screen the figures in bench/RESULTS.md were taken on.
        char folder[] = "/tmp/bench-screen-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so `folder` has to be a writable array and
        // not a pointer to a literal.
        if (mkdtemp(folder) == nullptr) {
            std::perror("bench_driver: mkdtemp");
            return 1;
        }
        // Must be set before the server starts and before any ScreenProbe is made: both need the
        // same directory to meet at the same file.
        framebufferDirectory = folder;
        // Its object is declared before `desktop` and so is destroyed after it, on a normal return
        // as well as on an exception; the file is removed once the display object is gone. rmdir
        // works only on an empty directory, so the file has to go first.
        struct RemoveFolder {
            ~RemoveFolder()
            {
                std::remove((framebufferDirectory + "/Xvfb_screen0").c_str());
                rmdir(framebufferDirectory.c_str());
            }
        } removeFolder;
        // Machine names this size in the report as fixed text, so the two have to be changed
        // together.
        e2e::VirtualDisplay desktop(
            {.width = 1024, .height = 768, .framebufferDirectory = framebufferDirectory});
        // The cases reach the display through this pointer, which is valid as long as `desktop`
        // lives; all of them run inside this block.
        display = &desktop;
        if (startupOnly) {
            return StartupOnly(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc),
                               remote ? remoteRoundTripSeconds : 0);
        }
        return Benchmarks();
    } catch (const e2e::HarnessFailure& failure) {
        // Launch handles a program that cannot start by itself, so what arrives here is a failure
        // of the display, the relay or the screen's file, without which no case could go on.
        std::fprintf(stderr, "bench_driver: %s\n", failure.what());
        return 1;
    }
}
