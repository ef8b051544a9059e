#pragma once
// The main window on the real agent object against the simulated contact-centre server over a
// real socket (the simulator on its own thread, the test's thread the GUI thread, offscreen): the
// window with its session scripted, the fixture that starts it, and the state texts the tests send.
#include "agent/gui/main/MainForm.h"
#include "agent/gui/main/StatusFieldU.h"
#include "agent/gui/maincores/MainPanelsU.h"

#include "agent/model/ContactU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/model/WorkLevelU.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "gui/grid/Grids.h"

#include "sim/ccserver/CcServer.h"

#include "platform/registry/tests/TempHives.h"

#include "testsupport/FakeClock.h"
#include "testsupport/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <ostream>
#include <tuple>

namespace mainformtest {

using namespace ixotest;

inline const QString H = QStringLiteral(R"({[event~ok~"F"]~)");

inline QString State(const QString& Name, const QString& Functions, const QString& Status, bool Unlock,
              const QString& Reason = QString())
{
    QString s = H + QStringLiteral(R"(agentGUIState=[(stateName="%1"~unLock=%2)~funList=[<%3>])")
                        .arg(Name, Unlock ? "true" : "false", Functions);
    if (!Status.isEmpty())
        s += QStringLiteral(R"(~agentStatusData=[(agentStatus=%1~startStatusTimer=true~reason="%2")])").arg(Status, Reason);
    return s + QStringLiteral("]}");
}

// The window with the session scripted and the log-out dialog answered by the test.
class TestMainFrm : public TMainFrm {
public:
    explicit TestMainFrm(const IQxClock& Clock) : TMainFrm(nullptr, Clock) {}
    QMap<QString, QString> Configs;       // server configurations
    QMap<QString, QString> ClientConfigs; // client configurations
    QStringList Rights;                   // "use:message", "view:guide"
    QStringList Dialogs;                  // texts of the log-out dialog
    bool DialogAnswer = true;
    bool RealLogoutDialog = false; // the window's own log-out dialog instead of the answer above
    int LoginMessages = 0;
    std::function<void()> OnDialog;
    // The abandoned mail download, counted as the window runs it.
    int MailDownloadAborts = 0;
    void AbortMailDownload() override
    {
        ++MailDownloadAborts;
        TMainFrm::AbortMailDownload();
    }
    QString Cache(const QString& Section, const QString& Name) const { return GetCacheValue(Section, Name); }
    void Store(const QString& Section, const QString& Name, const QString& Value) { PutCache(Section, Name, Value); }
    void RefreshButtons() { ApplyButtonFunctions(false); }
    // A recording chat window, when a test gives one; else the window's own.
    IChatWindow* Chat = nullptr;
    IChatWindow* ChatWindow() const override { return Chat ? Chat : TMainFrm::ChatWindow(); }
    // The chat entry limit of the registration, which these tests leave out (-1: the session's).
    int ChatLimit = -1;
    int ChatEntryMaxLength() const override { return ChatLimit >= 0 ? ChatLimit : TMainFrm::ChatEntryMaxLength(); }
    // The spelling languages of the registration, left out here as well (the simulator's own).
    QStringList SpellLanguages = {QStringLiteral("en=English")};
    QStringList ChatLanguages() const override { return SpellLanguages; }
    // The session's custom work levels, and the level current when the session was saved.
    std::unique_ptr<TCustomWorkLevelList> Levels;
    TCustomWorkLevelList* CustomWorkLevels() const override { return Levels.get(); }
    QString SavedWorkLevel = QStringLiteral("(not saved)");
    void SaveSessionSettingsToDBCache() override
    {
        SavedWorkLevel = CurrentWorkLevel() ? CurrentWorkLevel()->DBName() : QString();
    }

