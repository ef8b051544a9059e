// The dial box and the keys on the finder panel against the simulated contact-centre server's
// directory: a marked person's numbers in the combo (shown with more than one, the edit narrower
// by a scroll thumb), the primary number kept, typed letters dropped and a digitless text warned,
// and the keys that move the focus, write an SMS and show the call-forward page.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include <QComboBox>
#include <QPalette>
#include <QStyle>
#include <QToolButton>

namespace
{

class FinderDial : public FinderPanelOnServer
{
protected:
    TPerson* MarkAgent1()
    {
        Search(QStringLiteral("Andersson Alice"));
        const int row = int(RowKeys().indexOf(QStringLiteral("1|agent1"))) + 1;
        if (row <= 0)
            return nullptr;
        Panel->SetResultSelectionHidden(false);
        Panel->qxgPersons->SelectRow(row);
        Panel->ResultSelectionChanged();
        return Panel->MarkedPerson();
    }
};

TEST_F(FinderDial, TheMarkedPersonsNumbersAndTheTypedText)
{
    Panel->resize(700, 700);
    Panel->show();
    TPerson* p = MarkAgent1();
    ASSERT_NE(p, nullptr);
    const int numbers = int(p->PhoneNumbers().size());
    ASSERT_GE(numbers, 1);
    EXPECT_EQ(Panel->cbDial->count(), numbers);
    EXPECT_EQ(Panel->cbDial->isHidden(), numbers < 2);
    EXPECT_TRUE(Panel->edtDial->isEnabled());
    EXPECT_EQ(Panel->edtDial->text(), p->PhoneNumbers()[p->PrimaryPhoneIndex()].Value);
    const int thumb = Panel->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(Panel->edtDial->width(), Panel->cbDial->width() - (numbers > 1 ? thumb : 0));
    if (numbers > 1) {
        // The choice is kept in the person: marked again, the same number comes back.
        Panel->cbDial->setCurrentIndex(1);
        EXPECT_EQ(p->PrimaryPhoneIndex(), 1);
        EXPECT_EQ(Panel->edtDial->text(), p->PhoneNumbers()[1].Value);
        Panel->LoadDialBoxFor(false);
        EXPECT_EQ(Panel->cbDial->currentIndex(), 1);
    }
    // Typing into the dial edit: letters go, a text without digit is warned about.
    Panel->activateWindow();
    Panel->edtDial->setFocus();
    ASSERT_TRUE(waitFor([this] { return Panel->edtDial->hasFocus(); }));
    Panel->edtDial->setText(QStringLiteral("12a3"));
    EXPECT_EQ(Panel->edtDial->text(), QStringLiteral("123"));
    EXPECT_TRUE(Panel->DialChanged());
    Panel->edtDial->setText(QStringLiteral("+"));
    EXPECT_EQ(Panel->edtDial->toolTip(), QStringLiteral("The field contains forbidden characters."));
    EXPECT_EQ(Panel->edtDial->palette().color(QPalette::Base), QColor(0xFF, 0xD5, 0xD7));
    Panel->edtDial->setText(QStringLiteral("+4"));
    EXPECT_NE(Panel->edtDial->palette().color(QPalette::Base), QColor(0xFF, 0xD5, 0xD7));

    // A number typed into the search box: nothing marked, the edit shows the number read.
    Panel->sbfFind->setText(QStringLiteral("(08)123"));
    EXPECT_EQ(Panel->QuickAction(), qaDialNr);
    EXPECT_EQ(Panel->MarkedPerson(), nullptr);
    EXPECT_EQ(Panel->edtDial->text(), QStringLiteral("08123"));
    EXPECT_FALSE(Panel->edtDial->isEnabled());
    EXPECT_FALSE(Panel->pbnQuickDial->isHidden());
    Panel->sbfFind->setText(QStringLiteral("(08"));
    EXPECT_EQ(Panel->QuickAction(), qaSearch);
    EXPECT_TRUE(Panel->pbnQuickDial->isHidden());
    EXPECT_TRUE(Panel->edtDial->text().isEmpty());
}

TEST_F(FinderDial, KeysMoveTheFocusWriteAnSmsAndShowTheCallForwardPage)
{
    Panel->resize(700, 700);
    Panel->show();
    Panel->activateWindow();
    TPerson* p = MarkAgent1();
    ASSERT_NE(p, nullptr);
    const auto press = [this](int Key, Qt::KeyboardModifiers Mods) {
        int k = Key;
        return Panel->PreviewKey(k, Mods);
    };
    Panel->qxgPersons->Grid->setFocus();
    ASSERT_TRUE(waitFor([this] { return Panel->qxgPersons->Grid->hasFocus(); }));
    EXPECT_TRUE(press(Qt::Key_Up, Qt::AltModifier));
    ASSERT_TRUE(waitFor([this] { return Panel->sbfFind->hasFocus(); }));
    // Back down: the grid shows its selection and the first row is marked.
    EXPECT_TRUE(press(Qt::Key_Down, Qt::AltModifier));
    EXPECT_TRUE(waitFor([this] { return Panel->qxgPersons->Grid->hasFocus(); }));
    EXPECT_EQ(Panel->MarkedPerson(), Panel->RowPerson(1));

    QString sms;
    Panel->SetOnWriteSms([&sms](const QString& N) { sms = N; });
    const TPerson* marked = Panel->MarkedPerson();
    ASSERT_NE(marked, nullptr);
    const QString mobile = marked->GetStrValue(fiMobile);
    EXPECT_EQ(press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier), !mobile.isEmpty());
    EXPECT_EQ(sms, mobile);

    // "marvin": Ctrl+Alt+V shows and hides the call-forward page; AltGr+V does not.
    const bool shown = !Panel->tsCallForward->isHidden();
    EXPECT_FALSE(press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier | Qt::GroupSwitchModifier));
    EXPECT_EQ(!Panel->tsCallForward->isHidden(), shown);
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(!Panel->tsCallForward->isHidden(), !shown);
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(!Panel->tsCallForward->isHidden(), shown);
    // A key of a page not on the panel yet is not taken.
    EXPECT_FALSE(press(Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier));
}

} // namespace
