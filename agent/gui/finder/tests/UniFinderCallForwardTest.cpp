// Call forwarding of a marked "marvin" person through the real panel against the simulated
// server: the destination filtered as typed and sent digits only, the button disabled until a
// change, the clear request, and the page disabled for a registered agent.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace
{

TEST_F(FinderPanelOnServer, ForwardingTheMarkedPersonsExtension)
{
    ccsim::TCcPerson p{QStringLiteral("marvin"), QStringLiteral("m1201"), QString(), QString(), {}, {}, {}, {}};
    p.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Lena")},
                    {QStringLiteral("sn"), QStringLiteral("Lind")},
                    {QStringLiteral("extension"), QStringLiteral("4001")},
                    {QStringLiteral("presenceId"), QStringLiteral("3")}};
    Directory.AddPerson(p);
    Search(QStringLiteral("Lind"));
    const int row = int(RowKeys().indexOf(QStringLiteral("5|m1201"))) + 1;
    ASSERT_GT(row, 0);
    Panel->SetResultSelectionHidden(false);
    Panel->qxgPersons->SelectRow(row);
    Panel->ResultSelectionChanged();
    EXPECT_EQ(Panel->lblExtensionCF->text(), QStringLiteral("4001"));
    ASSERT_TRUE(Panel->edtDestinationCF->isEnabled());
    EXPECT_EQ(Panel->btnActivateCF->text(), QStringLiteral("Deactivate"));
    Panel->edtDestinationCF->setText(QStringLiteral("12 (3)4-5 6x"));
    EXPECT_EQ(Panel->edtDestinationCF->text(), QStringLiteral("12 (3)4-5 6"));
    EXPECT_EQ(Panel->btnActivateCF->text(), QStringLiteral("Activate"));
    const auto mark = Server.Received().size();
    Panel->btnActivateCF->click();
    ASSERT_TRUE(waitFor([&] { return ReceivedSince(mark, QStringLiteral("callForward")).size() == 1; }));
    const QString sent = LastText(QStringLiteral("callForward"));
    EXPECT_TRUE(sent.contains(QStringLiteral("\"123456\""))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("casType=marvin"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("casExtension=\"4001\""))) << sent.toStdString();
    EXPECT_FALSE(Panel->btnActivateCF->isEnabled()) << "disabled until something changes";
    Panel->edtDestinationCF->clear();
    EXPECT_TRUE(Panel->btnActivateCF->isEnabled());
    EXPECT_EQ(Panel->btnActivateCF->text(), QStringLiteral("Deactivate"));
    Panel->btnActivateCF->click();
    ASSERT_TRUE(waitFor([&] { return ReceivedSince(mark, QStringLiteral("callForward")).size() == 2; }));

    // A registered agent cannot change its presence: the page is disabled.
    ClockMs += 2000;
    Search(QStringLiteral("Andersson Alice"));
    const int agent = int(RowKeys().indexOf(QStringLiteral("1|agent1"))) + 1;
    ASSERT_GT(agent, 0);
    Panel->SetResultSelectionHidden(false);
    Panel->qxgPersons->SelectRow(agent);
    Panel->ResultSelectionChanged();
    EXPECT_FALSE(Panel->edtDestinationCF->isEnabled());
    EXPECT_FALSE(Panel->btnActivateCF->isEnabled());
}

} // namespace
