#include "platform/fltk/FontConfiguration.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>

namespace {

pthread_t reader;
bool started = false;
bool reading = false;

void* ReadConfiguration(void*)
{
    // The font library comes with the toolkit's text (its font renderer needs it): looked up
    // there rather than linked a second time.
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"))) {
        init();
    }
    return nullptr;
}

} // namespace

void StartReadingFontConfiguration()
{
    if (started) {
        return;
    }
    started = true;
    reading = pthread_create(&reader, nullptr, &ReadConfiguration, nullptr) == 0;
    if (reading) {
        std::atexit(&WaitForFontConfiguration);
    }
}

void WaitForFontConfiguration()
{
    if (reading) {
        reading = false;
        pthread_join(reader, nullptr);
    }
}

bool ShowsText(const FormDesign& design)
{
    return !design.menu.empty() || !design.labels.empty() || !design.buttons.empty();
}
