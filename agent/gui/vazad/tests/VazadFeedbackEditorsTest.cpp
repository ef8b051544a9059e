// The feedback panel's contact-data editors in Vazad's main window: the real window (offscreen) and
// its real panel, logged in against the simulated contact-centre and application servers in this
// process. The call-back's panel keys (the comment mandatory for errand E1) and the "outcome" value
// set come from the application server's seed; the editors' save timer is ticked through the
// panel's own handler.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/QxAgentU.h"
#include "agent/gui/contactdata/ContactDataEditors.h"
#include "agent/gui/main/MainForm.h"
#include "agent/gui/mainpanels/FeedbackFrame.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/session/QxUserU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"
#include "sim/ccserver/CcFeedbackOffers.h"
#include "sim/ccserver/CcMessages.h"

#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QGroupBox>
#include <QLayout>
#include <QScrollArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadFeedbackEditorsTestFile {

using namespace ixotest;

namespace {

class VazadFeedbackEditors : public TVazadWindowTest {
protected:
    static ccsim::TCcContact CallBack(int Id, const char* Source = "callback", const char* Errand = "E1")
    {
        ccsim::TCcContact c;
        c.ContactId = Id;
        c.Status = QStringLiteral("active");
        c.Type = QLatin1String(Source);
        c.Data = {{QStringLiteral("contactSourceType"), QLatin1String(Source)},
                  {QStringLiteral("Errand"), QLatin1String(Errand)},
                  {QStringLiteral("Cid"), QStringLiteral("C-7")},
                  {QStringLiteral("outcome"), QStringLiteral("lost")}};
        return c;
    }
    // Offers the contact with its feedback types and the rights, and waits for its panel.
    TFeedbackFrm* Open(const ccsim::TCcContact& Contact, const QStringList& Types,
                       QStringList Functions = {QStringLiteral("feedback"), QStringLiteral("changeContactData")})
    {
        Model.SetFeedbackTypes(Types);
        Model.SetExtraFunctions(Functions);
        Model.SetContacts({Contact});
        Model.SendState();
        const QString name = QStringLiteral("Feedback%1").arg(Contact.ContactId);
        if (!waitFor([&] { return Frm->PanelManager()->GetPanel(name, false) != nullptr; }))
            return nullptr;
        return dynamic_cast<TFeedbackFrm*>(Frm->PanelManager()->GetPanel(name, false));
    }
    QStringList Changes() const
    {
        QStringList out;
        for (const auto& r : Peers.Cc.Received())
            if (r.Identifier == QLatin1String("changeContactDataKey"))
                out << r.Text.mid(r.Text.indexOf(QLatin1String("changeContactDataKey=")));
        return out;
    }
    static QString Change(int Id, const char* Key, const QString& Value)
    {
        return QStringLiteral(R"(changeContactDataKey=[(contactId=%1~keyName=%2~newValue="%3")]})")
            .arg(Id)
            .arg(QString::fromUtf8(Key), Value);
    }
    static void Choose(TFeedbackFrm* P, const char* Status)
    {
        P->cbStatus->setCurrentIndex(P->cbStatus->findText(QString::fromUtf8(Status)));
    }
    // "open" when enabled, "shut" when shown but disabled, "-" when hidden.
    static QString Look(TFeedbackFrm* P, TBaseControlFrm* F)
    {
        return !F->isVisibleTo(P) ? QStringLiteral("-") : F->Enabled() ? QStringLiteral("open") : QStringLiteral("shut");
    }
    static QString Editors(TFeedbackFrm* P)
    {
        return QStringList{Look(P, P->cbFrmOutcome), Look(P, P->edtFrmCid), Look(P, P->edtFrmTaskNumber),
                           Look(P, P->memoFrmComment)}
            .join(QLatin1Char(' '));
    }
};

const QStringList AllTypes{"busy", "wrongNumber", "numberChanged", "faxOrModemTone", "noAnswer",
                           "answeringMachine", "reestablishLater", "endContact", "customerNotReached",
                           "callRefusal", "telephonyError", "close"};

// Which editors each status opens: in call-back mode outcome, Cid and task number follow the
// status's row and the comment is always open; in campaign mode only the comment, and only for the
// statuses that ask for more; without the right to change contact data every editor stays shut.
TEST_F(VazadFeedbackEditors, TheEditorsFollowTheStatusTheModeAndTheRight)
{
    Start();
    TFeedbackFrm* p = Open(CallBack(31), AllTypes);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->edtFrmCid->Label()->text(), "Customer id");
    EXPECT_EQ(p->edtFrmCid->Edit1->text(), "C-7");
    EXPECT_EQ(p->cbFrmOutcome->ComboBox1->currentText(), "Lost");
    const struct {
        const char* Status;
        const char* Editors;
    } callBack[] = {{"Number changed", "open open open open"}, {"Fax or modem tone", "open open open open"},
                    {"Reestablish later", "open open open open"}, {"Call refusal", "shut shut shut open"},
                    {"Telephony error", "shut shut shut open"}, {"Busy", "open open open open"},
                    {"End contact", "open open open open"}, {"Close", "open open open open"}};
    for (const auto& row : callBack) {
        Choose(p, row.Status);
        EXPECT_EQ(Editors(p), QLatin1String(row.Editors)) << row.Status;
    }
    // Close (11) leaves the fields as they were: after telephony error they stay shut.
    Choose(p, "Telephony error");
    Choose(p, "Close");
    EXPECT_EQ(Editors(p), "shut shut shut open");

