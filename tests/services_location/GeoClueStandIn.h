/*
 * Serves a GeoClue2 manager and one client object on a bus and plays the service's side of a
 * location session. Settings the client writes land in a map that the accessors read back, so a
 * test can check what was asked for. Each moveTo() publishes a new Location object, shifts the
 * current path to the previous one and, if the client has started, emits LocationUpdated. A move
 * made before Start is remembered and announced when Start arrives. One mutex covers the settings,
 * the two paths and the started flag, because bus handlers and test code both use them.
 */
#pragma once
// A stand-in GeoClue2 on a test's private bus: the manager hands out one client, the client
// takes its settings, and once started announces each location the test moves it to, as the
// real service does (a new Location object, then LocationUpdated with the old and new paths).
#include <map>
#include <mutex>
#include <string>

#include "support/BusStandIn.h"

namespace testing_support {

// The bus handlers capture this, so the object has to stay at one address for as long as the bus
// can call them.
class GeoClueStandIn {
public:
    static constexpr const char* CLIENT_PATH = "/org/freedesktop/GeoClue2/Client/1";

    explicit GeoClueStandIn(const std::string& address) : _bus(address, "org.freedesktop.GeoClue2") {
        // Both methods return the same path, so two callers would share one client, with its
        // settings and its started flag.
        _bus.serve("/org/freedesktop/GeoClue2/Manager", MANAGER_XML,
                   [](const std::string&, const std::string&, const std::string& method, GVariant*,
                      GDBusMethodInvocation* call) {
                       if (method == "GetClient" || method == "CreateClient")
                           g_dbus_method_invocation_return_value(call, g_variant_new("(o)", CLIENT_PATH));
                   });
        _bus.serve(
            CLIENT_PATH, CLIENT_XML,
            [this](const std::string&, const std::string&, const std::string& method, GVariant*,
                   GDBusMethodInvocation* call) {
                {
                    std::lock_guard lock(_mutex);
                    // CLIENT_XML declares just Start and Stop, so a call that is not Start is a
                    // Stop and clears the flag.
                    _started = method == "Start";
                    if (method == "Start") ++_starts;
                }
                // Neither method has an out argument, so the reply is empty. It goes out before
                // announce(), which puts the signal after the answer to Start.
                g_dbus_method_invocation_return_value(call, nullptr);
                // Without a move there is no Location object to name yet; the first moveTo() will
                // announce instead.
                if (method == "Start" && _count > 0) announce();
            },
            [this](const std::string&, const std::string& name) -> GVariant* {
                std::lock_guard lock(_mutex);
                // Location and Active come from the fields; other names are looked up among the
                // values the client wrote, and one it never wrote gives null.
                if (name == "Location") return g_variant_new_object_path(_location.c_str());
                if (name == "Active") return g_variant_new_boolean(_started);
                auto it = _set.find(name);
                return it == _set.end() ? nullptr : g_variant_ref(it->second);
            },
            [this](const std::string&, const std::string& name, GVariant* value) {
                std::lock_guard lock(_mutex);
                // The map owns one reference per value, so the old one is released before the new
                // one takes its place. Types are not checked here but when text() or number()
                // reads the value.
                if (auto it = _set.find(name); it != _set.end()) g_variant_unref(it->second);
                _set[name] = g_variant_ref(value);
                return true;
            });
    }
    ~GeoClueStandIn() {
        for (auto& [name, value] : _set) g_variant_unref(value);
    }

    bool ready() const { return _bus.ready(); }

    // The device is now here; a started client hears of it.
    void moveTo(double latitude, double longitude, double accuracy, unsigned long long seconds) {
        // The counter gives each move a path of its own: the first ends in /Location/1, the second
        // in /Location/2. Older objects keep the values they were served with, as the getter
        // captures them by copy.
        const std::string path = std::string(CLIENT_PATH) + "/Location/" + std::to_string(++_count);
        // The object is served before _location names it, so a client that follows the path finds
        // it there.
        _bus.serve(path, LOCATION_XML, {}, [=](const std::string&, const std::string& name) -> GVariant* {
            if (name == "Latitude") return g_variant_new_double(latitude);
            if (name == "Longitude") return g_variant_new_double(longitude);
            if (name == "Accuracy") return g_variant_new_double(accuracy);
            // The lowest finite double, GeoClue's way of saying that the altitude is unknown.
            if (name == "Altitude") return g_variant_new_double(-1.7976931348623157e308);
            if (name == "Timestamp") return g_variant_new("(tt)", static_cast<guint64>(seconds), guint64{0});
            return nullptr;
        });
        bool started;
        {
            // The flag is copied out here because announce() locks the same mutex, which is not
            // recursive: calling it inside this block would deadlock.
            std::lock_guard lock(_mutex);
            _previous = _location;
            _location = path;
            started = _started;
        }
        if (started) announce();
    }

