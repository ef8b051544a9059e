// The dial box and the keys on the finder panel against the simulated contact-centre server's
// directory: a marked person's numbers in the combo (shown with more than one, the edit narrower
// by a scroll thumb), the primary number kept, typed letters dropped and a digitless text warned,
// and the keys that move the focus, write an SMS and show the call-forward page; the search box's
// history: what calls make there (and what they never make), what a chosen entry does, quick mail,
// and the keys that clear, open the search fields and the quick-text window.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/gui/people/FutureActivityFrame.h"
#include "agent/gui/writing/QuickTextFormU.h"

#include "gui/typing/SmartBoxFrame.h"

#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "agent/gui/finder/ExLabelEditU.h"

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderDialTestFile {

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

    // "marvin": Ctrl+Alt+V shows the call-forward page, then collapses the operator pane; AltGr+V
    // does not.
    ASSERT_EQ(Panel->pcOperator->currentWidget(), Panel->tsOpMessages);
    EXPECT_FALSE(press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier | Qt::GroupSwitchModifier));
    EXPECT_EQ(Panel->pcOperator->currentWidget(), Panel->tsOpMessages);
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(Panel->pcOperator->currentWidget(), Panel->tsCallForward);
    EXPECT_GT(Panel->OperatorWidth(), 0);
    EXPECT_TRUE(press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(Panel->OperatorWidth(), 0);
    // A key of a page not on the panel yet is not taken.
    EXPECT_FALSE(press(Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier));
}

// Up and Down in the dial edit go to the combo (the next or previous number, the edit keeping the
// focus); with Alt they open the list and give it the keys. However the list closes, with the combo
// focused the edit takes the focus back, editable (read-only only for the user id).
TEST_F(FinderDial, UpAndDownInTheDialEditStepThroughTheNumbersAndAltOpensTheList)
{
    ccsim::TCcPerson n{QStringLiteral("marvin"), QStringLiteral("m1301"), QString(), QString(), {}, {}, {}, {}};
    n.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Nils")},
                    {QStringLiteral("sn"), QStringLiteral("Nord")},
                    {QStringLiteral("extension"), QStringLiteral("4101")},
                    {QStringLiteral("telephoneNumber"), QStringLiteral("08 111")},
                    {QStringLiteral("mobile"), QStringLiteral("0701")}};
    Directory.AddPerson(n);
    ccsim::TCcPerson one = n;
    one.RecordId = QStringLiteral("m1302");
    one.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Nora")},
                      {QStringLiteral("sn"), QStringLiteral("Nordin")},
                      {QStringLiteral("mobile"), QStringLiteral("0702")}};
    Directory.AddPerson(one);
    Panel->resize(700, 700);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel));
    Panel->activateWindow();
    QComboBox* combo = Panel->cbDial;
    QLineEdit* edit = Panel->edtDial;

    // One number: no combo, and the keys are the edit's own.
    Search(QStringLiteral("Nordin"));
    ASSERT_TRUE(MarkPersonRow(QStringLiteral("5|m1302")));
    ASSERT_TRUE(combo->isHidden());
    edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("0702"));
    EXPECT_TRUE(edit->hasFocus());

    ClockMs += 2000;
    Search(QStringLiteral("Nord"));
    ASSERT_TRUE(MarkPersonRow(QStringLiteral("5|m1301")));
    TPerson* p = Panel->MarkedPerson();
    ASSERT_NE(p, nullptr);
    QStringList numbers;
    for (const TPhoneEntry& e : p->PhoneNumbers())
        numbers << e.Value;
    ASSERT_EQ(numbers, (QStringList{"4101", "08 111", "0701"}));
    ASSERT_FALSE(combo->isHidden());
    ASSERT_EQ(combo->currentIndex(), 0);
    edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));

    // Without modifiers: the combo steps, the edit shows the number and keeps the focus; the
    // choice is the person's primary number. The ends stay where they are.
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Index;
    } steps[] = {{Qt::Key_Down, Qt::NoModifier, 1},    {Qt::Key_Down, Qt::NoModifier, 2},
                 {Qt::Key_Down, Qt::NoModifier, 2},    {Qt::Key_Up, Qt::NoModifier, 1},
                 {Qt::Key_Down, Qt::KeypadModifier, 2}, {Qt::Key_Up, Qt::ShiftModifier, 2},
                 {Qt::Key_Up, Qt::NoModifier, 1},      {Qt::Key_Up, Qt::NoModifier, 0},
                 {Qt::Key_Up, Qt::NoModifier, 0}};
    for (const auto& s : steps) {
        QTest::keyClick(edit, s.Key, s.Mods);
        EXPECT_EQ(combo->currentIndex(), s.Index) << s.Key << " " << int(s.Mods);
        EXPECT_EQ(edit->text(), numbers[s.Index]);
        EXPECT_EQ(p->PrimaryPhoneIndex(), s.Index);
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_FALSE(combo->view()->isVisible());
    }

    // Alt+Down opens the list for the combo; Down and Enter there choose the next number, and the
    // closed list hands the focus back to the edit.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(Panel->focusWidget(), combo);
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(edit->text(), numbers[1]);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_FALSE(edit->isReadOnly());
    // Alt+Up or Escape in the list, or the edit's Alt+Up, close it the same way.
    for (QWidget* target : {static_cast<QWidget*>(combo->view()), static_cast<QWidget*>(edit)}) {
        QTest::keyClick(edit, Qt::Key_Up, Qt::AltModifier);
        ASSERT_TRUE(combo->view()->isVisible());
        QTest::keyClick(target, Qt::Key_Up, Qt::AltModifier);
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), edit);
    }
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(combo->currentIndex(), 1);
    // Closed by a press outside it, the edit takes the focus too. (Last: the offscreen platform
    // leaves the closed list the active window.)
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->view()->isVisible());
    QWidget* popup = combo->view()->window();
    // Right of the panel, on no widget.
    const QPoint outside = popup->mapFromGlobal(Panel->mapToGlobal(QPoint(Panel->width() + 40, Panel->height() / 2)));
    ASSERT_FALSE(popup->rect().contains(outside));
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, outside);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

