// One request to the desktop, run on a worker thread of its own.
#include "app/TVlaknoExecute.h"

#include "app/ShellOpener.h"

#include <QCoreApplication>
#include <QThread>

TVlaknoExecute::TVlaknoExecute(const QString &target, QObject *log) : Target(target), m_log(log) {}

void TVlaknoExecute::ShowOpenStart()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    appendToLog(QStringLiteral("Start ... ") + Target);
}

void TVlaknoExecute::ShowOpenStop()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    appendToLog(QStringLiteral("Stop  ... ") + Target);
}

void TVlaknoExecute::appendToLog(const QString &line)
{
    if (!m_log)
        return;
    const bool appended = QMetaObject::invokeMethod(m_log, "appendPlainText", Qt::DirectConnection,
                                                    Q_ARG(QString, line));
    Q_ASSERT(appended);
    Q_UNUSED(appended);
}

void TVlaknoExecute::body()
{
    while (!stopRequested()) {
        // A request that comes too late to be logged comes too late to be opened.
        if (!handOver([this] { ShowOpenStart(); }))
            return;
        const int code = OpenThroughShell(Target);
        Target += QStringLiteral(" code: ") + QString::number(code);
        handOver([this] { ShowOpenStop(); });
        requestStop();
    }
}
