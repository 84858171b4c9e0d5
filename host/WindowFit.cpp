/*
 * Works out a window placement by arithmetic alone: the size is shrunk first, because the position
 * is then clamped with the shrunken size.
 */
#include "host/WindowFit.h"

#include <algorithm>
#include <cmath>

namespace host {

WindowPlacement fitWindow(int wantW, int wantH, Area usable, int x, int y) {
    WindowPlacement p;
    p.w = std::max(1, wantW);
    p.h = std::max(1, wantH);
    p.x = x;
    p.y = y;
    if (usable.w <= 0 || usable.h <= 0) return p;  // the display did not say: leave it be
    // Wanting 1000 x 2000 in a 1920 x 1000 area gives min(1, 1.92, 0.5), so 500 x 1000.
    p.scale = std::min({1.0f, static_cast<float>(usable.w) / static_cast<float>(p.w),
                        static_cast<float>(usable.h) / static_cast<float>(p.h)});
    p.w = std::max(1, static_cast<int>(std::floor(static_cast<float>(p.w) * p.scale)));
    p.h = std::max(1, static_cast<int>(std::floor(static_cast<float>(p.h) * p.scale)));
    p.x = std::clamp(x, usable.x, usable.x + usable.w - p.w);
    p.y = std::clamp(y, usable.y, usable.y + usable.h - p.h);
    return p;
}

}  // namespace host
