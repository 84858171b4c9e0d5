#pragma once
// The one place where each device service is bound to a backend. The host binds the Linux
// backends chosen by its flags; tests bind fakes. An accessor whose service was never bound
// binds that service's Linux backend with the current settings.
#include <functional>
#include <memory>
#include <vector>

namespace services {

class LocationService;
class HttpClient;
class StreetMapService;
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
};

template <class T> std::shared_ptr<T>& Services::slot(int key) {
    static std::shared_ptr<T> slots[4];
    return slots[static_cast<unsigned>(key) % 4];
}

template <class T> void Services::bind(std::shared_ptr<T> service, int key) {
    slot<T>(key) = std::move(service);
    onBind([key] { slot<T>(key).reset(); });
}

template <class T> T* Services::bound(int key) { return slot<T>(key).get(); }

}  // namespace services
