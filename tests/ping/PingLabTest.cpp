// One "1 x Ping" pass of a pool of workers with the real echo facility over loopback and
// lab hosts: every row gets the status, time and image its host's behaviour gives, on each
// kind of ICMP socket the client namespace allows; the same over the hosts' IPv6 twins.
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "netlab/NetLab.h"
#include "ping/LinuxIcmpEcho.h"
#include "ping/RunController.h"

#include <gtest/gtest.h>

namespace {

// Short enough to keep the pass short; the lab answers in well under a millisecond.
constexpr int TimeOutMs = 300;

// What a row must show after the pass. An empty time means "a whole number of ms".
struct RowResult
{
    const char *status;
    const char *time;
    int image;
};

const RowResult ok{" OK ", "", HostTableModel::GoodImage};
const RowResult repliesFromElsewhere{"", "----", HostTableModel::BadImage};

QString line(const char *name, const char *key)
{
    return QString::fromLatin1(name) + QStringLiteral(" = ") + NetLab::value(key);
}

// An IPv6 address as eight groups of four upper-case digits.
QString fullForm(const IpAddress &address)
{
    QStringList groups;
    const IpAddress::Bytes6 &bytes = address.toIPv6();
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        groups << QStringLiteral("%1").arg(bytes[i] << 8 | bytes[i + 1], 4, 16, QLatin1Char('0'));
    return groups.join(u':').toUpper();
}

class PingLab : public ::testing::Test
{
protected:
    void SetUp() override { VEXMAR_REQUIRE_LAB(); }

    // The list, one line per host, and what each host's row must show.
    struct Host
    {
        QString line;
        RowResult result;
    };

    QList<Host> hosts() const
    {
        return {
            {QStringLiteral("; the lab and loopback"), {"", "", HostTableModel::NoImage}},
            {QStringLiteral("localhost = 127.0.0.1 ; this computer"), ok},
            {QStringLiteral("127.0.0.2"), ok},
            {QStringLiteral("lo = 127.3.2.1"), ok},
            {line("target", "TARGET"), ok},
            {line("far", "FAR"), ok},
            {line("silent", "SILENT"), {"Request timed out", "----", HostTableModel::BadImage}},
            {line("lossy", "LOSSY"), {"50 %", "", HostTableModel::BadImage}},
            {line("refuse", "UNREACHABLE"),
             {"Destination host unreachable", "----", HostTableModel::BadImage}},
            // Its replies come from another address: every one counts bad, no time, and the
            // status stays what it was (empty after the parse).
            {line("masq", "MASQ"), repliesFromElsewhere},
            // A name is pinged at the address it resolves to, and its replies come from there.
            {NetLab::value("NAME_TARGET"), ok},
            {QStringLiteral("masq by name = ") + NetLab::value("NAME_MASQ"), repliesFromElsewhere},
        };
    }

    // The IPv6 twins of the hosts above, with their names pinged at their IPv6 addresses.
    QList<Host> hosts6() const
    {
        return {
            {QStringLiteral("; the lab and loopback over IPv6"), {"", "", HostTableModel::NoImage}},
            {QStringLiteral("localhost = ::1 ; this computer"), ok},
            {QStringLiteral("0:0:0:0:0:0:0:1"), ok},
            {line("target", "TARGET_6"), ok},
            // The host's own address, written otherwise than its replies' source.
            {QStringLiteral("target in full = ") +
                 fullForm(IpAddress::fromText(NetLab::value("TARGET_6"))),
             ok},
            {line("far", "FAR_6"), ok},
            {line("silent", "SILENT_6"), {"Request timed out", "----", HostTableModel::BadImage}},
            {line("lossy", "LOSSY_6"), {"50 %", "", HostTableModel::BadImage}},
            {line("refuse", "UNREACHABLE_6"),
             {"Destination host unreachable", "----", HostTableModel::BadImage}},
            {line("masq", "MASQ_6"), repliesFromElsewhere},
            {NetLab::value("NAME_TARGET"), ok},
            {QStringLiteral("masq by name = ") + NetLab::value("NAME_MASQ"), repliesFromElsewhere},
            {NetLab::value("NAME_V6ONLY"), ok},
        };
    }

    void expectOnePass(const QList<Host> &list, bool preferIPv6);
};

void PingLab::expectOnePass(const QList<Host> &list, bool preferIPv6)
{
    QStringList lines;
    for (const Host &host : list)
        lines << host.line;

    QList<IcmpSocketKind> kinds{IcmpSocketKind::Raw};
    if (!NetLab::rawClient())
        kinds.prepend(IcmpSocketKind::Datagram);
    for (const IcmpSocketKind kind : kinds) {
        SCOPED_TRACE(kind == IcmpSocketKind::Raw ? "raw sockets" : "datagram sockets");
        HostList hosts;
        HostTableModel model(hosts);
        ParseInput(lines, hosts);
        CommandGate gate;
        RunController run(hosts, gate, echoOpener(kind));
        run.refreshTimer().stop();
        run.RxSpinEdit_TimeOutChange(TimeOutMs);
        run.RxSpinEdit_PerChange(4);
        run.RxSpinEdit_PerBadChange(2);
        run.RxSpinEdit_ThreadsChange(4);
        run.setPreferIPv6(preferIPv6);

        run.startOnce();
        EXPECT_EQ(run.liveWorkers(), 4);
        ASSERT_TRUE(TestSupport::pumpUntil([&] { return run.liveWorkers() == 0; }, 20000));
        run.Timer_RefreshTimer();
        EXPECT_TRUE(run.isIdle());
        EXPECT_EQ(run.visitCount(), hosts.hostCount());

        for (int row = 0; row < list.size(); ++row) {
            const RowResult &want = list[row].result;
            SCOPED_TRACE(list[row].line.toStdString());
            EXPECT_EQ(model.rowText(row, HostTableModel::StatusColumn).toStdString(), want.status);
            const QString time = model.rowText(row, HostTableModel::TimeColumn);
            if (want.image != HostTableModel::NoImage && *want.time == '\0') {
                bool number = false;
                const int ms = time.toInt(&number);
                EXPECT_TRUE(number && ms >= 0 && ms < TimeOutMs) << time.toStdString();
            } else {
                EXPECT_EQ(time.toStdString(), want.time);
            }
            EXPECT_EQ(model.rowImage(row), want.image);
            EXPECT_EQ(model.rowStateImage(row), HostTableModel::NoImage);
            EXPECT_EQ(hosts.entry(row + 1).Busy, want.image == HostTableModel::NoImage);
        }
    }
}

TEST_F(PingLab, OnePassGivesEveryRowItsHostsResult)
{
    expectOnePass(hosts(), false);
}

TEST_F(PingLab, OnePassOverIPv6HostsGivesTheSameResults)
{
    expectOnePass(hosts6(), true);
}

} // namespace
