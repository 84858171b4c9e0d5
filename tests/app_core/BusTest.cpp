// The event bus: handler identity, the list a raise reads, nested raises, every event's wiring
// and subscribing from other threads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/core/Multicast.h"
#include "sanitizers/MulticastChurn.h"

namespace {

// What the handlers did, in the order they ran. Tests compare the whole vector, so a missing,
// extra or reordered call fails as surely as a wrong value.
std::vector<std::string> calls;

// Records which object and which method was called. The tag names the object and the suffix the
// method: "a:MAP" comes from onMode and "a.other:MAP" from onOther, so two handlers of one object
// can be told apart in the list.
struct Listener {
    std::string tag;
    explicit Listener(std::string t) : tag(std::move(t)) {}
    void onMode(HUD_STATE s) { calls.push_back(tag + ":" + toString(s)); }
    void onOther(HUD_STATE s) { calls.push_back(tag + ".other:" + toString(s)); }
    void onSaved() { calls.push_back(tag + ".saved"); }
};

// A world-like subscriber that leaves the bus from inside a raise, as disposing the world on a
// flow event does.
struct Disposer {
    Listener* victim = nullptr;
    void onMode(HUD_STATE) {
        calls.push_back("disposer");
        // Both removals happen while the raise that called this handler is still running: first a
        // handler that has not had its turn yet, then this one itself.
        ConstantsEvent::eventChangeMode.unsubscribe(victim, &Listener::onMode);
        ConstantsEvent::eventChangeMode.unsubscribe(this, &Disposer::onMode);
    }
};

// Subscribes another handler from inside a raise. Each call adds one more entry for the same pair,
// so after two raises late is on the event twice.
struct Adder {
    Listener* late = nullptr;
    void onMode(HUD_STATE) {
        calls.push_back("adder");
        ConstantsEvent::eventChangeMode.subscribe(late, &Listener::onMode);
    }
};

// Brackets an inner raise with two marks, so whatever the inner event's handlers record must land
// between them if the raise is synchronous.
struct NestedRaiser {
    void onMode(HUD_STATE) {
        calls.push_back("raiser.before");
        ConstantsEvent::dispatchCaptureSaved();
        calls.push_back("raiser.after");
    }
};

// The handlers add different amounts (1 for inherited, 10 for the base version of overridden, 100
// for the override), so the total in hits tells which bodies ran.
struct Base {
    virtual ~Base() = default;
    int hits = 0;
    void inherited(int) { ++hits; }
    virtual void overridden(int) { hits += 10; }
};
struct Derived : Base {
    void overridden(int) override { hits += 100; }
    // A const handler, to show that const member functions can be subscribed too; the counter is
    // mutable because of it.
    void readOnly(int) const { ++constHits; }
    mutable int constHits = 0;
};

int freeHits = 0;
void freeHandler(int) { ++freeHits; }

class Bus : public ::testing::Test {
protected:
    // Clears the record alone. The events in ConstantsEvent are static and outlive a test, so each
    // test must take off its own handlers, which point at its locals, before it ends.
    void SetUp() override { calls.clear(); }
};

}  // namespace

TEST_F(Bus, RaisingWithoutSubscribersDoesNothing) {
    // Holds as long as tests run earlier in the same process have removed their handlers from this
    // event.
    EXPECT_TRUE(ConstantsEvent::eventApplicationFocus.empty());
    ConstantsEvent::dispatchApplicationFocus(true);
    ConstantsEvent::dispatchUpdateDisplay("bool_first_play");
    ConstantsEvent::dispatchOrientationChange(engine::DeviceOrientation::FaceUp);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Bus, SamePairTwiceIsCalledTwiceAndOneRemovalLeavesOne) {
    Listener a("a");
    ConstantsEvent::eventChangeMode.subscribe(&a, &Listener::onMode);
    // Subscribing does not merge duplicates: the event now holds two equal entries, and one raise
    // calls the object twice.
    ConstantsEvent::eventChangeMode.subscribe(&a, &Listener::onMode);
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:MAP", "a:MAP"}));

    calls.clear();
    // One removal takes one entry, even though two match.
    ConstantsEvent::eventChangeMode.unsubscribe(&a, &Listener::onMode);
    ConstantsEvent::dispatchChangeMode(HUD_STATE::VIEW);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:VIEW"}));

    ConstantsEvent::eventChangeMode.unsubscribe(&a, &Listener::onMode);
    EXPECT_TRUE(ConstantsEvent::eventChangeMode.empty()) << "removing the last pair leaves the event empty";
}

