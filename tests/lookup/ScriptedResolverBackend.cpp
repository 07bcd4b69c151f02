// A resolver backend scripted by the test.
#include "lookup/ScriptedResolverBackend.h"

// Error number 0 marks the answer as a success, and the closing 0 is the refusal field, so start()
// accepts the request.
ScriptedResolverBackend::Script ScriptedResolverBackend::found(const QStringList &results,
                                                               Timing timing)
{
    return {{0, results}, timing, 0};
}

ScriptedResolverBackend::Script ScriptedResolverBackend::failing(quint16 errCode, Timing timing)
{
    return {{errCode, {}}, timing, 0};
}

// The answer and timing are only fillers, because start() returns a non-zero refusal before it
// looks at either. A systemError of 0 would refuse nothing: start() would reply at once with the
// default answer.
ScriptedResolverBackend::Script ScriptedResolverBackend::refused(int systemError)
{
    return {{}, Timing::AtOnce, systemError};
}

void ScriptedResolverBackend::forward(const QString &name, const Script &script)
{
    m_forward.insert(name, script);
}

void ScriptedResolverBackend::reverse(const QString &address, const Script &script)
{
    m_reverse.insert(address, script);
}

void ScriptedResolverBackend::otherwise(const Script &script)
{
    m_otherwise = script;
}

int ScriptedResolverBackend::start(const LookupRequest &request, LookupReply reply)
{
    requests.append(request);
    const QHash<QString, Script> &scripts =
        request.kind == LookupRequest::Forward ? m_forward : m_reverse;
    // The kind picks the table first, so a forward script does not answer a reverse lookup of the
    // same text.
    const Script script = scripts.value(request.text, m_otherwise);
    if (script.refusal != 0)
        return script.refusal;
    // An at-once reply runs before start() has returned 0, so the caller must be ready for it by
    // then.
    if (script.timing == Timing::AtOnce)
        reply(script.answer);
    else
        m_held.append({request, script.answer, std::move(reply)});
    return 0;
}

// The entry leaves the list before its reply runs, and later ones move down by one. Two release(0)
// calls therefore answer the two oldest lookups in turn.
void ScriptedResolverBackend::release(int index)
{
    HeldLookup lookup = take(index);
    lookup.reply(lookup.answer);
}

void ScriptedResolverBackend::release(int index, const LookupAnswer &answer)
{
    take(index).reply(answer);
}

ScriptedResolverBackend::HeldLookup ScriptedResolverBackend::take(int index)
{
    return m_held.takeAt(index);
}
