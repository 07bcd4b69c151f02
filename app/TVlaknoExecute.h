// One request to the desktop to open a host's shares or web page, logged in the Output tab.
#pragma once

#include "common/WorkerThread.h"

#include <QPointer>
#include <QString>

// Threading contract: the body runs the desktop's opener on this worker's own thread, so the
// window stays live however long the desktop takes. The two log steps run on the window
// thread through handOver() while the worker waits; they read Target, which the worker writes
// only between them. Once the log pane is gone (the window closed) the steps do nothing, and
// once the program is ending they are dropped, so a worker still inside the opener at exit
// neither blocks the exit nor touches a freed window.
class TVlaknoExecute : public WorkerThread
{
public:
    // The lines go to log through its appendPlainText(QString) slot (the Output tab's pane);
    // log must live on the window thread. Taken as a plain object, the request needs no widgets.
    TVlaknoExecute(const QString &target, QObject *log);

    // What the desktop is asked to open; after its answer the result code is appended.
    QString Target;

    // Window-thread steps.
    void ShowOpenStart();
    void ShowOpenStop();

protected:
    void body() override;

private:
    void appendToLog(const QString &line);

    QPointer<QObject> m_log; // read on the window thread only
};
