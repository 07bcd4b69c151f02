// The resolver's contract, driven through a scripted backend: which lookups complete inside
// the call and which later, what is abandoned, what is refused, where errors go.
#include "lookup/TWSocket.h"
#include "lookup/LookupRecorder.h"
#include "lookup/QStringPrinter.h"
#include "lookup/RefusalOf.h"
#include "lookup/ScriptedResolverBackend.h"

#include "support/RowName.h"
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

using Script = ScriptedResolverBackend;
using Timing = ScriptedResolverBackend::Timing;

namespace {

// Joins a socket to a scripted backend and records its completions. A test scripts the texts
// first, starts lookups, releases held answers where it needs to, and calls settle() to have them
// delivered. What is in done before settle() therefore completed inside a call.
class TWSocketTest : public ::testing::Test
{
protected:
    // Runs every completion already on its way; a scripted answer is posted the moment it is
    // given, so after this nothing more can arrive without a new answer.
    void settle()
    {
        // Delivers the answers waiting in the queue first. processEvents() then gives the event
        // loop a turn for whatever else is ready.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The order of these members matters: the socket is built from the backend, the recorder from
    // the socket, and the two references from the recorder. The backend is shared, so the test can
    // go on scripting and releasing while the socket uses it.
    std::shared_ptr<ScriptedResolverBackend> backend = std::make_shared<ScriptedResolverBackend>();
    TWSocket socket{backend};
    LookupRecorder recorder{socket};
    std::vector<LookupRecorder::Completion> &done = recorder.done;
    // Called with the error number during a completion, after that completion has been added to
    // done. Tests set it to act from inside the handler.
    std::function<void(quint16)> &react = recorder.react;
};

struct DottedCase
{
    const char *name;
    const char *text;
    const char *atOnce; // the address the completion inside the call holds; null: not dotted
};

// Shows the text in quotes, so that blanks at its ends can be seen, and writes a tab as \t.
void PrintTo(const DottedCase &c, std::ostream *out)
{
    *out << '"' << QString::fromUtf8(c.text).replace(u'\t', QLatin1String("\\t")).toStdString()
         << '"';
}

class DottedText : public TWSocketTest, public ::testing::WithParamInterface<DottedCase>
{};

TEST_P(DottedText, CompletesInsideTheCallOnlyWhenDotted)
{
    const QString text = QString::fromUtf8(GetParam().text);
    socket.DnsLookup(text);
    // A null atOnce means the text is no address and must go to the backend as a name.
    if (GetParam().atOnce) {
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].ErrCode, 0);
        EXPECT_EQ(done[0].results, QStringList{QString::fromLatin1(GetParam().atOnce)});
        EXPECT_FALSE(socket.isLookupPending());
        // An address is answered without asking the backend at all, and the settle() below shows
        // that no second completion follows.
        EXPECT_TRUE(backend->requests.isEmpty());
        settle();
        EXPECT_EQ(done.size(), 1u);
    } else {
        EXPECT_TRUE(done.empty());
        ASSERT_EQ(backend->requests.size(), 1);
        EXPECT_EQ(backend->requests[0].kind, LookupRequest::Forward);
        // The name is handed on exactly as given, blanks included: the text of one blank arrives
        // as one blank.
        EXPECT_EQ(backend->requests[0].text, text);
        settle();
        ASSERT_EQ(done.size(), 1u);
        // No text is scripted here, so the backend's default answer comes back.
        EXPECT_EQ(done[0].ErrCode, DnsError::HostNotFound);
    }
}

