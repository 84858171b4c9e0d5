#include "engine/render/ImageResize.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The source pixels that cover each output pixel along one axis, with their weights.
struct Span {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Span> spans(int source, int target) {
    std::vector<Span> out(static_cast<size_t>(target));
    const double scale = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        const double begin = i * scale, end = (i + 1) * scale;
        Span& s = out[static_cast<size_t>(i)];
        s.first = static_cast<int>(std::floor(begin));
        const int last = std::min(source - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int p = s.first; p <= last; ++p) {
            const double covered = std::min<double>(p + 1, end) - std::max<double>(p, begin);
            s.weights.push_back(static_cast<float>(covered / scale));
        }
    }
    return out;
}

// Exactly half the size each way, as every step of a mip chain is: each output pixel averages its
// 2 x 2 block. The same bytes the weighted passes give (weights of one half sum exactly in
// floats, and the rounding of a quarter of the sum is (sum + 2) / 4), at a fraction of the cost:
// an atlas sends each new cell's smaller levels up as it comes.
std::vector<uint8_t> halveRgba(const std::vector<uint8_t>& pixels, int w, int outW, int outH) {
    std::vector<uint8_t> out(static_cast<size_t>(outW) * outH * 4);
    const size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < outH; ++y) {
        const uint8_t* top = &pixels[static_cast<size_t>(y) * 2 * stride];
        const uint8_t* bottom = top + stride;
        uint8_t* dst = &out[static_cast<size_t>(y) * outW * 4];
        for (int x = 0; x < outW * 4; ++x) {
            const size_t i = static_cast<size_t>(x / 4) * 8 + static_cast<size_t>(x % 4);
            dst[x] = static_cast<uint8_t>((top[i] + top[i + 4] + bottom[i] + bottom[i + 4] + 2) / 4);
        }
    }
    return out;
}

}  // namespace

void fitInside(int w, int h, int maxSize, int& outW, int& outH) {
    outW = w;
    outH = h;
    if (maxSize <= 0 || (w <= maxSize && h <= maxSize)) return;
    if (w >= h) {
        outW = maxSize;
        outH = std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * maxSize / w)));
    } else {
        outH = maxSize;
        outW = std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * maxSize / h)));
    }
}

std::vector<uint8_t> downscaleRgba(const std::vector<uint8_t>& pixels, int w, int h, int outW, int outH) {
    if (outW == w && outH == h) return pixels;
    if (outW > 0 && outH > 0 && w == outW * 2 && h == outH * 2 &&
        pixels.size() >= static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
        return halveRgba(pixels, w, outW, outH);
    const auto xs = spans(w, outW), ys = spans(h, outH);
    // Horizontal pass into floats, then vertical pass into bytes.
    std::vector<float> rows(static_cast<size_t>(outW) * h * 4, 0.0f);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = &pixels[static_cast<size_t>(y) * w * 4];
        float* dst = &rows[static_cast<size_t>(y) * outW * 4];
        for (int x = 0; x < outW; ++x) {
            const Span& s = xs[static_cast<size_t>(x)];
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < s.weights.size(); ++k) {
                const uint8_t* p = src + (static_cast<size_t>(s.first) + k) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += p[c] * s.weights[k];
            }
            for (int c = 0; c < 4; ++c) dst[x * 4 + c] = acc[c];
        }
    }
    std::vector<uint8_t> out(static_cast<size_t>(outW) * outH * 4);
    for (int y = 0; y < outH; ++y) {
        const Span& s = ys[static_cast<size_t>(y)];
        uint8_t* dst = &out[static_cast<size_t>(y) * outW * 4];
        for (int x = 0; x < outW * 4; ++x) {
            float acc = 0;
            for (size_t k = 0; k < s.weights.size(); ++k)
                acc += rows[(static_cast<size_t>(s.first) + k) * outW * 4 + x] * s.weights[k];
            dst[x] = static_cast<uint8_t>(std::clamp(std::lround(acc), 0L, 255L));
        }
    }
    return out;
}

}  // namespace engine
