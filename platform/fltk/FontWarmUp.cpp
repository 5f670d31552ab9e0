#include "platform/fltk/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace font_warm_up {

namespace {

std::mutex mutex;
std::condition_variable read;
bool started = false;
bool done = false;

} // namespace

void Start()
{
    {
        const std::lock_guard lock(mutex);
        if (started) {
            return;
        }
        started = true;
    }
    // Detached: a program may end before the reading does, and then nothing waits for it.
    std::thread([] {
        FcInit();
        const std::lock_guard lock(mutex);
        done = true;
        read.notify_all();
    }).detach();
}

void WaitUntilRead()
{
    std::unique_lock lock(mutex);
    read.wait(lock, [] { return done || !started; });
}

} // namespace font_warm_up
