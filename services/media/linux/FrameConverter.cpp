#include "services/media/linux/FrameConverter.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORMALINE_CONVERTER_AVX2 1
#endif

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace services {
namespace {

// BT.709 limited range in fixed point. Luma: Q15 weights of 8-bit R, G and B (together 219/255,
// so white lands on 235). Chroma: Q16 weights of sums of sixteen samples (two columns, rows
// weighted 1 3 3 1), so the mean is taken and weighted in one rounding; each row sums to zero,
// so greys land on 128 exactly.
constexpr int Y_R = 5983, Y_G = 20127, Y_B = 2032;
constexpr int Y_BIAS = (16 << 15) + (1 << 14);
constexpr int U_R = -6596, U_G = -22188, U_B = 28784;
constexpr int V_R = 28784, V_G = -26145, V_B = -2639;
constexpr int C_BIAS = (128 << 20) + (1 << 19);

std::atomic<bool> plainOnly{false};

// Two 16-bit weights in one 32-bit lane, for _mm256_madd_epi16: low for the first sample.
constexpr int pairOf(int low, int high) {
    return static_cast<int>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xffffu));
}

uint8_t luma(const uint8_t* p) { return static_cast<uint8_t>((Y_R * p[0] + Y_G * p[1] + Y_B * p[2] + Y_BIAS) >> 15); }

uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The four rows (top-down indices, clamped to the picture) one chroma row stands for.
struct ChromaRows {
    const uint8_t* row[4];
};

// Chroma of column pairs [from, to) of one chroma row; x1 is clamped to the last column, as the
// padding repeats it.
void chromaPlain(const ChromaRows& rows, int width, int from, int to, uint8_t* u, uint8_t* v) {
    static constexpr int WEIGHT[4] = {1, 3, 3, 1};
    for (int i = from; i < to; ++i) {
        const int x0 = 2 * i, x1 = std::min(2 * i + 1, width - 1);
        int r = 0, g = 0, b = 0;
        for (int k = 0; k < 4; ++k) {
            const uint8_t* p0 = rows.row[k] + static_cast<size_t>(x0) * 4;
            const uint8_t* p1 = rows.row[k] + static_cast<size_t>(x1) * 4;
            r += WEIGHT[k] * (p0[0] + p1[0]);
            g += WEIGHT[k] * (p0[1] + p1[1]);
            b += WEIGHT[k] * (p0[2] + p1[2]);
        }
        u[i] = clampByte((U_R * r + U_G * g + U_B * b + C_BIAS) >> 20);
        v[i] = clampByte((V_R * r + V_G * g + V_B * b + C_BIAS) >> 20);
    }
}

// Luma of columns [from, paddedWidth) of one row; the padding column repeats the last.
void lumaPlain(const uint8_t* row, int width, int paddedWidth, int from, uint8_t* y) {
    for (int x = from; x < paddedWidth; ++x) y[x] = luma(row + static_cast<size_t>(std::min(x, width - 1)) * 4);
}

#ifdef ORMALINE_CONVERTER_AVX2

// Eight pixels into 16-bit lanes: (R, B) and (G, A) per pixel.
__attribute__((target("avx2"))) inline void split(__m256i pixels, __m256i& rb, __m256i& ga) {
    const __m256i low = _mm256_set1_epi16(0x00ff);
    rb = _mm256_and_si256(pixels, low);
    ga = _mm256_srli_epi16(pixels, 8);
}

__attribute__((target("avx2"))) inline __m256i load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Luma of 32 pixels; returns how many columns it did (a multiple of 32 within the row).
__attribute__((target("avx2"))) int lumaAvx2(const uint8_t* row, int width, uint8_t* y) {
    const __m256i rbWeights = _mm256_set1_epi32(pairOf(Y_R, Y_B));
    const __m256i gWeight = _mm256_set1_epi32(pairOf(Y_G, 0));
    const __m256i bias = _mm256_set1_epi32(Y_BIAS);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i out[4];
        for (int k = 0; k < 4; ++k) {
            __m256i rb, ga;
            split(load(row + static_cast<size_t>(x + 8 * k) * 4), rb, ga);
            const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(rb, rbWeights), _mm256_madd_epi16(ga, gWeight));
            out[k] = _mm256_srai_epi32(_mm256_add_epi32(sum, bias), 15);
        }
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packs_epi32(out[0], out[1]), _mm256_packs_epi32(out[2], out[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + x), _mm256_permutevar8x32_epi32(bytes, order));
    }
    return x;
}

