// SIGINT, SIGTERM and SIGHUP as events of the event loop.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace Cli {

// blockSignals() runs first thing in main, before any thread starts, so that every thread
// inherits the blocked set and the signals wait in the signal descriptor for the event loop.
class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    static void blockSignals();

    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

Q_SIGNALS:
    void received(int signal);

private:
    void readSignal();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace Cli
