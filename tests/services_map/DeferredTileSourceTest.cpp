// A tile source whose data comes later: requests are held until it comes, then answered by the
// real source; when it never comes they are answered with no image, each exactly once.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/MainThread.h"
#include "services/map/DeferredTileSource.h"
#include "support/Frames.h"

using namespace services;
using testing_support::runFrames;

namespace {

// Answers every tile with a 1x1 image on the next frame, and records what it was asked.
class OneColourSource : public StreetMapService {
public:
    std::vector<TileId> asked, cancelled;
    // The tile is recorded at once but answered through the main thread's queue, so a test can
    // check what was asked before any frame runs, while the image needs a frame to arrive. The
    // callback is moved into the posted task because it has to outlive this call.
    void requestTile(const TileId& tile, TileAnswer answered) override {
        asked.push_back(tile);
        engine::MainThread::post(
            [answered = std::move(answered)] { answered(std::make_shared<engine::Texture>(1, 1)); });
    }
    void cancelTile(const TileId& tile) override { cancelled.push_back(tile); }
    int minZoom() const override { return 0; }
    // Differs from the 17 the tests give the deferred source, so the value shows which of the two
    // is answering.
    int maxZoom() const override { return 12; }
    std::string attribution() const override { return "one colour"; }
};

// Counts answers, and separately those that carried an image. The callbacks keep a pointer to this
// object, so it has to stay alive until they have all run.
struct Answers {
    int count = 0, images = 0;
    StreetMapService::TileAnswer answer() {
        return [this](std::shared_ptr<engine::Texture> image) {
            ++count;
            images += image != nullptr;
        };
    }
};

}  // namespace

TEST(DeferredTileSource, StartsAtTheFirstRequestAndHoldsRequestsUntilTheDataComes) {
    int starts = 0;
    DeferredTileSource source([&] { ++starts; }, 17);
    source.note("Downloading the offline map: 10%");
    EXPECT_EQ(starts, 0) << "nothing is fetched before the map asks";
    EXPECT_EQ(source.maxZoom(), 17);
    Answers answers;
    source.requestTile({3, 1, 2}, answers.answer());
    source.requestTile({3, 2, 2}, answers.answer());
    source.requestTile({4, 2, 2}, answers.answer());
    // Calling off a held request still answers it, with no image, so the caller is not left
    // waiting.
    source.cancelTile({4, 2, 2});
    runFrames(3);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(answers.count, 1) << "only the called-off request is answered while the data is on its way";
    EXPECT_EQ(answers.images, 0);
    EXPECT_EQ(source.attribution(), "Downloading the offline map: 10%");

    auto real = std::make_shared<OneColourSource>();
    source.ready(real);
    // The held requests are passed on inside ready(), in the order they were made and without the
    // cancelled one.
    EXPECT_EQ(real->asked, (std::vector<TileId>{{3, 1, 2}, {3, 2, 2}}));
    runFrames(2);
    EXPECT_EQ(answers.count, 3);
    EXPECT_EQ(answers.images, 2);
    // Afterwards it is the real source.
    source.requestTile({5, 1, 1}, answers.answer());
    source.cancelTile({5, 1, 1});
    runFrames(2);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(answers.count, 4);
    // Only the cancel made after ready() reaches the real source. This source answers a cancelled
    // tile all the same, hence the fourth answer.
    EXPECT_EQ(real->cancelled, (std::vector<TileId>{{5, 1, 1}}));
    EXPECT_EQ(source.maxZoom(), 12);
    EXPECT_EQ(source.attribution(), "one colour");
}

TEST(DeferredTileSource, WithoutTheDataEveryRequestIsAnsweredWithNoImageAndItHasNoZooms) {
    DeferredTileSource source([] {}, 17);
    Answers answers;
    source.requestTile({3, 1, 2}, answers.answer());
    source.note("Downloading the offline map: 50%");
    source.failed();
    EXPECT_EQ(answers.count, 0) << "answered at a later frame, never inside the call";
    // Asked after the failure, and answered like the one that was already waiting.
    source.requestTile({3, 1, 3}, answers.answer());
    runFrames(2);
    EXPECT_EQ(answers.count, 2);
    EXPECT_EQ(answers.images, 0);
    EXPECT_EQ(source.maxZoom(), -1);
    EXPECT_EQ(source.attribution(), "");
}

TEST(DeferredTileSource, DataThatArrivesWithinTheFirstRequestStillAnswersIt) {
    auto real = std::make_shared<OneColourSource>();
    // The start callback needs the source it is passed to, so it goes through a pointer filled in
    // after construction. That is early enough because the callback does not run before the first
    // request. ready() then runs inside requestTile(), where the request could be lost or answered
    // twice.
    DeferredTileSource* self = nullptr;
    DeferredTileSource source([&] { self->ready(real); }, 17);
    self = &source;
    Answers answers;
    source.requestTile({2, 1, 1}, answers.answer());
    runFrames(2);
    EXPECT_EQ(answers.count, 1);
    EXPECT_EQ(answers.images, 1);
}
