#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/Wait.h"

namespace e2e {

// How a child process ended.
struct ExitStatus {
    bool signaled = false; // killed by a signal rather than exiting
    int value = 0;         // exit code, or the signal number when `signaled`

    static ExitStatus Exited(int code) { return {false, code}; }
    static ExitStatus KilledBy(int signal) { return {true, signal}; }
    bool operator==(const ExitStatus&) const = default;
    std::string Describe() const; // "exit status 1", "signal 11 (Segmentation fault)"
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct LaunchOptions {
    std::vector<std::string> args = {};
    // DISPLAY for the child; nullopt removes it from the environment.
    std::optional<std::string> display = std::nullopt;
    // Set (or, with an empty value, still set) on top of the inherited environment.
    std::vector<std::pair<std::string, std::string>> environment = {};
    // A descriptor the child keeps under the same number (everything else is close-on-exec).
    int inheritedFd = -1;
};

// A process the harness started: stdin is /dev/null, stdout and stderr are captured into
// strings by a reader thread (so a chatty child never blocks on a full pipe).
// The child gets its own process group and dies with the thread that started it
// (PR_SET_PDEATHSIG), so even a crashed test leaves nothing running.
// Destroying a ChildProcess that still runs kills it (SIGKILL) and reaps it.
//
//     ChildProcess tool("xev", {.display = display.Name()});
//     tool.WaitForOutput("MapNotify");
//     tool.Terminate();
class ChildProcess {
public:
    // `program` is a path, or a bare name looked up on PATH. Fails if it cannot be started.
    ChildProcess(const std::string& program, LaunchOptions options,
                 std::source_location where = std::source_location::current());
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ~ChildProcess();

    pid_t Pid() const;
    // User and system time the process used, known once it has ended and been reaped.
    std::chrono::microseconds CpuTime() const;
    // Its resident size (VmRSS) while it runs; nullopt once it has ended.
    std::optional<long> ResidentKb() const;
    const std::string& Program() const;
    bool Running();
    std::optional<ExitStatus> Ended(); // how it ended, once it has

    // Waits for the child to end; fails (quoting its stderr) if it is still running then.
    ExitStatus WaitExit(Duration timeout = DefaultTimeout(),
                        std::source_location where = std::source_location::current());
    std::optional<ExitStatus> TryWaitExit(Duration timeout);
    void Signal(int signal);
    // SIGTERM, then SIGKILL once `grace` has passed; returns how it ended.
    ExitStatus Terminate(Duration grace = 3s);
    // SIGKILL to it and everything in its group at once, as a crash would end them: nothing
    // of it can go on shutting down, or start itself again, once this returns.
    ExitStatus Kill();

    std::string Stdout() const;
    std::string Stderr() const;
    // Waits until the captured stdout contains `text`; fails quoting what arrived so far.
    void WaitForOutput(const std::string& text, Duration timeout = DefaultTimeout(),
                       std::source_location where = std::source_location::current());

private:
    struct State;
    std::unique_ptr<State> state;
};

// What a program did when run to its end.
struct RunResult {
    ExitStatus status;
    std::string stdoutText;
    std::string stderrText;
};

// Runs a program to its end (killing it and failing if it outlives `timeout`).
RunResult RunToEnd(const std::string& program, LaunchOptions options,
                   Duration timeout = DefaultTimeout(),
                   std::source_location where = std::source_location::current());

// The full path of `name` on PATH (or `name` itself if it holds a '/'), if executable.
std::optional<std::string> FindExecutable(const std::string& name);

} // namespace e2e
