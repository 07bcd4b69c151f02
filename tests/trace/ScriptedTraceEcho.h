// An echo facility whose answers the test writes down beforehand, for the trace worker: per
// target a list of steps consumed one per request, and a gate that holds requests.
#pragma once

#include "ping/IcmpEcho.h"

#include <QHash>
#include <QList>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>

class ScriptedTraceEcho
{
public:
    struct Step
    {
        int outcome = EchoOutcome::NoError;
        QString from; // dotted address of whoever answered
        int roundTripMs = 1;
    };
    // What one request was sent with.
    struct Request
    {
        QString target;
        int ttl;
        int dataSize;
        int timeoutMs;
    };

    static Step answer(const QString &from, int roundTripMs = 1) { return {0, from, roundTripMs}; }
    static Step silence() { return {EchoOutcome::TimedOut, QString(), 0}; }

    // Requests to target beyond its steps time out.
    void script(const QString &target, const QList<Step> &steps);
    // Opening an instance throws TICMPException with this text (empty: it opens).
    void failOpen(const QString &message);

    // While held, a request blocks in SendEcho until pass() lets one through.
    void hold();
    void pass(int count = 1);
    // Requests blocked at the gate right now.
    int waiting() const;

    QList<Request> requests() const;
    EchoOpener opener();

private:
    class Instance;

    mutable std::mutex m_mutex;
    std::condition_variable m_gateMoved;
    QHash<QString, QList<Step>> m_steps;
    QString m_openFailure;
    bool m_held = false;
    int m_passes = 0;
    int m_waiting = 0;
    QList<Request> m_requests;
};
