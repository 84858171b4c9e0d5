// The selfie's framing: the largest centred rectangle of the screen's shape, mirrored.
#include <gtest/gtest.h>

#include "services/camera/FrontCameraFraming.h"

using services::FrontCameraFraming;

TEST(FrontCameraFraming, TheCropIsTheLargestCentredRectangleOfTheTargetsShape) {
    struct Case {
        int width, height, targetWidth, targetHeight;
        glm::ivec4 crop;
    };
    const Case cases[] = {
        {451, 300, 1080, 1920, {141, 0, 169, 300}},  // a landscape picture on a portrait phone: the sides go
        {480, 640, 1080, 1920, {60, 0, 360, 640}},
        {1080, 1920, 1920, 1080, {0, 656, 1080, 608}},  // a portrait picture on a landscape screen: top and bottom
        {1080, 1920, 1080, 1920, {0, 0, 1080, 1920}},   // the same shape: all of it
        {3, 1000, 1080, 1920, {0, 497, 3, 5}},          // narrower than the screen: top and bottom
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrontCameraFraming::centreCrop(c.width, c.height, c.targetWidth, c.targetHeight), c.crop)
            << c.width << "x" << c.height << " for " << c.targetWidth << "x" << c.targetHeight;
}

TEST(FrontCameraFraming, ThePhotoIsTheCropMirroredAtThePicturesResolution) {
    engine::Texture picture(8, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel32(x, y, {static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y), 0, 255});
    // A square target: columns 3 and 4 of 8 stay, the right one first.
    auto photo = FrontCameraFraming::photo(picture, 500, 500);
    ASSERT_EQ(photo->width(), 2);
    ASSERT_EQ(photo->height(), 2);
    EXPECT_EQ(photo->getPixel32(0, 0), (engine::Color32{40, 0, 0, 255}));
    EXPECT_EQ(photo->getPixel32(1, 0), (engine::Color32{30, 0, 0, 255}));
    EXPECT_EQ(photo->getPixel32(0, 1), (engine::Color32{40, 1, 0, 255}));
}
