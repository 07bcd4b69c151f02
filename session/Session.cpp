// The engine of one run of the program, assembled without widgets.
#include "session/Session.h"

#include "iplist/ListFile.h"
#include "iplist/ListText.h"
#include "lookup/DnsWalk.h"
#include "lookup/SystemResolverBackend.h"
#include "ping/LinuxIcmpEcho.h"
#include "ping/RunController.h"
#include "trace/TraceEngine.h"

Session::Session(QObject *parent)
    : Session(systemEchoOpener(), std::make_shared<SystemResolverBackend>(), parent)
{}

Session::Session(EchoOpener openEcho, std::shared_ptr<ResolverBackend> resolver, QObject *parent)
    : QObject(parent)
{
    m_ping = new RunController(m_hosts, m_gate, openEcho, this);
    m_lookups = new DnsWalk(m_hosts, resolver, this);
    m_trace = new TraceEngine(
        resolver, openEcho, [ping = m_ping] { return ping->params(); }, this);
}

// The children go first (they hold the list and the gate by reference); QObject would delete
// them only after the members.
Session::~Session()
{
    delete m_trace;
    delete m_lookups;
    delete m_ping;
}

PingParams &Session::params()
{
    return m_ping->params();
}

void Session::setPreferIPv6(bool prefer)
{
    if (prefer == m_preferIPv6)
        return;
    m_preferIPv6 = prefer;
    m_ping->setPreferIPv6(prefer);
    m_lookups->setPreferIPv6(prefer);
    m_trace->setPreferIPv6(prefer);
    Q_EMIT preferIPv6Changed(prefer);
}

void Session::setListText(const QStringList &lines)
{
    ParseInput(lines, m_hosts);
}

bool Session::loadListFile(const QString &path, QString *error)
{
    const std::optional<QStringList> lines = ListFile::read(path, error);
    if (!lines)
        return false;
    setListText(*lines);
    return true;
}
