// DNS and then RevDNS over a list of the lab's hosts, on the real main window and the
// system's resolver, asked of the lab's name server from inside its client namespace.
#include "app/OutputTab.h"
#include "app/TForm_Main.h"
#include "documents/ListDocument.h"
#include "documents/ui/InputTab.h"
#include "iplist/HostTableModel.h"
#include "iplist/ListText.h"
#include "lookup/DnsWalk.h"
#include "lookup/QStringPrinter.h"
#include "netlab/NetLab.h"
#include "ping/ui/PingTab.h"
#include "session/Session.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

class DnsWalkLabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VEXMAR_REQUIRE_LAB();
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm_Main>(folder.path());
    }

    // Clicks the button and waits, pumping, for the walk's end; gives the Output pane's new
    // lines.
    QStringList walkWith(QPushButton *button)
    {
        form->TabSheet_Output->RichEdit_Output->clear();
        button->click();
        const bool ended = TestSupport::pumpUntil(
            [this] { return !form->session().lookups().isRunning(); }, 20000);
        EXPECT_TRUE(ended);
        const QString text = form->TabSheet_Output->RichEdit_Output->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }

    QString cell(int row, int column) const
    {
        return form->TabSheet_Ping->Hosts->rowText(row, column);
    }

    QTemporaryDir folder;
    std::unique_ptr<TForm_Main> form;
};

TEST_F(DnsWalkLabTest, DnsThenRevDnsFillTheTableAndTheListText)
{
    const QString target = NetLab::value("TARGET");
    const QString aliased = NetLab::value("ALIASED");
    const QString targetName = NetLab::value("NAME_TARGET");
    const QString twinName = NetLab::value("NAME_TWIN");
    const QString aliasedName = NetLab::value("NAME_ALIASED");
    const QString missingName = NetLab::value("NAME_MISSING");
    ParseInput(
        {"; lab hosts", targetName + " ; the target", twinName, ";", aliasedName, missingName},
        form->session().hosts());
    using C = HostTableModel::Column;

    const QStringList forward = walkWith(form->TabSheet_Ping->Button_DNS);
    ASSERT_EQ(forward.size(), 5) << forward.join(u'|').toStdString();
    EXPECT_EQ(forward[0], target);
    const QSet<QString> twins{NetLab::value("TWIN_A"), NetLab::value("TWIN_B")};
    EXPECT_EQ(QSet<QString>({forward[1], forward[2]}), twins);
    EXPECT_EQ(forward[3], aliased);
    EXPECT_EQ(forward[4], "NOT FOUND, ERROR #11001");
    const QString twin = forward[1];
    EXPECT_EQ(cell(1, C::IPNumberColumn), target);
    EXPECT_EQ(cell(2, C::IPNumberColumn), twin);
    EXPECT_EQ(cell(4, C::IPNumberColumn), aliased);
    EXPECT_EQ(cell(5, C::IPNumberColumn), missingName);

    // The reverse walk asks about the new numbers; the missing host's number is still its
    // name, which fails without a question to the system.
    const QStringList reverse = walkWith(form->TabSheet_Ping->Button_RevDNS);
    const QStringList aliases = NetLab::value("ALIASES").split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(reverse, QStringList({targetName, twinName, aliasedName}) + aliases +
                           QStringList{"NOT FOUND, ERROR #11001"});
    EXPECT_EQ(cell(1, C::IPNameColumn), targetName);
    EXPECT_EQ(cell(2, C::IPNameColumn), twinName);
    EXPECT_EQ(cell(4, C::IPNameColumn), aliasedName);
    EXPECT_EQ(cell(5, C::IPNameColumn), missingName);

    QStringList listText;
    IPListToInput(form->session().hosts(),
                  [&listText](const QString &line) { listText.append(line); });
    EXPECT_EQ(listText, (QStringList{"; lab hosts", targetName + " = " + target + " ;  the target",
                                     twinName + " = " + twin, ";", aliasedName + " = " + aliased,
                                     missingName + " = " + missingName}));
}

// Names of each family with their numbers, and numbers of each family as their own names:
// DNS and RevDNS find each entry's values again, IPv6 ones through AAAA and ip6.arpa, and the
// list text that ">> Input  " writes reads back into the same list.
TEST_F(DnsWalkLabTest, MixedListKeepsItsTextThroughDnsRevDnsAndTheInputEditor)
{
    // Each host as its name's key and its number's key.
    const std::vector<std::pair<const char *, const char *>> hosts{{"NAME_TARGET", "TARGET"},
                                                                   {"NAME_FAR", "FAR_6"},
                                                                   {"NAME_V4ONLY", "V4ONLY"},
                                                                   {"NAME_V6ONLY", "V6ONLY_6"},
                                                                   {"NAME_ALIASED", "ALIASED_6"}};
    QStringList text(QStringLiteral("; both families"));
    QStringList numbers, names;
    for (const auto &[name, number] : hosts) {
        text << NetLab::value(name) + QStringLiteral(" = ") + NetLab::value(number);
        numbers << NetLab::value(number);
        names << NetLab::value(name);
    }
    names << NetLab::value("ALIASES").split(u' ', Qt::SkipEmptyParts);
    ParseInput(text, form->session().hosts());

    EXPECT_EQ(walkWith(form->TabSheet_Ping->Button_DNS), numbers);
    EXPECT_EQ(walkWith(form->TabSheet_Ping->Button_RevDNS), names);

    form->TabSheet_Ping->Button_PingToInput->click();
    EXPECT_EQ(form->TabSheet_Input->RichEdit_Input->toPlainText(), text.join(u'\n'));
    form->TabSheet_Input->document().ReloadIPList();
    QStringList listText;
    IPListToInput(form->session().hosts(), [&listText](const QString &l) { listText.append(l); });
    EXPECT_EQ(listText, text);
}

} // namespace
