// The contact panels a function list opens, keeps or closes in the function area: the read panel of
// the active contact's mail with its reply panel, and the dialer campaign panel with the animated
// dialer-calling row. What may be edited, replied or sent is MailPanelRulesU's decision; here it
// is carried out on the panels, which are found by name each time (a state may close any of them).
#include "agent/gui/main/MainForm.h"

#include "agent/gui/main/MainImagesU.h"
#include "agent/core/QxAgentU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/mail/MailAccountAddressListU.h"
#include "agent/model/ContactU.h"
#include "gui/grid/Grids.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/QxExceptionU.h"

#include <QTimer>

namespace {

const QString ReaderName = QStringLiteral("MailReader");

TBasePanel* PanelOf(IMailReadPanel* P) { return dynamic_cast<TBasePanel*>(P); }
TBasePanel* PanelOf(IMailWritePanel* P) { return dynamic_cast<TBasePanel*>(P); }

TMailFunctions MailFunctionsOf(const TFunctionList& F)
{
    TMailFunctions m;
    m.SendMail = F.IsActive(afSendMail);
    m.SendReplyMail = F.IsActive(afSendReplyMail);
    m.ShowMail = F.IsActive(afShowMail);
    m.ShowMailReply = F.IsActive(afShowMailReply);
    m.PauseAgent = F.IsActive(afPauseAgent);
    m.Feedback = F.IsActive(afFeedback);
    return m;
}

} // namespace

// ---- the panels by name -----------------------------------------------------------------------

IMailReadPanel* TMainFrm::GetReadPanel(bool ForceNew, bool External, const QString& PanelId, bool Reuse)
{
    if (!pmFuncArea)
        return nullptr;
    QString name = PanelId.isEmpty() ? ReaderName : PanelId;
    if (!ForceNew)
        return dynamic_cast<IMailReadPanel*>(pmFuncArea->GetPanel(name, Reuse));
    if (External) {
        int n = 0;
        while (pmFuncArea->GetPanel(ReaderName + QString::number(n), true))
            ++n;
        name = ReaderName + QString::number(n);
    }
    const TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkMailReader);
    if (!factory)
        return nullptr;
    TBasePanel* panel = pmFuncArea->RegisterPanel(factory, name, nullptr, ppRRBal, true);
    auto* reader = dynamic_cast<IMailReadPanel*>(panel);
    if (!reader)
        return nullptr;
    if (External) {
        panel->SetCaption(QStringLiteral("Forwarded mail"));
        panel->SetCloseBtnVisible(true);
    } else if (name != ReaderName) {
        panel->SetCaption(QStringLiteral("Received mail"));
    }
    reader->SetOnReply([this, panel = QPointer<TBasePanel>(panel)](TReplyTargetType Target) {
        if (auto* r = dynamic_cast<IMailReadPanel*>(panel.data()))
            ReadPanelReply(r, Target);
    });
    return reader;
}

IMailWritePanel* TMainFrm::GetReplyPanel(IMailReadPanel* Reader, bool Create, bool Reuse)
{
    if (!pmFuncArea)
        return nullptr;
    const QString name = QStringLiteral("MailWriter") + (Reader ? QString::number(Reader->ContactID()) : QString());
    IMailWritePanel* writer = nullptr;
    if (Create) {
        if (const TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkMailWriter))
            writer = dynamic_cast<IMailWritePanel*>(
                pmFuncArea->RegisterPanel(factory, name, PanelOf(Reader), Reader ? ppNeighbour : ppRRBal, true));
    } else {
        writer = dynamic_cast<IMailWritePanel*>(pmFuncArea->GetPanel(name, Reuse));
    }
    if (!writer)
        return nullptr;
    if (TBasePanel* panel = PanelOf(writer))
        panel->SetCaption(Reader ? QStringLiteral("Mail reply \"%1\"").arg(Reader->Subject())
                                 : QStringLiteral("Mail reply"));
    if (Reader)
        writer->ReplyingTo(Reader);
    return writer;
}