// The list starts as a.onMode, b.onMode, a.onOther, a.onMode. Taking the last match leaves a, b,
// a.other, which is the order expected below; taking the first would leave b, a.other, a instead.
// The call order is therefore what shows which duplicate went.
TEST_F(Bus, RemovalMatchesBothObjectAndMethodAndTakesTheLastOccurrence) {
    Listener a("a"), b("b");
    auto& e = ConstantsEvent::eventChangeMode;
    e.subscribe(&a, &Listener::onMode);
    e.subscribe(&b, &Listener::onMode);
    e.subscribe(&a, &Listener::onOther);
    e.subscribe(&a, &Listener::onMode);

    // Freshly made pairs for other objects or other methods remove nothing.
    Listener stranger("a");
    // The stranger carries the same tag as a, so this also shows that objects are matched by
    // identity and not by content.
    e.unsubscribe(&stranger, &Listener::onMode);
    EXPECT_EQ(e.count(), 4u);

    // A fresh pair for the same object and method removes the later of a's two onMode entries.
    e.unsubscribe(&a, &Listener::onMode);
    e.unsubscribe(&b, &Listener::onOther);  // never subscribed: unchanged
    ConstantsEvent::dispatchChangeMode(HUD_STATE::CAPTURE);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:CAPTURE", "b:CAPTURE", "a.other:CAPTURE"}));
    // From here on the removals just empty the static event before a and b go out of scope.
    e.unsubscribe(&a, &Listener::onMode);
    e.unsubscribe(&b, &Listener::onMode);
    e.unsubscribe(&a, &Listener::onOther);
    EXPECT_TRUE(e.empty());
}

// Handlers may change the subscriber list during a raise, but the change shows in the next raise.
// The consequence for owners is that an object unsubscribed from inside a raise can still be
// called until that raise ends, so it must stay alive that long.
TEST_F(Bus, ARaiseFinishesOverTheListItRead) {
    Listener victim("victim"), late("late");
    Disposer disposer{&victim};
    Adder adder{&late};
    auto& e = ConstantsEvent::eventChangeMode;
    // The order matters: the disposer has to come before the victim so that the removal happens
    // while the victim's turn is still ahead.
    e.subscribe(&disposer, &Disposer::onMode);
    e.subscribe(&adder, &Adder::onMode);
    e.subscribe(&victim, &Listener::onMode);

    ConstantsEvent::dispatchChangeMode(HUD_STATE::VIEW);
    // The victim, removed by an earlier handler, is still called in this raise; the handler
    // added during it is not.
    EXPECT_EQ(calls, (std::vector<std::string>{"disposer", "adder", "victim:VIEW"}));

    calls.clear();
    // The list is now adder, late. The adder runs again and appends a second entry for late, which
    // this raise does not call, so late appears once here.
    ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP);
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "late:MAP"}));
    // The adder goes first; late then has two entries left, one from each raise, which is why the
    // removal below is a loop.
    e.unsubscribe(&adder, &Adder::onMode);
    while (!e.empty()) e.unsubscribe(&late, &Listener::onMode);
}

// Raising is a plain synchronous call, not a queue: the handler of the inner event has run by the
// time the inner dispatch returns, and the second handler of the outer event waits for both.
TEST_F(Bus, ANestedRaiseRunsToCompletionBeforeTheOuterRaiseGoesOn) {
    NestedRaiser raiser;
    Listener after("after"), saved("s");
    ConstantsEvent::eventChangeMode.subscribe(&raiser, &NestedRaiser::onMode);
    ConstantsEvent::eventChangeMode.subscribe(&after, &Listener::onMode);
    ConstantsEvent::eventCaptureSaved.subscribe(&saved, &Listener::onSaved);
    ConstantsEvent::dispatchChangeMode(HUD_STATE::CAPTURE);
    EXPECT_EQ(calls, (std::vector<std::string>{"raiser.before", "s.saved", "raiser.after", "after:CAPTURE"}));
    // The handlers sit on two different events, and each must come off the one it was put on.
    ConstantsEvent::eventChangeMode.unsubscribe(&raiser, &NestedRaiser::onMode);
    ConstantsEvent::eventChangeMode.unsubscribe(&after, &Listener::onMode);
    ConstantsEvent::eventCaptureSaved.unsubscribe(&saved, &Listener::onSaved);
}

