// Geocoding replies far from the usual: the reader stays bounded whatever arrives within the
// HTTP client's cap on a reply (a longer one never reaches it: the client turns it into an error).
#include <gtest/gtest.h>

#include <string>

#include "services/http/HttpClient.h"
#include "world/LocationManager.h"

TEST(GeocodingReply, HugeAndDeepRepliesWithinTheCapAreReadOrRefusedWithoutHarm) {
    const size_t cap = services::HttpRequest{}.maxResponseBytes;
    ASSERT_GT(cap, 0u);
    ASSERT_LE(cap, size_t{16} << 20) << "the reply cap keeps a reply in memory small";

    // Nesting as deep as the cap allows: refused (no features array), no stack to run out of.
    const size_t depth = cap / 2 - 16;
    std::string deep = "{\"features\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    std::string name = "unchanged", why;
    EXPECT_TRUE(LocationManager::placeNameFromAnswer(deep, name, why) || !why.empty());

    deep = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_FALSE(LocationManager::placeNameFromAnswer(deep, name, why));
    EXPECT_EQ(why, "the answer is not a JSON object");

    // A reply as long as the cap, of many features: the last of each kind wins, as for a short one.
    std::string many = "{\"features\":[";
    const std::string feature = R"({"id":"place.1","text":"Somewhere"},)";
    while (many.size() + feature.size() + 128 < cap) many += feature;
    many += R"({"id":"place.2","text":"Rochester"},{"id":"country.3","text":"United States"}]})";
    ASSERT_LE(many.size(), cap);
    ASSERT_TRUE(LocationManager::placeNameFromAnswer(many, name, why)) << why;
    EXPECT_EQ(name, "Rochester, United States");

    // A name as long as the reply comes back whole; showing it is the HUD's business.
    const std::string longName(cap / 2, 'a');
    ASSERT_TRUE(LocationManager::placeNameFromAnswer(R"({"features":[{"id":"place.1","text":")" + longName + "\"}]}",
                                                     name, why));
    EXPECT_EQ(name, longName + ", ");

    // Text that is not UTF-8 is no JSON, and refused.
    EXPECT_FALSE(
        LocationManager::placeNameFromAnswer("{\"features\":[{\"id\":\"place.1\",\"text\":\"\xff\xfe\"}]}", name, why));
}
