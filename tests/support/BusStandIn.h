/*
 * Connects to a bus from a worker thread, claims a name there and then turns that thread's main
 * context until the object is destroyed. Registering objects, emitting signals and stopping all go
 * through run(), which hands a job to the worker and blocks until it is done. Incoming calls and
 * property accesses reach the static callbacks on the same thread, and these pass them to the
 * handlers given to serve(). Check ready() after construction, before serving anything.
 */
#pragma once
// A stand-in service on a D-Bus bus: one connection, its own main context on a thread of its own,
// objects registered from introspection XML and answered by a handler. Tests build the desktop
// services the app talks to (GeoClue2, the file chooser portal) on it.
#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class BusStandIn {
public:
    // (object path, interface, method, parameters, invocation): answer with
    // g_dbus_method_invocation_return_value / _return_dbus_error.
    using Method = std::function<void(const std::string&, const std::string&, const std::string&, GVariant*,
                                      GDBusMethodInvocation*)>;
    using Property = std::function<GVariant*(const std::string& path, const std::string& name)>;
    // A property written by a client: true when taken.
    using Setter = std::function<bool(const std::string& path, const std::string& name, GVariant* value)>;

    // Connects to the bus and takes the well-known name.
    BusStandIn(const std::string& address, const std::string& name) {
        _context = g_main_context_new();
        _thread = std::thread([this, address, name] {
            // Has to come before the connection and the registrations: GDBus delivers to the
            // context that is the thread's default at that time.
            g_main_context_push_thread_default(_context);
            GError* error = nullptr;
            _bus = g_dbus_connection_new_for_address_sync(
                address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            if (_bus) {
                GVariant* reply = g_dbus_connection_call_sync(
                    _bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                    g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
                    nullptr, &error);
                if (reply) {
                    g_variant_unref(reply);
                    // Stays false when the connection or the call fails. The loop below runs all
                    // the same, so the destructor stops the thread the same way in either case.
                    _ready = true;
                }
            }
            if (error) g_error_free(error);
            // Set after _ready, so the waiting constructor returns only once ready() has its final
            // value.
            _started = true;
            while (!_stop) g_main_context_iteration(_context, TRUE);
            // Objects go before the connection they are registered on.
            for (unsigned id : _registrations) g_dbus_connection_unregister_object(_bus, id);
            if (_bus) {
                g_dbus_connection_close_sync(_bus, nullptr, nullptr);
                g_object_unref(_bus);
            }
            // Dispatches what closing left in the queue, without blocking, while the context is
            // still this thread's default.
            while (g_main_context_iteration(_context, FALSE)) {}
            g_main_context_pop_thread_default(_context);
        });
        while (!_started) std::this_thread::yield();
    }

    ~BusStandIn() {
        // The worker sleeps inside a blocking iteration, so setting the flag directly might not
        // wake it; a job does, and the loop then sees the flag.
        run([this] { _stop = true; });
        _thread.join();
        // Freed after the join, when the worker has already unregistered the interfaces these
        // nodes describe.
        for (GDBusNodeInfo* node : _nodes) g_dbus_node_info_unref(node);
        g_main_context_unref(_context);
    }

    bool ready() const { return _ready; }

    // Registers every interface of the XML at path; calls go to method, property reads to property.
    void serve(const std::string& path, const std::string& xml, Method method, Property property = {},
               Setter setter = {}) {
        run([=, this] {
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
            if (!node) return;
            _nodes.push_back(node);
            // Allocated on its own so that the address given to GDBus stays put when the vector
            // grows.
            auto* handlers = new Handlers{method, property, setter};
            _handlers.emplace_back(handlers);
            // One table serves every registration, since what differs between them travels as user
            // data.
            static const GDBusInterfaceVTable table = {&BusStandIn::onCall, &BusStandIn::onGet, &BusStandIn::onSet, {}};
            for (GDBusInterfaceInfo** i = node->interfaces; i && *i; ++i)
                _registrations.push_back(
                    g_dbus_connection_register_object(_bus, path.c_str(), *i, &table, handlers, nullptr, nullptr));
        });
    }

    // Emits a signal from path (to every listener).
    void emit(const std::string& path, const std::string& iface, const std::string& name, GVariant* args) {
        // A new variant is floating. Taking a real reference here keeps it alive until the job has
        // run, which then drops that reference.
        g_variant_ref_sink(args);
        run([=, this] {
            g_dbus_connection_emit_signal(_bus, nullptr, path.c_str(), iface.c_str(), name.c_str(), args, nullptr);
            g_variant_unref(args);
        });
    }

    // Runs work on the stand-in's thread and waits for it.
    void run(std::function<void()> work) {
        std::atomic<bool> done{false};
        struct Job {
            std::function<void()> work;
            // Points into the caller's stack frame. That is valid because run() can't return
            // before the flag is set, and the job doesn't touch it afterwards.
            std::atomic<bool>* done;
        };
        auto* job = new Job{std::move(work), &done};
        g_main_context_invoke_full(
            _context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* j = static_cast<Job*>(data);
                j->work();
                *j->done = true;
                // Makes the job run once; GLib then calls the deleter below.
                return G_SOURCE_REMOVE;
            },
            job, [](gpointer data) { delete static_cast<Job*>(data); });
        while (!done) std::this_thread::yield();
    }

private:
    struct Handlers {
        Method method;
        Property property;
        Setter setter;
    };

    static void onCall(GDBusConnection*, const gchar*, const gchar* path, const gchar* iface, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        // The method handler has to answer the invocation, or the client waits until its call
        // times out.
        static_cast<Handlers*>(data)->method(path, iface, method, parameters, invocation);
    }
    static GVariant* onGet(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* name,
                           GError** error, gpointer data) {
        auto* h = static_cast<Handlers*>(data);
        GVariant* value = h->property ? h->property(path, name) : nullptr;
        // GDBus expects an error with every null value, so a missing handler and an unknown name
        // both reach the client as an unknown property.
        if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        return value;
    }

    static gboolean onSet(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* name,
                          GVariant* value, GError** error, gpointer data) {
        auto* h = static_cast<Handlers*>(data);
        // Without a setter, or when it refuses, the client gets a read-only error.
        if (h->setter && h->setter(path, name, value)) return TRUE;
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "cannot set %s", name);
        return FALSE;
    }

    GMainContext* _context = nullptr;
    GDBusConnection* _bus = nullptr;
    std::thread _thread;
    // Atomic because the worker and the calling threads both use them without a lock.
    std::atomic<bool> _started{false}, _stop{false}, _ready{false};
    // This list and the two below are filled only in jobs on the worker.
    std::vector<unsigned> _registrations;
    std::vector<GDBusNodeInfo*> _nodes;
    std::vector<std::unique_ptr<Handlers>> _handlers;
};

}  // namespace testing_support
