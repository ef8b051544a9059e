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
#include "agent/gui/sessionpanels/ClientSettingsCoreU.h"
#include "gui/grid/Grids.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/QxExceptionU.h"

#include "agent/core/LargeDataU.h"
#include "agent/link/EngineMessagesU.h"

#include "QxCommon/QxUtilsU.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTimer>

namespace {

// Without a suffix this names the active contact's reader. External mails add a number to it
// ("MailReader0", "MailReader1"), so a look-up with an empty PanelId does not find one of those by
// mistake.
const QString ReaderName = QStringLiteral("MailReader");

// A cast across from the interface to the panel behind it. Null gives null, so callers may pass a
// missing reader or writer straight in and test only the result.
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
    // Two modes in one method. Without ForceNew this is only a look-up: nothing is registered and
    // no callback is set. With ForceNew a panel is registered and gets its callbacks here, while
    // the caller still has to give it its contact and content.
    if (!pmFuncArea)
        return nullptr;
    QString name = PanelId.isEmpty() ? ReaderName : PanelId;
    if (!ForceNew)
        return dynamic_cast<IMailReadPanel*>(pmFuncArea->GetPanel(name, Reuse));
    if (External) {
        // Counts up to the first number without a panel: with MailReader0 and MailReader1 open,
        // the next external mail becomes MailReader2. This replaces whatever PanelId asked for.
        int n = 0;
        while (pmFuncArea->GetPanel(ReaderName + QString::number(n), true))
            ++n;
        name = ReaderName + QString::number(n);
    }
    const TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkMailReader);
    if (!factory)
        return nullptr;
    TBasePanel* panel = pmFuncArea->RegisterPanel(factory, name, nullptr, ppRRBal, true);
    // Also catches a failed registration, since the cast of a null panel is null.
    auto* reader = dynamic_cast<IMailReadPanel*>(panel);
    if (!reader)
        return nullptr;
    if (External) {
        panel->SetCaption(QStringLiteral("Forwarded mail"));
        panel->SetCloseBtnVisible(true);
    } else if (name != ReaderName) {
        // The callbacks that need the panel hold it by QPointer, not by interface pointer. Once
        // the panel is destroyed data() is null, and CopyMailTo answers a null reader with false.
        // Only a reader with a name of its own gets this callback; the active contact's reader and
        // external ones do not.
        reader->SetOnCopyTo([this, panel = QPointer<TBasePanel>(panel)](const QString& Recipient) {
            return CopyMailTo(dynamic_cast<IMailReadPanel*>(panel.data()), Recipient);
        });
        panel->SetCaption(QStringLiteral("Received mail"));
    }
    WireMailPanels();
    reader->SetOnForward([this, panel = QPointer<TBasePanel>(panel)](bool Attached) {
        ForwardMail(dynamic_cast<IMailReadPanel*>(panel.data()), Attached);
    });
    reader->SetOnReply([this, panel = QPointer<TBasePanel>(panel)](TReplyTargetType Target) {
        if (auto* r = dynamic_cast<IMailReadPanel*>(panel.data()))
            ReadPanelReply(r, Target);
    });
    reader->SetOnOpenMail([this](const QString& File, int Id) { return OpenMailFile(File, Id); });
    // The mail opens as kind 0 with contact id 0, so it is a new mail with no tie to the contact:
    // it gets no close handler and does not count as the contact's reply.
    reader->SetOnEdit([this, panel = QPointer<TBasePanel>(panel)] {
        auto* r = dynamic_cast<IMailReadPanel*>(panel.data());
        if (!r)
            return;
        if (IMailWritePanel* w = OpenWritePanel(QString(), r->Subject(), 0, 0))
            w->EditAsNew(r);
    });
    reader->SetAddrHistory(GetMailAddressHistory());
    return reader;
}