bool TMainFrm::HasOtherWritePanel(int ContactId, const IMailWritePanel* ExceptPanel, bool OnlySending) const
{
    if (!pmFuncArea)
        return false;
    for (int i = 0; i < pmFuncArea->Count(); ++i) {
        TBasePanel* panel = pmFuncArea->GetPanel(i);
        auto* writer = dynamic_cast<IMailWritePanel*>(panel);
        if (!writer || writer == ExceptPanel || panel->Closing())
            continue;
        if (writer->ContactID() == ContactId && (!OnlySending || writer->CanSend()))
            return true;
    }
    return false;
}

bool TMainFrm::HasMailSenderAccount(const QString& Account) const
{
    if (!FMailSenderAddresses)
        return false;
    try {
        // Loaded on first use; a failed load leaves the agent without accounts (logged there).
        const TStringList* all = FMailSenderAddresses->GetForAccount(QString());
        if (Account.isEmpty())
            return all && all->Count() > 0;
        // One of the agent's own accounts: the list would look any other account up as well.
        return FMailSenderAddresses->IndexOf(Account) >= 0 && FMailSenderAddresses->HasAddress(Account);
    } catch (const Exception& e) {
        LogError(QStringLiteral("HasMailSenderAccount"), QStringLiteral("Failed to read the mail sender accounts"),
                 {e.Message()});
        return false;
    }
}

// ---- mail panels by state -----------------------------------------------------------------------

TMailPanelsFacts TMainFrm::MailPanelsFacts(const TFunctionList& Functions, IMailReadPanel* Reader,
                                           IMailWritePanel* Writer) const
{
    TMailPanelsFacts f;
    f.Functions = MailFunctionsOf(Functions);
    TQxContact* active = FAgent ? FAgent->ActiveContact() : nullptr;
    f.Active = TMailContactFacts::Of(active);
    f.ReadExists = Reader != nullptr;
    if (Reader) {
        f.ReadContactId = Reader->ContactID();
        f.ReadMimeLoaded = Reader->MimeLoaded();
        TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
        f.Shown = TMailContactFacts::Of(list ? list->GetByContactId(f.ReadContactId) : nullptr);
    }
    f.WriteExists = Writer != nullptr;
    f.AnySender = HasMailSenderAccount(QString());
    if (active) {
        f.SenderForEntrance = !f.Active.Entrance.isEmpty() ? HasMailSenderAccount(f.Active.Entrance) : f.AnySender;
        f.SenderForOpenEntrance = f.Active.Email ? f.SenderForEntrance : f.AnySender;
    }
    f.WriteDuringCall = HasAccess(alUse, QStringLiteral("writeDuringCall"));
    f.AcceptContactEnabled = Action(QStringLiteral("actAcceptContact"))->isEnabled();
    f.OpenReplySetting = IsSettingOn(QStringLiteral("email_open_reply"));
    f.AcceptEmailInitiated = FAcceptEmailInitiated;
    return f;
}

void TMainFrm::UpdateMailPanels(const TFunctionList& Functions)
{
    IMailReadPanel* reader = GetReadPanel(false, false, QString(), false);
    IMailWritePanel* writer = reader ? GetReplyPanel(reader, false, false) : nullptr;
    const TMailPanelsPlan plan = PlanMailPanels(MailPanelsFacts(Functions, reader, writer));
    Action(QStringLiteral("actWriteMail"))->setEnabled(plan.WriteMailEnabled);
    switch (plan.Route) {
    case TMailPanelsRoute::Update:
        UpdateOpenMailPanels(reader, writer, Functions);
        // The update may have opened the reply.
        writer = GetReplyPanel(reader, false, false);
        if (plan.Show)
            PanelOf(reader)->ShowPanel();
        if (writer) {
            if (plan.TryActOnChange)
                writer->SetTryActOnChange(*plan.TryActOnChange);
            if (plan.Show)
                PanelOf(writer)->ShowPanel();
        }
        break;
    case TMailPanelsRoute::Reopen:
        CloseMailPanels(reader, writer);
        OpenMailPanels(Functions);
        break;
    case TMailPanelsRoute::Protect:
        if (writer) {
            writer->SetCanSend(false);
            writer->AllowClose(false);
        }
        break;
    case TMailPanelsRoute::Close:
        CloseMailPanels(reader, writer);
        break;
    }
}

