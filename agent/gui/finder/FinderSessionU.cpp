/*
 * Connects the finder to the running agent by filling a TFinderSession. The user's name, flags and
 * directories are copied once, when the session is built, and do not follow later changes. The
 * functions instead look up the agent, its user or the main window at each call, so they follow a
 * change of user and can be called while there is none. Without an agent or user they return
 * false, an empty string or nullptr, or do nothing.
 */
#include "agent/gui/finder/FinderSessionU.h"

#include "agent/core/QxAgentU.h"
#include "agent/model/AttendantMessageU.h"
#include "agent/session/CurrentUserU.h"

#include "gui/dialogs/QxMainFrmIntf.h"

#include "QxCommon/QxClockU.h"

TFinderSession AgentFinderSession()
{
    TFinderSession s;
    TQxAgent* agent = QxAgent();
    auto* u = agent ? dynamic_cast<TAgentUser*>(agent->AgentUser()) : nullptr;
    // Without an agent user the struct's defaults stand, among them HasMainDirectory being true.
    if (u) {
        s.UserName = u->UserName();
        s.AttendanceSystem = u->FCustomerAttendanceSystem;
        s.OcsEnabled = u->FOcsEnabled;
        s.MarvinEnabled = u->FMarvinEnabled;
        s.CMGEnabled = u->FCMGEnabled;
        s.HasExternalDirectories = u->FHasExternalDirectories;
        s.HasMainDirectory = u->FHasMainDirectory;
        // Entries that are not a TUcDirectory are skipped, so the list can be shorter than Count()
        // and its indexes need not match the user's.
        for (int i = 0; i < u->UcDirectories().Count(); ++i)
            if (const auto* d = dynamic_cast<const TUcDirectory*>(u->UcDirectories().Objects(i)))
                s.UcDirectories << TFinderUcDirectory{d->DBName(), d->GuiName(), d->UcDirectoryAccessId()};
        for (int i = 0; i < u->UcDirectories().Count(); ++i)
            if (const auto* d = dynamic_cast<const TUcDirectory*>(u->UcDirectories().Objects(i)); d && !d->LocalNumberPlan())
                s.DirectoriesWithoutLocalPlan << d->DBName();
    }
    s.CanUse = [](const QString& Function) {
        TQxAgent* a = QxAgent();
        auto* user = a ? dynamic_cast<TAgentUser*>(a->AgentUser()) : nullptr;
        return user && user->HasFunction(Function, QStringLiteral("execute"));
    };
    s.Config = [](const QString& Name) {
        TQxAgent* a = QxAgent();
        auto* user = a ? dynamic_cast<TAgentUser*>(a->AgentUser()) : nullptr;
        return user ? user->GetConfig(Name) : QString();
    };
    s.Setting = [](const QString& Name) {
        TQxAgent* a = QxAgent();
        auto* user = a ? dynamic_cast<TAgentUser*>(a->AgentUser()) : nullptr;
        return user ? user->GetSetting(Name) : QString();
    };
    // The session takes ownership of the message. Without an agent it is destroyed unsent and the
    // caller is not told.
    s.Send = [](std::unique_ptr<TQxMessage> M) {
        if (TQxAgent* a = QxAgent())
            a->Send(std::move(M));
    };
    // The pointer is fetched at each call and may be nullptr, so callers test it each time.
    s.ActiveContact = []() -> TQxContact* {
        TQxAgent* a = QxAgent();
        return a ? a->ActiveContact() : nullptr;
    };
    s.Contacts = []() -> TCurrentContactList* {
        TQxAgent* a = QxAgent();
        return a ? a->CurrentContactList() : nullptr;
    };
    s.NowMs = [] { return TQxSystemClock::Instance().NowMs(); };
    s.OrgArea = []() -> TOrgArea* {
        TQxAgent* a = QxAgent();
        auto* user = a ? dynamic_cast<TAgentUser*>(a->AgentUser()) : nullptr;
        return user ? user->MyOrgArea() : nullptr;
    };
    s.LightMode = [] {
        TQxAgent* a = QxAgent();
        return a && a->LightMode();
    };
    // Without an agent this answers false, unlike an unset FuncActive, which counts as every
    // function being active.
    s.FuncActive = [](TAgentFunction F) {
        TQxAgent* a = QxAgent();
        return a && a->GetFuncIsActive(F);
    };
    // Captures nothing, so the functions below can hold a copy of it. Capturing it by reference
    // would leave them with a dangling reference once this function returns.
    const auto user = []() -> TAgentUser* {
        TQxAgent* a = QxAgent();
        return a ? dynamic_cast<TAgentUser*>(a->AgentUser()) : nullptr;
    };
    s.GetCacheValue = [user](const QString& Section, const QString& Name) {
        TAgentUser* u = user();
        return u ? u->GetCacheValue(Section, Name) : QString();
    };
    s.PutCache = [user](const QString& Section, const QString& Name, const QString& Value) {
        if (TAgentUser* u = user())
            u->PutCache(Section, Name, Value, false);
    };
    s.DelCache = [user](const QString& Section) {
        if (TAgentUser* u = user())
            u->DelCache(Section);
    };
    // Without an agent the message is dropped and the answer is false, so false alone does not
    // tell that the message was sent.
    s.SendLockAndWait = [](std::unique_ptr<TQxMessage> M) {
        TQxAgent* a = QxAgent();
        return a && a->SendLockAndWait(std::move(M));
    };
    s.LastWaitRefused = [] {
        TQxAgent* a = QxAgent();
        return a && a->LastWaitRefused();
    };
    // The list itself may be nullptr and is tested before Count().
    s.HasAttendantMessageTypes = [user] {
        TAgentUser* u = user();
        return u && u->AvailableAttendantMessages() && u->AvailableAttendantMessages()->Count() > 0;
    };
    s.SetMarvinInvalidUserId = [] {
        if (TQxAgent* a = QxAgent(); a && a->Facades().MainFrm)
            a->Facades().MainFrm->SetMarvinInvalidUserId();
    };
    s.IsMailSenderAddress = [](const QString& Address) {
        IQxMainFrm* m = MainFrm();
        return m && m->IsMailSenderAddress(Address);
    };
    s.SetCMGInvalidUserId = [] {
        if (TQxAgent* a = QxAgent(); a && a->Facades().MainFrm)
            a->Facades().MainFrm->SetCMGInvalidUserId();
    };
    // WorkLevelIcon and Random are left empty here. Calling an empty std::function throws
    // std::bad_function_call, so test them before use.
    return s;
}