// The rules are stricter than those of the classic inet_aton(), which reads "010" as octal 8 and
// takes "1.2.3" as 1.2.0.3. Here "010" is 10, and exactly four groups from 0 to 255 are needed.
// Anything else is looked up as a name, so a malformed address does not raise an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, DottedText,
    ::testing::Values(DottedCase{"dotted address", "192.168.1.1", "192.168.1.1"},
                      DottedCase{"all zeros", "0.0.0.0", "0.0.0.0"},
                      DottedCase{"all ones", "255.255.255.255", "255.255.255.255"},
                      DottedCase{"blanks around", "  10.0.0.1  ", "10.0.0.1"},
                      DottedCase{"leading tab", "\t10.0.0.1", "10.0.0.1"},
                      // Groups are decimal whatever their leading zeros; the system writes none.
                      DottedCase{"leading zeros are decimal", "010.001.000.255", "10.1.0.255"},
                      DottedCase{"many leading zeros", "0000000000001.2.3.4", "1.2.3.4"},
                      DottedCase{"first group above 255", "256.1.1.1", nullptr},
                      DottedCase{"last group above 255", "1.2.3.256", nullptr},
                      DottedCase{"group beyond any number", "99999999999999999999.1.1.1", nullptr},
                      DottedCase{"three groups", "1.2.3", nullptr},
                      DottedCase{"five groups", "1.2.3.4.5", nullptr},
                      DottedCase{"empty group", "1..2.3", nullptr},
                      DottedCase{"trailing dot", "1.2.3.4.", nullptr},
                      DottedCase{"leading dot", ".1.2.3.4", nullptr},
                      DottedCase{"blank inside", "1 .2.3.4", nullptr},
                      DottedCase{"word after", "1.2.3.4 x", nullptr},
                      DottedCase{"plus sign", "+1.2.3.4", nullptr},
                      DottedCase{"hex group", "0x7f.0.0.1", nullptr},
                      DottedCase{"a name", "localhost", nullptr},
                      DottedCase{"a blank alone", " ", nullptr},
                      // Arabic-Indic digits are digits, but not the decimal digits of an address.
                      DottedCase{"arabic indic digit", "\xd9\xa1.1.1.1", nullptr},
                      // IPv6 addresses in any text form come back as the system writes them.
                      DottedCase{"ipv6 upper case and zeros", "2001:DB8:0:0::1", "2001:db8::1"},
                      DottedCase{"ipv6 loopback in full", " 0:0:0:0:0:0:0:1\t", "::1"},
                      DottedCase{"ipv6 link local with zone", "fe80::A%eth0", "fe80::a%eth0"},
                      DottedCase{"ipv4 mapped", "::ffff:10.0.0.1", "::ffff:10.0.0.1"},
                      DottedCase{"ipv6 two double colons", "2001:db8::1::2", nullptr},
                      DottedCase{"ipv6 not hex", "2001:db8::g", nullptr},
                      DottedCase{"ipv6 nine groups", "2001:db8:1:2:3:4:5:6:7", nullptr}),
    TestSupport::NamedRow());

TEST_F(TWSocketTest, NameCompletesLaterWithEveryAddressInOrder)
{
    // Deliberately unsorted, so that sorting anywhere on the way would fail the test.
    const QStringList addresses{"10.0.0.3", "10.0.0.1", "10.0.0.2"};
    backend->forward("multi", Script::found(addresses));
    // Leaves an answer in the socket, without which the check for an empty DnsResultList() below
    // would prove nothing. done.clear() empties only the recorder.
    socket.DnsLookup("1.2.3.4");
    done.clear();

    socket.DnsLookup("multi");
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(socket.isLookupPending());
    EXPECT_TRUE(socket.DnsResultList().isEmpty()) << "a start clears the last answer";

    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].sender, &socket);
    EXPECT_EQ(done[0].ErrCode, 0);
    EXPECT_EQ(done[0].results, addresses);
    EXPECT_FALSE(socket.isLookupPending());
}

