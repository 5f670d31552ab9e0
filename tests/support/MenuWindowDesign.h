#pragma once

#include <gtest/gtest.h>

#include "common/window/FormDesign.h"

// What both menu programs' main windows share: an ordinary sizable window with a taskbar
// entry, started maximized where the window system places it, 4680 x 3195 twips when
// restored, no controls or timers, and closing it ends nothing while the About dialog is
// still open.
inline void ExpectOrdinaryMaximizedMenuWindow(const FormDesign& design)
{
    EXPECT_EQ(design.border, Border::Sizable);
    EXPECT_TRUE(design.minButton);
    EXPECT_TRUE(design.maxButton);
    EXPECT_TRUE(design.maximized);
    EXPECT_TRUE(design.showInTaskbar);
    EXPECT_EQ(design.startPosition, StartPosition::WindowSystemDefault);
    EXPECT_EQ(design.clientWidth, 4680);
    EXPECT_EQ(design.clientHeight, 3195);
    EXPECT_TRUE(design.labels.empty());
    EXPECT_TRUE(design.buttons.empty());
    EXPECT_TRUE(design.timers.empty());
    EXPECT_FALSE(design.closeEndsProgram);
}
