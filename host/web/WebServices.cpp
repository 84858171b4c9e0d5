#include "host/web/WebServices.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ConstantsEvent.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/storage/DataFolders.h"
#include "host/web/HudNotice.h"
#include "qz/assets/Manifest.h"
#include "services/Services.h"
#include "services/camera/NoCameraDevice.h"
#include "services/camera/linux/CameraArSession.h"
#include "services/camera/web/BrowserCamera.h"
#include "services/camera/web/OrientationArSession.h"
#include "services/camera/web/WebXrArSession.h"
#include "services/camera/world/WorldCamera.h"
#include "services/device/linux/DesktopTorch.h"
#include "services/device/linux/JsonLinesAnalytics.h"
#include "services/device/linux/LocalSocialSdk.h"
#include "services/device/web/BrowserDiskSpace.h"
#include "services/device/web/BrowserPermissions.h"
#include "services/device/web/BrowserTorch.h"
#include "services/device/web/PageBrowser.h"
#include "services/gallery/GalleryFiles.h"
#include "services/gallery/linux/FolderGallery.h"
#include "services/gallery/linux/ScriptedPicker.h"
#include "services/gallery/web/BrowserFilePicker.h"
#include "services/gallery/web/SavedFileHandOver.h"
#include "services/http/web/FetchHttpClient.h"
#include "services/location/UnavailableLocation.h"
#include "services/location/linux/FixedLocation.h"
#include "services/location/linux/ScriptedLocation.h"
#include "services/location/web/BrowserLocation.h"
#include "services/map/linux/TileSetting.h"
#include "services/map/web/WebOfflineMap.h"
#include "services/media/NoMicrophone.h"
#include "services/media/web/BrowserMicrophone.h"
#include "services/media/web/BrowserMp4Recorder.h"
#include "services/media/linux/ToneMicrophone.h"
#include "services/places/linux/GazetteerPlaceNames.h"

