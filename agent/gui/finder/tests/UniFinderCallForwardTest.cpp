// Call forwarding of a marked "marvin" person through the real panel against the simulated
// server: the destination filtered as typed and sent digits only, the button disabled until a
// change, the clear request, the page disabled for a registered agent, the person's numbers to
// choose from and the page's two placings.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderCallForwardTestFile {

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
    // The operator pane widened (at its least width it counts as closed, its pages disabled).
    Panel->resize(900, 700);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel));
    Panel->SetOperatorWidth(320);
    ASSERT_TRUE(Panel->tsCallForward->isEnabled());
    Search(QStringLiteral("Lind"));
    ASSERT_TRUE(MarkPersonRow(QStringLiteral("5|m1201")));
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
    EXPECT_TRUE(LastText(QStringLiteral("callForward")).contains(QStringLiteral("callForwardingActivate=0")));

    // A destination typed without a number forwards nowhere: the button stays disabled and its
    // click (as the default button's Enter would run it) sends nothing.
    const auto refused = Server.Received().size();
    for (const char* typed : {"( )", "   ", "-", "(-)"}) {
        SCOPED_TRACE(typed);
        Panel->edtDestinationCF->clear();
        Panel->edtDestinationCF->setFocus();
        QTest::keyClicks(Panel->edtDestinationCF, QString::fromLatin1(typed));
        EXPECT_EQ(Panel->edtDestinationCF->text(), QString::fromLatin1(typed));
        EXPECT_EQ(Panel->btnActivateCF->text(), QStringLiteral("Activate"));
        EXPECT_FALSE(Panel->btnActivateCF->isEnabled());
        Panel->btnActivateCFClick();
    }
    // A digit makes it a number again; its request is the first the server gets since.
    QTest::keyClicks(Panel->edtDestinationCF, QStringLiteral("7"));
    EXPECT_TRUE(Panel->btnActivateCF->isEnabled());
    Panel->btnActivateCF->click();
    ASSERT_TRUE(waitFor([&] { return !ReceivedSince(refused, QStringLiteral("callForward")).isEmpty(); }));
    EXPECT_EQ(ReceivedSince(refused, QStringLiteral("callForward")).size(), 1);
    EXPECT_TRUE(LastText(QStringLiteral("callForward")).contains(QStringLiteral("destination=\"7\"")))
        << LastText(QStringLiteral("callForward")).toStdString();

    // A registered agent cannot change its presence: the page is disabled.
    ClockMs += 2000;
    Search(QStringLiteral("Andersson Alice"));
    ASSERT_TRUE(MarkPersonRow(QStringLiteral("1|agent1")));
    EXPECT_FALSE(Panel->edtDestinationCF->isEnabled());
    EXPECT_FALSE(Panel->btnActivateCF->isEnabled());
}

TEST_F(FinderPanelOnServer, TheNumbersComboOffersThePersonsNumbersAndTheEditStepsThroughThem)
{
    ccsim::TCcPerson p{QStringLiteral("marvin"), QStringLiteral("m1202"), QString(), QString(), {}, {}, {}, {}};
    p.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Mats")},
                    {QStringLiteral("sn"), QStringLiteral("Lund")},
                    {QStringLiteral("extension"), QStringLiteral("4002")},
                    {QStringLiteral("telephoneNumber"), QStringLiteral("08 555")},
                    {QStringLiteral("mobile"), QStringLiteral("0703")},
                    {QStringLiteral("presenceId"), QStringLiteral("3")}};
    Directory.AddPerson(p);
    Panel->resize(900, 700);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel));
    // The operator pane opened on the page, as Ctrl+Alt+V opens it, and widened (at its least width
    // it counts as closed).
    Panel->ToggleOperatorPage(Panel->tsCallForward);
    Panel->SetOperatorWidth(320);
    ASSERT_TRUE(Panel->tsCallForward->isEnabled());
    Search(QStringLiteral("Lund"));
    ASSERT_TRUE(MarkPersonRow(QStringLiteral("5|m1202")));
    QLineEdit* edit = Panel->edtDestinationCF;
    QComboBox* combo = Panel->cbDestinationCF;
    ASSERT_FALSE(combo->isHidden());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Phone number: 08 555"), QStringLiteral("Mobile: 0703")}));
    EXPECT_EQ(combo->currentIndex(), -1);
    ASSERT_TRUE(edit->isEnabled());
    // The edit stands in front of the combo and leaves its drop button free.
    EXPECT_EQ(edit->geometry().topLeft(), combo->geometry().topLeft());
    EXPECT_LT(edit->width(), combo->width());

    // Down and Up in the edit step through the numbers; the hint names the number's field.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QStringLiteral("08 555"));
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Phone number"));
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QStringLiteral("0703"));
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Mobile"));
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("08 555"));
    EXPECT_TRUE(Panel->btnActivateCF->isEnabled());
    EXPECT_EQ(Panel->btnActivateCF->text(), QStringLiteral("Activate"));
    // With Alt the edit opens the list and closes it again; the combo keeps the focus.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(combo->view()->isVisible());
    QTest::keyClick(edit, Qt::Key_Up, Qt::AltModifier);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), combo);
    EXPECT_EQ(edit->text(), QStringLiteral("08 555"));

    // Wider than 239 pixels the radio buttons stand in a column right of the labels, the button
    // level with the destination; narrower, all stand below the destination.
    Panel->sbCallFwd->resize(300, 160);
    const QRect destination = Panel->pnlDestinationCF->geometry();
    EXPECT_EQ(Panel->rbCFUC->y(), Panel->lblCF->y() - 2);
    EXPECT_GT(Panel->rbCFUC->x(), destination.right());
    EXPECT_EQ(Panel->btnActivateCF->pos(), QPoint(Panel->rbCFUC->x(), destination.y() - 1));
    EXPECT_GT(Panel->btnActivateCF->y(), Panel->rbCFNA->geometry().bottom());
    EXPECT_EQ(Panel->lblExtensionCF->text(), QStringLiteral("4002"));
    EXPECT_GE(Panel->lblExtensionCF->width(), Panel->lblExtensionCF->sizeHint().width());
    Panel->sbCallFwd->resize(200, 160);
    const QRect below = Panel->pnlDestinationCF->geometry();
    EXPECT_EQ(Panel->rbCFUC->x(), below.x());
    EXPECT_GT(Panel->rbCFUC->y(), below.bottom());
    EXPECT_GT(Panel->rbCFB->y(), Panel->rbCFUC->y());
    EXPECT_GT(Panel->btnActivateCF->y(), Panel->rbCFNA->geometry().bottom());

    // A person with one number: no choice, and the edit as wide as the box.
    ccsim::TCcPerson one = p;
    one.RecordId = QStringLiteral("m1203");
    one.Attributes.erase(QStringLiteral("mobile"));
    one.Attributes[QStringLiteral("sn")] = QStringLiteral("Lunde");
    Directory.AddPerson(one);
    ClockMs += 2000;
    Search(QStringLiteral("Lunde"));
    ASSERT_TRUE(MarkPersonRow(QStringLiteral("5|m1203")));
    EXPECT_TRUE(combo->isHidden());
    EXPECT_EQ(edit->width(), Panel->pnlDestinationCF->width());
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_TRUE(edit->text().isEmpty());
}

} // namespace

} // namespace UniFinderCallForwardTestFile