TEST_F(TWSocketTest, ReverseCompletesLaterWithNameThenAliases)
{
    const QStringList names{"host.lab", "www.lab", "mail.lab"};
    backend->reverse(" 10.0.0.1", Script::found(names, Timing::Held));

    socket.ReverseDnsLookup(" 10.0.0.1");
    ASSERT_EQ(backend->heldCount(), 1);
    EXPECT_EQ(backend->held().kind, LookupRequest::Reverse);
    EXPECT_EQ(backend->held().address, 0x0A000001u);
    // Pumping alone brings nothing while the backend still holds the answer.
    settle();
    EXPECT_TRUE(done.empty());

    backend->release();
    EXPECT_TRUE(done.empty()) << "the answer waits for the event queue";
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].ErrCode, 0);
    EXPECT_EQ(done[0].results, names);
}

TEST_F(TWSocketTest, IPv6LookupsAskForTheirFamily)
{
    backend->reverse("2001:DB8::A", Script::found({"host.lab"}, Timing::Held));
    socket.ReverseDnsLookup("2001:DB8::A");
    ASSERT_EQ(backend->heldCount(), 1);
    EXPECT_TRUE(backend->held().ipv6);
    // The two spellings differ in case, so the parsed addresses are compared and not the texts.
    EXPECT_EQ(IpAddress::fromIPv6(backend->held().address6), IpAddress::fromText(u"2001:db8::a"));
    backend->release();
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].results, QStringList{"host.lab"});

    // For a name, PreferIPv6 decides the family asked for. It is read at each start, so a change
    // counts from the next lookup on. The second start abandons the first, which is still
    // undelivered.
    for (const bool prefer : {false, true}) {
        backend->requests.clear();
        socket.PreferIPv6 = prefer;
        socket.DnsLookup("host.lab");
        ASSERT_EQ(backend->requests.size(), 1);
        EXPECT_EQ(backend->requests[0].ipv6, prefer);
    }
}

// DnsLookup() would complete this same text inside the call. A reverse lookup has a real question
// to ask, so even an answer given inside the backend's start() waits for the event queue.
TEST_F(TWSocketTest, ReverseOfADottedAddressNeverCompletesInsideTheCall)
{
    backend->reverse("127.0.0.1", Script::found({"localhost"}));
    socket.ReverseDnsLookup("127.0.0.1");
    EXPECT_TRUE(done.empty());
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].results, QStringList{"localhost"});
}

TEST_F(TWSocketTest, FailureCompletesWithItsNumberAndNoResults)
{
    // Scripts only one of the two names. "nowhere" takes the backend's default, so the two
    // completions must carry different numbers.
    backend->forward("flaky", Script::failing(DnsError::TryAgain));
    socket.DnsLookup("nowhere");
    settle();
    socket.DnsLookup("flaky");
    settle();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].ErrCode, DnsError::HostNotFound);
    EXPECT_EQ(done[1].ErrCode, DnsError::TryAgain);
    EXPECT_TRUE(done[0].results.isEmpty());
    EXPECT_TRUE(done[1].results.isEmpty());
}

// A text that is no address can't be asked in reverse, so the backend sees no request. The failure
// still comes through the queue, which gives callers one path for every reverse lookup that was
// accepted.
TEST_F(TWSocketTest, ReverseOfANameFailsLaterWithoutAskingTheSystem)
{
    socket.ReverseDnsLookup("printer.lab");
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(backend->requests.isEmpty());
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].ErrCode, DnsError::HostNotFound);
}

TEST_F(TWSocketTest, CompletionFromAnotherThreadArrivesOnTheWindowThread)
{
    backend->forward("far", Script::found({"10.9.9.9"}, Timing::Held));
    socket.DnsLookup("far");
    ScriptedResolverBackend::HeldLookup lookup = backend->take();
    // join() ends the thread before the test goes on, so the reference to lookup stays valid, and
    // only the queued delivery is left for settle().
    std::thread([&lookup] { lookup.reply(lookup.answer); }).join();
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].onWindowThread);
    EXPECT_EQ(done[0].results, QStringList{"10.9.9.9"});
}

