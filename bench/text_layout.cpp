// Laying out a text label: what a label costs when its text changes.
//
// BM_LatinLabelLayout/cached: a label cycles through the few texts a screen shows again and again
// (place names, the wheels' months and days, a weekday and time); each change lays the label out
// again, measured unwrapped and wrapped at its rectangle's width, as the preview's fitting does.
// BM_LatinLabelLayout/uncached: the same, with a text never seen before at every change (words
// made from a counter, which costs a few per cent of the figure), so nothing laid out earlier can
// be reused.
// BM_LabelLayoutScripts: the cached case for a date in other scripts (Japanese, Thai, Hindi,
// Arabic), for comparison with the Latin figure.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/input/Screen.h"
#include "engine/ui/TextLabel.h"
#include "engine_ui/UiBuilders.h"

namespace {

using namespace engine;

TextLabel* makeLabel() {
    static TextLabel* label = [] {
        Screen::size(1080, 1920);
        Canvas* canvas = ui_test::makeCanvas({1080, 1920}, 0.5f, "Text Canvas");
        UiRect* rect =
            ui_test::makeRect(canvas, "label", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200}, {0.5f, 0.5f}});
        auto* l = rect->sceneObject().addComponent<TextLabel>();
        l->fontSize(36);
        return l;
    }();
    return label;
}

float layOut(TextLabel& label, std::string text) {
    label.text(std::move(text));
    return label.preferredWidth() + label.preferredHeight();
}

void runCycle(benchmark::State& state, const std::vector<std::string>& texts) {
    TextLabel& label = *makeLabel();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(layOut(label, texts[next]));
        next = (next + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Three lower-case words of a few letters each, different for every n.
std::string freshWords(unsigned long n) {
    std::string out;
    for (int w = 0; w < 3; ++w) {
        unsigned long v = n * 3 + static_cast<unsigned long>(w) + 1;
        std::string word;
        while (v > 0) {
            word.push_back(static_cast<char>('a' + v % 26));
            v /= 26;
        }
        if (w == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        out += word + (w == 0 ? ", " : w == 1 ? " " : "");
    }
    return out + " 2019";
}

void BM_LatinLabelLayout_cached(benchmark::State& state) {
    runCycle(state, {"Rochester, New York", "September", "14,", "2018", "Saturday \n05:03 PM", "Lake Ontario",
                     "October", "15,", "Seabreeze", "Henrietta, New York"});
}

void BM_LatinLabelLayout_uncached(benchmark::State& state) {
    TextLabel& label = *makeLabel();
    unsigned long n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(layOut(label, freshWords(n++)));
    state.SetItemsProcessed(state.iterations());
}

void BM_LabelLayoutScripts(benchmark::State& state) {
    static const std::vector<std::vector<std::string>> dates = {
        {"12月", "26,", "2026", "土曜日 \n05:03 午後"},
        {"ธันวาคม", "26,", "2026", "วันเสาร์ \n05:03 หลังเที่ยง"},
        {"दिसंबर", "26,", "2026", "शनिवार \n05:03 pm"},
        {"ديسمبر", "٢٦,", "٢٠٢٦", "السبت \n٠٥:٠٣ م"},
    };
    static const char* names[] = {"ja_JP", "th_TH", "hi_IN", "ar_EG"};
    state.SetLabel(names[state.range(0)]);
    runCycle(state, dates[static_cast<size_t>(state.range(0))]);
}

}  // namespace

BENCHMARK(BM_LatinLabelLayout_cached)->Name("BM_LatinLabelLayout/cached");
BENCHMARK(BM_LatinLabelLayout_uncached)->Name("BM_LatinLabelLayout/uncached");
BENCHMARK(BM_LabelLayoutScripts)->DenseRange(0, 3);