// A registered agent's user id is chosen from the list: the edit takes the focus but stays
// read-only for it.
TEST_F(FinderDial, TheUserIdChosenFromTheListLeavesTheEditReadOnly)
{
    Panel->resize(700, 700);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel));
    Panel->activateWindow();
    TPerson* p = MarkAgent1();
    ASSERT_NE(p, nullptr);
    int user = -1;
    for (int i = 0; i < int(p->PhoneNumbers().size()); ++i)
        if (p->PhoneNumbers()[i].FieldId == fiUserID)
            user = i;
    ASSERT_GE(user, 0);
    ASSERT_FALSE(Panel->cbDial->isHidden());
    Panel->cbDial->setCurrentIndex(user == 0 ? 1 : 0);
    Panel->edtDial->setFocus();
    ASSERT_TRUE(waitFor([this] { return Panel->edtDial->hasFocus(); }));
    ASSERT_FALSE(Panel->edtDial->isReadOnly());
    QTest::keyClick(Panel->edtDial, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(Panel->cbDial->view()->isVisible());
    QAbstractItemView* list = Panel->cbDial->view();
    list->setCurrentIndex(list->model()->index(user, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(Panel->SelectedNumberField(), int(fiUserID));
    EXPECT_EQ(QApplication::focusWidget(), Panel->edtDial);
    EXPECT_TRUE(Panel->edtDial->isReadOnly());
}

TEST_F(FinderDial, ASearchRefusingTheMarvinIdTellsTheMainWindowOnce)
{
    ccsim::TCcDirectorySettings settings;
    settings.EverySource = {QStringLiteral("agent"), QStringLiteral("marvin")};
    settings.ResultCode = 7;
    Directory.SetSettings(settings);
    Search(QStringLiteral("Andersson"));
    EXPECT_EQ(MainCalls, QStringList{QStringLiteral("SetMarvinInvalidUserId")});
}

TEST_F(FinderDial, EnterOnAModifiableComingActivityEditsIt)
{
    AttendantTypes = true;
    W.Main.OnFutureActivities = [this](const MFutureActivities& M) {
        Panel->SetUserFutureActivities(M.RecordId(), M.Source(), M.UcDirectoryName(),
                                       M.FutureActivitiesList());
    };
    Db.Exec(QStringLiteral(
                "INSERT INTO future_activities(source, record_id, presence_gui_desc, start_time, stop_time) "
                "VALUES ('marvin', 'm1002', 'Course', '%1', '%2')")
                .arg(DateTimeToDBDateTimeStr(Now() + 1.0), DateTimeToDBDateTimeStr(Now() + 1.05)));
    Panel->resize(900, 700);
    Panel->show();
    Panel->activateWindow();
    Search(QStringLiteral("Berg Bertil"));
    const int row = int(RowKeys().indexOf(QStringLiteral("5|m1002"))) + 1;
    ASSERT_GT(row, 0);
    Panel->SetResultSelectionHidden(false);
    Panel->qxgPersons->SelectRow(row);
    Panel->ResultSelectionChanged();
    Panel->ToggleDetailsPage(Panel->tsActivities);
    // Wide enough to count as open (a narrower pane is disabled).
    Panel->SetDetailsWidth(320);
    Agent->Send(
        std::make_unique<MGetFutureActivities>(QStringLiteral("m1002"), QStringLiteral("marvin"), QString()));
    ASSERT_TRUE(waitFor([this] { return Panel->FutureActivityRows().size() == 1; }));
    TFutureActFrm* course = Panel->FutureActivityRows().first();
    ASSERT_TRUE(course->Modifiable());
    const void* edited = nullptr;
    Panel->OpenPresenceDialog = [&edited](const auto&, const auto&, const auto&, bool, bool, bool, bool,
                                          const auto* Activity) -> TSetAttMsgFrm* {
        edited = Activity;
        return nullptr;
    };
    int key = Qt::Key_Return;
    EXPECT_FALSE(Panel->PreviewKey(key, Qt::NoModifier));
    course->setFocus();
    ASSERT_TRUE(waitFor([course] { return course->hasFocus(); }));
    EXPECT_TRUE(Panel->PreviewKey(key, Qt::NoModifier));
    EXPECT_EQ(edited, course->UcFutureActivity());
    EXPECT_NE(edited, nullptr);
}

// A directory person with a work number, a secret mobile and a voice mail; the finder's calls are
// recorded (and fail on demand) in place of the main window's.
class FinderHistory : public FinderDial
{
protected:
    void SetUp() override
    {
        FinderDial::SetUp();
        auto view = std::make_shared<TAgentUserView>();
        view->UserName = QStringLiteral("agent9");
        view->AttendanceSystem = QStringLiteral("marvin");
        view->CallToVoiceMail = true;
        view->AgentMappings.push_back(
            {QStringLiteral("agent1"), {{QStringLiteral("marvin"), QStringLiteral("m1001")}}});
        PublishAgentUserView(view);
        ccsim::TCcPerson h{
            QStringLiteral("marvin"), QStringLiteral("m7001"), QString(), QString(), {}, {}, {}, {}};
        h.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Hanna")},
                        {QStringLiteral("sn"), QStringLiteral("Holm")},
                        {QStringLiteral("telephoneNumber"), QStringLiteral("+46 8 555 7001")},
                        {QStringLiteral("mobile"), QStringLiteral("070 7001")},
                        {QStringLiteral("personalVoiceMail"), QStringLiteral("7999")},
                        {QStringLiteral("preferredNumber"), QStringLiteral("+46 8 555 7001")},
                        {QStringLiteral("secretFields"), QStringLiteral("mobile")},
                        {QStringLiteral("mail"), QStringLiteral("hanna@example.com")}};
        Directory.AddPerson(h);
        ClientConfig[QStringLiteral("callToVoiceMail")] = QStringLiteral("1");
        TFinderCallActions a;
        a.MakeCallToNumber = [this](const QString& N, const QString& O) {
            Calls << QStringList{QStringLiteral("number"), N, O};
            return !Fail;
        };
        a.MakeCallToAgent = [this](const QString& A) {
            Calls << QStringList{QStringLiteral("agent"), A};
            return !Fail;
        };
        Panel->SetCallActions(std::move(a));
        Panel->resize(900, 700);
        Panel->show();
        Panel->activateWindow();
    }

    TPerson* MarkHanna()
    {
        Search(QStringLiteral("Holm Hanna"));
        const int row = int(RowKeys().indexOf(QStringLiteral("5|m7001"))) + 1;
        if (row <= 0)
            return nullptr;
        Panel->SetResultSelectionHidden(false);
        Panel->qxgPersons->SelectRow(row);
        Panel->ResultSelectionChanged();
        return Panel->MarkedPerson();
    }
    // Selects the dial box's item of the field and clicks the call button (when usable).
    bool CallField(TDirectoryFieldID Field)
    {
        const int i = Panel->cbDial->findData(int(Field), Qt::UserRole);
        if (i < 0)
            return false;
        Panel->cbDial->setCurrentIndex(i);
        return TUniFinderFrm2::ClickIfUsable(Panel->btnCall2);
    }
    int EntryIndex(const QString& Text) const
    {
        for (int i = 0; i < Panel->sbfFindBox->Count(); ++i)
            if (Panel->sbfFindBox->Items(i)->FText == Text)
                return i;
        return -1;
    }

    QList<QStringList> Calls;
    bool Fail = false;
};

TEST_F(FinderHistory, ACallThatWentMakesItsEntryOnceNeverASecretOrVoiceMailNumber)
{
    TPerson* p = MarkHanna();
    ASSERT_NE(p, nullptr);
    const QString work = QStringLiteral("+46 8 555 7001 [W] (") + p->DisplayText() + QLatin1Char(')');
    ASSERT_TRUE(CallField(fiPhone));
    EXPECT_EQ(Calls.back(),
              (QStringList{QStringLiteral("number"), QStringLiteral("+46 8 555 7001"), QString()}));
    ASSERT_EQ(Panel->sbfFindBox->Count(), 1);
    const TSmartBoxItem* e = Panel->sbfFindBox->Items(0);
    EXPECT_EQ(e->FText, work);
    EXPECT_EQ(e->FData, QStringLiteral("T:m7001"));
    EXPECT_EQ(e->FIcon, int(dsMarvin) - 1);
    EXPECT_TRUE(e->FAnalyseNumber);
    EXPECT_EQ(e->FFreq, 1);

    // The secret mobile and the voice mail are called, and recorded nowhere.
    ASSERT_TRUE(CallField(fiMobile));
    EXPECT_EQ(Calls.back(), (QStringList{QStringLiteral("number"), QStringLiteral("070 7001"), QString()}));
    ASSERT_TRUE(CallField(fiPersonalVoiceMail));
    EXPECT_EQ(Panel->edtDial->text(), QStringLiteral("Voice mail"));
    EXPECT_EQ(Calls.back(), (QStringList{QStringLiteral("number"), QStringLiteral("+46 8 555 7001"),
                                         QStringLiteral("voicemail")}));
    EXPECT_EQ(Panel->sbfFindBox->Count(), 1);

    // A refused call leaves the entry as it was; the next that goes counts on the same entry.
    Fail = true;
    ASSERT_TRUE(CallField(fiPhone));
    EXPECT_EQ(Panel->sbfFindBox->Items(0)->FFreq, 1);
    Fail = false;
    ASSERT_TRUE(CallField(fiPhone));
    ASSERT_EQ(Panel->sbfFindBox->Count(), 1);
    EXPECT_EQ(Panel->sbfFindBox->Items(0)->FFreq, 2);

    // An agent with its attendance-system person: the entry names that person.
    ClockMs += 2000;
    TPerson* agent = MarkAgent1();
    ASSERT_NE(agent, nullptr);
    auto* cas = dynamic_cast<TQxPerson*>(agent) ? dynamic_cast<TQxPerson*>(agent)->CasPerson() : nullptr;
    ASSERT_NE(cas, nullptr);
    const int before = Panel->sbfFindBox->Count();
    ASSERT_TRUE(CallField(fiPhone));
    ASSERT_EQ(Panel->sbfFindBox->Count(), before + 1);
    const int i =
        EntryIndex(Panel->edtDial->text() + QStringLiteral(" [W] (") + cas->DisplayText() + QLatin1Char(')'));
    ASSERT_GE(i, 0);
    EXPECT_EQ(Panel->sbfFindBox->Items(i)->FData, QStringLiteral("T:m1001"));
}

TEST_F(FinderHistory, AChosenEntryDecidesTheQuickActionAndItsButtonActs)
{
    TPerson* p = MarkHanna();
    ASSERT_NE(p, nullptr);
    const QString name = QStringLiteral(" (") + p->DisplayText() + QLatin1Char(')');
    Panel->AddDialHistory(QStringLiteral("hanna@example.com"), fiEmail, p);
    Panel->AddDialHistory(QStringLiteral("m7001"), fiUserID, p);
    Panel->AddDialHistory(QStringLiteral("+46 8 555 7001"), fiPhone, p);
    ASSERT_EQ(Panel->sbfFindBox->Count(), 3);
    QStringList composed;
    Panel->SetOnComposeMail([&composed](const QString& A) { composed << A; });
    const auto choose = [this](const QString& Text) {
        const int i = EntryIndex(Text);
        if (i >= 0)
            Panel->sbfFindBox->SetItemIndex(i);
        return i >= 0 ? Panel->sbfFindBox->Items(EntryIndex(Text)) : nullptr;
    };

    TSmartBoxItem* mail = choose(QStringLiteral("hanna@example.com") + name);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(Panel->QuickAction(), qaEmail);
    EXPECT_EQ(Panel->MarkedPerson(), nullptr);
    EXPECT_FALSE(Panel->pbnQuickMail->isHidden());
    EXPECT_TRUE(Panel->pbnQuickDial->isHidden());
    ASSERT_TRUE(TUniFinderFrm2::ClickIfUsable(Panel->pbnQuickMail));
    EXPECT_EQ(composed, QStringList{QStringLiteral("hanna@example.com")});
    EXPECT_EQ(mail->FFreq, 2);

    choose(QStringLiteral("+46 8 555 7001 [W]") + name);
    EXPECT_EQ(Panel->QuickAction(), qaDialNr);
    EXPECT_EQ(Panel->EnteredPhone(), QStringLiteral("+46 8 555 7001"));
    EXPECT_EQ(Panel->edtDial->text(), QStringLiteral("+46 8 555 7001"));
    EXPECT_TRUE(Panel->pbnQuickMail->isHidden());
    ASSERT_TRUE(TUniFinderFrm2::ClickIfUsable(Panel->pbnQuickDial));
    EXPECT_EQ(Calls.back(),
              (QStringList{QStringLiteral("number"), QStringLiteral("+46 8 555 7001"), QString()}));
    // The quick dial records the number as dialled, a plain entry.
    const int plain = EntryIndex(QStringLiteral("+46 8 555 7001"));
    ASSERT_GE(plain, 0);
    EXPECT_TRUE(Panel->sbfFindBox->Items(plain)->FData.isEmpty());
    EXPECT_EQ(Panel->sbfFindBox->Items(plain)->FIcon, -1);

    TSmartBoxItem* user = choose(QStringLiteral("m7001") + name);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(Panel->QuickAction(), qaDialUser);
    EXPECT_EQ(Panel->edtDial->text(), QStringLiteral("m7001"));
    ASSERT_TRUE(TUniFinderFrm2::ClickIfUsable(Panel->pbnQuickDial));
    EXPECT_EQ(Calls.back(), (QStringList{QStringLiteral("agent"), QStringLiteral("m7001")}));
    EXPECT_EQ(user->FFreq, 2);
}

TEST_F(FinderHistory, KeysClearOpenTheSearchFieldsRemoveOneAndOpenTheQuickTexts)
{
    const auto press = [this](int Key, Qt::KeyboardModifiers Mods) {
        int k = Key;
        return Panel->PreviewKey(k, Mods);
    };
    ASSERT_NE(MarkHanna(), nullptr);
    // Ctrl+Alt+Q: the quick-text window, made once, for the marked person.
    EXPECT_EQ(Panel->QuickTextWindow(), nullptr);
    EXPECT_TRUE(press(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier));
    QPointer<TQuickTextFrm> w = Panel->QuickTextWindow();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(press(Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(Panel->QuickTextWindow(), w.data());
    w->close();

    // Ctrl+Alt+D closes the search fields and opens them on their first field.
    ASSERT_FALSE(Panel->FieldEdits().isEmpty());
    const bool open = !Panel->pnlFields->isHidden();
    EXPECT_TRUE(press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(Panel->pnlFields->isHidden(), open);
    if (open) {
        EXPECT_TRUE(press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier));
    }
    EXPECT_FALSE(Panel->pnlFields->isHidden());
    Panel->activateWindow();
    EXPECT_TRUE(waitFor([this] { return Panel->FieldEdits().first()->Edit->hasFocus(); }));

    // Ctrl+"-" in the search box removes the rightmost field while more than two are there.
    Panel->sbfFind->setFocus();
    ASSERT_TRUE(waitFor([this] { return Panel->sbfFind->hasFocus(); }));
    for (int n = 0; n < 3 && Panel->FieldEdits().size() < 3; ++n)
        Panel->btnAddField->click();
    ASSERT_GE(Panel->FieldEdits().size(), 3);
    const int fields = int(Panel->FieldEdits().size());
    EXPECT_TRUE(press(Qt::Key_Minus, Qt::ControlModifier));
    EXPECT_EQ(Panel->FieldEdits().size(), fields - 1);

    // Ctrl+Delete clears the search on the Person tab.
    Panel->sbfFind->setText(QStringLiteral("Holm"));
    EXPECT_TRUE(press(Qt::Key_Delete, Qt::ControlModifier));
    EXPECT_TRUE(Panel->sbfFind->text().isEmpty());

    // Ctrl+E from the Competence tab: back on the Person tab, the message memo takes the focus
    // when it can; a memo that cannot counts the key only on a tab that did not change.
    Panel->pcTabs->setCurrentWidget(Panel->tsComp);
    ASSERT_EQ(Panel->pcTabs->currentWidget(), Panel->tsComp);
    const bool memo = Panel->memMsg->isEnabled();
    EXPECT_EQ(press(Qt::Key_E, Qt::ControlModifier), memo);
    EXPECT_EQ(Panel->pcTabs->currentWidget(), Panel->tsPerson);
    if (memo) {
        EXPECT_TRUE(waitFor([this] { return Panel->memMsg->hasFocus(); }));
    }
}

} // namespace

} // namespace UniFinderDialTestFile
