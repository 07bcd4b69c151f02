// The visit rules: scripted outcomes against Status, Time, Percent, image and requests sent.
#include "ping/PingVisit.h"
#include "iplist/HostTableModel.h"
#include "support/ScriptedEcho.h"

#include <gtest/gtest.h>

namespace {

const QString Target = QStringLiteral("10.0.0.1");
const QString Other = QStringLiteral("10.9.9.9");

struct VisitCase
{
    const char *name = "";
    QList<EchoStep> script;
    int per = 4;
    int perBad = 1;
    int statusLimit = 70;
    QString ipNumber = Target;
    QString statusBefore;
    int stopAfter = 0; // the stop request is set once this many requests were sent
    QString status;
    QString time;
    int percent = 0;
    int image = 0;
    int requests = 0;
};

void PrintTo(const VisitCase &c, std::ostream *os)
{
    *os << c.name;
}

VisitCase visit(const char *name, QList<EchoStep> script, QString status, QString time, int percent,
                int image, int requests)
{
    VisitCase c;
    c.name = name;
    c.script = std::move(script);
    c.status = std::move(status);
    c.time = std::move(time);
    c.percent = percent;
    c.image = image;
    c.requests = requests;
    return c;
}

VisitCase with(VisitCase c, const std::function<void(VisitCase &)> &change)
{
    change(c);
    return c;
}

const QString TimedOut = QStringLiteral("Request timed out");
const QString Ok = QStringLiteral(" OK ");
const QString NoTime = QStringLiteral("----");
constexpr int Bad = HostTableModel::BadImage;
constexpr int Good = HostTableModel::GoodImage;

class Visit : public ::testing::TestWithParam<VisitCase>
{};

TEST_P(Visit, SumsUpTheRequests)
{
    const VisitCase &c = GetParam();
    ScriptedNetwork network;
    network.script(c.ipNumber, c.script);
    const std::unique_ptr<IcmpEcho> echo = network.opener()();
    echo->SetTarget(c.ipNumber);

    TIPadr entry;
    entry.IPNumber = c.ipNumber;
    entry.Status = c.statusBefore;
    PingParams params;
    params.Per = c.per;
    params.PerBad = c.perBad;
    params.StatusLimit = c.statusLimit;
    QString replyAddress;
    const int percent = PingVisit(*echo, entry, params, replyAddress, [&] {
        return c.stopAfter > 0 && network.requests() >= c.stopAfter;
    });

    EXPECT_EQ(entry.Status, c.status);
    EXPECT_EQ(entry.Time, c.time);
    EXPECT_EQ(percent, c.percent);
    EXPECT_EQ(visitImage(percent, c.statusLimit), c.image);
    EXPECT_EQ(network.requests(), c.requests);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Visit,
    ::testing::Values(
        visit("host down: two requests", {lost(), lost(), lost(), lost()}, TimedOut, NoTime, 0, Bad,
              2),
        visit("all answered: the integer average", {reply(10), reply(20), reply(30), reply(41)}, Ok,
              QStringLiteral("25"), 100, Good, 4),
        visit("lost, then three answered", {lost(), reply(10), reply(12), reply(14)},
              QStringLiteral("75 %"), QStringLiteral("12"), 75, Good, 4),
        with(visit("75 % at a limit of 75 is good", {lost(), reply(10), reply(10), reply(10)},
                   QStringLiteral("75 %"), QStringLiteral("10"), 75, Good, 4),
             [](VisitCase &c) { c.statusLimit = 75; }),
        visit("lost, answered, lost: ends after the third", {lost(), reply(9), lost(), reply(9)},
              QStringLiteral("33 %"), QStringLiteral("9"), 33, Bad, 3),
        with(visit("a mismatched reply's time is summed, not divided",
                   {reply(10), reply(30, Other)}, QStringLiteral("50 %"), QStringLiteral("40"), 50,
                   Bad, 2),
             [](VisitCase &c) { c.per = 2; }),
        visit("a mismatched reply counts towards the bad limit",
              {reply(5, Other), lost(), reply(5)}, TimedOut, NoTime, 0, Bad, 2),
        with(visit("a name as IPNumber never matches; Status stays empty",
                   {reply(5, Target), reply(5, Target), reply(5, Target), reply(5, Target)},
                   QString(), NoTime, 0, Bad, 4),
             [](VisitCase &c) { c.ipNumber = QStringLiteral("hostname"); }),
        with(visit("all mismatched keeps the status of the claim",
                   {reply(5, Other), reply(5, Other)}, Ok, NoTime, 0, Bad, 2),
             [](VisitCase &c) {
                 c.per = 2;
                 c.statusBefore = QStringLiteral(" OK ");
             }),
        with(visit("PerBad at Per: every request is sent", {lost(), lost(), lost()}, TimedOut,
                   NoTime, 0, Bad, 3),
             [](VisitCase &c) {
                 c.per = 3;
                 c.perBad = 3;
             }),
        with(visit("Per 1 answered", {reply(7)}, Ok, QStringLiteral("7"), 100, Good, 1),
             [](VisitCase &c) { c.per = 1; }),
        with(visit("Per 1 failed with its own text", {lost(11003)},
                   QStringLiteral("Destination host unreachable"), NoTime, 0, Bad, 1),
             [](VisitCase &c) { c.per = 1; }),
        with(visit("Per 0 typed: one request", {reply(7)}, Ok, QStringLiteral("7"), 100, Good, 1),
             [](VisitCase &c) { c.per = 0; }),
        with(visit("stop after the first reply", {reply(12), reply(99)}, Ok, QStringLiteral("12"),
                   100, Good, 1),
             [](VisitCase &c) { c.stopAfter = 1; })),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

} // namespace
