// Where the window goes: scaled down to the display's usable area, never up, and kept inside it.
#include <gtest/gtest.h>

#include "host/WindowFit.cpp"  // NOLINT: the host is a program, not a library

using host::Area;
using host::fitWindow;

TEST(WindowFit, AWindowLargerThanTheUsableAreaIsScaledDownAndMovedIntoIt) {
    struct Case {
        int wantW, wantH;
        Area usable;
        int x, y;
        int w, h, px, py;
        float scale;
    };
    const Area xvfb{0, 0, 1280, 1024}, panel{0, 32, 1280, 992};
    for (const Case& c : {
             // A portrait phone that fits stays where it is.
             Case{540, 960, xvfb, 370, 32, 540, 960, 370, 32, 1},
             // Turned to landscape at the same corner it would run off the right edge.
             Case{960, 540, xvfb, 370, 32, 960, 540, 320, 32, 1},
             // Taller than the display: scaled to its height, the shape kept.
             Case{1080, 1920, panel, 100, 0, 558, 992, 100, 32, 992.0f / 1920},
             // Wider than the display in landscape: scaled to its width.
             Case{1920, 1080, xvfb, 0, 0, 1280, 720, 0, 0, 1280.0f / 1920},
             // A display that says nothing leaves the window as it is.
             Case{960, 540, Area{}, 400, 30, 960, 540, 400, 30, 1},
         }) {
        SCOPED_TRACE(std::to_string(c.wantW) + "x" + std::to_string(c.wantH));
        const auto p = fitWindow(c.wantW, c.wantH, c.usable, c.x, c.y);
        EXPECT_EQ(p.w, c.w);
        EXPECT_EQ(p.h, c.h);
        EXPECT_EQ(p.x, c.px);
        EXPECT_EQ(p.y, c.py);
        EXPECT_FLOAT_EQ(p.scale, c.scale);
        if (c.usable.w > 0) {
            EXPECT_LE(p.x + p.w, c.usable.x + c.usable.w);
            EXPECT_LE(p.y + p.h, c.usable.y + c.usable.h);
        }
    }
}
