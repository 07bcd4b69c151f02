// A scripted echo facility for the tests.
#include "support/ScriptedEcho.h"

#include <QHash>
#include <condition_variable>
#include <mutex>

struct ScriptedNetwork::State
{
    mutable std::mutex mutex; // instances run on worker threads
    std::condition_variable gateMoved;
    QHash<QString, QList<EchoStep>> scripts;
    QHash<QString, int> sentTo;
    QHash<QString, IpAddress> names;
    EchoStep defaultStep;
    QString openFailure;
    int openErrno = 0;
    int openFailures = -1; // openings left to fail; negative: all
    bool gated = false;
    int permits = 0;
    int waiting = 0;
    int sent = 0;
    int lastDataSize = 0;
    int lastTimeoutMs = 0;

    EchoStep send(const QString &target, int dataSize, int timeoutMs)
    {
        std::unique_lock lock(mutex);
        if (gated) {
            ++waiting;
            gateMoved.wait(lock, [this] { return !gated || permits > 0; });
            --waiting;
            if (gated)
                --permits;
        }
        ++sent;
        ++sentTo[target];
        lastDataSize = dataSize;
        lastTimeoutMs = timeoutMs;
        QList<EchoStep> &steps = scripts[target];
        return steps.isEmpty() ? defaultStep : steps.takeFirst();
    }
};

namespace {

class ScriptedEcho : public IcmpEcho
{
public:
    explicit ScriptedEcho(std::shared_ptr<ScriptedNetwork::State> state) : m_state(std::move(state))
    {}

    void SetTarget(const QString &target) override { m_target = target; }
    void SendEcho() override
    {
        const EchoStep step = m_state->send(m_target, DataSize, TimeoutMs);
        m_address = IpAddress::fromText(m_target);
        if (m_address.isNull()) {
            std::lock_guard lock(m_state->mutex);
            m_address = m_state->names.value(m_target);
        }
        m_outcome = m_address.isNull() ? EchoOutcome::BadDestination : step.outcome;
        m_reply.SourceAddress = step.from.isEmpty() ? m_address : IpAddress::fromText(step.from);
        m_reply.RoundTripMs = step.roundTripMs;
        m_reply.RoundTripUs = step.roundTripUs >= 0 ? step.roundTripUs : step.roundTripMs * 1000;
    }
    int Outcome() const override { return m_outcome; }
    EchoReply LastReply() const override { return m_reply; }
    IpAddress TargetAddress() const override { return m_address; }

private:
    std::shared_ptr<ScriptedNetwork::State> m_state;
    QString m_target;
    int m_outcome = EchoOutcome::TimedOut;
    EchoReply m_reply;
    IpAddress m_address;
};

} // namespace

EchoStep reply(int ms, const QString &from)
{
    return EchoStep{EchoOutcome::NoError, from, ms};
}

EchoStep lost(int code)
{
    return EchoStep{code, {}, 0};
}

quint32 parseDotted(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return 0;
    quint32 address = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok);
        if (!ok || byte > 255)
            return 0;
        address = (address << 8) | byte;
    }
    return address;
}

ScriptedNetwork::ScriptedNetwork() : m_state(std::make_shared<State>()) {}

ScriptedNetwork::~ScriptedNetwork()
{
    openGate();
}

void ScriptedNetwork::script(const QString &target, const QList<EchoStep> &steps)
{
    std::lock_guard lock(m_state->mutex);
    m_state->scripts[target] = steps;
}

void ScriptedNetwork::setDefaultStep(const EchoStep &step)
{
    std::lock_guard lock(m_state->mutex);
    m_state->defaultStep = step;
}

void ScriptedNetwork::failOpen(const QString &text, int systemError, int count)
{
    std::lock_guard lock(m_state->mutex);
    m_state->openFailure = text;
    m_state->openErrno = systemError;
    m_state->openFailures = count;
}

void ScriptedNetwork::resolve(const QString &name, const QString &address)
{
    std::lock_guard lock(m_state->mutex);
    m_state->names.insert(name, IpAddress::fromText(address));
}

void ScriptedNetwork::closeGate()
{
    std::lock_guard lock(m_state->mutex);
    m_state->gated = true;
    m_state->permits = 0;
}

void ScriptedNetwork::openGate()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->gated = false;
    }
    m_state->gateMoved.notify_all();
}

void ScriptedNetwork::release(int requests)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->permits += requests;
    }
    m_state->gateMoved.notify_all();
}

template <typename Read> auto ScriptedNetwork::read(Read what) const
{
    std::lock_guard lock(m_state->mutex);
    return what(*m_state);
}

int ScriptedNetwork::waiting() const
{
    return read([](const State &s) { return s.waiting; });
}

int ScriptedNetwork::requests() const
{
    return read([](const State &s) { return s.sent; });
}

int ScriptedNetwork::requests(const QString &target) const
{
    return read([&](const State &s) { return s.sentTo.value(target); });
}

int ScriptedNetwork::lastDataSize() const
{
    return read([](const State &s) { return s.lastDataSize; });
}

int ScriptedNetwork::lastTimeoutMs() const
{
    return read([](const State &s) { return s.lastTimeoutMs; });
}

EchoOpener ScriptedNetwork::opener() const
{
    return [state = m_state]() -> std::unique_ptr<IcmpEcho> {
        QString failure;
        int error = 0;
        {
            std::lock_guard lock(state->mutex);
            if (state->openFailures != 0) {
                failure = state->openFailure;
                error = state->openErrno;
                if (state->openFailures > 0)
                    --state->openFailures;
            }
        }
        if (!failure.isEmpty())
            throw TICMPException(failure.toStdString(), error);
        return std::make_unique<ScriptedEcho>(state);
    };
}
