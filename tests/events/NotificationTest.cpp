// Notifications of host changes: what they say, and what a notification service on a private
// session bus receives.
#include "events/DesktopNotifier.h"
#include "support/PrivateBus.h"
#include "support/RowName.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

HostEvent change(const QString &name, const QString &number, HostState to,
                 const QString &status = QStringLiteral("Request timed out"))
{
    return HostEvent{1000, {name, number, 0},
                     name, number,
                     {},   to == HostState::Up ? HostState::Down : HostState::Up,
                     to,   status};
}

HostEvent route(int hop, const QString &to, const QString &destination = QStringLiteral("far"))
{
    return HostEvent::routeChange(1000, destination, QStringLiteral("198.18.3.10"), hop,
                                  QStringLiteral("198.18.9.2"), to);
}

HostEvents downs(int count)
{
    HostEvents events;
    for (int i = 1; i <= count; ++i)
        events << change(QStringLiteral("h%1").arg(i), QStringLiteral("198.18.1.%1").arg(i),
                         HostState::Down);
    return events;
}

struct TextRow
{
    std::string name;
    HostEvents events;
    bool markup;
    QString summary;
    QString body;
    QString category;
};

class Text : public ::testing::TestWithParam<TextRow>
{};

TEST_P(Text, SaysWhatChanged)
{
    const TextRow &row = GetParam();
    const NotificationText text = NotificationText::of(row.events, row.markup);
    EXPECT_EQ(text.summary.toStdString(), row.summary.toStdString());
    EXPECT_EQ(text.body.toStdString(), row.body.toStdString());
    EXPECT_EQ(text.category.toStdString(), row.category.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Events, Text,
    ::testing::Values(
        TextRow{"one host down",
                {change(QStringLiteral("web"), QStringLiteral("198.18.1.10"), HostState::Down)},
                false,
                QStringLiteral("web (198.18.1.10) is down"),
                QStringLiteral("Request timed out"),
                QStringLiteral("network.disconnected")},
        TextRow{"one host up again, named by its number only",
                {change(QStringLiteral("198.18.1.10"), QStringLiteral("198.18.1.10"), HostState::Up,
                        QStringLiteral(" OK "))},
                false,
                QStringLiteral("198.18.1.10 is up again"),
                QStringLiteral("OK"),
                QStringLiteral("network.connected")},
        TextRow{"markup in a host text is escaped where the body reads markup",
                {change(QStringLiteral("<b>x</b>&"), QStringLiteral("198.18.1.10"), HostState::Down,
                        QStringLiteral("<i>"))},
                true,
                QStringLiteral("<b>x</b>& (198.18.1.10) is down"),
                QStringLiteral("&lt;i&gt;"),
                QStringLiteral("network.disconnected")},
        TextRow{"two hosts in one pass", downs(2), false, QStringLiteral("2 hosts down"),
                QStringLiteral("h1 (198.18.1.1): down\nh2 (198.18.1.2): down"),
                QStringLiteral("network")},
        TextRow{
            "many hosts name the first five and count the rest",
            downs(7) << change(QStringLiteral("u"), QStringLiteral("198.18.2.1"), HostState::Up),
            false, QStringLiteral("7 hosts down, 1 host up again"),
            QStringLiteral("h1 (198.18.1.1): down\nh2 (198.18.1.2): down\nh3 (198.18.1.3): "
                           "down\nh4 (198.18.1.4): down\nh5 (198.18.1.5): down\nand 3 more"),
            QStringLiteral("network")},
        TextRow{"a long name and status are cut to a readable length",
                {change(QString(180000, u'n'), QStringLiteral("198.18.1.10"), HostState::Down,
                        QString(5000, u's'))},
                false,
                QString(79, u'n') + QChar(0x2026) + QStringLiteral(" is down"),
                QString(159, u's') + QChar(0x2026),
                QStringLiteral("network.disconnected")},
        TextRow{"a cut name is escaped after the cut",
                {change(QString(78, u'n') + QStringLiteral("<>"), QStringLiteral("198.18.1.10"),
                        HostState::Down),
                 change(QStringLiteral("b"), QStringLiteral("198.18.1.11"), HostState::Down)},
                true,
                QStringLiteral("2 hosts down"),
                QString(78, u'n') + QStringLiteral("&lt;") + QChar(0x2026) +
                    QStringLiteral(": down\nb (198.18.1.11): down"),
                QStringLiteral("network")},
        TextRow{"a route's change",
                {route(2, QStringLiteral("198.18.10.2"))},
                false,
                QStringLiteral("Route to far (198.18.3.10) changed"),
                QStringLiteral("Hop 2 now answers from 198.18.10.2 (was 198.18.9.2)"),
                QStringLiteral("network")},
        TextRow{"a round that changed two hops, its destination escaped",
                {route(2, QStringLiteral("198.18.10.2"), QStringLiteral("<far>")),
                 route(3, QStringLiteral("198.18.11.2"), QStringLiteral("<far>"))},
                true,
                QStringLiteral("Route to <far> (198.18.3.10) changed"),
                QStringLiteral("Hop 2 now answers from 198.18.10.2 (was 198.18.9.2)\nHop 3 now "
                               "answers from 198.18.11.2 (was 198.18.9.2)"),
                QStringLiteral("network")}),
    TestSupport::NamedRow());

struct ChangeRow
{
    std::string name;
    HostEvent event;
    QString change;
    QString status;
};

class Change : public ::testing::TestWithParam<ChangeRow>
{};

TEST_P(Change, AsTheEventsTabShowsIt)
{
    EXPECT_EQ(EventText::change(GetParam().event).toStdString(), GetParam().change.toStdString());
    EXPECT_EQ(EventText::status(GetParam().event).toStdString(), GetParam().status.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Change,
    ::testing::Values(ChangeRow{"down",
                                change(QStringLiteral("web"), QStringLiteral("198.18.1.10"),
                                       HostState::Down, QStringLiteral(" Request timed out ")),
                                QStringLiteral("Up \u2192 Down"),
                                QStringLiteral("Request timed out")},
                      ChangeRow{"a first state",
                                [] {
                                    HostEvent first =
                                        change(QStringLiteral("web"), QStringLiteral("198.18.1.10"),
                                               HostState::Up, QStringLiteral("OK"));
                                    first.from = HostState::Unknown;
                                    return first;
                                }(),
                                QStringLiteral("Up"), QStringLiteral("OK")},
                      ChangeRow{"a route", route(4, QStringLiteral("198.18.10.2")),
                                QStringLiteral("Hop 4: 198.18.9.2 \u2192 198.18.10.2"),
                                QStringLiteral("Route changed")}),
    TestSupport::NamedRow());

struct CutRow
{
    std::string name;
    QString text;
    qsizetype most;
    QString cut;
};

void PrintTo(const CutRow &row, std::ostream *os)
{
    *os << row.name;
}

class Cut : public ::testing::TestWithParam<CutRow>
{};

TEST_P(Cut, KeepsAtMostSoManyCharactersWithTheMarker)
{
    const CutRow &row = GetParam();
    const QString cut = EventText::cut(row.text, row.most, QStringLiteral("[cut]"));
    EXPECT_EQ(cut.toStdString(), row.cut.toStdString());
    EXPECT_LE(cut.size(), qMax<qsizetype>(row.most, 5));
}

const QString Clef = QString::fromUcs4(U"\U0001D11E"); // two halves in UTF-16

INSTANTIATE_TEST_SUITE_P(
    Table, Cut,
    ::testing::Values(
        CutRow{"a short text stays", QStringLiteral("abc"), 8, QStringLiteral("abc")},
        CutRow{"a text of the bound stays", QStringLiteral("abcdefgh"), 8,
               QStringLiteral("abcdefgh")},
        CutRow{"one more is cut", QStringLiteral("abcdefghi"), 8, QStringLiteral("abc[cut]")},
        CutRow{"a character of two halves is not cut in two",
               QStringLiteral("ab") + Clef + QStringLiteral("vwxyz"), 8, QStringLiteral("ab[cut]")},
        CutRow{"a bound below the marker gives the marker", QStringLiteral("abcdefghi"), 3,
               QStringLiteral("[cut]")}),
    TestSupport::NamedRow());

class Bus : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString(); }
    TestSupport::PrivateBus bus;
};