void TMainFrm::CloseMailPanels(IMailReadPanel* Reader, IMailWritePanel* Writer)
{
    // The reply is saved before it goes; the panel's own close waits for the save to end (never
    // unregistered directly: its upload would go with it).
    if (TBasePanel* w = PanelOf(Writer); w && !w->Closing()) {
        Writer->SaveToServer(nullptr);
        w->SelfClose();
    }
    if (TBasePanel* r = PanelOf(Reader); r && !r->Closing())
        r->SelfClose();
}

void TMainFrm::OpenMailPanels(const TFunctionList& Functions)
{
    IMailReadPanel* reader = GetReadPanel(false, false, QString(), false);
    IMailWritePanel* writer = reader ? GetReplyPanel(reader, false, false) : nullptr;
    const TMailPanelsFacts facts = MailPanelsFacts(Functions, reader, writer);
    const TOpenMailPanelsPlan plan = PlanOpenMailPanels(facts);
    TQxContact* c = FAgent ? FAgent->ActiveContact() : nullptr;
    if (plan.CreateRead && c) {
        reader = GetReadPanel(true, false, QString(), false);
        if (reader) {
            reader->SetContactID(c->ContactId());
            reader->SetSubject(c->GetUdataValue(QStringLiteral("emailHdrSubject")));
            reader->SetDateStr(c->GetUdataValue(QStringLiteral("emailHdrDate")));
            reader->SetAutoPopHTML(plan.Facebook);
            reader->SetFrom(c->GetUdataValue(QStringLiteral("emailHdrFrom")));
            reader->SetRecipient(c->GetUdataValue(QStringLiteral("emailHdrTo")));
            PanelOf(reader)->SetCaption(QStringLiteral("Received mail"));
            reader->SetMailFormat(StrToMailFormat(c->GetUdataValue(QStringLiteral("emailRecvType"))));
            reader->SetAttMode(MailAttachmentMode(UserConfig(QStringLiteral("emailAttachmentWarning"))));
            FAbortMailDownload = false;
            StartMailBodyDownload(reader);
        }
    }
    if (plan.SetReadFlags && reader) {
        reader->SetReadOnly(plan.ReadReadOnly);
        reader->SetCanReply(plan.ReadCanReply);
    }
    if (plan.CreateWrite && reader && c) {
        writer = GetReplyPanel(reader, true, false);
        if (writer) {
            writer->BeginUpdate();
            writer->SetReadOnly(true);
            writer->SetContactID(c->ContactId());
            writer->SetFromAddress(FMailSenderAddresses.get(), c->GetUdataValue(QStringLiteral("Entrance")),
                                   QStringList{reader->Recipient()});
            writer->LoadFromServer();
            writer->EndUpdate();
        }
    }
    if (plan.ConfigureWrite && writer) {
        writer->SetReadOnly(plan.WriteReadOnly);
        writer->SetCanSend(plan.WriteCanSend);
        writer->AllowClose(true);
        // The contact is closed by sending.
        Action(QStringLiteral("actDropContact"))->setEnabled(false);
        FActionState.Enabled[size_t(TMainAction::actDropContact)] = false;
        writer->SetOnReplySent([this, panel = QPointer<TBasePanel>(PanelOf(writer))] {
            if (auto* w = dynamic_cast<IMailWritePanel*>(panel.data()))
                ReplySent(w);
        });
    }
    if (!isVisible())
        return;
    if (TBasePanel* w = PanelOf(writer)) {
        w->SetFocus();
    } else if (TBasePanel* r = PanelOf(reader)) {
        if (r == pmFuncArea->ActivePanel() || r == pmFuncArea->MaximizedPanel())
            r->SetFocus();
    }
}