TEST_F(Bus, HandlersAreMemberFunctionsOfAnyClassFreeFunctionsOrOwnedCallables) {
    // A local event, so its subscriptions end with the test and need no cleaning up.
    engine::Multicast<int> e;
    Derived d;
    e.subscribe(&d, &Base::inherited);
    e.subscribe(&d, &Base::overridden);  // virtual: the object's own override runs
    e.subscribe(&d, &Derived::readOnly);
    e.subscribe(&freeHandler);
    int owned = 0;
    // A callable has no identity to compare, so the address passed with it serves as the key for
    // removing it. Here that is the address of the very counter it changes.
    e.subscribe(&owned, [&owned](int v) { owned += v; });
    // The counter is a global, so it is reset in case the test is repeated in one process.
    freeHits = 0;
    e.raise(3);
    // 1 from inherited plus 100 from the override. The base version's 10 is absent although the
    // subscription named Base::overridden, since a pointer to a virtual member function dispatches
    // on the object.
    EXPECT_EQ(d.hits, 101);
    EXPECT_EQ(d.constHits, 1);
    EXPECT_EQ(freeHits, 1);
    EXPECT_EQ(owned, 3);
    EXPECT_TRUE(e.contains(&d, &Base::inherited));
    EXPECT_TRUE(e.contains(&freeHandler));

    // Each kind is removed by its own key only.
    e.unsubscribe(&d);  // an owner key that holds no callable: nothing
    // Passing an object alone addresses callables keyed by it, not its member functions, so d's
    // three entries stay along with the free function and the owned callable.
    EXPECT_EQ(e.count(), 5u);
    e.unsubscribe(&owned);
    e.unsubscribe(&freeHandler);
    e.unsubscribe(&d, &Base::overridden);
    // Only inherited and readOnly are left. hits goes from 101 to 102, while owned stays at 3 and
    // freeHits at 1 because their handlers are gone.
    e.raise(1);
    EXPECT_EQ(d.hits, 102);
    EXPECT_EQ(owned, 3);
    EXPECT_EQ(freeHits, 1);
    EXPECT_EQ(e.count(), 2u);
}

TEST_F(Bus, AHandlerThatThrowsIsLoggedAndTheRaiseGoesOn) {
    auto log = engine::CaptureLogSink::attach();
    engine::Multicast<> e;
    int after = 0;
    // The throwing handler is subscribed first, so the one after it runs only if the raise catches
    // the exception and carries on.
    e.subscribe(&log, [] { throw std::runtime_error("broken handler"); });
    e.subscribe(&after, [&after] { ++after; });
    e.raise();
    EXPECT_EQ(after, 1);
    // The log line carries the exception's own text, which is what lets a broken handler be found.
    EXPECT_TRUE(log->contains("[Multicast](raise) handler failed: broken handler"));
}