// Chroma of 8 column pairs (16 pixels) at a time; returns the pairs done.
__attribute__((target("avx2"))) int chromaAvx2(const ChromaRows& rows, int width, uint8_t* u, uint8_t* v) {
    const __m256i uRb = _mm256_set1_epi32(pairOf(U_R, U_B));
    const __m256i uG = _mm256_set1_epi32(pairOf(U_G, 0));
    const __m256i vRb = _mm256_set1_epi32(pairOf(V_R, V_B));
    const __m256i vG = _mm256_set1_epi32(pairOf(V_G, 0));
    const __m256i bias = _mm256_set1_epi32(C_BIAS);
    const __m256i sorted = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i halves = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; 2 * i + 16 <= width; i += 8) {
        __m256i chroma[2][2];  // [U or V][pixels 0-7 or 8-15], valid in the even 32-bit lanes
        for (int half = 0; half < 2; ++half) {
            const size_t at = static_cast<size_t>(2 * i + 8 * half) * 4;
            __m256i rb[4], ga[4];
            for (int k = 0; k < 4; ++k) split(load(rows.row[k] + at), rb[k], ga[k]);
            // Rows 1 3 3 1, then each pixel with its right neighbour: sixteen samples a pair.
            const __m256i rbMid = _mm256_add_epi16(rb[1], rb[2]), gaMid = _mm256_add_epi16(ga[1], ga[2]);
            __m256i rbSum = _mm256_add_epi16(_mm256_add_epi16(rb[0], rb[3]),
                                             _mm256_add_epi16(rbMid, _mm256_add_epi16(rbMid, rbMid)));
            __m256i gaSum = _mm256_add_epi16(_mm256_add_epi16(ga[0], ga[3]),
                                             _mm256_add_epi16(gaMid, _mm256_add_epi16(gaMid, gaMid)));
            rbSum = _mm256_add_epi16(rbSum, _mm256_srli_epi64(rbSum, 32));
            gaSum = _mm256_add_epi16(gaSum, _mm256_srli_epi64(gaSum, 32));
            // The alpha sums of the odd lanes meet zero weights; the odd lanes are left out below.
            chroma[0][half] = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(rbSum, uRb), _mm256_madd_epi16(gaSum, uG)), bias),
                20);
            chroma[1][half] = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(rbSum, vRb), _mm256_madd_epi16(gaSum, vG)), bias),
                20);
        }
        // The even lanes of both halves, interleaved by the blend and sorted: pairs 0-7.
        const __m256i uOrdered = _mm256_permutevar8x32_epi32(
            _mm256_blend_epi32(chroma[0][0], _mm256_slli_epi64(chroma[0][1], 32), 0b10101010), sorted);
        const __m256i vOrdered = _mm256_permutevar8x32_epi32(
            _mm256_blend_epi32(chroma[1][0], _mm256_slli_epi64(chroma[1][1], 32), 0b10101010), sorted);
        // In 16-bit words u0-3 v0-3 | u4-7 v4-7; in bytes, then put in order: u0-7 v0-7.
        const __m256i words = _mm256_packs_epi32(uOrdered, vOrdered);
        const __m128i bytes =
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), halves));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + i), bytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + i), _mm_srli_si128(bytes, 8));
    }
    return i;
}

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

#endif

}  // namespace

void FrameConverter::convertPlainly(bool plain) { plainOnly = plain; }

FrameConverter::~FrameConverter() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _start.notify_all();
    for (auto& helper : _helpers) helper.join();
}

