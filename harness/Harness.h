#pragma once

// The X harness: a private X server (Xvfb) with a window manager (openbox), programs started
// on it, their windows as the window manager sees them, synthetic input (XTest) and the pixels
// on the screen. No test framework: a call that cannot do its job throws HarnessFailure
// (Wait.h). The end-to-end tests use it through their fixture (E2e.h), the benchmark driver
// directly.

#include "harness/InputDriver.h"
#include "harness/Process.h"
#include "harness/ScreenReader.h"
#include "harness/VirtualDisplay.h"
#include "harness/Wait.h"
#include "harness/WindowInspector.h"
