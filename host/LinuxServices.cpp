#include "host/LinuxServices.h"

#include <memory>
#include <optional>
#include <string>

#include "app/ConstantsEvent.h"
#include "engine/core/Settings.h"
#include "engine/storage/DataFolders.h"
#include "host/NoticedMicrophone.h"
#include "host/WindowNotice.h"
#include "qz/assets/Manifest.h"
#include "services/Services.h"
#include "services/camera/linux/CameraArSession.h"
#include "services/camera/linux/FfmpegCamera.h"
#include "services/camera/world/WorldCamera.h"
#include "services/device/linux/DesktopPermissions.h"
#include "services/device/linux/DesktopTorch.h"
#include "services/device/linux/JsonLinesAnalytics.h"
#include "services/device/linux/LocalSocialSdk.h"
#include "services/device/linux/StatvfsDiskSpace.h"
#include "services/device/linux/XdgOpenBrowser.h"
#include "services/gallery/GalleryFiles.h"
#include "services/gallery/linux/FolderGallery.h"
#include "services/http/linux/CurlHttpClient.h"
#include "services/location/linux/LocationBackend.h"
#include "services/location/linux/ScriptedLocation.h"
#include "services/map/linux/TileSourceBackend.h"
#include "services/media/NoMicrophone.h"
#include "services/media/linux/FfmpegMp4Recorder.h"
#include "services/media/linux/SdlMicrophone.h"
#include "services/media/linux/ToneMicrophone.h"
#include "services/places/linux/GazetteerPlaceNames.h"

namespace host {
namespace {

using engine::Settings;
using services::Services;

// Failures the user has to act on are said on screen as well as in the log: in the HUD's notice
// box where the HUD is up, else (the privacy page from the intro) on the window itself.
void hudNotice(const Manifest::Data::SpriteIndex& notice) { ConstantsEvent::dispatchHUDMessage(notice); }

std::shared_ptr<services::Microphone> microphone(bool window) {
    const std::string choice = Settings::get("microphone", window ? "system" : "tone");
    if (choice == "tone") return std::make_shared<services::ToneMicrophone>();
    if (choice == "none") return std::make_shared<services::NoMicrophone>();
    return std::make_shared<NoticedMicrophone>(
        std::make_shared<services::SdlMicrophone>(choice == "system" ? "" : choice),
        [] { hudNotice(Manifest::Sprite::notification_nomicrophone()); });
}

// The window is a desktop session: it takes whatever position the desktop has. A headless run
// keeps to the one source it is told of.
std::shared_ptr<services::LocationService> location(bool window) {
    const std::string choice = Settings::get("location", window ? "auto" : "gpsd");
    if (choice == "scripted") return std::make_shared<services::ScriptedLocation>();
    return services::makeLocationBackend(choice);
}

// The rendered place unless a real camera (or the test scene) is named: it films the place from
// wherever the AR session puts the phone.
std::shared_ptr<services::CameraDevice> backCamera() {
    using namespace services;
    const CameraSource source = parseCameraSource(Settings::get("camera", "world"), CameraFacing::BACK);
    if (source.kind == CameraSource::Kind::World)
        return std::make_shared<WorldCamera>([] { return Services::arSession().cameraPose(); });
    return std::make_shared<FfmpegCamera>(source);
}

std::optional<long long> forcedFreeMegabytes() {
    if (auto text = Settings::find("free-mb")) return std::stoll(*text);  // checked at start-up
    return std::nullopt;
}

}  // namespace

void bindLinuxServices(bool window) {
    using namespace services;
    // Bound in dependency order: shutdown releases the newest first, so the AR session goes
    // before the camera it reads and the tile source before the HTTP client it fetches with.
    Services::bind<HttpClient>(std::make_shared<CurlHttpClient>());
    Services::bind<LocationService>(location(window));
    UrlTileOptions tileOptions;
    tileOptions.attribution = Settings::get("tiles-attribution");
    tileOptions.cacheBytes = std::stoull(Settings::get("tiles-cache-mb", "200")) << 20;  // checked at start-up
    Services::bind<StreetMapService>(
        makeTileSource(Settings::get("tiles", "offline"),
                       engine::DataFolders::join(engine::DataFolders::persistent(), "map-tiles"), tileOptions));
    Services::bind<PlaceNames>(std::make_shared<GazetteerPlaceNames>(GazetteerPlaceNames::openDefault()));
    Services::bind<CameraDevice>(backCamera(), static_cast<int>(CameraFacing::BACK));
    Services::bind<CameraDevice>(
        std::make_shared<FfmpegCamera>(parseCameraSource(Settings::get("front-camera", "test"), CameraFacing::FRONT)),
        static_cast<int>(CameraFacing::FRONT));
    Services::bind<ArSession>(std::make_shared<CameraArSession>([] { return &Services::camera(CameraFacing::BACK); }));
    Services::bind<Microphone>(microphone(window));
    // A headless run that steps its clock records every frame it draws, however slow the encoder.
    const bool steppedClock = !window && !Settings::has("realtime");
    Services::bind<RecorderFactory>(
        std::make_shared<FfmpegRecorderFactory>(steppedClock ? FramePolicy::KeepEvery : FramePolicy::DropOldest));

    std::string galleryRoot = Settings::get("gallery-dir");
    if (galleryRoot.empty()) galleryRoot = GalleryFiles::defaultRoot();
    Services::bind<Permissions>(std::make_shared<DesktopPermissions>(Settings::get("deny")));
    Services::bind<Gallery>(std::make_shared<FolderGallery>(
        galleryRoot, FolderGallery::pickerFor(window, Settings::get("pick"),
                                              [] { hudNotice(Manifest::Sprite::notification_dropapicture()); })));
    Services::bind<DiskSpace>(std::make_shared<StatvfsDiskSpace>(galleryRoot, forcedFreeMegabytes()));
    Services::bind<Torch>(std::make_shared<DesktopTorch>());
    Services::bind<Browser>(
        std::make_shared<XdgOpenBrowser>([] { showWindowNotice("No web browser could open the page."); }));
    Services::bind<Analytics>(std::make_shared<JsonLinesAnalytics>(
        engine::DataFolders::join(engine::DataFolders::persistent(), "analytics.jsonl")));
    Services::bind<SocialSdk>(std::make_shared<LocalSocialSdk>());
}

}  // namespace host
