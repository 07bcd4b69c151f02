// One request to the desktop, run on a worker thread of its own.
#include "app/TVlaknoExecute.h"

#include "app/ShellOpener.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QThread>

TVlaknoExecute::TVlaknoExecute(const QString &target, QPlainTextEdit *log)
    : Target(target), m_log(log)
{}

void TVlaknoExecute::ShowOpenStart()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (m_log)
        m_log->appendPlainText(QStringLiteral("Start ... ") + Target);
}

void TVlaknoExecute::ShowOpenStop()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (m_log)
        m_log->appendPlainText(QStringLiteral("Stop  ... ") + Target);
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
