#pragma once
// One line of text fitted to a width: set smaller, down to a size that still reads, until it
// fits; if it still does not, the head is cut short with an ellipsis and the tail (the
// coordinates) stays. The text may be as long as anything a server or a saved record held, so
// the work is a handful of measurements whatever its length: the sizes and the cut are found by
// halving, and no measurement lays out more of the head than a line could show.
#include <functional>
#include <string>
#include <string_view>

namespace preview {

// The width of text laid out on one line at a font size, in the units of the width to fit.
using MeasureLine = std::function<float(const std::string& text, int fontSize)>;

struct FittedLine {
    std::string text;
    int fontSize = 0;
};

// The largest size from fontSize down to smallest at which head + tail fits width; at smallest,
// the longest start of head (cut between UTF-8 characters, without the spaces the cut leaves at
// its end) for which that start + "…" + tail fits, or "…" + tail when none does. Text that is
// valid UTF-8 stays valid UTF-8.
FittedLine fitLine(std::string_view head, std::string_view tail, float width, int fontSize, int smallest,
                   const MeasureLine& measure);

}  // namespace preview
