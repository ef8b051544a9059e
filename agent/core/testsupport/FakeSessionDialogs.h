/*
 * Stands in for the session's dialogs in tests: answers are queued per kind of dialog, and the
 * queues advance independently, so a script fixes the order within a kind but not between kinds.
 * The order between kinds can be read back from Calls, which each override appends to before it
 * looks for an answer. Output parameters are written only when the scripted answer is an accepting
 * one. The password dialogs work differently: they hand the scripted passwords to the user object
 * and derive their answer from its result code.
 */
#pragma once
// The session's dialogs from a script: each call takes the next scripted answer of its kind
// (false when none is left) and is recorded with what it was shown.

#include "agent/session/SessionDialogsU.h"

#include <deque>
#include <optional>
#include <tuple>
#include <vector>

namespace ixotest {

class FakeSessionDialogs : public ISessionDialogs {
public:
    // Ok starts as true, so a script that fills only Info describes an accepted login.
    struct TLoginAnswer {
        bool Ok = true;
        TLoginInfo Info;
    };
    // Shown is copied on entry, so it holds what the caller passed in and not the answer written
    // over it afterwards.
    struct TLoginCall {
        TLoginInfo Shown;
        bool DisplaySuppliedDn = false;
        bool UseSSOLogin = false;
        QString LastDn;
    };

    std::deque<std::pair<bool, QString>> ConnectionAnswers;
    std::deque<TLoginAnswer> LoginAnswers;
    std::deque<std::pair<bool, QString>> AreaAnswers;
    // OK, location, extension.
    std::deque<std::tuple<bool, QString, QString>> DnLocationAnswers;
    // OK, current password, new password: the fake calls AgentPasswordChange with them on OK.
    std::deque<std::tuple<bool, QString, QString>> PasswordAnswers;

    QStringList Calls;
    std::vector<TLoginCall> LoginCalls;
    // Empty until BeginLogin and not cleared by EndLogin.
    std::optional<TLoginDialogSetup> Setup;
    QList<QList<TAreaChoice>> AreaLists;

    bool ChooseConnection(const QStringList& Names, QString& Name) override
    {
        Calls << QStringLiteral("ChooseConnection ") + Names.join(QLatin1Char(','));
        if (ConnectionAnswers.empty())
            return false;
        const auto a = ConnectionAnswers.front();
        ConnectionAnswers.pop_front();
        if (a.first)
            Name = a.second;
        return a.first;
    }
    void BeginLogin(const TLoginDialogSetup& S) override
    {
        Calls << QStringLiteral("BeginLogin");
        Setup = S;
    }
    bool GetLoginInfo(TLoginInfo& Info, bool DisplaySuppliedDn, bool UseSSOLogin, const QString& LastDn) override
    {
        Calls << QStringLiteral("GetLoginInfo");
        LoginCalls.push_back({Info, DisplaySuppliedDn, UseSSOLogin, LastDn});
        // An empty queue and a scripted refusal both act as a cancel. The refusal is taken off the
        // queue, so the next call sees the answer behind it.
        if (LoginAnswers.empty() || !LoginAnswers.front().Ok) {
            if (!LoginAnswers.empty())
                LoginAnswers.pop_front();
            // A cancel is reported through the callback before the call returns false. Without an
            // earlier BeginLogin there is no setup and the callback is skipped.
            if (Setup && Setup->OnCancelled)
                Setup->OnCancelled();
            return false;
        }
        Info = LoginAnswers.front().Info;
        LoginAnswers.pop_front();
        return true;
    }
    void EndLogin() override { Calls << QStringLiteral("EndLogin"); }
    bool GetOrgArea(QString& Area, const QList<TAreaChoice>& Areas) override
    {
        // The area is recorded as it came in, before an accepted answer overwrites it.
        Calls << QStringLiteral("GetOrgArea ") + Area;
        AreaLists.append(Areas);
        if (AreaAnswers.empty())
            return false;
        const auto a = AreaAnswers.front();
        AreaAnswers.pop_front();
        if (a.first)
            Area = a.second;
        return a.first;
    }
    bool GetDnLocation(bool DnFixed, const QString& Description, const QStringList& Locations, QString& Location,
                       QString& Dn) override
    {
        // For example, a free DN 100 with description D, locations L1 and L2 and current location
        // L1 is recorded as "GetDnLocation free|D|L1,L2|L1|100".
        Calls << QStringLiteral("GetDnLocation %1|%2|%3|%4|%5")
                     .arg(DnFixed ? QStringLiteral("fixed") : QStringLiteral("free"), Description,
                          Locations.join(QLatin1Char(',')), Location, Dn);
        if (DnLocationAnswers.empty())
            return false;
        const auto a = DnLocationAnswers.front();
        DnLocationAnswers.pop_front();
        if (std::get<0>(a)) {
            Location = std::get<1>(a);
            Dn = std::get<2>(a);
        }
        return std::get<0>(a);
    }
    bool ChangePassword(IPasswordChangeUser& User) override { return Password(QStringLiteral("ChangePassword"), User, false); }
    bool SetPassword(const QString& Message, IPasswordChangeUser& User) override
    {
        return Password(QStringLiteral("SetPassword ") + Message, User, true);
    }

private:
    // Common path of both password dialogs. A refused or missing answer returns false without
    // calling AgentPasswordChange.
    bool Password(const QString& Call, IPasswordChangeUser& User, bool Forced)
    {
        Calls << Call;
        if (PasswordAnswers.empty())
            return false;
        const auto a = PasswordAnswers.front();
        PasswordAnswers.pop_front();
        if (!std::get<0>(a))
            return false;
        // A forced change uses the password stored in the user object and ignores the scripted
        // current one.
        const QString old = Forced ? User.StoredPassword() : std::get<1>(a);
        const int result = User.AgentPasswordChange(old, std::get<2>(a));
        // Result codes 0 and 3 close the dialog as accepted; with another code the change was
        // attempted but the call returns false.
        return result == 0 || result == 3;
    }
};

} // namespace ixotest