    // What the client asked for.
    std::string desktopId() const { return text("DesktopId"); }
    unsigned distanceThreshold() const { return number("DistanceThreshold"); }
    unsigned accuracyLevel() const { return number("RequestedAccuracyLevel"); }
    bool started() const {
        std::lock_guard lock(_mutex);
        return _started;
    }

private:
    void announce() {
        std::string previous, location;
        {
            // Both paths are copied under one lock so that they belong to the same move; the
            // signal is then sent with the mutex free. After the first move the pair is "/" and
            // .../Location/1.
            std::lock_guard lock(_mutex);
            previous = _previous;
            location = _location;
        }
        _bus.emit(CLIENT_PATH, "org.freedesktop.GeoClue2.Client", "LocationUpdated",
                  g_variant_new("(oo)", previous.c_str(), location.c_str()));
    }
    // Gives an empty string when the client never wrote the property or wrote another type. The
    // result is copied while the lock still keeps the variant alive.
    std::string text(const char* name) const {
        std::lock_guard lock(_mutex);
        auto it = _set.find(name);
        return it == _set.end() || !g_variant_is_of_type(it->second, G_VARIANT_TYPE_STRING)
                   ? ""
                   : g_variant_get_string(it->second, nullptr);
    }
    // Like text(), but for unsigned values: 0 stands both for a written 0 and for a property that
    // is absent or of another type.
    unsigned number(const char* name) const {
        std::lock_guard lock(_mutex);
        auto it = _set.find(name);
        return it == _set.end() || !g_variant_is_of_type(it->second, G_VARIANT_TYPE_UINT32)
                   ? 0
                   : g_variant_get_uint32(it->second);
    }

    static constexpr const char* MANAGER_XML =
        "<node><interface name='org.freedesktop.GeoClue2.Manager'>"
        "<method name='GetClient'><arg name='client' type='o' direction='out'/></method>"
        "<method name='CreateClient'><arg name='client' type='o' direction='out'/></method>"
        "</interface></node>";
    // The types here have to agree with the accessors: DesktopId is read as a string, the
    // threshold and accuracy level as 32-bit unsigned.
    static constexpr const char* CLIENT_XML =
        "<node><interface name='org.freedesktop.GeoClue2.Client'>"
        "<property name='Location' type='o' access='read'/>"
        "<property name='DistanceThreshold' type='u' access='readwrite'/>"
        "<property name='TimeThreshold' type='u' access='readwrite'/>"
        "<property name='DesktopId' type='s' access='readwrite'/>"
        "<property name='RequestedAccuracyLevel' type='u' access='readwrite'/>"
        "<property name='Active' type='b' access='read'/>"
        "<method name='Start'/><method name='Stop'/>"
        "<signal name='LocationUpdated'><arg name='old' type='o'/><arg name='new' type='o'/></signal>"
        "</interface></node>";
    static constexpr const char* LOCATION_XML =
        "<node><interface name='org.freedesktop.GeoClue2.Location'>"
        "<property name='Latitude' type='d' access='read'/><property name='Longitude' type='d' access='read'/>"
        "<property name='Accuracy' type='d' access='read'/><property name='Altitude' type='d' access='read'/>"
        "<property name='Speed' type='d' access='read'/><property name='Heading' type='d' access='read'/>"
        "<property name='Description' type='s' access='read'/>"
        "<property name='Timestamp' type='(tt)' access='read'/>"
        "</interface></node>";

    BusStandIn _bus;
    // Mutable so that the const accessors can lock it.
    mutable std::mutex _mutex;
    std::map<std::string, GVariant*> _set;
    // "/" is a valid object path, which an empty string is not, so Location can be read and
    // announced before there is a real one.
    std::string _location = "/", _previous = "/";
    bool _started = false;
    int _starts = 0;
    int _count = 0;
};

}  // namespace testing_support
