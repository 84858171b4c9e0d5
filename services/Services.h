#pragma once
// The one place where the product reaches each device service. Each host binds its platform's
// backends in one file of its own (the Linux hosts: host/LinuxServices.cpp); tests bind fakes.
// An accessor whose service nobody bound says so in one log line and answers with a neutral
// stand-in (no position, no camera, permission refused, no tiles, ...): nothing here knows a
// platform's backends.
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace services {

class LocationService;
class HttpClient;
class StreetMapService;
class PlaceNames;
class ArSession;
class CameraDevice;
class Microphone;
class Mp4Recorder;
struct RecorderSettings;
class Gallery;
class Permissions;
class Torch;
class DiskSpace;
class Browser;
class Analytics;
class SocialSdk;

enum class CameraFacing { BACK, FRONT };

class Services {
public:
    static LocationService& location();
    static HttpClient& http();
    static StreetMapService& map();
    static PlaceNames& places();
    static ArSession& arSession();
    static CameraDevice& camera(CameraFacing facing);
    static Microphone& microphone();
    static std::unique_ptr<Mp4Recorder> recorder(const RecorderSettings& settings);
    static Gallery& gallery();
    static Permissions& permissions();
    static Torch& torch();
    static DiskSpace& diskSpace();
    static Browser& browser();
    static Analytics& analytics();
    static SocialSdk& social();

    // Binding. A service with several instances (the two cameras) binds them under a key.
    template <class T> static void bind(std::shared_ptr<T> service, int key = 0);
    template <class T> static T* bound(int key = 0);
    // Releases every bound service, newest first (the host calls it before exit so that
    // worker threads stop while the rest of the app still exists).
    static void shutdown();

private:
    template <class T> static std::shared_ptr<T>& slot(int key);
    static void onBind(std::function<void()> release);
    // The bound service, else the neutral stand-in made from args, bound from then on so that the
    // log line comes once. what names the service and what the stand-in answers.
    template <class T, class Neutral, class... Args>
    static T& boundOrNeutral(const char* what, int key, Args&&... args);
    static void reportUnbound(const char* what);
};

// One table per service type, keyed by the binding key itself: no two keys or types share a slot.
template <class T> std::shared_ptr<T>& Services::slot(int key) {
    static std::map<int, std::shared_ptr<T>> slots;
    return slots[key];
}

template <class T> void Services::bind(std::shared_ptr<T> service, int key) {
    slot<T>(key) = std::move(service);
    onBind([key] { slot<T>(key).reset(); });
}

template <class T> T* Services::bound(int key) { return slot<T>(key).get(); }

template <class T, class Neutral, class... Args>
T& Services::boundOrNeutral(const char* what, int key, Args&&... args) {
    if (T* service = bound<T>(key)) return *service;
    reportUnbound(what);
    bind<T>(std::make_shared<Neutral>(std::forward<Args>(args)...), key);
    return *bound<T>(key);
}

}  // namespace services
