#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/window/Numbers.h"
#include "common/window/Platform.h"
#include "common/window/Program.h"

// A platform that rasterises nothing: it records every device operation, lets a test script
// what happens inside each PumpEvents and which values NextRandom returns, and turns
// EndProgram into an exception that the test catches.

struct ProgramEnded {};

struct DrawOp {
    enum Kind { Line, Dot, Box, Circle, Erase, Repaint };

    Kind kind;
    std::string window; // the caption of the form's design
    PointF a{};         // Line/Box: first point, Dot: position, Circle: centre
    PointF b{};         // Line/Box: second point
    float radius = 0;
    Pen pen{};
};

class RecordingPlatform;

class RecordingWindow final : public PlatformWindow {
public:
    RecordingWindow(RecordingPlatform& platform, const FormDesign& design,
                    WindowListener& listener);
    ~RecordingWindow() override;

    void Show() override;
    int Width() const override { return width; }
    int Height() const override { return height; }
    void Line(PointF from, PointF to, Pen pen) override;
    void Dot(PointF at, Pen pen) override;
    void Box(PointF corner1, PointF corner2, Pen pen) override;
    void Circle(PointF centre, float radius, Pen pen) override;
    void Erase() override;
    void Repaint() override;

    RecordingPlatform& platform;
    const FormDesign& design;
    // Events go to the form through this, as the window system would send them.
    WindowListener& listener;
    int width;
    int height;
    int showCount = 0;
};

class RecordingPlatform final : public Platform {
public:
    std::unique_ptr<PlatformWindow> CreateWindow(const FormDesign& design,
                                                 WindowListener& listener) override;
    double TwipsPerPixel() const override { return twipsPerPixel; }
    void PumpEvents() override;
    void RunEventLoop() override {}
    [[noreturn]] void EndProgram() override;
    float NextRandom() override;

    // The open window whose design has this caption, or nullptr.
    RecordingWindow* Window(const std::string& caption) const;
    std::vector<DrawOp> OpsOf(DrawOp::Kind kind) const;

    double twipsPerPixel = 15;
    int newWindowWidth = 1024; // the drawing area a new window gets
    int newWindowHeight = 768;

    std::vector<DrawOp> ops;
    std::vector<RecordingWindow*> windows; // open ones, in creation order
    int windowsCreated = 0;

    // Called inside every PumpEvents with the number of pumps before it (0 for the first).
    std::function<void(int)> onPump;
    int pumps = 0;

    // Values NextRandom returns, in order; the real sequence once they run out.
    void ScriptRandom(std::initializer_list<float> values)
    {
        scriptedRandom.insert(scriptedRandom.end(), values);
    }
    std::deque<float> scriptedRandom;
    int randomCalls = 0;
    RandomSequence realSequence;

    int endCalls = 0;
};
