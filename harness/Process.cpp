/*
 * Starts child programs with fork and exec, captures what they print, and reports how they ended.
 * ChildProcess is a thin handle over State, which owns the pid, the pipe ends and the reader
 * thread. The constructor builds everything the child needs before forking, and the thread then
 * appends output to strings guarded by a mutex. An end is noticed only when a method calls Reap,
 * and the status it stores decides whether signals may still be sent and whether Stdout and Stderr
 * first wait for the last output.
 */
#include "harness/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

std::string ExitStatus::Describe() const
{
    if (!signaled) {
        return "exit status " + std::to_string(value);
    }
    return "signal " + std::to_string(value) + " (" + strsignal(value) + ")";
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status)
{
    return out << status.Describe();
}

// A name with a slash is tested as it stands and PATH is not consulted. Otherwise the first
// directory in PATH order with an executable match wins.
std::optional<std::string> FindExecutable(const std::string& name)
{
    if (name.find('/') != std::string::npos) {
        return access(name.c_str(), X_OK) == 0 ? std::optional(name) : std::nullopt;
    }
    const char* path = getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH element means the current directory: "/usr/bin::/bin" tries "./name"
        // second.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

namespace {

// A value of -1 marks an end that is not open, which CloseFd relies on.
struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe MakePipe()
{
    int fds[2];
    // Close-on-exec is set as the pipe is made. A program started later would otherwise inherit a
    // write end, and the reader would see no end of file until that program ended too.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        Fail(std::string("pipe2: ") + strerror(errno));
    }
    return {fds[0], fds[1]};
}

void CloseFd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Copies the harness's environment without the variables that are overridden, then appends the
// overrides, so no inherited value competes with a new one. With an override of LANG, the
// inherited LANG= entry is dropped and the new one added at the end.
std::vector<std::string> ChildEnvironment(const LaunchOptions& options)
{
    std::vector<std::pair<std::string, std::string>> overrides = options.environment;
    if (options.display) {
        overrides.emplace_back("DISPLAY", *options.display);
    }
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string key = text.substr(0, text.find('='));
        // The inherited DISPLAY is dropped even when no display was asked for, so a child cannot
        // reach the display of the harness's own session by accident.
        bool replaced = key == "DISPLAY";
        for (const auto& [name, value] : overrides) {
            replaced = replaced || name == key;
        }
        if (!replaced) {
            result.push_back(text);
        }
    }
    for (const auto& [name, value] : overrides) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// The pointers borrow the strings' own buffers: the vector passed in must outlive the result and
// stay unchanged. The closing null is what execve takes as the end of the list.
std::vector<char*> CStrings(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

ExitStatus FromWaitStatus(int status)
{
    return WIFSIGNALED(status) ? ExitStatus::KilledBy(WTERMSIG(status))
                               : ExitStatus::Exited(WEXITSTATUS(status));
}

} // namespace

// The reader thread holds a raw pointer to this object. It lives on the heap, so moving a
// ChildProcess leaves that pointer valid.
struct ChildProcess::State {
    std::string program;
    pid_t pid = -1;
    // Empty until Reap has collected the child. While it is empty the pid is still ours, even if
    // the child is dead, because the kernel does not reuse an unreaped pid.
    std::optional<ExitStatus> status;
    std::chrono::microseconds cpuTime{0};

    // Guards out and err, the two strings that the reader thread fills while other threads may
    // copy them.
    mutable std::mutex outputMutex;
    std::string out;
    std::string err;
    int outFd = -1;
    int errFd = -1;
    // A byte written here makes the reader drain the pipes and return, even if their write ends
    // are still open elsewhere.
    Pipe wake;
    std::thread reader;
    std::atomic<bool> readerDone = false;

    // The order matters: the child is killed and reaped first, then the reader is joined, and only
    // then are the descriptors it polls closed. If the constructor failed before forking, pid is
    // -1 and no thread exists, so little is left to do.
    ~State()
    {
        if (pid > 0 && !status) {
            killpg(pid, SIGKILL);
            kill(pid, SIGKILL);
            int raw = 0;
            while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
        }
        if (reader.joinable()) {
            // Someone the child started may still hold the pipes open: stop reading anyway.
            [[maybe_unused]] auto n = write(wake.write, "x", 1);
            reader.join();
        }
        CloseFd(outFd);
        CloseFd(errFd);
        CloseFd(wake.read);
        CloseFd(wake.write);
    }

    // Reads what is there; false once nothing more is to be had now (end of file, or an empty
    // non-blocking pipe).
    bool Append(int fd, bool& open)
    {
        // Takes at most 4096 bytes a call. The pipe is normally blocking, so this is called only
        // after poll has reported something, or once the pipe has been made non-blocking.
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            std::lock_guard lock(outputMutex);
            (fd == outFd ? out : err).append(buffer, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) {
            // An interrupted read counts as progress, so that a draining loop tries again instead
            // of stopping early.
            return true;
        }
        if (n == 0 || errno != EAGAIN) {
            open = false; // end of file, or the pipe broke
        }
        return false;
    }

    void ReadLoop()
    {
        ReadUntilClosed();
        readerDone = true;
    }

    void ReadUntilClosed()
    {
        bool outOpen = true;
        bool errOpen = true;
        while (outOpen || errOpen) {
            // poll ignores negative descriptors. A stream that has ended is passed as -1,
            // otherwise its hang-up would be reported again at once and the loop would spin.
            pollfd fds[] = {{outOpen ? outFd : -1, POLLIN, 0},
                            {errOpen ? errFd : -1, POLLIN, 0},
                            {wake.read, POLLIN, 0}};
            if (poll(fds, 3, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[2].revents) {
                // Take what is already in the pipes, without waiting for more.
                fcntl(outFd, F_SETFL, O_NONBLOCK);
                fcntl(errFd, F_SETFL, O_NONBLOCK);
                // Each loop ends at end of file or when the non-blocking read finds the pipe
                // empty.
                while (outOpen && Append(outFd, outOpen)) {}
                while (errOpen && Append(errFd, errOpen)) {}
                return;
            }
            if (fds[0].revents) {
                Append(outFd, outOpen);
            }
            if (fds[1].revents) {
                Append(errFd, errOpen);
            }
        }
    }

    // Once the child has ended, its last words may still be in the pipes: wait for the reader
    // to reach the end (briefly: a grandchild may hold the pipes open), then stop it.
    void SettleOutput()
    {
        // Does nothing while the child is not known to have ended, so reading the output of a
        // running child returns at once with what has arrived. After the join below the thread is
        // no longer joinable, which makes later calls return here too.
        if (!status || !reader.joinable()) {
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + 1s;
        while (!readerDone && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        [[maybe_unused]] auto n = write(wake.write, "x", 1);
        reader.join();
    }

    // Collects the child if it has ended, waiting for that when `block` is set, and tells whether
    // its status is known. Once stored, the status is final and the pid is not waited for again,
    // since it may by then belong to another process.
    bool Reap(bool block)
    {
        if (status) {
            return true;
        }
        int raw = 0;
        rusage usage{};
        pid_t r;
        do {
            // wait4 rather than waitpid, because it also gives the resource usage that CpuTime
            // reports. With WNOHANG it returns 0 while the child still runs, which leaves status
            // empty.
            r = wait4(pid, &raw, block ? 0 : WNOHANG, &usage);
        } while (r < 0 && errno == EINTR);
        if (r == pid) {
            status = FromWaitStatus(raw);
            const auto micros = [](const timeval& t) {
                return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
            };
            cpuTime = micros(usage.ru_utime) + micros(usage.ru_stime);
        }
        return status.has_value();
    }
};

ChildProcess::ChildProcess(const std::string& program, LaunchOptions options,
                           std::source_location where)
    : state(std::make_unique<State>())
{
    state->program = program;
    const auto path = FindExecutable(program);
    if (!path) {
        Fail("cannot find the program " + program, where);
    }

    // All strings and pointer arrays are built before the fork: allocating memory in the child
    // could deadlock on a lock that another thread held at that moment.
    std::vector<std::string> argvStrings{*path};
    argvStrings.insert(argvStrings.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envStrings = ChildEnvironment(options);
    std::vector<char*> argv = CStrings(argvStrings);
    std::vector<char*> envp = CStrings(envStrings);

    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    Pipe out = MakePipe();
    Pipe err = MakePipe();
    // Tells the parent whether exec worked. Success closes the child's write end, so the parent
    // reads end of file; failure sends the errno through it.
    Pipe execError = MakePipe();
    state->wake = MakePipe();
    const pid_t parent = getpid();
    const int inherited = options.inheritedFd;

    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal will come. A changed parent
        // pid reveals that, and the child ends itself.
        if (getppid() != parent) {
            _exit(127);
        }
        // The copies made by dup2 do not carry close-on-exec, so these three survive the exec
        // while the originals close.
        dup2(devNull, 0);
        dup2(out.write, 1);
        dup2(err.write, 2);
        if (inherited >= 0) {
            fcntl(inherited, F_SETFD, fcntl(inherited, F_GETFD) & ~FD_CLOEXEC);
        }
        execve(argv[0], argv.data(), envp.data());
        const int error = errno;
        [[maybe_unused]] auto n = write(execError.write, &error, sizeof error);
        _exit(127);
    }
    const int forkError = errno;
    close(devNull);
    CloseFd(out.write);
    CloseFd(err.write);
    // The parent's own write ends must go, or the reads below and in the reader thread would never
    // reach end of file.
    CloseFd(execError.write);
    if (pid < 0) {
        CloseFd(out.read);
        CloseFd(err.read);
        CloseFd(execError.read);
        Fail("fork: " + std::string(strerror(forkError)), where);
    }
    setpgid(pid, pid); // also here, so a kill of the group cannot race the child's own call
    state->pid = pid;
    state->outFd = out.read;
    state->errFd = err.read;
    state->reader = std::thread([s = state.get()] { s->ReadLoop(); });

    int execErrno = 0;
    ssize_t n;
    do {
        // Blocks until the child has either replaced itself or failed to, so a finished
        // constructor means the program has really been started.
        n = read(execError.read, &execErrno, sizeof execErrno);
    } while (n < 0 && errno == EINTR);
    CloseFd(execError.read);
    if (n == sizeof execErrno) {
        // The child is about to exit with 127; reaping it here stores its status, so ~State has
        // nothing left to kill.
        state->Reap(true);
        Fail("cannot run " + *path + ": " + strerror(execErrno), where);
    }
}

ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

pid_t ChildProcess::Pid() const { return state->pid; }
std::chrono::microseconds ChildProcess::CpuTime() const { return state->cpuTime; }

std::optional<long> ChildProcess::ResidentKb() const
{
    if (state->status) {
        return std::nullopt;
    }
    std::ifstream status("/proc/" + std::to_string(state->pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The line looks like "VmRSS:    1234 kB": stol skips the blanks after the six characters
        // of the key and stops at the unit, giving 1234. A dead but unreaped child has no such
        // line, so it yields nullopt.
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return std::nullopt;
}
const std::string& ChildProcess::Program() const { return state->program; }
bool ChildProcess::Running() { return !state->Reap(false); }

std::optional<ExitStatus> ChildProcess::Ended()
{
    state->Reap(false);
    return state->status;
}

// Polls every 2 ms. The child is checked before the clock, so a zero timeout still notices one
// that has already ended.
std::optional<ExitStatus> ChildProcess::TryWaitExit(Duration timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!state->Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(2ms);
    }
    return state->status;
}

ExitStatus ChildProcess::WaitExit(Duration timeout, std::source_location where)
{
    if (auto status = TryWaitExit(timeout)) {
        return *status;
    }
    Fail(state->program + " (pid " + std::to_string(state->pid) + ") still runs after " +
             std::to_string(timeout.count()) + " ms; its stderr so far:\n" + Stderr(),
         where);
}

// Reaping first ensures the signal goes to our child: after an end has been collected, nothing is
// sent.
void ChildProcess::Signal(int signal)
{
    if (!state->Reap(false)) {
        kill(state->pid, signal);
    }
}

ExitStatus ChildProcess::Terminate(Duration grace)
{
    // The whole group, as a session's end would: what the program started goes with it (the
    // session bus that dbus-run-session starts beside a window manager outlives it otherwise).
    if (!state->Reap(false)) {
        killpg(state->pid, SIGTERM);
    }
    if (auto status = TryWaitExit(grace)) {
        return *status;
    }
    killpg(state->pid, SIGKILL);
    Signal(SIGKILL);
    // SIGKILL cannot be caught or ignored, so this blocking wait is short.
    state->Reap(true);
    return *state->status;
}

ExitStatus ChildProcess::Kill()
{
    // The group only while its leader is unreaped: until then its id cannot be another's.
    if (!state->Reap(false)) {
        killpg(state->pid, SIGKILL);
    }
    Signal(SIGKILL);
    state->Reap(true);
    // The status is how the child really ended: one that exited before the signal arrived reports
    // its exit code, not signal 9.
    return *state->status;
}

std::string ChildProcess::Stdout() const
{
    state->SettleOutput();
    std::lock_guard lock(state->outputMutex);
    return state->out;
}

std::string ChildProcess::Stderr() const
{
    state->SettleOutput();
    std::lock_guard lock(state->outputMutex);
    return state->err;
}

void ChildProcess::WaitForOutput(const std::string& text, Duration timeout,
                                 std::source_location where)
{
    // Searches the whole captured text on each try, so output that arrived before the call counts,
    // as does text split over several reads.
    WaitUntil([&] { return Stdout().find(text) != std::string::npos; },
              "\"" + text + "\" on the stdout of " + state->program, timeout,
              [&] { return "; stdout so far:\n" + Stdout() + "\nstderr:\n" + Stderr(); }, where);
}

RunResult RunToEnd(const std::string& program, LaunchOptions options, Duration timeout,
                   std::source_location where)
{
    ChildProcess child(program, std::move(options), where);
    const ExitStatus status = child.WaitExit(timeout, where);
    return {status, child.Stdout(), child.Stderr()};
}

} // namespace e2e