// Subscribes one recording handler to each event listed here, then fires the dispatch functions
// one at a time. Each handler writes its event's name and payload, so a dispatch wired to the
// wrong event or passing a wrong value gives a different string.
TEST_F(Bus, EveryDispatchRaisesItsOwnEventWithItsPayload) {
    std::vector<std::string> seen;
    struct Wire {
        std::string name;
        std::function<void()> dispatch;
    };
    const auto texture = std::make_shared<engine::Texture>(2, 2);
    const Manifest::Data::SpriteIndex sprite("Sprites/notifications/gps", 0);
    // Supplies 24 distinct addresses to use as owner keys. The characters are never read, so they
    // need no initial value.
    char keys[24];
    auto key = [&keys](int i) { return &keys[i]; };
    ConstantsEvent::eventApplicationFocus.subscribe(key(0),
                                                    [&](bool f) { seen.push_back("focus " + std::to_string(f)); });
    ConstantsEvent::eventFlow.subscribe(key(1), [&](FLOW_EVENT f) { seen.push_back("flow " + toString(f)); });
    ConstantsEvent::eventUpdateDisplay.subscribe(key(2), [&](const std::string& k) { seen.push_back("display " + k); });
    // The texture is compared by pointer: "tex" is recorded only if the very object that was
    // dispatched arrives, not a copy.
    ConstantsEvent::eventCapturePreview.subscribe(key(3), [&](const std::shared_ptr<engine::Texture>& t, bool front) {
        seen.push_back(std::string("preview ") + (t == texture ? "tex" : "?") + " " + std::to_string(front));
    });
    ConstantsEvent::eventChangeMode.subscribe(key(4), [&](HUD_STATE s) { seen.push_back("mode " + toString(s)); });
    ConstantsEvent::eventHideCapture.subscribe(key(5), [&](bool a) { seen.push_back("hide " + std::to_string(a)); });
    ConstantsEvent::eventDeletePhoto.subscribe(key(6), [&](const std::string& u) { seen.push_back("delete " + u); });
    ConstantsEvent::eventARVisible.subscribe(key(7), [&](bool v) { seen.push_back("ar " + std::to_string(v)); });
    ConstantsEvent::eventCaptureSaved.subscribe(key(8), [&] { seen.push_back("saved"); });
    ConstantsEvent::eventJumpToMap.subscribe(key(9), [&] { seen.push_back("jump"); });
    ConstantsEvent::eventSwipe.subscribe(key(10), [&](SWIPE s) { seen.push_back("swipe " + toString(s)); });
    ConstantsEvent::eventStarChange.subscribe(key(11), [&](const std::string& id) { seen.push_back("star " + id); });
    ConstantsEvent::eventHUDMessage.subscribe(key(12), [&](const Manifest::Data::SpriteIndex& m) {
        seen.push_back("message " + m.path + "#" + std::to_string(m.index));
    });
    ConstantsEvent::eventReorient.subscribe(key(13), [&] { seen.push_back("reorient"); });
    ConstantsEvent::eventReorientPosition.subscribe(key(14), [&] { seen.push_back("reorient position"); });
    ConstantsEvent::eventLocationUpdate.subscribe(key(15), [&] { seen.push_back("location"); });
    ConstantsEvent::eventGPSAvailabilityUpdate.subscribe(key(16), [&] { seen.push_back("gps"); });
    ConstantsEvent::eventResolutionChanged.subscribe(key(17), [&](glm::vec2 r) {
        seen.push_back("resolution " + std::to_string(int(r.x)) + "x" + std::to_string(int(r.y)));
    });
    ConstantsEvent::eventOrientationChanged.subscribe(key(18), [&](engine::DeviceOrientation o) {
        seen.push_back("orientation " + std::to_string(static_cast<int>(o)));
    });
    ConstantsEvent::eventARTutorial.subscribe(key(19), [&] { seen.push_back("tutorial"); });
    ConstantsEvent::eventOpenExternal.subscribe(key(20), [&] { seen.push_back("open external"); });
    ConstantsEvent::eventExternalFileLoaded.subscribe(key(21),
                                                      [&](const std::string& p) { seen.push_back("loaded " + p); });
    ConstantsEvent::eventExternalPictureLocked.subscribe(
        key(22), [&](const std::shared_ptr<engine::Texture>& t, float s) {
            // Scaled by ten and cut to an integer to keep a decimal in the text without float
            // formatting: 1.5 becomes 15.
            seen.push_back(std::string("locked ") + (t == texture ? "tex" : "?") + " " + std::to_string(int(s * 10)));
        });
    ConstantsEvent::eventSaveExternal.subscribe(key(23), [&] { seen.push_back("save external"); });

    // Pairs the text a dispatch should leave behind with the call that should cause it. A new
    // event needs a key, a subscription, a row here, a removal below and a higher expected count.
    const std::vector<Wire> wires{
        {"focus 1", [] { ConstantsEvent::dispatchApplicationFocus(true); }},
        {"flow IMAGE_PREVIEW_CLOSE", [] { ConstantsEvent::dispatchFlow(FLOW_EVENT::IMAGE_PREVIEW_CLOSE); }},
        {"display string_preview_image", [] { ConstantsEvent::dispatchUpdateDisplay("string_preview_image"); }},
        {"preview tex 1", [&] { ConstantsEvent::dispatchCapturePreview(texture, true); }},
        {"mode MAP", [] { ConstantsEvent::dispatchChangeMode(HUD_STATE::MAP); }},
        {"hide 0", [] { ConstantsEvent::dispatchHideCapture(false); }},
        {"delete 2019-05-04T17:03:093", [] { ConstantsEvent::dispatchDeletePhoto("2019-05-04T17:03:093"); }},
        {"ar 1", [] { ConstantsEvent::dispatchARVisible(true); }},
        {"saved", [] { ConstantsEvent::dispatchCaptureSaved(); }},
        {"jump", [] { ConstantsEvent::dispatchJumpToMap(); }},
        {"swipe LEFT", [] { ConstantsEvent::dispatchSwipe(SWIPE::LEFT); }},
        {"star uid", [] { ConstantsEvent::dispatchStarChange("uid"); }},
        {"message Sprites/notifications/gps#0", [&] { ConstantsEvent::dispatchHUDMessage(sprite); }},
        {"reorient", [] { ConstantsEvent::dispatchReorient(); }},
        {"reorient position", [] { ConstantsEvent::dispatchReorientPosition(); }},
        {"location", [] { ConstantsEvent::dispatchLocationUpdate(); }},
        {"gps", [] { ConstantsEvent::dispatchGPSAvailabilityUpdate(); }},
        {"resolution 1080x1920",
         [] {
             ConstantsEvent::dispatchResolutionChange({1080, 1920});
         }},
        {"orientation 3", [] { ConstantsEvent::dispatchOrientationChange(engine::DeviceOrientation::LandscapeLeft); }},
        {"tutorial", [] { ConstantsEvent::dispatchARTutorial(); }},
        {"open external", [] { ConstantsEvent::dispatchOpenExternal(); }},
        {"loaded /tmp/p.jpg", [] { ConstantsEvent::dispatchExternalFileLoaded("/tmp/p.jpg"); }},
        {"locked tex 15", [&] { ConstantsEvent::dispatchExternalPictureLocked(texture, 1.5f); }},
        {"save external", [] { ConstantsEvent::dispatchSaveExternal(); }},
    };
    // Guards against a row being dropped: the count matches the keys 0 to 23.
    ASSERT_EQ(wires.size(), 24u);
    for (const Wire& w : wires) {
        seen.clear();
        w.dispatch();
        // The whole record must be this one entry, so a dispatch that raised a second event, or
        // its own event twice, would fail as well.
        EXPECT_EQ(seen, std::vector<std::string>{w.name});
    }

    // The callables refer to this test's locals: leave every event as it was.
    ConstantsEvent::eventApplicationFocus.unsubscribe(key(0));
    ConstantsEvent::eventFlow.unsubscribe(key(1));
    ConstantsEvent::eventUpdateDisplay.unsubscribe(key(2));
    ConstantsEvent::eventCapturePreview.unsubscribe(key(3));
    ConstantsEvent::eventChangeMode.unsubscribe(key(4));
    ConstantsEvent::eventHideCapture.unsubscribe(key(5));
    ConstantsEvent::eventDeletePhoto.unsubscribe(key(6));
    ConstantsEvent::eventARVisible.unsubscribe(key(7));
    ConstantsEvent::eventCaptureSaved.unsubscribe(key(8));
    ConstantsEvent::eventJumpToMap.unsubscribe(key(9));
    ConstantsEvent::eventSwipe.unsubscribe(key(10));
    ConstantsEvent::eventStarChange.unsubscribe(key(11));
    ConstantsEvent::eventHUDMessage.unsubscribe(key(12));
    ConstantsEvent::eventReorient.unsubscribe(key(13));
    ConstantsEvent::eventReorientPosition.unsubscribe(key(14));
    ConstantsEvent::eventLocationUpdate.unsubscribe(key(15));
    ConstantsEvent::eventGPSAvailabilityUpdate.unsubscribe(key(16));
    ConstantsEvent::eventResolutionChanged.unsubscribe(key(17));
    ConstantsEvent::eventOrientationChanged.unsubscribe(key(18));
    ConstantsEvent::eventARTutorial.unsubscribe(key(19));
    ConstantsEvent::eventOpenExternal.unsubscribe(key(20));
    ConstantsEvent::eventExternalFileLoaded.unsubscribe(key(21));
    ConstantsEvent::eventExternalPictureLocked.unsubscribe(key(22));
    ConstantsEvent::eventSaveExternal.unsubscribe(key(23));
    // Firing everything once more shows that each removal by key worked. A handler left behind
    // would record here, and after the test it would refer to locals that no longer exist.
    seen.clear();
    for (const Wire& w : wires) w.dispatch();
    EXPECT_TRUE(seen.empty());
}

TEST_F(Bus, SubscribersOnOtherThreadsNeverDisturbARaise) {
    churn::Run run;
    EXPECT_EQ(run.go(4, 300), "");
    // Without this check a run that never raised anything could pass.
    EXPECT_GT(run.raises, 0);
}