    const struct {
        TFeedbackStatus Status;
        const char* Editors;
    } campaign[] = {{fsReestablishLater, "- - - open"}, {fsNumberChanged, "- - - open"},
                    {fsCallRefusal, "- - - open"}, {fsBusy, "- - - -"}};
    for (const auto& row : campaign) {
        p->ConfigForCampaign(row.Status);
        EXPECT_EQ(Editors(p), QLatin1String(row.Editors)) << int(row.Status);
    }
    // Reestablish later: number, "personally", time, then the comment; the focus on the number.
    p->ConfigForCampaign(fsReestablishLater);
    EXPECT_EQ(p->layout()->indexOf(p->pnlOutgoingAddress), 0);
    EXPECT_LT(p->layout()->indexOf(p->gbTimeInterval), p->layout()->indexOf(p->ScrollBox1));

    // Without the right the editors show but stay shut.
    TFeedbackFrm* q = Open(CallBack(32), AllTypes, {QStringLiteral("feedback")});
    ASSERT_TRUE(q);
    Choose(q, "Busy");
    EXPECT_EQ(Editors(q), "shut shut shut shut");
}

// A mandatory comment left empty holds OK for the statuses that close the contact ("End contact"),
// not for "Busy"; typing it opens OK, reaches the server at the timer's tick, and a server update
// of another key while the typing waits keeps the typing (the other editors take the new values).
TEST_F(VazadFeedbackEditors, MandatoryCommentHoldsOkAndTypingIsSavedAtTheTick)
{
    Start();
    TFeedbackFrm* p = Open(CallBack(33), AllTypes);
    ASSERT_TRUE(p);
    Choose(p, "End contact");
    EXPECT_TRUE(p->memoFrmComment->MissingData());
    EXPECT_FALSE(p->btnOk->isEnabled());
    Choose(p, "Busy");
    EXPECT_TRUE(p->btnOk->isEnabled());
    Choose(p, "End contact");
    EXPECT_FALSE(p->btnOk->isEnabled());

    p->memoFrmComment->Memo1->setFocus();
    QTest::keyClicks(p->memoFrmComment->Memo1, QStringLiteral("call again"));
    EXPECT_FALSE(p->memoFrmComment->MissingData());
    EXPECT_TRUE(p->btnOk->isEnabled());
    EXPECT_EQ(p->tmrEditDone->interval(), 1000);
    EXPECT_TRUE(p->tmrEditDone->isActive());
    EXPECT_EQ(p->LastEditor(), p->memoFrmComment);

    // The server changes another key before the tick: the typing stays, the outcome follows.
    Model.PushContactDataKeyChanged(33, QStringLiteral("outcome"), QStringLiteral("sold"));
    ASSERT_TRUE(waitFor([p] { return p->cbFrmOutcome->ComboBox1->currentText() == QLatin1String("Sold"); }));
    EXPECT_EQ(p->memoFrmComment->Memo1->toPlainText(), "call again");
    EXPECT_TRUE(Changes().isEmpty());

    p->EditDone(); // what the timer's tick does
    ASSERT_TRUE(waitFor([this] { return !Changes().isEmpty(); }));
    EXPECT_EQ(Changes(), QStringList{Change(33, "comment", QStringLiteral("call again"))});
    EXPECT_FALSE(p->tmrEditDone->isActive());
    EXPECT_EQ(p->LastEditor(), nullptr);

    // OK sends what the contact now holds.
    ASSERT_TRUE(waitFor([this] {
        TQxContact* c = Frm->GetCurrentContact(33);
        return c && c->GetUdataValue(QStringLiteral("comment")) == QLatin1String("call again");
    }));
    p->btnOkClick();
    ASSERT_TRUE(waitFor([this] {
        for (const ccsim::TCcRequest& r : Model.Received())
            if (r.Identifier == QLatin1String("feedback"))
                return true;
        return false;
    }));
    EXPECT_EQ(Model.Received().back().Fields.at("comment"), "call again");
    EXPECT_EQ(Model.Received().back().Fields.at("outcome"), "sold");
}