TEST_F(TWSocketTest, AnswerAfterTheResolverIsGoneIsDropped)
{
    backend->forward("slow", Script::found({"10.0.0.1"}, Timing::Held));
    auto gone = std::make_unique<TWSocket>(backend);
    int calls = 0;
    // The fixture's recorder listens to the other socket, so this one needs a counter of its own.
    gone->OnDnsLookupDone = [&calls](TWSocket *, quint16) { ++calls; };
    gone->DnsLookup("slow");
    ScriptedResolverBackend::HeldLookup lookup = backend->take();
    // The taken reply outlives its socket. Calling it must neither touch the destroyed object nor
    // run its handler.
    gone.reset();
    std::thread([&lookup] { lookup.reply(lookup.answer); }).join();
    settle();
    EXPECT_EQ(calls, 0);
}

TEST_F(TWSocketTest, RestartAbandonsThePendingLookupForGood)
{
    backend->forward("first", Script::found({"10.0.0.1"}, Timing::Held));
    backend->forward("second", Script::found({"10.0.0.2"}, Timing::Held));
    socket.DnsLookup("first");
    socket.DnsLookup("second");

    // The abandoned answer comes first, then the live one.
    backend->release(0);
    settle();
    EXPECT_TRUE(done.empty());
    backend->release(0);
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].results, QStringList{"10.0.0.2"});
}

TEST_F(TWSocketTest, DottedRestartAbandonsThePendingLookup)
{
    backend->forward("first", Script::found({"10.0.0.1"}, Timing::Held));
    socket.DnsLookup("first");
    // Completes inside the call, so the single entry in done is this one. The release afterwards
    // must add nothing.
    socket.DnsLookup("10.0.0.7");
    backend->release();
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].results, QStringList{"10.0.0.7"});
}

TEST_F(TWSocketTest, ReverseRestartAbandonsAnAnswerAlreadyQueued)
{
    // The first answer is posted inside the start, so it waits in the queue when the second
    // start abandons it.
    backend->reverse("10.0.0.1", Script::found({"one.lab"}));
    backend->reverse("10.0.0.2", Script::found({"two.lab"}));
    // Neither lookup is held: both answers are in the queue before settle() runs, and only the one
    // of the latest start may come out.
    socket.ReverseDnsLookup("10.0.0.1");
    socket.ReverseDnsLookup("10.0.0.2");
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].results, QStringList{"two.lab"});
}

TEST_F(TWSocketTest, CancelCompletesThePendingLookupInsideTheCall)
{
    backend->forward("slow", Script::found({"10.0.0.1"}, Timing::Held));
    socket.DnsLookup("slow");
    socket.CancelPendingLookup();
    // Checked before any pump, because the cancel itself delivers the completion. The socket is
    // already free for another lookup.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].sender, &socket);
    EXPECT_EQ(done[0].ErrCode, DnsError::Abandoned);
    EXPECT_TRUE(done[0].results.isEmpty());
    EXPECT_FALSE(socket.isLookupPending());

    backend->release();
    settle();
    EXPECT_EQ(done.size(), 1u) << "the late answer is dropped";
}

TEST_F(TWSocketTest, CancelDropsAnAnswerAlreadyQueued)
{
    socket.DnsLookup("nowhere"); // answered inside the backend's start, delivered at the pump
    socket.CancelPendingLookup();
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].ErrCode, DnsError::Abandoned);
}

// Tries the cancel at three idle moments: before any lookup, after one that completed inside the
// call, and after one that was delivered by the queue. The two completions are those of the
// lookups, with no Abandoned among them.
TEST_F(TWSocketTest, CancelWithNothingPendingDoesNothing)
{
    socket.CancelPendingLookup();
    socket.DnsLookup("1.2.3.4");
    socket.CancelPendingLookup();
    socket.DnsLookup("nowhere");
    settle();
    socket.CancelPendingLookup();
    settle();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].ErrCode, 0);
    EXPECT_EQ(done[1].ErrCode, DnsError::HostNotFound);
}

struct RefusalCase
{
    const char *name;
    bool forward;
    QString text;
    const char *message;
};

