#pragma once

#include <cstdlib>
#include <functional>
#include <memory>

#include "common/window/Platform.h"
#include "common/window/Program.h"

// The real platform with a counter and a hook on every pump, so a benchmark can end a
// program's endless loop after a fixed amount of work without touching the program.
class BenchPlatform final : public Platform {
public:
    explicit BenchPlatform(Platform& real) : real_(real) {}

    std::unique_ptr<PlatformWindow> CreateWindow(const FormDesign& design,
                                                 WindowListener& listener) override
    {
        return real_.CreateWindow(design, listener);
    }
    double TwipsPerPixel() const override { return real_.TwipsPerPixel(); }
    void PumpEvents() override
    {
        real_.PumpEvents();
        ++pumps_;
        if (afterPump_) {
            afterPump_(pumps_);
        }
    }
    void RunEventLoop() override { real_.RunEventLoop(); }
    [[noreturn]] void EndProgram() override
    {
        real_.EndProgram();
        std::abort(); // the real one never returns
    }
    float NextRandom() override { return real_.NextRandom(); }

    long Pumps() const { return pumps_; }
    void ResetPumps() { pumps_ = 0; }
    void AfterEveryPump(std::function<void(long)> hook) { afterPump_ = std::move(hook); }

private:
    Platform& real_;
    long pumps_ = 0;
    std::function<void(long)> afterPump_;
};

namespace bench {

// Runs a program's main form on the real platform, as its own main would, with the bench
// platform in between. Returns the exit status.
int RunOnRealPlatform(const char* name, void (*showMainForm)());

template <class MainForm>
int RunOnRealPlatform(const char* name)
{
    return RunOnRealPlatform(name, [] { ShowForm<MainForm>(); });
}

BenchPlatform& CurrentPlatform();

// Handles events until the first window of the process has been exposed and drawn, and
// the server has done it: drawing before that costs the server nothing and would flatter
// the figure.
void WaitUntilShown();

// Every request sent so far is done by the server.
void SyncWithServer();

// Shows what is damaged now, as the event loop would when the handler returns.
void FlushDrawing();

} // namespace bench
