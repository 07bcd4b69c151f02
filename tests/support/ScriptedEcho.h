// A scripted echo facility: per target, the outcome of each request in turn, and a gate
// that holds requests until the test lets them through.
#pragma once

#include "ping/IcmpEcho.h"

#include <QList>
#include <QString>
#include <memory>

struct EchoStep
{
    int outcome = EchoOutcome::NoError;
    QString from; // the source address of a reply as text; empty: the target itself
    int roundTripMs = 1;
    int roundTripUs = -1; // -1: roundTripMs whole
};

// A reply after ms milliseconds, from the target or from another address.
EchoStep reply(int ms, const QString &from = {});
// A request that fails with code (no reply in time unless said otherwise).
EchoStep lost(int code = EchoOutcome::TimedOut);

// Shared by every instance its opener opens; instances may be used on any thread. The state
// outlives the network object, so a worker still in a request never touches freed memory.
class ScriptedNetwork
{
public:
    ScriptedNetwork();
    ~ScriptedNetwork(); // opens the gate

    // The outcomes of a target's next requests, one per request; after the last one (and
    // for targets without a script) the default step, a 1 ms reply from the target.
    void script(const QString &target, const QList<EchoStep> &steps);
    void setDefaultStep(const EchoStep &step);
    // What a host name resolves to (an IPv4 or IPv6 address as text). A name that is not
    // known fails every request with "Bad Destination", as a name the resolver cannot find
    // does.
    void resolve(const QString &name, const QString &address);
    // Opening an instance throws TICMPException with text (and the errno systemError) from now
    // on; the first `count` openings only, when count is not negative.
    void failOpen(const QString &text, int systemError = 0, int count = -1);

    // A closed gate holds every request in SendEcho until release() lets it through.
    void closeGate();
    void openGate();
    void release(int requests = 1);
    int waiting() const; // requests held at the gate now

    int requests() const;                      // all requests sent so far
    int requests(const QString &target) const; // requests sent to target
    int lastDataSize() const;
    int lastTimeoutMs() const;

    EchoOpener opener() const;

    struct State;

private:
    template <typename Read> auto read(Read what) const;

    std::shared_ptr<State> m_state;
};

// Dotted text to an address in host byte order; 0 when it is not four numbers.
quint32 parseDotted(const QString &text);