// Prints the length and not the text, which is either empty or 257 characters long.
void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << (c.forward ? "DnsLookup" : "ReverseDnsLookup") << " of " << c.text.size()
         << " characters";
}

class Refusal : public TWSocketTest, public ::testing::WithParamInterface<RefusalCase>
{};

TEST_P(Refusal, RaisesWithoutCompletionAndLeavesThePendingLookup)
{
    backend->forward("slow", Script::found({"10.0.0.1"}, Timing::Held));
    socket.DnsLookup("slow");
    try {
        if (GetParam().forward)
            socket.DnsLookup(GetParam().text);
        else
            socket.ReverseDnsLookup(GetParam().text);
        // FAIL() records a failure and returns from the test. It throws nothing, so the catch
        // below can't mistake it for a refusal.
        FAIL() << "no refusal";
    } catch (const TWSocketException &e) {
        EXPECT_STREQ(e.what(), GetParam().message);
        EXPECT_EQ(e.errorCode(), DnsError::InvalidArgument) << "the trace shows this number";
    }
    // The one request is that of "slow": the refused text did not reach the backend.
    EXPECT_EQ(backend->requests.size(), 1);
    settle();
    EXPECT_TRUE(done.empty());

    // A text the resolver will not take changes nothing: the earlier lookup still completes.
    EXPECT_TRUE(socket.isLookupPending());
    backend->release();
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].results, QStringList{"10.0.0.1"});
}

// The two calls word their messages differently, and callers may see either. 257 characters is the
// shortest reverse text refused for its length, as 256 are still taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(RefusalCase{"empty name", true, "", "DNS lookup: invalid host name."},
                      RefusalCase{"empty address", false, "",
                                  "ReverseDnsLookup: Invalid host name."},
                      RefusalCase{"address text of 257 characters", false, QString(257, u'1'),
                                  "ReverseDnsLookup: Invalid host name."}),
    TestSupport::NamedRow());

// The longest text accepted. It is still no address, so it fails through a completion and not
// through an exception.
TEST_F(TWSocketTest, ReverseTextOf256CharactersIsTaken)
{
    socket.ReverseDnsLookup(QString(256, u'1'));
    settle();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].ErrCode, DnsError::HostNotFound);
}

// Unlike a text that is refused outright, this start gets as far as the backend, and the earlier
// lookup has been abandoned by then. After the exception nothing is pending, and the late answer
// to "slow" is dropped.
TEST_F(TWSocketTest, SystemRefusalRaisesItsNumberAndNothingStaysPending)
{
    backend->forward("slow", Script::found({"10.0.0.1"}, Timing::Held));
    backend->forward("no threads", Script::refused(11));
    socket.DnsLookup("slow");
    try {
        socket.DnsLookup("no threads");
        FAIL() << "no refusal";
    } catch (const TWSocketException &e) {
        EXPECT_STREQ(e.what(), "no threads: can't start DNS lookup, error #11");
        EXPECT_EQ(e.errorCode(), 11);
    }
    EXPECT_FALSE(socket.isLookupPending());
    backend->release();
    settle();
    EXPECT_TRUE(done.empty());
}

TEST_F(TWSocketTest, SystemRefusalMessageCarriesTheTextAsGiven)
{
    backend->reverse("10.0.0.1", Script::refused(12));
    // The name looks like two QString::arg() placeholders. If the message were filled in one
    // argument at a time, the error number would land inside the name, so the text has to come
    // through unchanged.
    backend->forward("%2%1", Script::refused(11));
    EXPECT_EQ(refusalOf([&] { socket.ReverseDnsLookup("10.0.0.1"); }),
              "10.0.0.1: can't start DNS lookup, error #12");
    EXPECT_EQ(refusalOf([&] { socket.DnsLookup("%2%1"); }),
              "%2%1: can't start DNS lookup, error #11");
}

