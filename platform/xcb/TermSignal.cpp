/*
 * Turns a signal into a readable descriptor, through a pipe the handler finds in a global.
 */
#include "platform/xcb/TermSignal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

int signalledEnd = -1;

void Signalled(int)
{
    // The interrupted code may still need its errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    // Full or not, the pipe is readable: a byte lost changes nothing.
    [[maybe_unused]] const ssize_t written = write(signalledEnd, &byte, 1);
    errno = saved;
}

} // namespace

TermSignal::TermSignal()
{
    int ends[2];
    // Non-blocking, so a full pipe cannot stall the handler.
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    // Set before the handler is installed, as it may run at once.
    signalledEnd = writeEnd_;
    struct sigaction action {};
    action.sa_handler = &Signalled;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &former_);
}

TermSignal::~TermSignal()
{
    // The handler goes before the pipe it writes to is closed.
    sigaction(SIGTERM, &former_, nullptr);
    signalledEnd = -1;
    close(readEnd_);
    close(writeEnd_);
}
