#pragma once
// A fresh app data folder per test (inside a folder of its own, so that "../" from the data folder
// still lands somewhere the test owns and can inspect), with helpers to put a saved photo list in
// place and to watch the photo library's events.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/storage/DataFolders.h"
#include "engine/storage/PreferenceStore.h"
#include "photos/PlayerData.h"
#include "support/TempDir.h"

namespace photos_testing {

// A texture of pseudo-random opaque pixels (it does not compress away).
inline std::shared_ptr<engine::Texture> noiseTexture(int width, int height, uint32_t seed = 1) {
    auto texture = std::make_shared<engine::Texture>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            texture->setPixel32(x, y,
                                {static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16),
                                 static_cast<uint8_t>(seed >> 8), 255});
        }
    return texture;
}

inline std::shared_ptr<PhotoData> photoRecord(const std::string& uid, float latitude = 0, float longitude = 0,
                                              int32_t session = 1, const std::string& customDate = "") {
    return std::make_shared<PhotoData>(uid, latitude, longitude, SerializableVector3(1, 2, 3),
                                       SerializableQuaternion(0, 0, 0, 1), session, "Somewhere", customDate, 1.0f);
}

class PhotoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = root.file("data");
        engine::DataFolders::persistent(dataDir);
        log = engine::CaptureLogSink::attach();
        ConstantsEvent::eventCaptureSaved.subscribe(this, [this] {
            events.push_back("captureSaved " +
                             (PlayerData::photos.empty() ? "" : PlayerData::photos.back()->uid.str()));
        });
        ConstantsEvent::eventDeletePhoto.subscribe(
            this, [this](const std::string& uid) { events.push_back("deletePhoto " + uid); });
        ConstantsEvent::eventStarChange.subscribe(
            this, [this](const std::string& uid) { events.push_back("starChange " + uid); });
        ConstantsEvent::eventHUDMessage.subscribe(
            this, [this](const Manifest::Data::SpriteIndex& sprite) { events.push_back("hudMessage " + sprite.path); });
    }
    void TearDown() override {
        ConstantsEvent::eventCaptureSaved.unsubscribe(this);
        ConstantsEvent::eventDeletePhoto.unsubscribe(this);
        ConstantsEvent::eventStarChange.unsubscribe(this);
        ConstantsEvent::eventHUDMessage.unsubscribe(this);
        engine::Log::removeSink(log);
    }

    // Puts list into the store as the saved photo list and loads the saved state.
    void loadWith(const PhotoList& list) {
        engine::PreferenceStore::setString("photos", PlayerData::serialize(list));
        PlayerData::Load();
    }

    std::string photoFile(const std::string& uid) const { return engine::DataFolders::join(dataDir, uid + ".png"); }
    bool exists(const std::string& path) const { return std::filesystem::exists(path); }

    std::vector<std::string> filesInData() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir, ec))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The unreadable photo lists kept aside in the data folder.
    std::vector<std::string> keptLists() const {
        std::vector<std::string> kept;
        for (const std::string& name : filesInData())
            if (name.starts_with("unreadable-photos-") && name.ends_with(".xml"))
                kept.push_back(engine::DataFolders::join(dataDir, name));
        return kept;
    }

    testing_support::TempDir root;
    std::string dataDir;
    std::shared_ptr<engine::CaptureLogSink> log;
    std::vector<std::string> events;
};

}  // namespace photos_testing
