// A scoped subscription list: what it added hears the events until it is cleared or destroyed,
// and nothing else subscribed to the same events is touched.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/Multicast.h"
#include "engine/core/Subscriptions.h"

namespace {

struct Listener {
    int ticks = 0;
    float last = 0;
    void onTick() { ++ticks; }
    void onValue(float pValue) { last = pValue; }
};

engine::Multicast<> tick;
engine::Multicast<float> value;

TEST(Subscriptions, AddedHandlersHearUntilClearedOrDestroyed) {
    Listener scoped, other;
    tick.subscribe(&other, &Listener::onTick);
    std::optional<engine::Subscriptions> list;
    list.emplace();
    list->add(tick, &scoped, &Listener::onTick).add(value, &scoped, &Listener::onValue);
    EXPECT_FALSE(list->empty());
    tick.raise();
    value.raise(2.5f);
    EXPECT_EQ(scoped.ticks, 1);
    EXPECT_EQ(scoped.last, 2.5f);

    list->clear();
    EXPECT_TRUE(list->empty());
    tick.raise();
    value.raise(4.0f);
    EXPECT_EQ(scoped.ticks, 1);
    EXPECT_EQ(scoped.last, 2.5f);
    EXPECT_EQ(other.ticks, 2) << "another subscriber of the same event stays";

    list->add(tick, &scoped, &Listener::onTick);
    tick.raise();
    EXPECT_EQ(scoped.ticks, 2);
    list.reset();
    tick.raise();
    EXPECT_EQ(scoped.ticks, 2) << "the destructor unsubscribes";
    EXPECT_EQ(other.ticks, 4);
    tick.unsubscribe(&other, &Listener::onTick);
}

}  // namespace
