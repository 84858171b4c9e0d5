/*
 * Listens to GeoClue2 over D-Bus on a worker thread, so that slow bus calls never hold up a frame.
 * The worker connects, obtains a client object, sets it up, starts it and then runs its own main
 * context until it is told to stop or the service vanishes. It never touches State itself: fixes
 * and failures are posted to the main thread, where they apply only if their session is still the
 * current one. Control, shared by both threads, carries the stop request and tells whether the
 * worker may still be held up in connecting.
 */
#include "services/location/linux/GeoClueLocation.h"

#include <gio/gio.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"

namespace services {
namespace {

constexpr const char* SERVICE = "org.freedesktop.GeoClue2";
constexpr const char* MANAGER_PATH = "/org/freedesktop/GeoClue2/Manager";
constexpr const char* MANAGER = "org.freedesktop.GeoClue2.Manager";
constexpr const char* CLIENT = "org.freedesktop.GeoClue2.Client";
constexpr const char* LOCATION = "org.freedesktop.GeoClue2.Location";
constexpr const char* PROPERTIES = "org.freedesktop.DBus.Properties";
// Bounds each call made through call(), so a silent service holds the worker for at most 5 seconds
// a call.
constexpr int CALL_TIMEOUT_MS = 5000;
constexpr unsigned POLL_MS = 200;  // how long stop() may wait for the worker
// GeoClue2's accuracy levels.
constexpr unsigned LEVEL_CITY = 4, LEVEL_STREET = 6, LEVEL_EXACT = 8;
// GeoClue2 gives this altitude when it knows none.
constexpr double UNKNOWN_ALTITUDE = -1.7e308;

// The bounds are inclusive: 100 m asks for the exact level, 500 m for street and 1500 m for city.
unsigned accuracyLevel(float metres) {
    if (metres <= 100) return LEVEL_EXACT;
    if (metres <= 1000) return LEVEL_STREET;
    return LEVEL_CITY;
}

// Takes over the error and frees it, so the caller must not use it afterwards.
std::string messageOf(GError* error) {
    std::string text = error ? engine::quoteForLog(error->message) : "unknown error";
    if (error) g_error_free(error);
    return text;
}

// One call on the worker's connection; null, with the reason in why, when it fails.
GVariant* call(GDBusConnection* bus, const char* path, const char* iface, const char* method, GVariant* args,
               const char* replyType, std::string& why) {
    GError* error = nullptr;
    // GLib treats a reply of another type than replyType as an error, so callers can unpack the
    // result without checking it; null accepts any type. The caller owns the reply and must unref
    // it, while floating args are consumed by the call.
    GVariant* reply = g_dbus_connection_call_sync(bus, SERVICE, path, iface, method, args,
                                                  replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &error);
    if (!reply) why = messageOf(error);
    return reply;
}

// The "v" in the format boxes the value as a variant, which the standard Set method expects, and
// takes over its floating reference. Only the arrival of the reply matters, so it is dropped.
bool setProperty(GDBusConnection* bus, const std::string& client, const char* name, GVariant* value, std::string& why) {
    GVariant* reply =
        call(bus, client.c_str(), PROPERTIES, "Set", g_variant_new("(ssv)", CLIENT, name, value), nullptr, why);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

double now() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// The fix at a Location object; false, with the reason, when it cannot be read.
bool readLocation(GDBusConnection* bus, const char* path, LocationFix& fix, std::string& why) {
    GVariant* reply = call(bus, path, PROPERTIES, "GetAll", g_variant_new("(s)", LOCATION), "(a{sv})", why);
    if (!reply) return false;
    GVariant* props = g_variant_get_child_value(reply, 0);
    // g_variant_lookup leaves its target alone when a key is missing or has another type, so these
    // starting values mark what the reply did not give.
    double latitude = NAN, longitude = NAN, accuracy = NAN, altitude = UNKNOWN_ALTITUDE;
    guint64 seconds = 0, micros = 0;
    g_variant_lookup(props, "Latitude", "d", &latitude);
    g_variant_lookup(props, "Longitude", "d", &longitude);
    g_variant_lookup(props, "Accuracy", "d", &accuracy);
    g_variant_lookup(props, "Altitude", "d", &altitude);
    g_variant_lookup(props, "Timestamp", "(tt)", &seconds, &micros);
    g_variant_unref(props);
    g_variant_unref(reply);
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 ||
        std::fabs(longitude) > 180) {
        why = "the location has no usable latitude and longitude";
        return false;
    }
    fix.latitude = latitude;
    fix.longitude = longitude;
    // The marker for an unknown altitude is itself a finite number, so isfinite alone would let it
    // through.
    fix.altitude = altitude > UNKNOWN_ALTITUDE && std::isfinite(altitude) ? altitude : 0;
    fix.horizontalAccuracy = std::isfinite(accuracy) && accuracy >= 0 ? static_cast<float>(accuracy) : 0;
    // Seconds 1700000000 with 250000 microseconds give 1700000000.25; with no timestamp, the time
    // of reading stands in.
    fix.timestamp = seconds != 0 ? static_cast<double>(seconds) + static_cast<double>(micros) * 1e-6 : now();
    return true;
}

// The worker: everything D-Bus happens here, on a main context of the worker's own.
class Listener {
public:
    using State = GeoClueLocation::State;
    using Control = GeoClueLocation::Control;

