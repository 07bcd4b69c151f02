// The list text read into the host table and written back: no input may crash either side,
// and the written list must read back as the same entries. Each entry's IP Number is read as
// the check it asks for: a TCP or HTTP(S) form that reads as good names a host and a port, and
// libcurl, which would make the request, must read the same host and port in a URL or refuse
// it.
#include "FuzzSupport.h"
#include "check/HttpProbe.h"
#include "iplist/CheckTarget.h"
#include "iplist/HostList.h"
#include "iplist/ListText.h"

#include <QCoreApplication>

namespace {

// Every entry the parse made, in a form that can be compared across two parses.
void checkTable(const HostTable &table)
{
    FUZZ_CHECK(table.IPCount >= 2);
    FUZZ_CHECK(table.CommentCount >= 0 && table.CommentCount <= table.IPCount);
    FUZZ_CHECK(table.IPList.size() > table.IPCount);
}

void checkForm(const QString &number)
{
    const CheckTarget target = CheckTarget::parse(number);
    FUZZ_CHECK(target.kind == CheckTarget::kindOf(number));
    if (!target.isConnection()) {
        FUZZ_CHECK(target.ok() && target.host == number);
        return;
    }
    if (!target.ok()) {
        FUZZ_CHECK(CheckOutcome::isBadEntry(target.fault));
        return;
    }
    FUZZ_CHECK(!target.host.isEmpty());
    FUZZ_CHECK(target.port >= 1 && target.port <= 65535);
    if (target.kind == CheckKind::Http || target.kind == CheckKind::Https) {
        const int fault = HttpProbe::urlFault(number);
        FUZZ_CHECK(fault == 0 || fault == CheckOutcome::BadUrl);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The writer pumps the window thread's queue after every line.
    static int argc = 1;
    static char name[] = "fuzz_list_text";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QString> text = FuzzSupport::fileText(data, size);
    if (!text)
        return 0;

    HostList hosts;
    ParseInput(TextCodec::splitLines(*text), hosts);
    const HostTable &table = hosts.table();
    checkTable(table);

    QStringList written;
    IPListToInput(hosts, [&written](const QString &line) { written.append(line); });
    FUZZ_CHECK(written.size() == table.IPCount);

    HostTable again;
    ParseInput(written, again);
    checkTable(again);
    FUZZ_CHECK(again.IPCount == table.IPCount);
    FUZZ_CHECK(again.CommentCount == table.CommentCount);
    for (int i = 1; i <= table.IPCount; ++i) {
        const TIPadr &before = table.IPList[i];
        const TIPadr &after = again.IPList[i];
        FUZZ_CHECK(after.IPName == before.IPName);
        FUZZ_CHECK(after.Busy == before.Busy);
        FUZZ_CHECK(after.Comment == before.Comment);
        FUZZ_CHECK(after.IPNumber == before.IPNumber);
        // The writer joins a description with " ; ", whose blank the reader keeps.
        FUZZ_CHECK(after.Description ==
                   (before.Description.isEmpty() ? QString() : u' ' + before.Description));
        checkForm(before.IPNumber);
    }
    return 0;
}
