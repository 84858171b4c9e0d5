/*
 * Runs one file-chooser request against the desktop portal on a worker thread. PortalPicker::pick
 * starts the worker, which gives itself a GLib main context and runs choose: connect to the bus,
 * subscribe to the Response signal, call OpenFile, then iterate the context until onResponse has
 * filled a Response. The Outcome decides whether the worker posts the path to the main thread,
 * only logs, or posts a task that passes the pick to the fallback. The picker and its worker share
 * the open and stop flags through a shared_ptr, so both flags outlive the picker.
 */
#include "services/gallery/linux/PortalPicker.h"

#include <gio/gio.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/LogQuote.h"
#include "engine/core/MainThread.h"

namespace services {
namespace {

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* FILE_CHOOSER = "org.freedesktop.portal.FileChooser";
constexpr const char* REQUEST = "org.freedesktop.portal.Request";
// Bounds the wait for the reply to OpenFile, which carries only the request handle. The time the
// user takes to choose is not limited by it.
constexpr int CALL_TIMEOUT_MS = 10000;
constexpr unsigned POLL_MS = 200;
// The portal's response codes.
constexpr guint32 RESPONSE_OK = 0, RESPONSE_CANCELLED = 1;

// Takes over the error: the text is copied out before the GError is freed, so the caller must not
// use or free it afterwards.
std::string messageOf(GError* error) {
    std::string text = error ? engine::quoteForLog(error->message) : "unknown error";
    if (error) g_error_free(error);
    return text;
}

// The chooser's filter for a MIME type: one named filter of MIME patterns.
GVariant* filters(const std::string& mimeType) {
    GVariantBuilder patterns;
    g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
    constexpr guint32 MIME = 1;
    const bool any = mimeType.empty() || mimeType == "image/*";
    for (const char* type : {"image/png", "image/jpeg"})
        if (any || mimeType == type) g_variant_builder_add(&patterns, "(us)", MIME, type);
    if (!any && mimeType != "image/png" && mimeType != "image/jpeg")
        g_variant_builder_add(&patterns, "(us)", MIME, mimeType.c_str());
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa(us))"));
    g_variant_builder_add(&list, "(s@a(us))", "Images", g_variant_builder_end(&patterns));
    return g_variant_builder_end(&list);
}

// Filled by onResponse and read by choose. Both run on the worker thread, since GDBus delivers a
// signal in the context that was the thread's default at subscription, so no lock is needed.
struct Response {
    bool arrived = false;
    guint32 code = 2;
    std::string uri;
};

void onResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer data) {
    auto* response = static_cast<Response*>(data);
    // A signal of another shape is ignored and the wait goes on. g_variant_get below needs the
    // types to match its format string.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response->code, &results);
    const gchar** uris = nullptr;
    // The "^a&s" format allocates only the array, while the strings still belong to results. So
    // the URI is copied before results is released, and g_free on the array is enough.
    if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris && uris[0]) response->uri = uris[0];
    g_free(uris);
    g_variant_unref(results);
    response->arrived = true;
}

// Failed and NoPortal send the pick on to the fallback. Cancelled and Unusable end it, because the
// user has already had a chooser and answered it.
enum class Outcome { Chosen, Cancelled, Unusable, Failed, NoPortal };

// The whole conversation, on the worker's own main context. path: the chosen file.
Outcome choose(const std::string& address, const std::string& title, const std::string& mimeType,
               const std::string& token, const std::atomic<bool>& stop, std::string& path, std::string& why) {
    // GLib wants this to be null at the start of each call that may set it. That holds because a
    // failed step hands it to messageOf and no later step uses it again.
    GError* error = nullptr;
    std::string where = address;
    if (where.empty()) {
        gchar* session = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!session) {
            why = "no session bus: " + messageOf(error);
            return Outcome::NoPortal;
        }
        where = session;
        g_free(session);
    }
    // A connection of its own rather than the process's shared one, so it can be closed at the end
    // without disturbing other users of the bus. The message bus flag makes it register with the
    // bus and get the unique name that the request path is built from.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        where.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        why = "cannot reach the session bus: " + messageOf(error);
        return Outcome::NoPortal;
    }
    // Listening before the call: a quick portal may answer before the call's reply is read.
    Response response;
    std::string request = PortalPicker::requestPath(g_dbus_connection_get_unique_name(bus), token);
    guint subscription = g_dbus_connection_signal_subscribe(bus, nullptr, REQUEST, "Response", request.c_str(), nullptr,
                                                            G_DBUS_SIGNAL_FLAGS_NONE, onResponse, &response, nullptr);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    // The same token went into requestPath above, which is how the path of the request is known
    // before the portal has replied.
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
    g_variant_builder_add(&options, "{sv}", "filters", filters(mimeType));
    // g_variant_new consumes the options builder and the call takes the floating parameters, so
    // neither is released here, even when the call fails.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, PORTAL, PORTAL_PATH, FILE_CHOOSER, "OpenFile", g_variant_new("(ssa{sv})", "", title.c_str(), &options),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, &error);
    Outcome outcome = Outcome::Failed;
    if (!reply) {
        why = "the portal did not take the call: " + messageOf(error);
        outcome = Outcome::NoPortal;
    } else {
        // Points into reply, so it is copied into request before reply is released.
        const gchar* handle = nullptr;
        g_variant_get(reply, "(&o)", &handle);
        if (request != handle) {  // an older portal picks its own path
            g_dbus_connection_signal_unsubscribe(bus, subscription);
            request = handle;
            // The new id replaces the old one, so the unsubscribe at the end drops the
            // subscription that is in force.
            subscription =
                g_dbus_connection_signal_subscribe(bus, nullptr, REQUEST, "Response", request.c_str(), nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, onResponse, &response, nullptr);
        }
        g_variant_unref(reply);
        GMainContext* context = g_main_context_get_thread_default();
        // The iteration below blocks until something happens. This timer wakes it every 200 ms, so
        // a set stop flag is noticed even when the bus is silent.
        GSource* tick = g_timeout_source_new(POLL_MS);
        g_source_set_callback(
            tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
        g_source_attach(tick, context);
        while (!response.arrived && !stop && !g_dbus_connection_is_closed(bus)) g_main_context_iteration(context, TRUE);
        g_source_destroy(tick);
        g_source_unref(tick);
        if (!response.arrived) {
            // The outcome stays Failed in both cases. After a stop the worker returns before using
            // it; after a lost bus the pick goes to the fallback.
            why = stop ? "the app is closing" : "the session bus went away";
        } else if (response.code == RESPONSE_CANCELLED) {
            outcome = Outcome::Cancelled;
        } else if (response.code != RESPONSE_OK) {
            why = "the chooser ended without a choice (response " + std::to_string(response.code) + ")";
        } else if (gchar* file = g_filename_from_uri(response.uri.c_str(), nullptr, nullptr)) {
            path = file;
            g_free(file);
            outcome = Outcome::Chosen;
        } else {
            // A URI with another scheme ends here, and so does an OK response that carried no URI.
            why = "the answer is no local file: " + engine::quoteForLog(response.uri);
            outcome = Outcome::Unusable;
        }
    }
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return outcome;
}

}  // namespace

