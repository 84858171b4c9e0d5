// Picks through the desktop's file chooser portal, against a stand-in portal on a private bus: the
// chosen file, a cancelled chooser, and the fallback where no portal answers.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/core/Log.h"
#include "services/gallery/linux/DesktopPicker.h"
#include "services/gallery/linux/DroppedFilePicker.h"
#include "services/gallery/linux/PortalPicker.h"
#include "support/BusStandIn.h"
#include "support/Frames.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"

using namespace services;
using namespace std::chrono_literals;
using testing_support::BusStandIn;
using testing_support::PrivateBus;

namespace {

template <class F> bool runFramesUntil(F done, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        testing_support::runFrame();
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// The portal's FileChooser: OpenFile returns the request the options' token names, then answers
// on it with the response given, as a real portal does once the user closes its chooser.
class PortalStandIn {
public:
    PortalStandIn(const std::string& address, guint32 response, std::string uri)
        : _bus(address, "org.freedesktop.portal.Desktop"), _response(response), _uri(std::move(uri)) {
        _bus.serve("/org/freedesktop/portal/desktop", XML,
                   [this](const std::string&, const std::string&, const std::string& method, GVariant* args,
                          GDBusMethodInvocation* call) {
                       if (method != "OpenFile") return;
                       const gchar *parent = nullptr, *title = nullptr;
                       GVariant* options = nullptr;
                       g_variant_get(args, "(&s&s@a{sv})", &parent, &title, &options);
                       const gchar* token = "t";
                       g_variant_lookup(options, "handle_token", "&s", &token);
                       _title = title;
                       _hadFilters = g_variant_lookup_value(options, "filters", G_VARIANT_TYPE("a(sa(us))")) != nullptr;
                       std::string sender = g_dbus_method_invocation_get_sender(call);
                       const std::string request = PortalPicker::requestPath(sender, token);
                       g_variant_unref(options);
                       g_dbus_method_invocation_return_value(call, g_variant_new("(o)", request.c_str()));
                       GVariantBuilder results;
                       g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
                       if (_response == 0) {
                           const gchar* uris[] = {_uri.c_str(), nullptr};
                           g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
                       }
                       _bus.emit(request, "org.freedesktop.portal.Request", "Response",
                                 g_variant_new("(ua{sv})", _response, &results));
                       ++_calls;
                   });
    }
    bool ready() const { return _bus.ready(); }
    int calls() const { return _calls; }
    std::string title() {
        std::string t;
        _bus.run([&] { t = _title; });
        return t;
    }
    bool hadFilters() const { return _hadFilters; }

private:
    static constexpr const char* XML =
        "<node><interface name='org.freedesktop.portal.FileChooser'>"
        "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
        "</interface></node>";
    BusStandIn _bus;
    guint32 _response;
    std::string _uri;
    std::string _title;
    std::atomic<bool> _hadFilters{false};
    std::atomic<int> _calls{0};
};

// Counts the picks that reach it.
class CountingPicker : public ImagePicker {
public:
    int picks = 0;
    void pick(const std::string&, const std::string&, Answer) override { ++picks; }
};

}  // namespace

TEST(PortalPicker, TheChosenFileOfThePortalIsTheAnswerAndACancelAnswersNothing) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon (Debian dbus) must be installed";
    const std::string data = ORMALINE_TEST_DATA;
    struct Case {
        guint32 response;
        std::string uri;
        std::optional<std::string> answer;
    };
    for (const Case& c : {Case{0, "file://" + data + "/astronaut.png", data + "/astronaut.png"},
                          Case{0, "file://" + data + "/my%20photo.png", data + "/my photo.png"},
                          Case{1, "", std::nullopt}, Case{0, "https://example.com/a.png", std::nullopt}}) {
        SCOPED_TRACE(std::to_string(c.response) + " " + c.uri);
        PortalStandIn portal(bus.address(), c.response, c.uri);
        ASSERT_TRUE(portal.ready());
        auto fallback = std::make_shared<CountingPicker>();
        PortalPicker picker(fallback, bus.address());
        std::optional<std::string> answer;
        picker.pick("Choose a photo", "image/*", [&](const std::string& path) { answer = path; });
        ASSERT_TRUE(runFramesUntil([&] { return portal.calls() == 1; }));
        runFramesUntil([&] { return answer.has_value(); }, c.answer ? 20s : 300ms);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(portal.title(), "Choose a photo");
        EXPECT_TRUE(portal.hadFilters());
        EXPECT_EQ(fallback->picks, 0) << "a portal that answers is the chooser";
    }
}

TEST(PortalPicker, WithoutAPortalThePickGoesToTheFallback) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    auto log = engine::CaptureLogSink::attach();
    auto fallback = std::make_shared<CountingPicker>();
    PortalPicker picker(fallback, bus.address());
    picker.pick("Choose a photo", "image/*", [](const std::string&) {});
    ASSERT_TRUE(runFramesUntil([&] { return fallback->picks == 1; }));
    EXPECT_TRUE(log->contains("Gallery: no file chooser portal"));
}

TEST(DesktopPicker, WithNoPortalAndNoZenityTheUserIsAskedToDropAPictureAndTheDropAnswers) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    testing_support::TempDir empty;
    setenv("PATH", empty.path().c_str(), 1);  // no zenity
    int asked = 0;
    auto picker = desktopPicker([&] { ++asked; }, bus.address());
    std::optional<std::string> answer;
    picker->pick("Choose a photo", "image/*", [&](const std::string& path) { answer = path; });
    ASSERT_TRUE(runFramesUntil([&] { return asked == 1; }));
    EXPECT_TRUE(DroppedFilePicker::offerDroppedFile("/tmp/dropped.png"));
    EXPECT_EQ(answer, "/tmp/dropped.png");
}

TEST(PortalPicker, TheRequestPathFollowsTheSendersName) {
    EXPECT_EQ(PortalPicker::requestPath(":1.42", "tok"), "/org/freedesktop/portal/desktop/request/1_42/tok");
}