// This completion is delivered by the event loop, where no caller could catch the exception. It
// ends the handler at the refused start and goes no further, so settle() returns normally.
TEST_F(TWSocketTest, RefusedStartInABackgroundCompletionIsDropped)
{
    bool handlerWentOn = false;
    react = [&](quint16) {
        socket.DnsLookup("");
        handlerWentOn = true;
    };
    socket.DnsLookup("nowhere");
    EXPECT_NO_THROW(settle());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(handlerWentOn) << "the refusal ends the handler";
    EXPECT_FALSE(socket.isLookupPending());
    settle();
    EXPECT_EQ(done.size(), 1u);
}

// Here the completion runs inside DnsLookup() or CancelPendingLookup(), so the handler's exception
// reaches whoever made that call. The completion itself was already recorded, and nothing stays
// pending afterwards.
TEST_F(TWSocketTest, RefusedStartInAnAtOnceCompletionLeavesTheCall)
{
    react = [&](quint16) { socket.ReverseDnsLookup(""); };
    EXPECT_EQ(refusalOf([&] { socket.DnsLookup("10.0.0.1"); }),
              "ReverseDnsLookup: Invalid host name.");
    ASSERT_EQ(done.size(), 1u);

    backend->forward("slow", Script::found({"10.0.0.1"}, Timing::Held));
    // The handler set above is still in place but does not run here, because the answer is held.
    // It is replaced before the cancel calls it.
    socket.DnsLookup("slow");
    react = [&](quint16) { socket.DnsLookup(""); };
    EXPECT_THROW(socket.CancelPendingLookup(), TWSocketException);
    EXPECT_EQ(done.size(), 2u);
    EXPECT_FALSE(socket.isLookupPending());
}

TEST_F(TWSocketTest, StartInsideCancelsCompletionStaysPending)
{
    backend->forward("slow", Script::found({"10.0.0.1"}, Timing::Held));
    backend->forward("next", Script::found({"10.0.0.2"}, Timing::Held));
    socket.DnsLookup("slow");
    react = [&](quint16 ErrCode) {
        // Without this check, the completion of "next" would start yet another lookup, and one
        // would still be pending at the end.
        if (ErrCode == DnsError::Abandoned)
            socket.DnsLookup("next");
    };
    socket.CancelPendingLookup();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(socket.isLookupPending()) << "the cancel must not abandon the new lookup";

    backend->release(0); // the cancelled one: dropped
    backend->release(0);
    settle();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1].ErrCode, 0);
    EXPECT_EQ(done[1].results, QStringList{"10.0.0.2"});
}

// Each address completes inside the start that the previous handler made, so both are in done
// before the outer DnsLookup() returns. "nowhere" is a name, which ends the nesting and leaves one
// lookup pending. Its completion is the third, and the handler then starts nothing more.
TEST_F(TWSocketTest, AtOnceCompletionsNestInOrder)
{
    react = [&](quint16) {
        if (done.size() == 1)
            socket.DnsLookup("10.0.0.2");
        else if (done.size() == 2)
            socket.DnsLookup("nowhere");
    };
    socket.DnsLookup("10.0.0.1");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].results, QStringList{"10.0.0.1"});
    EXPECT_EQ(done[1].results, QStringList{"10.0.0.2"});
    EXPECT_TRUE(socket.isLookupPending()) << "the innermost start's lookup is the pending one";
    settle();
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[2].ErrCode, DnsError::HostNotFound);
}

TEST_F(TWSocketTest, HandlerMayRebindTheEventWhileItRuns)
{
    int later = 0;
    // Replaces the very event that is calling this handler, which must still finish normally. The
    // recorder loses its place by this, so the second lookup counts in later and adds nothing to
    // done.
    react = [&](quint16) { socket.OnDnsLookupDone = [&later](TWSocket *, quint16) { ++later; }; };
    socket.DnsLookup("10.0.0.1");
    socket.DnsLookup("10.0.0.2");
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(later, 1);
}

} // namespace
