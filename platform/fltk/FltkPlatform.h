#pragma once

#include <chrono>

#include "common/window/Numbers.h"
#include "common/window/Platform.h"
#include "platform/fltk/DrawingArea.h"
#include "platform/fltk/Timeouts.h"
#include "platform/x11/WindowManagerHints.h"
#include "platform/x11/WindowWatcher.h"

// The layer on the toolkit, for one process. The display is open before it is made.
class FltkPlatform final : public Platform {
public:
    FltkPlatform();
    FltkPlatform(const FltkPlatform&) = delete;
    FltkPlatform& operator=(const FltkPlatform&) = delete;
    ~FltkPlatform() override;

    std::unique_ptr<PlatformWindow> CreateWindow(const FormDesign& design,
                                                 WindowListener& listener) override;
    double TwipsPerPixel() const override { return twipsPerPixel_; }
    void PumpEvents() override;
    void RunEventLoop() override;
    [[noreturn]] void EndProgram() override;
    float NextRandom() override { return random_.Next(); }

    // Copies what every drawing area marked as changed to its window, and redraws the
    // controls over it, as each pump does.
    void CopyChanged();

private:
    static constexpr std::chrono::milliseconds fullTurnInterval{1};

    static void CopyChangedAtTurn(void* platform);
    static int ShowToWatcher(void* event, void* platform);
    static int IgnoreDropMessages(void* event, void*);

    double twipsPerPixel_;
    WindowManagerHints hints_;
    WindowWatcher watcher_;
    LiveAreas liveAreas_;
    Timeouts timeouts_;
    RandomSequence random_;
    std::chrono::steady_clock::time_point lastFullTurn_;
};