bool FrameConverter::open(int width, int height, int threads, std::string& error) {
    if (width <= 0 || height <= 0 || !_helpers.empty() || _width != 0) {
        error = _width != 0 ? "the colour conversion is already open" : "cannot convert an empty picture";
        return false;
    }
    _width = width;
    _height = height;
    _paddedWidth = width + (width & 1);
    _paddedHeight = height + (height & 1);
    // av_cpu_count follows the process's CPU affinity, so a recording confined to two cores
    // converts in two bands, not in as many as the machine has.
    _threads = threads > 0 ? threads : std::min(MAX_AUTO_THREADS, av_cpu_count());
    _threads = std::clamp(_threads, 1, std::max(1, _paddedHeight / 2));
    // The helpers start here, on the thread that opens the converter, and take its priority. A
    // helper the system refuses leaves its bands to the others.
    try {
        for (int band = 1; band < _threads; ++band) _helpers.emplace_back([this, band] { serve(band); });
    } catch (const std::system_error&) {
        _threads = static_cast<int>(_helpers.size()) + 1;
    }
    return true;
}

void FrameConverter::serve(int band) {
    long seen = 0;
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _start.wait(lock, [&] { return _stop || _generation != seen; });
            if (_stop) return;
            seen = _generation;
        }
        convertBand(band);
        {
            std::lock_guard lock(_mutex);
            if (--_pending == 0) _finished.notify_all();
        }
    }
}

// One band: its share of the chroma rows, and the two luma rows each of them stands for.
void FrameConverter::convertBand(int band) {
    const int chromaRows = _paddedHeight / 2;
    const int first = chromaRows * band / _threads, last = chromaRows * (band + 1) / _threads;
    const size_t stride = static_cast<size_t>(_width) * 4;
    // Rows top-down: row 0 is the last one in memory. Rows beyond the picture repeat its edge.
    auto rowFromTop = [&](int y) {
        return _rgba + static_cast<size_t>(_height - 1 - std::clamp(y, 0, _height - 1)) * stride;
    };
    AVFrame& picture = *_picture;
#ifdef ORMALINE_CONVERTER_AVX2
    const bool simd = haveAvx2() && !plainOnly;
#else
    const bool simd = false;
#endif
    for (int j = first; j < last; ++j) {
        for (int y = 2 * j; y < 2 * j + 2; ++y) {
            const uint8_t* row = rowFromTop(y);
            uint8_t* out = picture.data[0] + static_cast<ptrdiff_t>(y) * picture.linesize[0];
            int done = 0;
#ifdef ORMALINE_CONVERTER_AVX2
            if (simd) done = lumaAvx2(row, _width, out);
#endif
            lumaPlain(row, _width, _paddedWidth, done, out);
        }
        const ChromaRows rows{{rowFromTop(2 * j - 1), rowFromTop(2 * j), rowFromTop(2 * j + 1), rowFromTop(2 * j + 2)}};
        uint8_t* u = picture.data[1] + static_cast<ptrdiff_t>(j) * picture.linesize[1];
        uint8_t* v = picture.data[2] + static_cast<ptrdiff_t>(j) * picture.linesize[2];
        int done = 0;
#ifdef ORMALINE_CONVERTER_AVX2
        if (simd) done = chromaAvx2(rows, _width, u, v);
#endif
        chromaPlain(rows, _width, done, _paddedWidth / 2, u, v);
    }
    (void)simd;
}

bool FrameConverter::convert(const uint8_t* rgba, AVFrame& picture) {
    if (_width == 0 || !rgba || picture.format != AV_PIX_FMT_YUV420P || picture.width < _paddedWidth ||
        picture.height < _paddedHeight || !picture.data[0] || !picture.data[1] || !picture.data[2])
        return false;
    _rgba = rgba;
    _picture = &picture;
    if (_helpers.empty()) {
        convertBand(0);
        return true;
    }
    {
        std::lock_guard lock(_mutex);
        _pending = static_cast<int>(_helpers.size());
        ++_generation;
    }
    _start.notify_all();
    convertBand(0);
    std::unique_lock lock(_mutex);
    _finished.wait(lock, [this] { return _pending == 0; });
    return true;
}

}  // namespace services