IMailWritePanel* TMainFrm::GetReplyPanel(IMailReadPanel* Reader, bool Create, bool Reuse)
{
    if (!pmFuncArea)
        return nullptr;
    // The name carries the contact id, so a reader showing contact 4711 finds its reply as
    // "MailWriter4711". The reader must therefore have its contact id before this is called;
    // changing the id later would lose the reply already open.
    const QString name = QStringLiteral("MailWriter") + (Reader ? QString::number(Reader->ContactID()) : QString());
    IMailWritePanel* writer = nullptr;
    if (Create) {
        if (const TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkMailWriter))
            writer = dynamic_cast<IMailWritePanel*>(
                pmFuncArea->RegisterPanel(factory, name, PanelOf(Reader), Reader ? ppNeighbour : ppRRBal, true));
        if (writer) {
            WireMailPanels();
            const int id = Reader ? Reader->ContactID() : 0;
            // The id is copied because the reader may be gone by the time the reply closes. If the
            // writer itself is gone too, an empty mail UID is reported.
            writer->SetOnClose([this, id, w = QPointer<TBasePanel>(PanelOf(writer))] {
                auto* p = dynamic_cast<IMailWritePanel*>(w.data());
                WritePanelClosed(id, p ? p->XMailUID() : QString());
            });
            writer->SetAddrHistory(GetMailAddressHistory());
        }
    } else {
        writer = dynamic_cast<IMailWritePanel*>(pmFuncArea->GetPanel(name, Reuse));
    }
    if (!writer)
        return nullptr;
    // From here on a found panel is treated like a new one: the caption follows the reader's
    // current subject, and the callback and the reader link are set again at each look-up.
    if (TBasePanel* panel = PanelOf(writer))
        panel->SetCaption(Reader ? QStringLiteral("Mail reply \"%1\"").arg(Reader->Subject())
                                 : QStringLiteral("Mail reply"));
    writer->SetOnOpenMail([this](const QString& File, int Id) { return OpenMailFile(File, Id); });
    if (Reader)
        writer->ReplyingTo(Reader);
    return writer;
}

bool TMainFrm::HasOtherWritePanel(int ContactId, const IMailWritePanel* ExceptPanel, bool OnlySending) const
{
    if (!pmFuncArea)
        return false;
    // Goes through the panels by index because the names differ by contact and kind. A panel
    // already closing does not count, so a reply on its way out cannot block what its absence
    // would allow. A null ExceptPanel excludes nothing.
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
    // The call comes before the test for an empty account so that the first use loads the list for
    // a named account as well. An empty account asks whether the agent has any sender address at
    // all.
    try {
        // Loaded on first use; a failed load leaves the agent without accounts (logged there).
        const TStringList* all = FMailSenderAddresses->GetForAccount(QString());
        if (Account.isEmpty())
            return all && all->Count() > 0;
        // One of the agent's own accounts: the list would look any other account up as well.
        return FMailSenderAddresses->IndexOf(Account) >= 0 && FMailSenderAddresses->HasAddress(Account);
    } catch (const Exception& e) {
        // A failed read counts as "no account", so the exception does not break off the panel
        // update that asked.
        LogError(QStringLiteral("HasMailSenderAccount"), QStringLiteral("Failed to read the mail sender accounts"),
                 {e.Message()});
        return false;
    }
}

bool TMainFrm::IsMailSenderAddress(const QString& Address)
{
    if (!FMailSenderAddresses)
        return false;
    try {
        const TStringList* all = FMailSenderAddresses->GetForAccount(QString());
        return all && all->IndexOf(Address) >= 0;
    } catch (const Exception& e) {
        LogError(QStringLiteral("IsMailSenderAddress"), QStringLiteral("Failed to read the mail sender accounts"),
                 {e.Message()});
        return false;
    }
}

// ---- mail panels by state -----------------------------------------------------------------------

