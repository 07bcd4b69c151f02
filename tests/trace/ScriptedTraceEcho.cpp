// The scripted echo facility of the trace tests.
#include "ScriptedTraceEcho.h"

#include "lookup/DottedAddress.h"

class ScriptedTraceEcho::Instance final : public IcmpEcho
{
public:
    explicit Instance(ScriptedTraceEcho &script) : m_script(script) {}

    void SetTarget(const QString &target) override { m_target = target; }

    void SendEcho() override
    {
        std::unique_lock lock(m_script.m_mutex);
        m_script.m_requests.append({m_target, TTL, DataSize, TimeoutMs});
        if (m_script.m_held) {
            ++m_script.m_waiting;
            m_script.m_gateMoved.wait(lock, [this] { return m_script.m_passes > 0; });
            --m_script.m_passes;
            --m_script.m_waiting;
        }
        QList<Step> &steps = m_script.m_steps[m_target];
        const Step step = steps.isEmpty() ? silence() : steps.takeFirst();
        m_outcome = step.outcome;
        m_reply = {DottedAddress::parse(step.from).value_or(0), step.roundTripMs};
    }

    int Outcome() const override { return m_outcome; }
    EchoReply LastReply() const override { return m_reply; }

private:
    ScriptedTraceEcho &m_script;
    QString m_target;
    int m_outcome = EchoOutcome::NoError;
    EchoReply m_reply;
};

void ScriptedTraceEcho::script(const QString &target, const QList<Step> &steps)
{
    std::lock_guard lock(m_mutex);
    m_steps[target] = steps;
}

void ScriptedTraceEcho::failOpen(const QString &message)
{
    std::lock_guard lock(m_mutex);
    m_openFailure = message;
}

void ScriptedTraceEcho::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void ScriptedTraceEcho::pass(int count)
{
    {
        std::lock_guard lock(m_mutex);
        m_passes += count;
    }
    m_gateMoved.notify_all();
}

int ScriptedTraceEcho::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

QList<ScriptedTraceEcho::Request> ScriptedTraceEcho::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

EchoOpener ScriptedTraceEcho::opener()
{
    return [this]() -> std::unique_ptr<IcmpEcho> {
        std::lock_guard lock(m_mutex);
        if (!m_openFailure.isEmpty())
            throw TICMPException(m_openFailure.toStdString());
        return std::make_unique<Instance>(*this);
    };
}
