// A resolver backend whose answers, and when they come, the test writes down beforehand.
#pragma once

#include "lookup/ResolverBackend.h"

#include <QHash>
#include <QList>

// Use: make one with std::make_shared, give it to a TWSocket, script the texts the test will
// look up. Everything runs on the test's (window) thread; the resolver still delivers every
// answer through the event queue, so a completion arrives when the test pumps.
class ScriptedResolverBackend : public ResolverBackend
{
public:
    enum class Timing {
        AtOnce, // answered inside start(): the completion comes at the next pump
        Held,   // answered when the test calls release() (or take())
    };

    struct Script
    {
        LookupAnswer answer;
        Timing timing = Timing::AtOnce;
        int refusal = 0; // non-zero: start() refuses with this system error number
    };

    static Script found(const QStringList &results, Timing timing = Timing::AtOnce);
    static Script failing(quint16 errCode, Timing timing = Timing::AtOnce);
    static Script refused(int systemError);

    // Scripts for forward lookups of a name and reverse lookups of an address, by the exact
    // text handed to the resolver.
    void forward(const QString &name, const Script &script);
    void reverse(const QString &address, const Script &script);
    // For every text without a script; at first: not found (11001), at once.
    void otherwise(const Script &script);

    // Every lookup asked of the backend, oldest first (refused ones too).
    QList<LookupRequest> requests;

    struct HeldLookup
    {
        LookupRequest request;
        LookupAnswer answer;
        LookupReply reply;
    };
    int heldCount() const { return m_held.size(); }
    const LookupRequest &held(int index = 0) const { return m_held.at(index).request; }
    // Answers held lookup index (0 is the oldest) with its scripted answer, or with answer.
    void release(int index = 0);
    void release(int index, const LookupAnswer &answer);
    // Hands held lookup index over to the test, which answers it itself (from any thread).
    HeldLookup take(int index = 0);

    int start(const LookupRequest &request, LookupReply reply) override;

private:
    QHash<QString, Script> m_forward;
    QHash<QString, Script> m_reverse;
    Script m_otherwise = failing(DnsError::HostNotFound);
    QList<HeldLookup> m_held;
};
