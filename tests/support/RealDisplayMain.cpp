// main() of the tests that need a real X server: starts an Xvfb of its own (no window manager),
// runs the tests on it through Qt's xcb platform, and ends that Xvfb by its pid. Listing the
// tests (CTest's discovery) needs no display. A session bus of its own carries the
// accessibility bus, as a desktop session's does.
#include "common/HandOver.h"
#include "support/PrivateBus.h"
#include "support/RealDisplay.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

bool g_available = false;
QString g_reason;
bool g_accessibility = false;
QString g_accessibilityReason = QStringLiteral("no real X server");

// The session bus for the tests, and on it the accessibility bus: at-spi2-core's launcher,
// started by the bus when asked for the accessibility bus's address (Qt's bridge only looks
// for a launcher that runs). The launcher and the bus it starts end with this session bus.
std::unique_ptr<TestSupport::PrivateBus> startAccessibilityBus()
{
    auto bus = std::make_unique<TestSupport::PrivateBus>();
    if (!bus->isRunning()) {
        g_accessibilityReason = QStringLiteral("no session bus: ") + bus->error();
        return bus;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    QDBusConnection connection = bus->connect(QStringLiteral("accessibility-start"));
    const QDBusMessage reply =
        connection.call(QDBusMessage::createMethodCall(
                            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                        QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        g_accessibilityReason =
            QStringLiteral("no accessibility bus (at-spi2-core's bus launcher): ") +
            reply.errorMessage();
        return bus;
    }
    g_accessibility = true;
    g_accessibilityReason.clear();
    return bus;
}

} // namespace

namespace RealDisplay {

bool available()
{
    return g_available;
}

QString unavailableReason()
{
    return g_reason;
}

bool accessibilityBus()
{
    return g_accessibility;
}

QString accessibilityUnavailableReason()
{
    return g_accessibilityReason;
}

bool required()
{
    return !qEnvironmentVariableIsEmpty("VEXMAR_REQUIRE_XVFB");
}

bool click(int globalX, int globalY, int button)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_test_id);
    bool done = false;
    if (extension && extension->present) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root,
                            static_cast<int16_t>(globalX), static_cast<int16_t>(globalY), 0);
        xcb_test_fake_input(connection, XCB_BUTTON_PRESS, static_cast<uint8_t>(button),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, static_cast<uint8_t>(button),
                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // A round trip: the server has taken the input before this returns.
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        done = true;
    }
    xcb_disconnect(connection);
    return done;
}

} // namespace RealDisplay

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    auto server = std::make_unique<XvfbServer>();
    if (server->start()) {
        qputenv("DISPLAY", server->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        g_available = true;
    } else {
        g_reason = QStringLiteral("no real X server for these tests: ") + server->error();
        if (RealDisplay::required()) {
            std::fprintf(stderr, "%s\n", qPrintable(g_reason));
            return 1;
        }
        // The tests skip; the application still needs a platform to be made.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt's bridge to the accessibility bus, on without a screen reader that would ask for it.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    int code = 0;
    {
        QApplication app(argc, argv);
        HandOverHub::install();
        // Before any widget: the bridge connects at the first one, to the bus then named.
        std::unique_ptr<TestSupport::PrivateBus> bus;
        if (g_available)
            bus = startAccessibilityBus();
        code = RUN_ALL_TESTS();
    }
    server->stop();
    return code;
}