    // The contact operations' reach beyond the window: the voice-mail access point, the contact-data
    // commit, and a step run inside the next key change's handling.
    TAAPData AAP;
    int Commits = 0;
    std::function<void()> OnKeyChanged;
    // Runs on every value-set look-up (what the grid and panels show a value as); it may throw.
    std::function<void(const QString&)> OnValueSet;
    TValueSet* GetValueSet(const QString& Key) override
    {
        if (OnValueSet)
            OnValueSet(Key);
        return TMainFrm::GetValueSet(Key);
    }
    void ContactDataKeyChanged(const MContactDataKeyChanged& Msg) override
    {
        TMainFrm::ContactDataKeyChanged(Msg);
        if (auto f = std::exchange(OnKeyChanged, nullptr))
            f();
    }

protected:
    TAAPData AAPData() const override { return AAP; }
    void CommitContactDataEdits() override { ++Commits; }
    QString GetClientConfig(const QString& Name) const override { return ClientConfigs.value(Name); }
    QString UserConfig(const QString& Name) const override { return Configs.value(Name); }
    bool HasAccess(TAccessLevel Level, const QString& Name) const override
    {
        return Rights.contains((Level == alView ? QStringLiteral("view:") : QStringLiteral("use:")) + Name);
    }
    QString EmailAddress() const override { return Configs.value(QStringLiteral("email")); }
    bool LanguageWasReset() const override { return false; }
    QStringList ProgramArguments() const override
    {
        return {QStringLiteral("vazad"), QStringLiteral("-l"), QStringLiteral("agent1"), QStringLiteral("-p"),
                QStringLiteral("secret")};
    }
    bool ShowLogoutDialog(const QString& Text) override
    {
        if (RealLogoutDialog)
            return TMainFrm::ShowLogoutDialog(Text);
        Dialogs << Text;
        if (OnDialog)
            OnDialog();
        return DialogAnswer;
    }
    // The log-in message is read from the application server, which these tests leave out.
    void PostShowLoginMessage() override { ++LoginMessages; }
    QPoint StoredPosition() const override { return QPoint(0, 0); }
    // What the alert does beyond the window: minimising, the finder, the default sounds' folder.
public:
    int Minimizes = 0;
    IUniFinderPanel* Finder = nullptr;
    QString SoundsDir;
protected:
    void MinimizeApplication() override { ++Minimizes; }
    // The application server is left out: its time is the test's.
    QString DatabaseTime() override { return QStringLiteral("20260310 09:30:00"); }
    IUniFinderPanel* OpenUniFinder() const override { return Finder; }
    QString ProgramDir() const override { return SoundsDir.isEmpty() ? TMainFrm::ProgramDir() : SoundsDir; }
    bool StoredMaximized() const override { return false; }
    void StorePosition(const QPoint&, bool) override {}
    void StoreQueueStatusOpen(bool Open) override { QueueStatusOpen << Open; }
public:
    using TMainFrm::SaveOnClose;
    QList<bool> QueueStatusOpen;
};

class MainFormHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Listen());
        // Server-based start: the GUI connection opens and asks its init request inside the
        // telephony start, as the telephony room does.
        W.Telephony.Results = {QStringLiteral("server_based")};
        W.Telephony.OnServerBased = ServerBasedStartOn(Server);
    }
    void TearDown() override
    {
        Frm.reset();
        SetQxAgent(nullptr);
        Agent.reset();
    }

    TQxAgentFacades Facades(bool ConnectOk = true)
    {
        TQxAgentFacades f = W.Facades();
        f.ConnectAndRegister = [ConnectOk](TQxAgent&) { return ConnectOk; };
        return f;
    }

    void Start(bool ConnectOk = true)
    {
        Frm->FormCreate(Facades(ConnectOk), Agent);
        if (!W.App.Terminated())
            Frm->show();
    }

    // Puts the grid's focus on the row of the contact; false when no row shows it.
    bool FocusRow(int ContactId)
    {
        TStringGrid* grid = Frm->CurrentContactsGrid();
        for (int r = 0; grid && r < grid->RowCount(); ++r)
            if (auto* c = static_cast<TQxContact*>(static_cast<TQxObject*>(grid->Objects(0, r)));
                c && c->ContactId() == ContactId) {
                grid->SetRow(r);
                return true;
            }
        return false;
    }

    void Press(int Key)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(Frm->MainButton(3), &press);
    }

    TTempHives Hives;
    ccsim::TCcServer Server;
    FakeAgentWorld W;
    FakeClock Clock{1000000};
    std::unique_ptr<TQxAgent> Agent;
    std::unique_ptr<TestMainFrm> Frm = std::make_unique<TestMainFrm>(Clock);
};

// ---- work levels ---------------------------------------------------------------------------------

// Queue "q" (incoming calls over all their domains, the dialer), Inquiry "inq", Private "priv",
// Lunch "lunch" (another private level).
inline std::unique_ptr<TCustomWorkLevelList> DemoLevels()
{
    auto list = std::make_unique<TCustomWorkLevelList>();
    auto* q = new TCustomWorkLevel(QStringLiteral("q"), QStringLiteral("Queue"), QStringLiteral("queue"));
    q->AddService(QStringLiteral("callIncPush"), 1);
    q->AddService(QStringLiteral("callCampDialer"), 0);
    list->AddObject(q->GuiName(), q);
    for (auto [db, gui, level] : {std::tuple{"inq", "Inquiry", "inquiry"}, std::tuple{"priv", "Private", "private"},
                                  std::tuple{"lunch", "Lunch", "private"}}) {
        auto* l = new TCustomWorkLevel(QLatin1String(db), QLatin1String(gui), QLatin1String(level));
        list->AddObject(l->GuiName(), l);
    }
    return list;
}

inline QStringList BoxItems(const QComboBox* Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

// A state whose work-level data names a custom work level.
inline QString LevelState(const QString& Level, bool Unlock)
{
    return H + QStringLiteral(R"(agentGUIState=[(stateName="ready"~unLock=%1)~funList=[<pauseAgent>]~)"
                              R"(workLevelData=[(callIncPush=true~callCampDialer=personal)~(workLevel=queue~customWorkLevel="%2")]]})")
                   .arg(Unlock ? "true" : "false", Level);
}

// The character an operator key (keypad +, -, /, decimal) types where no handler takes it.
inline QString OperatorKeyText(int Key)
{
    switch (Key) {
    case Qt::Key_Plus: return QStringLiteral("+");
    case Qt::Key_Minus: return QStringLiteral("-");
    case Qt::Key_Slash: return QStringLiteral("/");
    case Qt::Key_Comma: return QStringLiteral(",");
    default: return QStringLiteral(".");
    }
}

} // namespace mainformtest
