// The gate for commands that serve the window while they run: which command may start while
// another one runs, when a close must wait, and the tickets that hold the gate.
#include "common/CommandGate.h"
#include "support/RowName.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <vector>

namespace {

using C = CommandGate::Command;

// One row of the gate's table: the commands already running and what the gate must answer then.
struct GateCase
{
    const char *name;
    // Entered from left to right, and each must be let in after the ones before it, so the order
    // within a row matters.
    std::vector<C> running;
    // May start now: PassStart, ListCommand, InputWrite, GeneratorRun, Close.
    std::vector<bool> mayStart;
    // True for a pass start, a list command or an input write; a running generator or a close
    // alone does not hold a close back.
    bool closeMustWait;
};

void PrintTo(const GateCase &c, std::ostream *os)
{
    *os << c.name;
}

class Gate : public ::testing::TestWithParam<GateCase>
{};

TEST_P(Gate, SaysWhatMayStartWhileCommandsRun)
{
    const GateCase &c = GetParam();
    CommandGate gate;
    // The tickets are kept until the test ends, because a ticket that is destroyed gives its
    // command back and the gate would look idle. Declared after the gate, they also go before it.
    std::vector<CommandGate::Ticket> held;
    for (const C command : c.running) {
        held.push_back(gate.enter(command));
        ASSERT_TRUE(held.back());
    }
    // The order here must match the order of the flags in GateCase::mayStart, as the two are
    // compared by index.
    const C all[] = {C::PassStart, C::ListCommand, C::InputWrite, C::GeneratorRun, C::Close};
    for (std::size_t i = 0; i < std::size(all); ++i)
        EXPECT_EQ(gate.mayStart(all[i]), c.mayStart[i]) << "command " << i;
    EXPECT_EQ(gate.closeMustWait(), c.closeMustWait);
    EXPECT_EQ(gate.isBusy(), !c.running.empty());
}

// Every command shuts out a second one of its own kind. List commands and input writes are not
// symmetric: a write may start during a list command, but no list command during a write, so the
// Open row must enter ListCommand first.
INSTANTIATE_TEST_SUITE_P(
    Table, Gate,
    ::testing::Values(
        GateCase{"nothing runs", {}, {true, true, true, true, true}, false},
        GateCase{
            "a pass creates its workers", {C::PassStart}, {false, true, true, true, false}, true},
        GateCase{"a list command runs", {C::ListCommand}, {true, false, true, true, false}, true},
        GateCase{"Open loads a long text",
                 {C::ListCommand, C::InputWrite},
                 {true, false, false, true, false},
                 true},
        GateCase{"a long text goes into the editor",
                 {C::InputWrite},
                 {true, false, false, true, false},
                 true},
        GateCase{"the generator runs", {C::GeneratorRun}, {true, true, true, false, true}, false},
        GateCase{
            "a close waits for the workers", {C::Close}, {true, true, true, true, false}, false}),
    TestSupport::NamedRow());

TEST(GateTickets, AnEmptyTicketLeavesTheHolderInAndTheLastLeaverLetsTheCloseGoOn)
{
    CommandGate gate;
    QSignalSpy busy(&gate, &CommandGate::busyChanged);
    QSignalSpy closeMay(&gate, &CommandGate::closeMayGoOn);
    // The first command to enter turns the gate busy, which is the first of the two busyChanged
    // signals counted at the end.
    CommandGate::Ticket list = gate.enter(C::ListCommand);
    {
        // Refused because a list command already runs. The empty ticket is destroyed at the end of
        // this block, and that must not take the first holder out of the gate.
        CommandGate::Ticket second = gate.enter(C::ListCommand);
        EXPECT_FALSE(second);
    }
    EXPECT_TRUE(gate.isRunning(C::ListCommand)) << "a refused ticket gives nothing back";
    CommandGate::Ticket write = gate.enter(C::InputWrite);
    // The move passes the hold on and leaves the source empty, so the write is given back once, by
    // the new owner.
    CommandGate::Ticket moved = std::move(write);
    EXPECT_FALSE(write);
    list.release();
    // A second release does nothing; the ticket was emptied by the first.
    list.release();
    EXPECT_EQ(closeMay.count(), 0) << "the write still holds the close back";
    // Assigning an empty ticket releases the one held before. The write was the last command
    // holding a close back, so closeMayGoOn comes now, and just once.
    moved = CommandGate::Ticket();
    EXPECT_EQ(closeMay.count(), 1);
    // One signal for becoming busy and one for becoming idle; the refused entry, the second
    // command and the first release change nothing in between.
    ASSERT_EQ(busy.count(), 2);
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
    EXPECT_FALSE(gate.isBusy());
}

TEST(GateTickets, ATicketOutlivingItsGateLeavesNothing)
{
    // Declared outside the block so that the gate is destroyed while its ticket is still held.
    CommandGate::Ticket ticket;
    {
        CommandGate gate;
        ticket = gate.enter(C::PassStart);
        ASSERT_TRUE(ticket);
    }
    ticket.release(); // the gate is gone; nothing to reach
    EXPECT_FALSE(ticket);
}

} // namespace
