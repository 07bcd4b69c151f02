// The history of a run, assembled.
#include "history/History.h"

#include <QFileInfo>
#include <QStandardPaths>

History::History(HostList &hosts, QObject *parent) : History(hosts, HistoryStore::Options(), parent)
{}

History::History(HostList &hosts, HistoryStore::Options options, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_store(std::move(options)), m_recorder(hosts, m_store)
{}

History::~History() = default;

void History::setPath(const QString &path)
{
    m_store.setPath(path);
    m_reader.setPath(path);
}

void History::applySettings(const HistorySettings &settings)
{
    m_recorder.setEnabled(settings.keep);
    m_store.setLimitBytes(qint64(settings.limitMb) << 20);
}

QString History::pathFor(const QString &settingsFile, bool portable)
{
    if (portable)
        return QFileInfo(settingsFile).absolutePath() + u'/' + QLatin1String(FileName);
    const QString data = userDataDir();
    return data.isEmpty() ? QString() : data + QLatin1String(FileName);
}

QString History::userDataDir()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/vexmar/");
}
