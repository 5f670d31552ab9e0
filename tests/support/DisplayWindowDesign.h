#pragma once

#include <gtest/gtest.h>

#include "common/window/FormDesign.h"

// What the shell gives every display's main window: borderless and maximized over the
// whole screen, without a taskbar entry, 4680 x 3195 twips when restored where the window
// system places it, nothing to operate, and closed by the window system it ends the program.
inline void ExpectFullScreenDisplayWindow(const FormDesign& design)
{
    EXPECT_EQ(design.border, Border::Borderless);
    EXPECT_TRUE(design.maximized);
    EXPECT_FALSE(design.showInTaskbar);
    EXPECT_EQ(design.startPosition, StartPosition::WindowSystemDefault);
    EXPECT_EQ(design.clientWidth, 4680);
    EXPECT_EQ(design.clientHeight, 3195);
    EXPECT_TRUE(design.menu.empty());
    EXPECT_TRUE(design.labels.empty());
    EXPECT_TRUE(design.buttons.empty());
    EXPECT_TRUE(design.closeEndsProgram);
}
