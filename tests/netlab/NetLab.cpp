// The network lab as a test sees it.
#include "NetLab.h"

#include <QProcess>

#include <arpa/inet.h>

namespace NetLab {

namespace {

// Feeds the script to the nft tool on its standard input ("-f -"); true only if the tool starts,
// finishes in time and exits normally with code 0.
bool nft(const QByteArray &script)
{
    QProcess nft;
    nft.start(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")});
    if (!nft.waitForStarted(5000))
        return false;
    nft.write(script);
    // nft reads up to end of input, so without this close it would keep waiting and the wait below
    // would time out.
    nft.closeWriteChannel();
    return nft.waitForFinished(10000) && nft.exitStatus() == QProcess::NormalExit &&
           nft.exitCode() == 0;
}

} // namespace

ReplyDrop::ReplyDrop(const char *table, const char *key) : m_table(table), m_key(key) {}

ReplyDrop::~ReplyDrop()
{
    off();
}

bool ReplyDrop::on()
{
    // The rule sits in a table of its own, so off() can remove everything with one delete.
    m_on = nft("table ip " + m_table +
               " {\n chain input {\n  type filter hook input priority -10;\n  ip saddr " +
               value(m_key).toLatin1() + " icmp type echo-reply drop\n }\n}\n");
    return m_on;
}

bool ReplyDrop::off()
{
    if (!m_on)
        return true;
    // A failed delete leaves m_on true, so a later off() or the destructor tries again.
    m_on = !nft("delete table ip " + m_table + '\n');
    return !m_on;
}

RouteSwap::~RouteSwap()
{
    off();
}

bool RouteSwap::through(const char *routerKey)
{
    QProcess ip;
    // "replace" overwrites the existing route, so the same command serves both on() and off().
    ip.start(QStringLiteral("ip"), {QStringLiteral("-n"), value("NS_ROUTER1"),
                                    QStringLiteral("route"), QStringLiteral("replace"),
                                    value("SWAPPED_NET"), QStringLiteral("via"), value(routerKey)});
    return ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit &&
           ip.exitCode() == 0;
}

bool RouteSwap::on()
{
    m_on = through("ROUTER_Y");
    return m_on;
}

bool RouteSwap::off()
{
    if (!m_on)
        return true;
    m_on = !through("ROUTER_X");
    return !m_on;
}

// An empty result means the lab can be used.
QString unavailableReason()
{
    const QString why = qEnvironmentVariable("VEXMAR_LAB_UNAVAILABLE");
    if (!why.isEmpty())
        return why;
    if (qEnvironmentVariableIsEmpty("VEXMAR_LAB_CLIENT") ||
        qEnvironmentVariableIsEmpty("VEXMAR_LAB_TARGET"))
        return QStringLiteral("not started by tests/netlab/run-in-lab.sh");
    return {};
}

// An unset variable fails the running test without stopping it, and the caller gets an empty
// string.
QString value(const char *key)
{
    const QByteArray name = QByteArray("VEXMAR_LAB_") + key;
    const QString text = qEnvironmentVariable(name.constData());
    if (text.isEmpty())
        ADD_FAILURE() << name.constData() << " is not set";
    return text;
}

quint32 address(const char *key)
{
    in_addr ip{};
    if (inet_pton(AF_INET, value(key).toLatin1().constData(), &ip) != 1)
        ADD_FAILURE() << "VEXMAR_LAB_" << key << " is not an IPv4 address";
    return ntohl(ip.s_addr);
}

bool rawClient()
{
    return qEnvironmentVariable("VEXMAR_LAB_CLIENT") == QLatin1String("raw");
}

} // namespace NetLab