// Leaving the panel takes OK's default away; the panel's height is read at its creation and, with
// "auto_min_supfunc" on, written back under its name when it goes.
TEST_F(VazadFeedbackEditors, LeavingDropsTheDefaultAndTheHeightIsKept)
{
    Setting(QStringLiteral("auto_min_supfunc"), QStringLiteral("on"));
    TAgentRegistry().SetSupportFunctionDesiredHeight(QStringLiteral("Feedback34"), 222);
    Start();
    TFeedbackFrm* p = Open(CallBack(34, "callback", "E2"), AllTypes);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->DesiredHeight(), 222);
    Choose(p, "Busy");
    ASSERT_TRUE(p->btnOk->isEnabled());
    EXPECT_TRUE(p->btnOk->isDefault());

    Frm->show();
    Frm->activateWindow();
    ASSERT_TRUE(waitFor([this] { return Frm->isActiveWindow(); }));
    p->edtFrmCid->Edit1->setFocus();
    ASSERT_TRUE(waitFor([p] { return p->edtFrmCid->Edit1->hasFocus(); }));
    QTest::keyClicks(p->edtFrmCid->Edit1, QStringLiteral("9"));
    ASSERT_TRUE(p->tmrEditDone->isActive());
    // Focus going elsewhere in the window: the editor's exit saves, the panel's exit drops the default.
    Frm->setFocus();
    ASSERT_TRUE(waitFor([p] { return !p->isAncestorOf(QApplication::focusWidget()); }));
    EXPECT_FALSE(p->btnOk->isDefault());
    ASSERT_TRUE(waitFor([this] { return !Changes().isEmpty(); }));
    EXPECT_EQ(Changes(), QStringList{Change(34, "Cid", QStringLiteral("C-79"))});

    p->SetDesiredHeight(250);
    Model.SetExtraFunctions({});
    Model.SendState();
    ASSERT_TRUE(waitFor([this] { return !Frm->PanelManager()->GetPanel(QStringLiteral("Feedback34"), false); }));
    EXPECT_EQ(TAgentRegistry().GetSupportFunctionDesiredHeight(QStringLiteral("Feedback34")), 250);
}

// A call-back offered by the simulator, answered and dropped, waits in wrap-up for its outcome: its
// panel opens in call-back mode with OK off; "Reestablish later" with the contact's number and the
// personal route sends the outcome item by item with its kinds, the cache record goes before the
// answer, and the simulator's answer (a state without the contact) closes the panel.
TEST_F(VazadFeedbackEditors, ACallBackDroppedByTheAgentGetsItsOutcome)
{
    Start();
    ccsim::TCcOffer o;
    o.ContactId = 35;
    ASSERT_TRUE(ccsim::ApplyOfferType(QStringLiteral("callback"), o.Type, o.Data));
    o.Data << qMakePair(QStringLiteral("outgoingAddress"), QStringLiteral("555"))
           << qMakePair(QStringLiteral("Errand"), QStringLiteral("E2"));
    Model.SetFeedbackTypes(QStringList{"busy", "reestablishLater"}, 20);
    Model.OfferCall(o);
    ASSERT_TRUE(waitFor([this] { return Frm->Action(QStringLiteral("actAnswer"))->isEnabled(); }));
    Frm->Action(QStringLiteral("actAnswer"))->trigger();
    ASSERT_TRUE(waitFor([this] { return Frm->Action(QStringLiteral("actDrop"))->isEnabled(); }));
    Frm->Action(QStringLiteral("actDrop"))->trigger();
    ASSERT_TRUE(waitFor([this] { return Model.Functions().contains(QStringLiteral("rescheduleContact")); }));
    const QString name = QStringLiteral("Feedback35");
    ASSERT_TRUE(waitFor([&] { return Frm->PanelManager()->GetPanel(name, false) != nullptr; }));
    auto* p = dynamic_cast<TFeedbackFrm*>(Frm->PanelManager()->GetPanel(name, false));
    ASSERT_TRUE(p);
    ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afRescheduleContact); }));
    EXPECT_EQ(p->Mode(), ctCallback);
    EXPECT_FALSE(p->btnOk->isEnabled());

    Choose(p, "Reestablish later");
    EXPECT_EQ(p->edtOutgoingAddress->text(), "555");
    EXPECT_FALSE(p->btnOk->isEnabled()); // no route yet
    p->cbDomain->setCurrentIndex(p->cbDomain->findText(TFeedbackFrm::PersonalQueueText()));
    ASSERT_TRUE(p->btnOk->isEnabled());
    QPointer<TFeedbackFrm> panel(p);
    p->btnOkClick();
    ASSERT_TRUE(waitFor([this] {
        for (const ccsim::TCcRequest& r : Model.Received())
            if (r.Identifier == QLatin1String("feedback"))
                return true;
        return false;
    }));
    const ccsim::TCcRequest sent = Model.Received().back();
    EXPECT_EQ(sent.Field(QStringLiteral("status")), "reestablishLater");
    EXPECT_EQ(sent.Kinds.at("status"), "identifier");
    EXPECT_EQ(sent.Kinds.at("contactId"), "number");
    EXPECT_EQ(sent.Field(QStringLiteral("outgoingAddress")), "555");
    EXPECT_EQ(sent.Kinds.at("outgoingAddress"), "literal");
    EXPECT_EQ(sent.Field(QStringLiteral("predefTargetAgentName")), "agent1");
    EXPECT_FALSE(sent.Field(QStringLiteral("dateTimeStart")).isEmpty());
    EXPECT_FALSE(Frm->FeedbackCache().HasCacheData(35));
    EXPECT_TRUE(waitFor([&] { return !panel || !Frm->PanelManager()->GetPanel(name, false); }));
    EXPECT_TRUE(Model.Contacts().empty());
}

} // namespace

} // namespace VazadFeedbackEditorsTestFile
