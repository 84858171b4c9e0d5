// Time of one Tweener::update with many live steps: 1,000 targets, each step animating three
// properties, 10 or 100 parallel sequences per target (10,000 or 100,000 live steps). The target
// is 100,000 property updates in under 1 ms per frame on one core. The first benchmark measures
// the engine with plain float targets; the second animates x, y and alpha of image widgets
// through SceneObjectTween, as the screens do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"
#include "qz/tween/SceneObjectTween.h"
#include "qz/tween/Tweener.h"

namespace {

using namespace QZ::Tween;

class Particle : public TweenTarget {
public:
    float x() const { return _x; }
    void x(float v) { _x = v; }
    float y() const { return _y; }
    void y(float v) { _y = v; }
    float alpha() const { return _alpha; }
    void alpha(float v) { _alpha = v; }

    const PropertyTable& tweenProperties() const override {
        static const PropertyTable table = PropertyTableBuilder<Particle>()
                                               .add<&Particle::x, &Particle::x>("x")
                                               .add<&Particle::y, &Particle::y>("y")
                                               .add<&Particle::alpha, &Particle::alpha>("alpha")
                                               .build();
        return table;
    }

private:
    float _x = 0, _y = 0, _alpha = 1;
};

constexpr int TARGETS = 1000;
constexpr float FRAME = 1.0f / 60.0f;

// Arguments: live steps; whether the eases vary from step to step (else all Ease.Out); whether the
// steps were created object by object (else sequence by sequence across all objects, so that the
// steps walked one after another lie far apart in memory).
void BM_TweenerUpdate(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    const bool mixedEases = state.range(1) != 0;
    const bool objectByObject = state.range(2) != 0;
    const int threadsPerTarget = steps / TARGETS;
    std::vector<Particle> particles(TARGETS);
    std::vector<std::string> threadNames;
    for (int thread = 0; thread < threadsPerTarget; ++thread) threadNames.push_back("t" + std::to_string(thread));
    const EaseDelegate eases[] = {&Ease::Out, &Ease::InOut, &Ease::CubicInOut, &Ease::Linear};

    Tweener tweener;
    auto start = [&](int target, int thread) {
        // Long enough never to finish while measured: the steady state of live steps.
        Info info(&particles[target], 1.0e6f, eases[mixedEases ? (target + thread) % 4 : 0], 0.0f);
        info.thread = threadNames[thread];
        tweener.tween(info, {Prop("x", 100.0f), Prop("y", -50.0f), Prop("alpha", 0.0f)});
    };
    if (objectByObject) {
        for (int target = 0; target < TARGETS; ++target)
            for (int thread = 0; thread < threadsPerTarget; ++thread) start(target, thread);
    } else {
        for (int thread = 0; thread < threadsPerTarget; ++thread)
            for (int target = 0; target < TARGETS; ++target) start(target, thread);
    }
    tweener.update(FRAME);  // every step started

    for (auto _ : state) {
        tweener.update(FRAME);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(particles.front().x());
    state.SetItemsProcessed(state.iterations() * steps * 3);
    state.counters["property_updates"] = static_cast<double>(steps * 3);
    state.counters["ns_per_property"] = benchmark::Counter(static_cast<double>(state.iterations()) * steps * 3,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SceneObjectTweenUpdate(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    const int threadsPerTarget = steps / TARGETS;
    std::vector<SceneObjectTween*> targets;
    for (int i = 0; i < TARGETS; ++i) {
        engine::SceneObject* object = engine::SceneObject::create("widget" + std::to_string(i));
        object->addComponent<engine::UiRect>();
        object->addComponent<engine::Image>();
        targets.push_back(object->addComponent<SceneObjectTween>());
    }
    Tweener tweener;
    for (int target = 0; target < TARGETS; ++target) {
        for (int thread = 0; thread < threadsPerTarget; ++thread) {
            Info info(targets[target], 1.0e6f, &Ease::Out, 0.0f);
            info.thread = "t" + std::to_string(thread);
            tweener.tween(info, {Prop("x", 100.0f), Prop("y", -50.0f), Prop("alpha", 0.0f)});
        }
    }
    tweener.update(FRAME);

    for (auto _ : state) {
        tweener.update(FRAME);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * steps * 3);
    state.counters["property_updates"] = static_cast<double>(steps * 3);
    state.counters["ns_per_property"] = benchmark::Counter(static_cast<double>(state.iterations()) * steps * 3,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (SceneObjectTween* target : targets) engine::SceneObject::destroy(&target->sceneObject());
}

BENCHMARK(BM_TweenerUpdate)
    ->ArgNames({"steps", "mixed_eases", "object_by_object"})
    ->ArgsProduct({{10000, 100000}, {0, 1}, {1, 0}})
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_SceneObjectTweenUpdate)
    ->ArgNames({"steps"})
    ->Arg(10000)
    ->Arg(100000)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMicrosecond);

}  // namespace