// The leading colon goes and dots become underscores, as neither may stand in an object path. For
// ":1.42" and token "t1" the result is "/org/freedesktop/portal/desktop/request/1_42/t1".
std::string PortalPicker::requestPath(const std::string& uniqueName, const std::string& token) {
    std::string sender = uniqueName.empty() || uniqueName[0] != ':' ? uniqueName : uniqueName.substr(1);
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(PORTAL_PATH) + "/request/" + sender + "/" + token;
}

PortalPicker::PortalPicker(std::shared_ptr<ImagePicker> fallback, std::string busAddress)
    : _fallback(std::move(fallback)), _busAddress(std::move(busAddress)) {}

// The detached worker reads stop through its own reference to Shared, ends its wait at the next
// tick and then posts nothing.
PortalPicker::~PortalPicker() {
    _shared->stop = true;
    // The chooser belongs to the user; the app does not wait for it on exit.
    if (_chooser.joinable()) _chooser.detach();
}

void PortalPicker::pick(const std::string& title, const std::string& mimeType, Answer answer) {
    // The exchange tests and sets the flag in one step. The worker clears it once its conversation
    // is over.
    if (_shared->open.exchange(true)) {
        engine::Log::info("Gallery: a file chooser is already open");
        return;
    }
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (_chooser.joinable()) _chooser.join();  // the previous chooser has ended
    // Process id and counter keep tokens apart: the second pick of process 4321 uses
    // "ormaline4321_2". Letters, digits and underscores are all that an object path element may
    // hold.
    const std::string token = "ormaline" + std::to_string(::getpid()) + "_" + std::to_string(++_requests);
    // Weak, so that neither the worker nor its posted task keeps the fallback alive after this
    // picker is gone.
    std::weak_ptr<ImagePicker> fallback = _fallback;
    _chooser = std::thread(
        [address = _busAddress, title, mimeType, token, answer = std::move(answer), shared = _shared, fallback] {
            GMainContext* context = g_main_context_new();
            g_main_context_push_thread_default(context);
            std::string path, why;
            const Outcome outcome = choose(address, title, mimeType, token, shared->stop, path, why);
            // Runs whatever is still queued on the context before it is released.
            while (g_main_context_iteration(context, FALSE)) {}
            g_main_context_pop_thread_default(context);
            g_main_context_unref(context);
            // Cleared before anything is posted, so a new pick made from inside the answer is not
            // ignored.
            shared->open = false;
            if (shared->stop) return;
            switch (outcome) {
                case Outcome::Chosen:
                    engine::MainThread::post([answer, path] {
                        engine::Log::info("Gallery: picked " + path);
                        answer(path);
                    });
                    break;
                case Outcome::Cancelled: engine::Log::info("Gallery: no picture chosen"); break;
                case Outcome::Unusable:
                    engine::Log::error("Gallery: no picture from the file chooser portal: " + why);
                    break;
                case Outcome::Failed:
                case Outcome::NoPortal:
                    // A portal that is there but cannot show a chooser is as good as none.
                    engine::MainThread::post([answer, why, fallback, title, mimeType, shared, outcome] {
                        if (outcome == Outcome::Failed)
                            engine::Log::error("Gallery: the file chooser portal failed: " + why);
                        else engine::Log::info("Gallery: no file chooser portal (" + why + ")");
                        // Checked again because the picker may have been destroyed between the
                        // post and this task.
                        if (shared->stop) return;
                        if (auto next = fallback.lock()) next->pick(title, mimeType, answer);
                    });
                    break;
            }
        });
}

}  // namespace services