    Listener(std::weak_ptr<State> state, unsigned session, std::shared_ptr<Control> control)
        : _state(std::move(state)), _session(session), _control(std::move(control)) {}

    void run(const std::string& address, float accuracyMetres, float distanceMetres) {
        GMainContext* context = g_main_context_new();
        // Must come before connecting and subscribing: GLib delivers signal and name callbacks to
        // the context that is the thread's default when they are registered.
        g_main_context_push_thread_default(context);
        if (GDBusConnection* bus = connect(address)) {
            listen(bus, accuracyMetres, distanceMetres);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        // Whatever the connection still had queued for this context goes with it.
        while (g_main_context_iteration(context, FALSE)) {}
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

private:
    GDBusConnection* connect(const std::string& address) {
        GError* error = nullptr;
        std::string where = address;
        if (where.empty()) {
            gchar* system = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
            if (!system) {
                fail("GeoClue2: no system bus: " + messageOf(error));
                return nullptr;
            }
            where = system;
            g_free(system);
        }
        // A connection of the worker's own, not GLib's shared one, so run() can close it without
        // cutting off other users. The message bus flag makes GLib send the Hello a bus requires
        // before it accepts calls.
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            where.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!bus) fail("GeoClue2: cannot reach the bus at " + engine::quoteForLog(where) + ": " + messageOf(error));
        return bus;
    }

    void listen(GDBusConnection* bus, float accuracyMetres, float distanceMetres) {
        std::string why;
        GVariant* reply = call(bus, MANAGER_PATH, MANAGER, "GetClient", nullptr, "(o)", why);
        if (!reply) {
            fail("GeoClue2 is not available: " + why);
            return;
        }
        const gchar* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        // The "&o" format only borrows the text from the reply, so it is copied before the reply
        // is released.
        _client = path;
        g_variant_unref(reply);

        // The watch and the subscription come before Start, so an update sent right after it is
        // not missed. Both callbacks hold a raw pointer to this object and are removed at the end
        // of this method, while it still exists.
        const guint vanished = g_bus_watch_name_on_connection(bus, SERVICE, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                              &Listener::onVanished, this, nullptr);
        const guint updates =
            g_dbus_connection_signal_subscribe(bus, SERVICE, CLIENT, "LocationUpdated", _client.c_str(), nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, &Listener::onUpdated, this, nullptr);
        // The chain stops at the first call that fails, leaving its reason in why. Start comes
        // last because GeoClue2 needs the desktop id by then. The threshold is sent in whole
        // metres: 10.9 goes out as 10, and the filter in State then applies the exact distance.
        const bool started =
            setProperty(bus, _client, "DesktopId", g_variant_new_string(GeoClueLocation::DESKTOP_ID), why) &&
            setProperty(bus, _client, "DistanceThreshold",
                        g_variant_new_uint32(static_cast<guint32>(std::max(0.0f, distanceMetres))), why) &&
            setProperty(bus, _client, "RequestedAccuracyLevel", g_variant_new_uint32(accuracyLevel(accuracyMetres)),
                        why) &&
            (reply = call(bus, _client.c_str(), CLIENT, "Start", nullptr, nullptr, why)) != nullptr;
        if (!started) {
            fail("GeoClue2 refused to start: " + why);
        } else {
            g_variant_unref(reply);
            // Connecting is over, so joinWorker() now waits for this thread instead of detaching
            // it.
            _control->connecting = false;
            engine::Log::info("GeoClue2: listening for fixes");
            // The tick does no work: the iteration below blocks until something happens, and the
            // tick wakes it so that a stop request is noticed on a quiet bus.
            GSource* tick = g_timeout_source_new(POLL_MS);
            g_source_set_callback(
                tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
            g_source_attach(tick, g_main_context_get_thread_default());
            while (!_control->stop && !_lost) g_main_context_iteration(g_main_context_get_thread_default(), TRUE);
            g_source_destroy(tick);
            g_source_unref(tick);
            // When the service has vanished, its client object went with it and there is nothing
            // to stop.
            if (!_lost && (reply = call(bus, _client.c_str(), CLIENT, "Stop", nullptr, nullptr, why)))
                g_variant_unref(reply);
        }
        g_dbus_connection_signal_unsubscribe(bus, updates);
        g_bus_unwatch_name(vanished);
    }

    static void onUpdated(GDBusConnection* bus, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self) {
        auto* listener = static_cast<Listener*>(self);
        const gchar *old = nullptr, *now = nullptr;
        // g_variant_get needs the exact type, so a signal of another shape is dropped first.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oo)"))) return;
        g_variant_get(parameters, "(&o&o)", &old, &now);
        LocationFix fix;
        std::string why;
        if (!readLocation(bus, now, fix, why)) {
            engine::Log::error("GeoClue2: a location could not be read: " + why);
            return;
        }
        // A fix that the filter turns down still sets Running, since it shows that the source
        // works.
        listener->toMain([fix](State& s) {
            s.filter.offer(fix);
            s.status = LocationStatus::Running;
        });
    }

    static void onVanished(GDBusConnection*, const gchar*, gpointer self) {
        auto* listener = static_cast<Listener*>(self);
        if (listener->_lost) return;
        // Needs no lock: this callback and the loop in listen() that reads the flag both run on
        // the worker.
        listener->_lost = true;
        listener->fail("Lost GeoClue2");
    }

    void toMain(std::function<void(State&)> change) {
        // joinWorker() sets stop under the same mutex, so nothing is posted once it has done so,
        // even by a detached worker. Tasks queued earlier are caught by the session: posted in
        // session 1, they find 2 after stop() and change nothing.
        std::lock_guard lock(_control->mutex);
        if (_control->stop) return;
        engine::MainThread::post([state = _state, session = _session, change = std::move(change)] {
            if (auto s = state.lock(); s && s->session == session) change(*s);
        });
    }

    // Logs inside the posted task, so a worker that was told to stop stays silent. Clearing
    // connecting first lets joinWorker() wait for the thread, which has only its clean-up left.
    void fail(const std::string& reason) {
        _control->connecting = false;
        toMain([reason](State& s) {
            engine::Log::error(reason);
            s.status = LocationStatus::Failed;
        });
    }

    std::weak_ptr<State> _state;
    unsigned _session;
    std::shared_ptr<Control> _control;
    std::string _client;
    bool _lost = false;
};

}  // namespace

GeoClueLocation::GeoClueLocation(std::string busAddress) : _busAddress(std::move(busAddress)) {}

GeoClueLocation::~GeoClueLocation() { joinWorker(); }

void GeoClueLocation::start(float desiredAccuracyMetres, float updateDistanceMetres) {
    // A running service takes the new distance here and keeps its worker.
    _state->filter.distance(updateDistanceMetres);
    if (_state->status == LocationStatus::Running || _state->status == LocationStatus::Initializing) return;
    // A worker that failed has ended but is still joinable, and assigning a new thread over a
    // joinable one ends the program.
    joinWorker();
    _state->status = LocationStatus::Initializing;
    const unsigned session = ++_state->session;
    // Each worker gets a Control of its own: a detached one may still be reading the old, where
    // stop must remain set.
    _control = std::make_shared<Control>();
    // Captures copies and a weak pointer, never this, because a detached worker can outlive the
    // service.
    _worker = std::thread([address = _busAddress, state = std::weak_ptr<State>(_state), session, control = _control,
                           desiredAccuracyMetres, updateDistanceMetres] {
        Listener(state, session, control).run(address, desiredAccuracyMetres, updateDistanceMetres);
    });
}

void GeoClueLocation::stop() {
    joinWorker();
    // Raised after the worker was told to stop, so changes it had already queued no longer match.
    ++_state->session;
    _state->status = LocationStatus::Stopped;
}

void GeoClueLocation::joinWorker() {
    // Also covers a service never started, which has no Control to lock yet.
    if (!_worker.joinable()) return;
    {
        // The lock ends with this block, before the join: a worker waiting for it in toMain()
        // could otherwise never finish.
        std::lock_guard lock(_control->mutex);
        _control->stop = true;
    }
    // A bus that does not answer can hold a call for its whole time-out; nobody waits for that.
    // The worker holds only shared state and ends once it is through, reporting nothing.
    if (_control->connecting) _worker.detach();
    else _worker.join();
}

}  // namespace services