TMailPanelsFacts TMainFrm::MailPanelsFacts(const TFunctionList& Functions, IMailReadPanel* Reader,
                                           IMailWritePanel* Writer) const
{
    // Gathers in one snapshot what the three planning functions decide on, so they need neither
    // the form nor the panels. The snapshot ages as soon as a panel opens or closes, which is why
    // each step that plans takes its own.
    TMailPanelsFacts f;
    f.Functions = MailFunctionsOf(Functions);
    TQxContact* active = FAgent ? FAgent->ActiveContact() : nullptr;
    f.Active = TMailContactFacts::Of(active);
    f.ReadExists = Reader != nullptr;
    if (Reader) {
        f.ReadContactId = Reader->ContactID();
        f.ReadMimeLoaded = Reader->MimeLoaded();
        TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
        // The contact shown in the reader need not be the active one, and it may have left the
        // list already; then null is passed on.
        f.Shown = TMailContactFacts::Of(list ? list->GetByContactId(f.ReadContactId) : nullptr);
    }
    f.WriteExists = Writer != nullptr;
    f.AnySender = HasMailSenderAccount(QString());
    if (active) {
        // A contact with an entrance needs a sender account of that name; one without is content
        // with any account. With entrance "support" and only an account "sales", SenderForEntrance
        // is false although AnySender is true. Without an active contact both fields keep their
        // defaults.
        f.SenderForEntrance = !f.Active.Entrance.isEmpty() ? HasMailSenderAccount(f.Active.Entrance) : f.AnySender;
        // The entrance binds only an e-mail contact; for other kinds any sender account will do.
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
    // Only looks up what is open, then lets the plan pick exactly one route. A reply is searched
    // only through its reader, because its name is built from the reader's contact id.
    IMailReadPanel* reader = GetReadPanel(false, false, QString(), false);
    IMailWritePanel* writer = reader ? GetReplyPanel(reader, false, false) : nullptr;
    const TMailPanelsPlan plan = PlanMailPanels(MailPanelsFacts(Functions, reader, writer));
    Action(QStringLiteral("actWriteMail"))->setEnabled(plan.WriteMailEnabled);
    switch (plan.Route) {
    case TMailPanelsRoute::Update:
        UpdateOpenMailPanels(reader, writer, Functions);
        // The update may have opened the reply.
        writer = GetReplyPanel(reader, false, false);
        // The reader is used unchecked here, so the plan may choose the Update route only when a
        // reader exists.
        if (plan.Show)
            PanelOf(reader)->ShowPanel();
        if (writer) {
            // An empty optional means "leave it as it is", which differs from setting false.
            if (plan.TryActOnChange)
                writer->SetTryActOnChange(*plan.TryActOnChange);
            if (plan.Show)
                PanelOf(writer)->ShowPanel();
        }
        break;
    case TMailPanelsRoute::Reopen:
        // The old pointers end with the close. OpenMailPanels looks the panels up again and takes
        // new facts, so it plans for the state after closing.
        CloseMailPanels(reader, writer);
        OpenMailPanels(Functions);
        break;
    case TMailPanelsRoute::Protect:
        // The reply stays open with its text but can neither be sent nor closed. The block on
        // closing is lifted again by UpdateOpenMailPanels or by the configuration step in
        // OpenMailPanels.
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
    // Works in a fixed order: create and fill the reader, start its download, set its flags, then
    // create and configure the reply. Each step is switched by the plan, and the later ones work
    // on an existing panel as well as on one just created.
    IMailReadPanel* reader = GetReadPanel(false, false, QString(), false);
    IMailWritePanel* writer = reader ? GetReplyPanel(reader, false, false) : nullptr;
    const TMailPanelsFacts facts = MailPanelsFacts(Functions, reader, writer);
    const TOpenMailPanelsPlan plan = PlanOpenMailPanels(facts);
    TQxContact* c = FAgent ? FAgent->ActiveContact() : nullptr;
    if (plan.CreateRead && c) {
        reader = GetReadPanel(true, false, QString(), false);
        if (reader) {
            // The contact id goes in first: the download reads it to find the cache file and to
            // address the request, and the reply panel below takes its name from it.
            reader->SetContactID(c->ContactId());
            reader->SetSubject(c->GetUdataValue(QStringLiteral("emailHdrSubject")));
            reader->SetDateStr(c->GetUdataValue(QStringLiteral("emailHdrDate")));
            reader->SetAutoPopHTML(plan.Facebook);
            reader->SetFrom(c->GetUdataValue(QStringLiteral("emailHdrFrom")));
            reader->SetRecipient(c->GetUdataValue(QStringLiteral("emailHdrTo")));
            PanelOf(reader)->SetCaption(QStringLiteral("Received mail"));
            reader->SetMailFormat(StrToMailFormat(c->GetUdataValue(QStringLiteral("emailRecvType"))));
            reader->SetAttMode(MailAttachmentMode(UserConfig(QStringLiteral("emailAttachmentWarning"))));
            // Must be cleared before the download starts. Left over from an earlier abort, it
            // would keep LoadReadPanelMail from fetching this mail and make later pieces be thrown
            // away.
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
            // Locked while the panel is being filled; the configuration step below sets the final
            // state if the plan asks for it.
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
        // The remembered state is written together with the action's own each time, so the two
        // cannot disagree about whether the contact may be dropped.
        FActionState.Enabled[size_t(TMainAction::actDropContact)] = false;
        writer->SetOnReplySent([this, panel = QPointer<TBasePanel>(PanelOf(writer))] {
            if (auto* w = dynamic_cast<IMailWritePanel*>(panel.data()))
                ReplySent(w);
        });
    }
    // A hidden window sets up its panels but does not reach for the focus.
    if (!isVisible())
        return;
    if (TBasePanel* w = PanelOf(writer)) {
        w->SetFocus();
    } else if (TBasePanel* r = PanelOf(reader)) {
        // A reader without a reply takes the focus only if it is in front already, so an arriving
        // mail does not pull the agent out of another panel.
        if (r == pmFuncArea->ActivePanel() || r == pmFuncArea->MaximizedPanel())
            r->SetFocus();
    }
}

void TMainFrm::UpdateOpenMailPanels(IMailReadPanel* Reader, IMailWritePanel* Writer, const TFunctionList& Functions)
{
    // The facts are taken anew for the panels passed in; the plan made by UpdateMailPanels only
    // chose the route.
    const TOpenPanelsUpdate u = PlanUpdateOpenMailPanels(MailPanelsFacts(Functions, Reader, Writer));
    if (Reader) {
        Reader->SetReadOnly(u.ReadReadOnly);
        Reader->SetCanReply(u.ReadCanReply);
        if (u.ConsumeAcceptEmailInitiated) {
            // Accepting a mail may open the reply by itself once. The flag is used up even when
            // the plan decides against a reply, so a later state change cannot open one
            // unexpectedly.
            FAcceptEmailInitiated = false;
            if (u.OpenReply)
                ReadPanelReply(Reader, rtNormal);
        }
    }
    // This is the reply that was open on entry. One opened just above by ReadPanelReply is not
    // touched here and keeps the flags it was given there.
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
    // Only a reader that has a work item takes the focus when its page comes to the front; other
    // pages are left alone.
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
    // Any one of the six functions is enough to show or create the panel, but not before the form
    // is initialized. Nothing here closes it when all of them end; the panel then learns of it
    // through SetState.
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
    // Mind the order: disconnected comes last, not after verify as in the locals above. All six
    // are bool, so the compiler would accept a swap without a word.
    if (auto* dialer = dynamic_cast<IDialerCampaignPanel*>(panel))
        dialer->SetState(connect, connecting, verify, campStat, calling, disconnected);
    TCurrentContactList* list = FAgent ? FAgent->CurrentContactList() : nullptr;
    if (!list)
        return;
    QTimer* timer = Timer(QStringLiteral("imgDialerCallingTimer"));
    if (calling) {
        // One row however many states repeat the function.
        if (!list->DialerCallingContact()) {
            // The list takes the new row as a raw pointer and this method keeps none; the row is
            // found again through DialerCallingContact and removed through the list.
            list->Add(new TDialerCallingContact());
            UpdateCurrentContactGrid(true);
            timer->start();
        }
    } else {
        // The animation stops before its row goes, and it is stopped even when there is no row.
        timer->stop();
        if (TQxContact* dialing = list->DialerCallingContact()) {
            // Delete wants an index, but only the pointer is known, so the row is searched. The
            // loop ends at the hit because the later indexes shift.
            for (int i = 0; i < list->Count(); ++i)
                if (list->Contact(i) == dialing) {
                    list->Delete(i);
                    break;
                }
            UpdateCurrentContactGrid(true);
        }
    }
}

// Six frames, 0 to 5, in a circle: after frame 5 comes (5 + 1) % 6 = 0.
void TMainFrm::imgDialerCallingTimerTimer() { SetDialerCallingFrame((FDialerCallingTag + 1) % 6); }

void TMainFrm::SetDialerCallingFrame(int Frame)
{
    FDialerCallingTag = Frame;
    // The animation swaps the picture in the shared icon table and then repaints only the cell in
    // the first column and row, instead of redrawing the whole grid several times over.
    FContactIcons[size_t(TContactIcon::DialerCalling)].Pixmap = MainPixmap(TMainImageList::pilDialerCalling, Frame);
    if (sgCurrentContacts)
        sgCurrentContacts->InvalidateCell(0, 0);
}

// ---- the mail panels' operations ----------------------------------------------------------------

void TMainFrm::WireMailPanels()
{
    // These callbacks are set through free functions, not on a panel, so calling this before every
    // new panel just hands over the same ones again. They hold the form by QPointer: after it is
    // gone, activation does nothing, the checker is null and the language list is empty.
    SetMailContactActivator([frm = QPointer<TMainFrm>(this)](int ContactId) {
        if (frm)
            frm->ActivateEmailContact(ContactId);
    });
    TMailSpelling spelling;
    spelling.Checker = [frm = QPointer<TMainFrm>(this)]() -> TSpellCheckForm* { return frm ? frm->SpellChecker() : nullptr; };
    spelling.Languages = [frm = QPointer<TMainFrm>(this)] { return frm ? frm->ChatLanguages() : QStringList(); };
    SetMailSpelling(std::move(spelling));
}

TMailAddrHistory* TMainFrm::GetMailAddressHistory()
{
    // Built at the first request and kept afterwards. The form owns it; the panels receive a plain
    // pointer and must not delete it.
    if (!FMailAddressHistory) {
        FMailAddressHistory = std::make_unique<TMailAddrHistory>();
        // Weights: age 1.0, case 0.2, frequency 0.5, position 1.0.
        FMailAddressHistory->AgeWeight = 1.0;
        FMailAddressHistory->CaseWeight = 0.2;
        FMailAddressHistory->FreqWeight = 0.5;
        FMailAddressHistory->PosWeight = 1.0;
        const QString section = QStringLiteral("history");
        QString value = GetCacheValue(section, QStringLiteral("mailaddress"));
        if (!value.isEmpty())
            FMailAddressHistory->AddAsString(value);
        // Reads the numbered entries until the first empty one. A gap ends the reading: with
        // mailaddress0, 1 and 3 stored, entry 3 is not reached.
        for (int n = 0;; ++n) {
            value = GetCacheValue(section, QStringLiteral("mailaddress") + QString::number(n));
            if (value.isEmpty())
                break;
            FMailAddressHistory->AddAsString(value);
        }
    }
    return FMailAddressHistory.get();
}

void TMainFrm::StartMailBodyDownload(IMailReadPanel* Reader)
{
    // The body's text first (shown at once in plain text), then the message.
    if (Reader && FAgent)
        Reader->StartBodyDownload([this](IMailReadPanel* R) { LoadReadPanelMail(R); });
}

void TMainFrm::LoadReadPanelMail(IMailReadPanel* Reader)
{
    // A cached copy, else the server's pieces from the start.
    if (!Reader || !FAgent)
        return;
    const int id = Reader->ContactID();
    TCurrentContactList* list = FAgent->CurrentContactList();
    // Time has passed since the download was started: the contact may have left the list or the
    // function may have ended, and then nothing is requested.
    if (!list || !list->GetByContactId(id) || !FAgent->GetFuncIsActive(afGetMail))
        return;
    // Set before the abort check, so an aborted mail still shows in the format the agent has
    // chosen.
    Reader->SetMailFormat(IsSettingOn(QStringLiteral("email_read_plain")) ? mfPlainText : mfMime);
    if (FAbortMailDownload)
        return;
    if (LargeDataCacheFileExists(id, QStringLiteral("mime"))) {
        Reader->SetMimeText(LoadLargeDataCacheFile(id, QStringLiteral("mime")));
        Reader->SetLoading(false);
    } else {
        // Only the first piece is requested here. Each arriving piece lets
        // UpdateMailDeliveryProgress ask for the next one.
        FAgent->Send(std::make_unique<MGetMail>(id, true));
    }
}

void TMainFrm::UpdateMailDeliveryProgress(const MDeliverMail& Msg)
{
    IMailReadPanel* reader = GetReadPanel(false, false, QString(), false);
    const int id = int(Msg.ContactID());
    // Pieces for a contact other than the one in the reader are dropped, and as no further piece
    // is requested, that transfer ends by itself.
    if (!reader || reader->ContactID() != id || !FAgent)
        return;
    if (!FAbortMailDownload)
        reader->AddChunk(Msg);
    // The last piece ends the chain. With a size of 100000, a piece that brings SoFar to 60000
    // goes on below; the one that reaches 100000 returns here.
    if (Msg.SoFar() >= Msg.Size())
        return;
    if (FAbortMailDownload) {
        TQxContact* c = GetCurrentContact(id);
        const bool facebook = c && c->IsFacebookEmail();
        // After an abort the reader stays writable only if a reply may be sent and the contact is
        // not a Facebook one.
        if (!(FAgent->GetFuncIsActive(afSendReplyMail) && !facebook))
            reader->SetReadOnly(true);
        // With the transfer cut short, this is the place where a reply still due from accepting
        // the mail is opened. The flag is cleared first so that it happens once.
        if (!reader->ReadOnly() && reader->CanReply() && IsSettingOn(QStringLiteral("email_open_reply")) &&
            FAcceptEmailInitiated) {
            FAcceptEmailInitiated = false;
            if (!GetReplyPanel(reader, false, false))
                ReadPanelReply(reader, rtNormal);
        }
    } else if (LargeDataCacheFileExists(id, QStringLiteral("mime"))) {
        // The complete message has turned up in the cache meanwhile, so it replaces the pieces and
        // no more are requested.
        reader->SetMimeText(LoadLargeDataCacheFile(id, QStringLiteral("mime")));
    } else {
        // False asks for the continuation, where LoadReadPanelMail passes true to begin from the
        // start.
        FAgent->Send(std::make_unique<MGetMail>(id, false));
    }
}

void TMainFrm::ReadPanelReply(IMailReadPanel* Reader, TReplyTargetType Target)
{
    if (!Reader)
        return;
    // Opening the reply may close the reader, which would leave the plain interface pointer
    // dangling. The QPointer notices this and is tested before Reader is used again.
    QPointer<TBasePanel> readerPanel(PanelOf(Reader));
    FAcceptEmailInitiated = false;
    // One reply at a time: replying is switched off here and comes back through WritePanelClosed.
    Reader->SetCanReply(false);
    IMailWritePanel* writer = GetReplyPanel(Reader, true, false);
    if (!writer || !readerPanel)
        return;
    WireMailPanels();
    const int id = Reader->ContactID();
    writer->BeginUpdate();
    writer->SetContactID(id);
    writer->SetSubject(EnsurePrefix(Reader->Subject(), QStringLiteral("Re: ")));
    writer->SetReadOnly(false);
    writer->SetCanSend(true);
    writer->ReplyingTo(Reader);
    TQxContact* c = GetCurrentContact(id);
    const QString account = c ? c->GetUdataValue(QStringLiteral("Entrance")) : QString();
    // Each address the mail was sent to becomes a candidate for the sender, next to the account of
    // the contact's entrance.
    QStringList match;
    for (const TMailAddressItem& a : ParseMailAddressList(Reader->Recipient()))
        match << a.Text;
    writer->SetFromAddress(FMailSenderAddresses.get(), account, match);
    writer->SetReplyTarget(Reader, account, Target);
    writer->SetOnReplySent([this, panel = QPointer<TBasePanel>(PanelOf(writer))] {
        if (auto* w = dynamic_cast<IMailWritePanel*>(panel.data()))
            ReplySent(w);
    });
    const QString incl = GetClientConfig(QStringLiteral("email_incl_orig"));
    QByteArray rtf;
    QStringList headers;
    // "not" leaves both the quoted text and the header lines empty. Any other value includes them,
    // and "before" in addition sets the flag given to PresetText below.
    if (incl != QLatin1String("not")) {
        rtf = Reader->BodyRtf();
        headers << QStringLiteral("From=") + Reader->From()
                << QStringLiteral("Date=") +
                       (Reader->Date().isValid() ? QLocale().toString(Reader->Date().toLocalTime(), QLocale::ShortFormat)
                                                 : QString())
                << QStringLiteral("To=") + Reader->Recipient() << QStringLiteral("CC=") + Reader->CC()
                << QStringLiteral("BCC=") + Reader->BCC() << QStringLiteral("Subject=") + Reader->Subject();
    }
    // One reason is enough for a plain text reply: the mail is shown as plain text, mails are set
    // to be read that way, or the agent composes plain text. Only when none applies is it RTF.
    const bool plain =
        Reader->MailFormat() == mfPlainText || IsSettingOn(QStringLiteral("email_read_plain"));
    writer->SetMailFormat(plain || ComposesPlainText() ? mfPlainText : mfRTF);
    writer->PresetText(GetClientConfig(QStringLiteral("email_signature")), rtf, incl == QLatin1String("before"),
                       headers);
    writer->EndUpdate();
    // While a reply is open its contact must not be dropped; WritePanelClosed decides again when
    // the panel goes.
    Action(QStringLiteral("actDropContact"))->setEnabled(false);
    FActionState.Enabled[size_t(TMainAction::actDropContact)] = false;
    writer->FocusOnBody();
}

void TMainFrm::ReplySent(IMailWritePanel* Panel)
{
    QAction* drop = Action(QStringLiteral("actDropContact"));
    TQxContact* active = FAgent ? FAgent->ActiveContact() : nullptr;
    // Ends the contact after sending, if so configured. The contact must still be the active one,
    // or a late confirmation would drop a different contact. Opening a reply disables the drop
    // action, so this takes effect only once it has been enabled again.
    if (Panel && drop->isEnabled() && active && active->ContactId() == Panel->ContactID() &&
        IsSettingOn(QStringLiteral("email_auto_end")))
        drop->trigger();
}

void TMainFrm::AbortMailDownload()
{
    TQxContact* active = FAgent ? FAgent->ActiveContact() : nullptr;
    if (!active)
        return;
    // Pieces still on their way are discarded from now on and no more are requested. The flag
    // stays set until OpenMailPanels starts the next download.
    FAbortMailDownload = true;
    const QString id = QString::number(active->ContactId());
    // Receivers are kept under contact id and name. If none is running for a name, Get yields null
    // and the delete does nothing.
    if (TLargeDataReceiverList* list = FAgent->LargeDataReceiverList())
        for (const QString& name : {QStringLiteral("emailRecv"), QStringLiteral("emailSend")})
            delete list->Get(id, name);
}

bool TMainFrm::ComposesPlainText() const
{
    return clientsettingscore::MailFormatIsPlain(GetClientConfig(QStringLiteral("email_comp_fmt")));
}

void TMainFrm::WriteNewMail(const QString& Recipient)
{
    // The action's enabled state serves as the permission here as well; UpdateMailPanels sets it
    // from the plan.
    if (Action(QStringLiteral("actWriteMail"))->isEnabled())
        OpenWritePanel(Recipient, QString(), 0, 0);
}

IMailWritePanel* TMainFrm::OpenWritePanel(const QString& Recipient, const QString& Subject, int Kind, int ContactId)
{
    const TBasePanelClass factory = MainPanelFactory(TMainPanelKind::mpkMailWriter);
    if (!factory || !pmFuncArea)
        return nullptr;
    WireMailPanels();
    UpdateSearchedPhonebooks();
    // Kind 0 is a new mail, 1 a forwarded one, and any other value a reply. Only 0 and 1 are
    // numbered below, so several of them can be open side by side.
    const QString base = Kind == 0 ? QStringLiteral("NewMail") : Kind == 1 ? QStringLiteral("Forward")
                                                                           : QStringLiteral("MailWriter");
    QString name = base;
    QString caption = Kind == 0 ? QStringLiteral("New mail") : Kind == 1 ? QStringLiteral("Forwarded mail")
                                                                         : QStringLiteral("Mail reply");
    if (Kind != 2) {
        // Free only when no registered panel has it, closing or not (a look-up by name would take
        // a closing panel back).
        QSet<QString> used;
        for (int i = 0; i < pmFuncArea->Count(); ++i)
            if (TBasePanel* p = pmFuncArea->GetPanel(i))
                used.insert(p->Name());
        int n = 0;
        while (used.contains(base + QString::number(n)))
            ++n;
        name = base + QString::number(n);
        // The name counts from 0 but the caption from 1, and the first shows no number: with
        // NewMail0 and NewMail1 taken, the panel is named NewMail2 and titled "New mail 3".
        if (n >= 1)
            caption += QLatin1Char(' ') + QString::number(n + 1);
    }
    TBasePanel* panel = pmFuncArea->RegisterPanel(factory, name, nullptr, ppRRBal, true);
    auto* writer = dynamic_cast<IMailWritePanel*>(panel);
    if (!writer)
        return nullptr;
    panel->SetCaption(caption);
    QString account;
    QStringList match;
    // Only a mail tied to a contact has sender candidates: the addresses the original went to,
    // then the entrance account as the last one. For contact id 0 both stay empty.
    if (TQxContact* c = GetCurrentContact(ContactId); c && ContactId > 0) {
        for (const TMailAddressItem& a : ParseMailAddressList(c->GetUdataValue(QStringLiteral("emailHdrTo"))))
            match << a.Text;
        account = c->GetUdataValue(QStringLiteral("Entrance"));
        if (!account.isEmpty())
            match << account;
    }
    // Forwards and replies report their closing, because the contact's drop and reply states
    // depend on it. A new mail has no such effect and gets no handler.
    if (Kind == 1 || Kind == 2)
        writer->SetOnClose([this, ContactId, w = QPointer<TBasePanel>(panel)] {
            auto* p = dynamic_cast<IMailWritePanel*>(w.data());
            WritePanelClosed(ContactId, p ? p->XMailUID() : QString());
        });
    writer->BeginUpdate();
    writer->SetMailFormat(ComposesPlainText() ? mfPlainText
                                              : StrToMailFormat(GetClientConfig(QStringLiteral("email_comp_fmt"))));
    writer->SetReadOnly(false);
    writer->PresetText(GetClientConfig(QStringLiteral("email_signature")), QByteArray(), false, {});
    writer->SetRecipient(Recipient);
    writer->SetOnOpenMail([this](const QString& File, int Id) { return OpenMailFile(File, Id); });
    // No sent handler here, so sending a new or forwarded mail does not end the contact by itself.
    writer->SetOnReplySent(nullptr);
    writer->SetAddrHistory(GetMailAddressHistory());
    writer->SetContactID(ContactId);
    writer->SetSubject(Subject);
    writer->SetCanSend(true);
    writer->SetFromAddress(FMailSenderAddresses.get(), account, match);
    writer->EndUpdate();
    panel->SetFocus();
    return writer;
}

void TMainFrm::WritePanelClosed(int ContactId, const QString& MailUID)
{
    IMailReadPanel* reader = GetReadPanel(false, false, QString(), false);
    if (!reader)
        return;
    if (ContactId > 0) {
        // The contact may be dropped again only when the function allows it and no write panel for
        // the shown contact is left open.
        const bool drop = FAgent && FAgent->GetFuncIsActive(afDropContact) &&
                          !HasOtherWritePanel(reader->ContactID(), nullptr, false);
        Action(QStringLiteral("actDropContact"))->setEnabled(drop);
        FActionState.Enabled[size_t(TMainAction::actDropContact)] = drop;
        // Without the right to write during a call, replying stays off for as long as the contact
        // cannot be dropped.
        if (!drop && !HasAccess(alUse, QStringLiteral("writeDuringCall")))
            return;
    }
    // Replying comes back only if the closed panel belonged to the contact shown and had no mail
    // UID; with a UID the reader is left as it is.
    if (reader->ContactID() == ContactId && MailUID.isEmpty())
        reader->SetCanReply(true);
}

void TMainFrm::ForwardMail(IMailReadPanel* Reader, bool Attached)
{
    if (!Reader)
        return;
    QString uid, account;
    if (TQxContact* c = GetCurrentContact(Reader->ContactID())) {
        uid = c->GetUdataValue(QStringLiteral("emailUID"));
        account = c->GetUdataValue(QStringLiteral("Entrance"));
        // As with a reply, the contact is held while the forward is open. The panel opened below
        // carries the contact id, so its closing runs through WritePanelClosed and releases the
        // contact.
        Action(QStringLiteral("actDropContact"))->setEnabled(false);
        FActionState.Enabled[size_t(TMainAction::actDropContact)] = false;
    }
    // Otherwise the next update could open the automatic reply beside the forward.
    FAcceptEmailInitiated = false;
    IMailWritePanel* writer = OpenWritePanel(QString(), Reader->Subject(), 1, Reader->ContactID());
    if (!writer)
        return;
    QStringList match;
    for (const TMailAddressItem& a : ParseMailAddressList(Reader->Recipient()))
        match << a.Text;
    // Replaces the sender chosen in OpenWritePanel, this time with candidates from the recipients
    // the reader holds.
    writer->SetFromAddress(FMailSenderAddresses.get(), account, match);
    writer->ForwardMessage(Reader, uid, Attached);
}

bool TMainFrm::CopyMailTo(IMailReadPanel* Reader, const QString& Recipient)
{
    if (!Reader || !FAgent)
        return false;
    // Waits for the answer. An answer alone is not success: the server may have refused, and
    // LastWaitRefused must be asked right after this wait because it speaks of the latest one.
    return FAgent->SendLockAndWait(std::make_unique<MSendCopy>(Recipient, Reader->ContactID())) &&
           !FAgent->LastWaitRefused();
}

bool TMainFrm::OpenMailFile(const QString& FileName, int ContactId)
{
    if (!QFileInfo::exists(FileName))
        return false;
    // Each file gets an external reader of its own, so the active contact's mail is not
    // overwritten.
    IMailReadPanel* reader = GetReadPanel(true, true, QString(), false);
    if (!reader)
        return false;
    reader->SetContactID(ContactId);
    reader->SetMimeFile(FileName);
    // The message comes from the file and no download will follow that could end the loading
    // state, so it is ended here.
    reader->SetLoading(false);
    reader->SetOnCopyTo(nullptr);
    reader->SetCanReply(true);
    PanelOf(reader)->SetFocus();
    return true;
}

