// What the ping workers share: the host table they visit, the live parameters and the pool
// state with its counters.
#pragma once

#include "check/CheckSettings.h"
#include "ping/PassSummary.h"
#include "ping/PingParams.h"

#include <QObject>
#include <memory>

class ClaimBoard;
class HostList;
struct HostVisit;

// Window thread only: workers reach it through their handed-over steps.
class PingPool : public QObject
{
    Q_OBJECT
public:
    // How a worker's visit reaches the host list. Waited: the worker hands its result and its
    // next claim to the window thread and waits until both have run there (the window's
    // rule: every shared table is the window thread's alone). Queued: the workers claim among
    // themselves on a ClaimBoard, hand each visit over without waiting and go on to their next
    // host; the main thread publishes the visits in batches, in the order they were finished
    // (vexmar-cli, whose pace then does not hang on its main thread). The parameters of a
    // queued pass are those of its start.
    enum class Publishing { Waited, Queued };

    // hosts must outlive the pool.
    explicit PingPool(HostList &hosts, QObject *parent = nullptr);
    ~PingPool() override;

    // Set before a pass starts; workers already running keep the way they were started with.
    void setPublishing(Publishing publishing);
    Publishing publishing() const { return m_board ? Publishing::Queued : Publishing::Waited; }
    // The board of a queued pool, null for a waited one.
    const std::shared_ptr<ClaimBoard> &board() const { return m_board; }
    // A pass starts: the claims begin again at the top of the list, and its tally anew.
    void beginPass();
    // A worker's visit of the entry at index, with its verdict: counted, published and tallied.
    void publish(int index, const HostVisit &visit);
    // The hosts the running pass has visited (a nonstop run's: the running round's).
    const PassTally &tally() const { return m_tally; }
    // A new round of a nonstop run: its tally starts anew.
    void beginRound();
    // A worker ended; openError says why it could not open its echo facility (empty: it could),
    // openErrno the system's reason (see echoOpenRefused).
    void workerEnded(const QString &openError, int openErrno = 0);

    HostList &hosts() const { return m_hosts; }
    // The live parameters; each worker copies them at its claim.
    PingParams &params() { return m_params; }
    const PingParams &params() const { return m_params; }

    int ClaimCursor = 0;        // IPList index last claimed in this pass; 0 at pass start
    bool StopAtListEnd = false; // workers end at the list end; false: the cursor wraps

    // Workers started and not yet ended.
    int liveWorkers() const { return LiveWorkers; }
    void setLiveWorkers(int count);
    // Visits published since start-up; never reset.
    int visitCount() const { return VisitCount; }
    void countVisit();

    // Whether a host named by a name with both kinds of address is pinged at its IPv6 one; each
    // worker reads it at its claim.
    bool preferIPv6() const { return m_preferIPv6; }
    void setPreferIPv6(bool prefer) { m_preferIPv6 = prefer; }

    // The settings of the HTTP(S) checks; each worker takes them at its claim (a queued pass
    // at its start), never null.
    const std::shared_ptr<const CheckSettings> &checkSettings() const { return m_checks; }
    void setCheckSettings(const CheckSettings &settings)
    {
        m_checks = std::make_shared<const CheckSettings>(settings);
    }

    // A worker that could not open its echo facility ends at once; text says why, systemError
    // is the errno behind it (0: none known).
    void reportOpenFailure(const QString &text, int systemError = 0);

Q_SIGNALS:
    void liveWorkersChanged(int count);
    void visitCountChanged(int count);
    void echoOpenFailed(const QString &text, int systemError);
    // In a pass whose workers wrap around the list, every host has been visited since the
    // round began (told once a round, after the visit that completed it was published).
    void roundCovered();

private:
    HostList &m_hosts;
    PingParams m_params;
    int LiveWorkers = 0;
    int VisitCount = 0;
    bool m_preferIPv6 = false;
    std::shared_ptr<const CheckSettings> m_checks;
    std::shared_ptr<ClaimBoard> m_board;
    PassTally m_tally;
};