TEST_F(Bus, ABatchIsOneNotificationHoweverManyHostsItHolds)
{
    TestSupport::NotificationService service(bus);
    ASSERT_TRUE(service.isRegistered());
    DesktopNotifier notifier(bus.connect(QStringLiteral("program")));
    notifier.notify(downs(65536));
    notifier.notify({change(QStringLiteral("web"), QStringLiteral("198.18.1.10"), HostState::Up,
                            QStringLiteral(" OK "))});
    notifier.notify({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.shownCount() == 2; }, 5000));
    ASSERT_EQ(service.received.size(), 2);
    const TestSupport::ReceivedNotification &many = service.received[0];
    EXPECT_EQ(many.appName, QStringLiteral("Vexmar"));
    EXPECT_EQ(many.summary, QStringLiteral("65536 hosts down"));
    EXPECT_TRUE(many.body.endsWith(QStringLiteral("and 65531 more")));
    EXPECT_EQ(many.icon, QStringLiteral("network-error"));
    EXPECT_EQ(many.hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(many.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("invalid.vexmar.Vexmar"));
    EXPECT_EQ(many.timeout, -1);
    EXPECT_EQ(service.received[1].summary, QStringLiteral("web (198.18.1.10) is up again"));
    EXPECT_EQ(service.received[1].hints.value(QStringLiteral("category")).toString(),
              QStringLiteral("network.connected"));
}

TEST_F(Bus, AHostTextReachesAServerWithoutMarkupAsItIs)
{
    TestSupport::NotificationService service(bus, {QStringLiteral("body")});
    ASSERT_TRUE(service.isRegistered());
    DesktopNotifier notifier(bus.connect(QStringLiteral("program")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.capabilitiesKnown(); }, 5000));
    EXPECT_FALSE(notifier.bodyMarkup());
    notifier.notify({change(QStringLiteral("a<b>&c"), QStringLiteral("198.18.1.10"),
                            HostState::Down, QStringLiteral("<i>x</i>"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.received.size() == 1; }, 5000));
    EXPECT_EQ(service.received[0].body, QStringLiteral("<i>x</i>"));
}

TEST_F(Bus, NoServiceOnTheBusShowsNothingAndHoldsNothingUp)
{
    DesktopNotifier notifier(bus.connect(QStringLiteral("program")));
    notifier.notify(downs(1));
    EXPECT_EQ(notifier.sentCount(), 1);
    QTest::qWait(100);
    EXPECT_EQ(notifier.shownCount(), 0);
}

TEST(NoBus, ANotifierWithoutABusDoesNothing)
{
    DesktopNotifier notifier(QDBusConnection(QStringLiteral("not connected")));
    notifier.notify(downs(3));
    EXPECT_EQ(notifier.sentCount(), 0);
}

} // namespace
