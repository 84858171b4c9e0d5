#pragma once
// Where the window goes on the display: the size the screen wants, scaled down (never up) to fit
// the display's usable area (without panels and docks), and moved inside that area where it
// would stick out. The render size stays the screen's; the window only shows it smaller.
namespace host {

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

struct WindowPlacement {
    int x = 0, y = 0, w = 0, h = 0;
    float scale = 1;  // window size / wanted size
};

// wantW x wantH: the window's size at full scale; (x, y): where its top-left corner is now.
WindowPlacement fitWindow(int wantW, int wantH, Area usable, int x, int y);

}  // namespace host