namespace host {
namespace {

using engine::Settings;
using services::Services;

// The browser's own position unless the run names another: a scripted session's fixes (a
// scenario's default), a fixed place, or none.
std::shared_ptr<services::LocationService> location() {
    using namespace services;
    const std::string choice = Settings::get("location", "browser");
    if (choice == "browser") return std::make_shared<BrowserLocation>();
    if (choice == "scripted") return std::make_shared<ScriptedLocation>();
    if (choice.rfind("fixed:", 0) == 0) return FixedLocation::fromSetting(std::string_view(choice).substr(6));
    if (choice == "off") return std::make_shared<UnavailableLocation>(UnavailableLocation::switchedOff());
    return std::make_shared<UnavailableLocation>(UnavailableLocation::misconfigured(
        "--location '" + choice + "' is none of browser, scripted, fixed:LAT,LON[,ACCURACY], off in the browser"));
}

// The street map's tiles as --tiles names them, as on Linux; the offline basemap's data is fetched
// from the site when the map first needs it.
std::shared_ptr<services::StreetMapService> streetMap() {
    using namespace services;
    UrlTileOptions options;
    options.attribution = Settings::get("tiles-attribution");
    options.cacheBytes = std::stoull(Settings::get("tiles-cache-mb", "200")) << 20;  // checked at start-up
    return makeTileSource(Settings::get("tiles", "offline"),
                          engine::DataFolders::join(engine::DataFolders::persistent(), "map-tiles"), options,
                          makeWebOfflineMap);
}

// The phone's microphone, unless a scripted session plays (its tone, as headless) or the run names
// another. Where the browser gives none, the recording goes on silent and the HUD says so.
std::string microphoneChoice() { return Settings::get("microphone", Settings::has("scenario") ? "tone" : "browser"); }

std::shared_ptr<services::Microphone> microphone() {
    const std::string choice = microphoneChoice();
    if (choice == "browser")
        return std::make_shared<services::BrowserMicrophone>(
            [] { ConstantsEvent::dispatchHUDMessage(Manifest::Sprite::notification_nomicrophone()); });
    if (choice == "tone") return std::make_shared<services::ToneMicrophone>();
    return std::make_shared<services::NoMicrophone>();
}

// The browser grants what its own devices need (a refusal is said by the HUD that asked).
std::shared_ptr<services::Permissions> permissions() {
    using services::BrowserPermissions;
    std::vector<BrowserPermissions::Kind> fromBrowser;
    if (microphoneChoice() == "browser") fromBrowser.push_back(BrowserPermissions::Kind::Microphone);
    if (Settings::get("camera", "browser") == "browser") fromBrowser.push_back(BrowserPermissions::Kind::Camera);
    if (Settings::get("location", "browser") == "browser") fromBrowser.push_back(BrowserPermissions::Kind::Geolocation);
    return std::make_shared<BrowserPermissions>(Settings::get("deny"), fromBrowser);
}

std::optional<long long> forcedFreeMegabytes() {
    if (auto text = Settings::find("free-mb")) return std::stoll(*text);  // checked at start-up
    return std::nullopt;
}

// The phone's own cameras unless the run names the rendered place (--camera world) or no selfie
// camera (--front-camera none). Where the browser has no camera the rendered place films instead;
// where the user refuses it, the HUD says how to allow it.
std::shared_ptr<services::CameraDevice> camera(services::CameraFacing facing) {
    using namespace services;
    const bool back = facing == CameraFacing::BACK;
    const std::string choice = Settings::get(back ? "camera" : "front-camera", "browser");  // checked at start-up
    // The rendered place films from wherever the AR session puts the phone.
    const auto place = [] { return std::make_shared<WorldCamera>([] { return Services::arSession().cameraPose(); }); };
    if (choice == "world") return place();
    if (choice == "none") return std::make_shared<NoCameraDevice>(facing);
    return std::make_shared<BrowserCamera>(facing, back ? BrowserCamera::Fallback(place) : nullptr, [facing] {
        host::noticeOnTheHud(Manifest::Sprite::notification_nocamera(),
                             [facing] { return !Services::camera(facing).isAvailable(); });
    });
}

// The back camera's own light where the browser's camera films; else as a desktop has none.
std::shared_ptr<services::Torch> torch(const std::shared_ptr<services::CameraDevice>& backCamera) {
    auto browserCamera = std::dynamic_pointer_cast<services::BrowserCamera>(backCamera);
    if (!browserCamera) return std::make_shared<services::DesktopTorch>();
    return std::make_shared<services::BrowserTorch>([weak = std::weak_ptr<services::BrowserCamera>(browserCamera)] {
        auto camera = weak.lock();
        return camera ? camera->stream() : 0;
    });
}

}  // namespace

void bindWebServices() {
    using namespace services;
    // Bound in dependency order, as on Linux: shutdown releases the newest first.
    Services::bind<HttpClient>(std::make_shared<FetchHttpClient>());
    Services::bind<LocationService>(location());
    Services::bind<StreetMapService>(streetMap());
    Services::bind<PlaceNames>(std::make_shared<GazetteerPlaceNames>(GazetteerPlaceNames::openDefault()));
    const std::shared_ptr<CameraDevice> backCamera = camera(CameraFacing::BACK);
    Services::bind<CameraDevice>(backCamera, static_cast<int>(CameraFacing::BACK));
    Services::bind<CameraDevice>(camera(CameraFacing::FRONT), static_cast<int>(CameraFacing::FRONT));
    // Tracking follows the camera's feed; the view turns with the phone where it says how it is held.
    auto orientation = std::make_shared<OrientationArSession>(
        std::make_shared<CameraArSession>([] { return &Services::camera(CameraFacing::BACK); }));
    // --ar: WebXR's immersive AR (six degrees of freedom) where the browser offers it, falling back
    // to the orientation when it is not offered, refused or ends.
    if (const std::string ar = Settings::get("ar", "auto"); ar == "orientation") {
        engine::Log::info("AR session: the view follows the device's orientation (--ar orientation)");
        Services::bind<ArSession>(orientation);
    } else {
        Services::bind<ArSession>(std::make_shared<WebXrArSession>(orientation, ar == "xr"));
    }
    Services::bind<Microphone>(microphone());
    Services::bind<RecorderFactory>(std::make_shared<BrowserRecorderFactory>());

    // The gallery is a folder in the page's lasting storage; picks go to the browser's file chooser
    // (--pick answers them without asking), and what is saved is handed to the user as well.
    std::string galleryRoot = Settings::get("gallery-dir");
    if (galleryRoot.empty()) galleryRoot = GalleryFiles::defaultRoot();
    Services::bind<Permissions>(permissions());
    std::shared_ptr<ImagePicker> picker = std::make_shared<BrowserFilePicker>();
    if (!Settings::get("pick").empty()) picker = std::make_shared<ScriptedPicker>(Settings::get("pick"));
    auto gallery = std::make_shared<FolderGallery>(galleryRoot, picker);
    gallery->onSaved([](const std::string& path, const std::vector<uint8_t>& bytes, const char*) {
        SavedFileHandOver::handOver(path, bytes);
    });
    Services::bind<Gallery>(gallery);
    Services::bind<DiskSpace>(std::make_shared<BrowserDiskSpace>(forcedFreeMegabytes()));
    Services::bind<Torch>(torch(backCamera));
    Services::bind<Browser>(std::make_shared<PageBrowser>());
    Services::bind<Analytics>(std::make_shared<JsonLinesAnalytics>(
        engine::DataFolders::join(engine::DataFolders::persistent(), "analytics.jsonl")));
    Services::bind<SocialSdk>(std::make_shared<LocalSocialSdk>());
}

}  // namespace host
