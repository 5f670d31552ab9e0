/*
 * Records what forms ask of a window system so that tests can inspect it afterwards. CreateWindow
 * hands each window to its caller as an owning pointer, while the window lists itself with the
 * platform on construction and leaves the list on destruction, so the platform must outlive its
 * windows. Drawing from different windows goes into one list, which keeps the overall order.
 */
#include "tests/support/RecordingPlatform.h"

#include <algorithm>

#include "common/window/Numbers.h"

RecordingWindow::RecordingWindow(RecordingPlatform& platform, const FormDesign& design,
                                 WindowListener& listener)
    : platform(platform), design(design), listener(listener), width(platform.newWindowWidth),
      height(platform.newWindowHeight)
{
    platform.windows.push_back(this);
    // Never goes down: a window closed and opened again counts 2 here but has one entry in the
    // list.
    ++platform.windowsCreated;
}

RecordingWindow::~RecordingWindow() { std::erase(platform.windows, this); }

void RecordingWindow::Show() { ++showCount; }

void RecordingWindow::Line(PointF from, PointF to, Pen pen)
{
    // The entry gets its own copy of the caption, so it stays readable after the window is gone.
    platform.ops.push_back({DrawOp::Line, design.caption, from, to, 0, pen});
}

void RecordingWindow::Dot(PointF at, Pen pen)
{
    platform.ops.push_back({DrawOp::Dot, design.caption, at, {}, 0, pen});
}

void RecordingWindow::Box(PointF corner1, PointF corner2, Pen pen)
{
    platform.ops.push_back({DrawOp::Box, design.caption, corner1, corner2, 0, pen});
}

void RecordingWindow::Circle(PointF centre, float radius, Pen pen)
{
    platform.ops.push_back({DrawOp::Circle, design.caption, centre, {}, radius, pen});
}

void RecordingWindow::Erase()
{
    platform.ops.push_back({DrawOp::Erase, design.caption, {}, {}, 0, {}});
}

void RecordingWindow::Repaint()
{
    platform.ops.push_back({DrawOp::Repaint, design.caption, {}, {}, 0, {}});
}

std::unique_ptr<PlatformWindow> RecordingPlatform::CreateWindow(const FormDesign& design,
                                                                WindowListener& listener)
{
    return std::make_unique<RecordingWindow>(*this, design, listener);
}

void RecordingPlatform::PumpEvents()
{
    // Counted before the callback, so a pump started inside pump 0 is number 1.
    const int index = pumps++;
    if (onPump) {
        onPump(index);
    }
}

void RecordingPlatform::EndProgram()
{
    ++endCalls;
    throw ProgramEnded{};
}

float RecordingPlatform::NextRandom()
{
    ++randomCalls;
    // Scripted values leave realSequence where it stood.
    if (!scriptedRandom.empty()) {
        const float value = scriptedRandom.front();
        scriptedRandom.pop_front();
        return value;
    }
    return realSequence.Next();
}

RecordingWindow* RecordingPlatform::Window(const std::string& caption) const
{
    const auto found = std::find_if(windows.begin(), windows.end(), [&](const RecordingWindow* w) {
        return w->design.caption == caption;
    });
    // Where captions are equal, the window created first wins.
    return found == windows.end() ? nullptr : *found;
}

std::vector<DrawOp> RecordingPlatform::OpsOf(DrawOp::Kind kind) const
{
    std::vector<DrawOp> found;
    std::copy_if(ops.begin(), ops.end(), std::back_inserter(found),
                 [&](const DrawOp& op) { return op.kind == kind; });
    return found;
}
