// Finder panels over agent1's saved settings: a log-in reads them from the simulated application
// server's session cache, a panel made for it reads and writes its "unifinder" section there.
#pragma once

#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/core/testsupport/FakeSessionDialogs.h"
#include "agent/model/AreaU.h"
#include "agent/model/tests/ModelFixture.h"
#include "agent/session/CurrentUserU.h"

#include <gtest/gtest.h>

#include <memory>

class TFinderCacheFixture : public ModelFixture
{
protected:
    std::unique_ptr<TAgentUser> LogIn()
    {
        auto u = std::make_unique<TAgentUser>(&Dialogs);
        u->FUserName = QStringLiteral("agent1");
        u->FOrgAreaName = QStringLiteral("Root");
        u->GetAccessInfo();
        u->GetAgentSessionCacheFromDB();
        return u;
    }
    // A panel as the host makes it: created, then initialised (which reads the section). Area,
    // when set, is the agent's organisation area.
    std::unique_ptr<TUniFinderFrm2> OpenFor(TAgentUser& User, const QString& Attendance, bool Marvin)
    {
        TFinderSession s;
        s.UserName = QStringLiteral("agent1");
        s.AttendanceSystem = Attendance;
        s.MarvinEnabled = Marvin;
        s.CanUse = [](const QString&) { return true; };
        s.Send = [](std::unique_ptr<TQxMessage>) {};
        s.GetCacheValue = [&User](const QString& S, const QString& N) { return User.GetCacheValue(S, N); };
        s.PutCache = [&User](const QString& S, const QString& N, const QString& V) {
            User.PutCache(S, N, V, false);
        };
        s.DelCache = [&User](const QString& S) { User.DelCache(S); };
        if (Area)
            s.OrgArea = [this] { return Area.get(); };
        auto p = std::make_unique<TUniFinderFrm2>(nullptr, s);
        p->OnCreate();
        p->Initialize();
        return p;
    }
    // The close query, which writes the section.
    static void Close(TUniFinderFrm2& Panel)
    {
        bool canClose = false;
        Panel.OnCloseQuery(&Panel, canClose);
        EXPECT_TRUE(canClose);
    }

    ixotest::FakeSessionDialogs Dialogs;
    std::unique_ptr<TOrgArea> Area;
};