void TMainFrm::UpdateOpenMailPanels(IMailReadPanel* Reader, IMailWritePanel* Writer, const TFunctionList& Functions)
{
    const TOpenPanelsUpdate u = PlanUpdateOpenMailPanels(MailPanelsFacts(Functions, Reader, Writer));
    if (Reader) {
        Reader->SetReadOnly(u.ReadReadOnly);
        Reader->SetCanReply(u.ReadCanReply);
        if (u.ConsumeAcceptEmailInitiated) {
            FAcceptEmailInitiated = false;
            if (u.OpenReply)
                ReadPanelReply(Reader, rtNormal);
        }
    }
    if (Writer) {
        Writer->SetReadOnly(u.WriteReadOnly);
        Writer->SetCanSend(u.WriteCanSend);
        Writer->AllowClose(true);
    }
}

void TMainFrm::FuncAreaPageControlChange()
{
    if (!isVisible() || !pmFuncArea)
        return;
    TBasePanel* panel = pmFuncArea->ActivePanel();
    if (auto* reader = dynamic_cast<IMailReadPanel*>(panel); reader && reader->WorkItem())
        panel->SetFocus();
}

// ---- dialer campaign ----------------------------------------------------------------------------

void TMainFrm::UpdateDialerCampaignState(const TFunctionList& Functions)
{
    const bool connect = Functions.IsActive(afConnectDialer);
    const bool connecting = Functions.IsActive(afDialerConnecting);
    const bool verify = Functions.IsActive(afVerifyDialerConnection);
    const bool disconnected = Functions.IsActive(afVerifyDialerDisconnected);
    const bool campStat = Functions.IsActive(afShowCampStat);
    const bool calling = Functions.IsActive(afDialerCalling);
    const QString name = QStringLiteral("DialerCampaign");
    TBasePanel* panel = ServiceOn(QStringLiteral("callCampDialer")) ? FindMainPanel(name) : nullptr;
    if (FInitialized && (connect || connecting || verify || disconnected || campStat || calling)) {
        if (panel) {
            panel->ShowPanel();
        } else if (const TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkDialerCampaign)) {
            panel = pmFuncArea->RegisterPanel(factory, name, nullptr, ppRRBal, isVisible());
            if (panel) {
                panel->SetCaption(QStringLiteral("Dialer campaign"));
                if (isVisible())
                    panel->SetFocus();
            }
        }
    }
    if (auto* dialer = dynamic_cast<IDialerCampaignPanel*>(panel))
        dialer->SetState(connect, connecting, verify, campStat, calling, disconnected);
    TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
    if (!list)
        return;
    QTimer* timer = Timer(QStringLiteral("imgDialerCallingTimer"));
    if (calling) {
        // One row however many states repeat the function.
        if (!list->DialerCallingContact()) {
            list->Add(new TDialerCallingContact());
            UpdateCurrentContactGrid(true);
            timer->start();
        }
    } else {
        timer->stop();
        if (TQxContact* dialing = list->DialerCallingContact()) {
            for (int i = 0; i < list->Count(); ++i)
                if (list->Contact(i) == dialing) {
                    list->Delete(i);
                    break;
                }
            UpdateCurrentContactGrid(true);
        }
    }
}

void TMainFrm::imgDialerCallingTimerTimer() { SetDialerCallingFrame((FDialerCallingTag + 1) % 6); }

void TMainFrm::SetDialerCallingFrame(int Frame)
{
    FDialerCallingTag = Frame;
    FContactIcons[size_t(TContactIcon::DialerCalling)].Pixmap = MainPixmap(TMainImageList::pilDialerCalling, Frame);
    if (sgCurrentContacts)
        sgCurrentContacts->InvalidateCell(0, 0);
}

// ---- seams of the mail panels ---------------------------------------------------------------------

void TMainFrm::StartMailBodyDownload(IMailReadPanel*) { NotBuilt(QStringLiteral("StartMailBodyDownload")); }
void TMainFrm::ReadPanelReply(IMailReadPanel*, TReplyTargetType) { NotBuilt(QStringLiteral("ReadPanelReply")); }
void TMainFrm::ReplySent(IMailWritePanel*) { NotBuilt(QStringLiteral("ReplySent")); }
void TMainFrm::AbortMailDownload() { NotBuilt(QStringLiteral("AbortMailDownload")); }
void TMainFrm::WriteNewMail(const QString&) { NotBuilt(QStringLiteral("WriteNewMail")); }
