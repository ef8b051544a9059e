// The finder's replies: search results to the program's people finder, the presence, extended
// information, future activities and operator messages to the finder panel when it is open.
#include "agent/gui/main/MainForm.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/gui/maincores/MainPanelsU.h"
#include "agent/link/AgentMessagesU.h"
#include "agent/session/CurrentUserU.h"
#include "QxCommon/ClassesU.h"
#include "gui/panels/BasePanelU.h"

#include <QPointer>

void TMainFrm::UpdateSearchResult(const MSearchResult& Msg)
{
    // The reply goes to the people finder and not to a panel, so it is dispatched whether or not
    // the finder is open.
    PeopleFinder().DispatchReply(Msg.SearchId(), Msg.PersonList(), Msg.Source(), Msg.UcDirectoryName(),
                                 Msg.ResultComplete(), Msg.LastPart(), Msg.ResultCode());
}

void TMainFrm::UpdateUserPresence(const MUserPresence& Msg)
{
    // Without an open finder the update is dropped; nothing is kept here to replay when the panel
    // opens later. The person list is passed by address and not copied here, so it must not be
    // used beyond the life of the message.
    if (IUniFinderPanel* f = UniFinder())
        f->SetUserPresence(&Msg.PersonList(), Msg.Source(), Msg.LastPart(), Msg.ResultCode(),
                           Msg.UcDirectoryName());
}

void TMainFrm::UpdateExtendedUserInfo(const MExtendedUserInfo& Msg)
{
    if (IUniFinderPanel* f = UniFinder())
        f->SetExtendedUserInfo(&Msg.PersonList(), Msg.SourceType(), Msg.LastPart(), Msg.ResultCode());
}

void TMainFrm::UpdateUserFutureActivities(const MFutureActivities& Msg)
{
    if (IUniFinderPanel* f = UniFinder())
        f->SetUserFutureActivities(Msg.RecordId(), Msg.Source(), Msg.UcDirectoryName(),
                                   Msg.FutureActivitiesList());
}

void TMainFrm::UpdateUserOperatorMessages(const MOperatorMessages& Msg)
{
    if (IUniFinderPanel* f = UniFinder())
        f->SetUserOperatorMessages(Msg.UserId(), Msg.UserSource(), Msg.SourceType(), Msg.UcDirectoryName(),
                                   &Msg.OperatorMessageList());
}

void TMainFrm::ConnectFinderCalls(IUniFinderPanel& Finder)
{
    // Each callback holds the window through a QPointer, which turns null when the window is
    // destroyed. A finder that still calls one afterwards gets no action, or false from those that
    // return a result. Capturing a plain this instead would leave a dangling pointer in that case.
    TFinderCallActions a;
    a.UpdateCallAndInquiryButtons = [w = QPointer<TMainFrm>(this)] {
        if (w)
            w->UpdateCallAndInquiryButtons();
    };
    // False means either that the window is gone or that the call was not made; the finder cannot
    // tell the two apart.
    a.MakeCallToNumber = [w = QPointer<TMainFrm>(this)](const QString& Number, const QString& Option) {
        return w && w->MakeCallToNumber(Number, Option);
    };
    a.MakeCallToAgent = [w = QPointer<TMainFrm>(this)](const QString& AgentName) {
        return w && w->MakeCallToAgent(AgentName);
    };
    a.DirectTransferCall = [w = QPointer<TMainFrm>(this)](const QString& Number, const QString& Option) {
        if (w)
            w->DirectTransferCall(Number, Option);
    };
    a.MakeCallThroughToAgent = [w = QPointer<TMainFrm>(this)](const QString& AgentName) {
        return w && w->MakeCallThroughToAgent(AgentName);
    };
    a.MakeCallThroughToForwardedInCas = [w = QPointer<TMainFrm>(this)](const TPerson* Person, const QString& UcDirName,
                                                                        const QString& UcDirAccessId,
                                                                        bool UseCompleteExn, const QString& DestAddr) {
        return w && w->MakeCallThroughToForwardedInCas(Person, UcDirName, UcDirAccessId, UseCompleteExn, DestAddr);
    };
    a.MakeCallByRequirement = [w = QPointer<TMainFrm>(this)](const QString& SubAreaName, const QString& DomainName,
                                                              const QString& Group, const QString& Skill) {
        return w && w->MakeCallByRequirement(SubAreaName, DomainName, Group, Skill);
    };
    a.AbortMailDownload = [w = QPointer<TMainFrm>(this)] {
        if (w)
            w->AbortMailDownload();
    };
    // The continuation is moved on to the window's own SaveMailReply. When the window is gone,
    // Then is dropped without being run.
    a.SaveMailReply = [w = QPointer<TMainFrm>(this)](std::function<void()> Then) {
        if (w)
            w->SaveMailReply(std::move(Then));
    };
    a.CommitUdataChanges = [w = QPointer<TMainFrm>(this)] {
        if (w)
            w->CommitContactDataEdits();
    };
    // Unlike the callbacks, the action is looked up once, at this moment, so it has to exist
    // before the finder is connected.
    a.OpenPhonebook = Action(QStringLiteral("actOpenPhonebook"));
    Finder.SetCallActions(std::move(a));
}

// Runs the panel's close query only for what its handler does. The answer in canClose is not read,
// so the panel cannot hold up the closing from here.
void TMainFrm::SaveFinderOnClose()
{
    if (TBasePanel* p = UniFinderPanel()) {
        bool canClose = true;
        // The handler is optional, so it is tested before the call.
        if (p->OnCloseQuery)
            p->OnCloseQuery(p, canClose);
    }
}

// Brings the finder's sources and the people finder's list of books in line with the user's
// setting. The second part also runs with no finder panel open, so searches made elsewhere see the
// same books.
void TMainFrm::UpdateSearchedPhonebooks()
{
    TStringList books;
    // These options are set before the text is loaded because they decide how it is split and
    // stored. Dropping duplicates depends on the sorting: "12,7,12" leaves "12" and "7", in text
    // order and not by number.
    books.SetSorted(true);
    books.SetDuplicates(dupIgnore);
    books.SetStrictDelimiter(true);
    TAgentUser* user = SessionAgentUser();
    books.SetCommaText(user ? user->GetSetting(QStringLiteral("uf_phonebooks")) : QString());
    if (IUniFinderPanel* f = UniFinder()) {
        // The current set is read, changed in one member and written back, so the other sources
        // keep their state.
        TPersonDataSources sources = f->GetSources();
        if (books.Count() > 0)
            sources.Include(dsPhoneBook);
        else
            sources.Exclude(dsPhoneBook);
        f->SetSources(sources);
    }
    // Clearing first makes this a replacement. With no user or an empty setting the loop adds
    // nothing and the list stays empty.
    PeopleFinder().ClearPhoneBooks();
    for (int i = 0; i < books.Count(); ++i) {
        bool ok = false;
        // The flag is needed because toInt also returns 0 for text that is no number, which would
        // look like a real id 0.
        const int id = books.Strings(i).toInt(&ok);
        // An entry that is no number is skipped (it raised on the GUI thread).
        if (ok)
            PeopleFinder().AddPhoneBook(id);
        else
            LogDebug(QStringLiteral("UpdateSearchedPhonebooks"), QStringLiteral("not a phone book id"), {books.Strings(i)});
    }
}
