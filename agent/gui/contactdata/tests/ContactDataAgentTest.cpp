// The "Contact data" panel on the real agent object, which talks to the simulated contact-centre
// server over a socket: saves wait in the agent's SendLockAndWait while the server's echo, state
// messages and refusals arrive; the panel reaches the agent through its registration alone.
#include "agent/gui/contactdata/ContactDataAgentU.h"
#include "agent/gui/contactdata/UdataFrame.h"
#include "agent/gui/contactdata/tests/PanelHost.h"

#include "QxCommon/tests/LogCapture.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/model/ContactU.h"
#include "agent/link/GuiPortU.h"
#include "agent/link/PortU.h"
#include "agent/core/QxAgentU.h"
#include "agent/core/testsupport/FakeQxAgent.h"
#include "gui/dialogs/InformationForm.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcServer.h"
#include "agent/core/testsupport/AgentOnSimServer.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace ContactDataAgentTestFile {

using namespace ixotest;

namespace {

const QString H = QStringLiteral(R"({[event~ok~"F"]~)");

// A state message making contact 7 (inbound) the active one with these data; with the right to
// change contact data unless Functions says otherwise.
QString ActiveContact(const QString& Udata, const QString& Functions = QStringLiteral("<changeContactData>"))
{
    return H + QStringLiteral(R"(agentGUIState=[(stateName="talk"~unLock=false)~funList=[%1]~)"
                              R"(contactList=[[(contactId=7~udataChanged=true~contactStatus=active~)"
                              R"(currentContactsType=inbound~assocType=main)~(contactSourceType="inbound"%2)]]]})")
                   .arg(Functions, Udata.isEmpty() ? QString() : QLatin1Char('~') + Udata);
}

// The panel's main window: keys and value sets of its own, the contacts of the agent object.
class AgentContactMainFrm : public FakeContactMainFrm {
public:
    TQxContact* GetActiveContact() override { return QxAgent() ? QxAgent()->ActiveContact() : nullptr; }
    TQxContact* GetCurrentContact(int Id) override
    {
        TCurrentContactList* list = QxAgent() ? QxAgent()->CurrentContactList() : nullptr;
        return list ? list->GetByContactId(Id) : nullptr;
    }
};

class ContactDataOnTheAgent : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(11);
        QApplication::setFont(f);
        ASSERT_TRUE(Server.Listen());
        Agent = std::make_unique<TQxAgent>(W.Facades());
        SetQxAgent(Agent.get());
        ASSERT_TRUE(ixotest::ConnectAgentToServer(*Agent, Server));

        SetMainFrm(&Main);
        Main.AddKey(QStringLiteral("inbound"), QStringLiteral("Name"), QStringLiteral("Customer"), QStringLiteral("optional"));
        Main.AddKey(QStringLiteral("inbound"), QStringLiteral("Ref"), QStringLiteral("Reference"), QStringLiteral("mandatory"));
        // What the window does on the agent's calls: rebind after a state, button states after
        // the functions, one key after the server's echo.
        W.Main.AfterSetContactData = [this] {
            if (OnState)
                OnState();
            else if (Panel)
                Panel->Bind();
        };
        W.Main.OnSetState = [this] {
            if (Panel)
                Panel->SetButtonStates();
        };
        W.Main.OnContactDataKeyChanged = [this](const MContactDataKeyChanged& M) {
            if (Panel)
                Panel->UpdateContactKey(M.ContactId(), M.KeyName(), M.NewValue());
        };
    }
    void TearDown() override
    {
        OnState = nullptr;
        if (Panel) {
            Panel->OnDestroy();
            delete Panel.data();
        }
        SetMainFrm(nullptr);
        Agent.reset();
    }

    // The server makes contact 7 active; the panel opens on it.
    void Open(const QString& Udata = QString())
    {
        Server.Send(ActiveContact(Udata));
        ASSERT_TRUE(waitFor([this] { return Agent->ActiveContact() && Agent->GetFuncIsActive(afChangeContactData); }));
        Panel = new TContactDataFrm(nullptr);
        Panel->Initialize(QStringLiteral("ContactData"));
        Panel->OnCreate();
        Panel->resize(460, 400);
        Panel->show();
    }
    QLineEdit* Line(const char* Key) const
    {
        return qobject_cast<TEditFrm*>(Panel->EditorByKey(QString::fromUtf8(Key)))->Edit1;
    }
    TQxContactData* Item(const char* Key) const { return Panel->EditorByKey(QString::fromUtf8(Key))->ContactData(); }
    // The changes the server received, as "contact key=value".
    QStringList Changes() const
    {
        QStringList out;
        for (const auto& r : Server.Received())
            if (r.Identifier == QLatin1String("changeContactDataKey"))
                out << r.Text.mid(r.Text.indexOf(QLatin1String("changeContactDataKey=")));
        return out;
    }
    static QString Change(const char* Key, const char* Value)
    {
        return QStringLiteral(R"(changeContactDataKey=[(contactId=7~keyName=%1~newValue="%2")]})")
            .arg(QString::fromUtf8(Key), QString::fromUtf8(Value));
    }

    TTempHives Hives;
    TLogCapture LogFile;
    ccsim::TCcServer Server;
    FakeAgentWorld W;
    std::unique_ptr<TQxAgent> Agent;
    AgentContactMainFrm Main;
    QPointer<TContactDataFrm> Panel;
    std::function<void()> OnState;
};

// Three keystrokes within a second send one change a second after the last; the agent waits for
// the server's echo and unlocking state, and the panel marks the value saved.
TEST_F(ContactDataOnTheAgent, KeystrokesSendOneChangeThatWaitsForTheServer)
{
    ASSERT_NE(dynamic_cast<TContactDataAgent*>(ContactDataAgent()), nullptr) << "the agent object, registered";
    Open(QStringLiteral(R"(Ref="R0")"));
    EXPECT_FALSE(Line("Name")->isReadOnly());
    EXPECT_EQ(Panel->NumMandatory(), 0);
    for (const char* k : {"B", "o", "b"})
        QTest::keyClicks(Line("Name"), QString::fromUtf8(k));
    EXPECT_TRUE(Changes().isEmpty());
    ASSERT_TRUE(waitFor([&] { return Item("Name")->IsSaved(); }));
    EXPECT_EQ(Changes(), QStringList{Change("Name", "Bob")});
    EXPECT_EQ(W.J.With("main: ContactDataKeyChanged"), QStringList{"main: ContactDataKeyChanged Name"});
    EXPECT_FALSE(Agent->Blocked());
    EXPECT_FALSE(LogFile.Text().contains(QStringLiteral("Failed to change contact data")));
}

// A refusal unlocks the agent as well: the value stays pending (the log says so) and goes again
// with the next edit, which the server then accepts.
TEST_F(ContactDataOnTheAgent, ARefusedChangeStaysPendingAndIsSentAgain)
{
    Open();
    ccsim::TCcContactDataChange refuse;
    refuse.Refuse = true;
    Server.SetContactDataChange(refuse);
    QTest::keyClicks(Line("Ref"), QStringLiteral("R1"));
    Panel->EditDone();
    EXPECT_EQ(Changes(), QStringList{Change("Ref", "R1")});
    EXPECT_TRUE(Item("Ref")->IsChanged());
    EXPECT_TRUE(LogFile.Text().contains(QStringLiteral("Failed to change contact data")));
    Server.SetContactDataChange({});
    QTest::keyClicks(Line("Ref"), QStringLiteral("x"));
    Panel->EditDone();
    EXPECT_EQ(Changes().last(), Change("Ref", "R1x"));
    EXPECT_TRUE(Item("Ref")->IsSaved());
}

// What arrives before the unlock runs inside the wait: a state that fills the mandatory value
// rebinds the panel once the save is back; one that empties it marks it again.
TEST_F(ContactDataOnTheAgent, StatesDuringTheWaitRebindAfterItAndDriveTheMandatoryCount)
{
    Open();
    ASSERT_EQ(Panel->NumMandatory(), 1);
    EXPECT_FALSE(Panel->btnClose->isEnabled());
    ccsim::TCcContactDataChange how;
    how.DelayMs = 200;
    how.Before = {ActiveContact(QStringLiteral(R"(Name="Bo"~Ref="R9")"))};
    Server.SetContactDataChange(how);
    QPointer<TBaseControlFrm> saving = Panel->EditorByKey(QStringLiteral("Name"));
    QTest::keyClicks(Line("Name"), QStringLiteral("Bo"));
    Panel->EditDone();
    EXPECT_EQ(Changes(), QStringList{Change("Name", "Bo")});
    EXPECT_EQ(Line("Ref")->text(), QStringLiteral("R9"));
    EXPECT_EQ(Panel->NumMandatory(), 0);
    EXPECT_TRUE(Panel->btnClose->isEnabled());
    EXPECT_FALSE(Panel->Signals() & SignalBit(tsInputRequired));
    EXPECT_TRUE(Panel->updatesEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(saving.isNull()) << "the old editor released after the save returned";

    // The server empties the mandatory value: marked and counted again.
    Server.SetContactDataChange({});
    Server.Send(ActiveContact(QStringLiteral(R"(Name="Bo")")));
    ASSERT_TRUE(waitFor([this] { return Panel->NumMandatory() == 1; }));
    EXPECT_TRUE(Panel->EditorByKey(QStringLiteral("Ref"))->MissingData());
    EXPECT_FALSE(Panel->btnClose->isEnabled());
}

// A state that closes the panel while its save waits: the save returns to nothing and stops.
TEST_F(ContactDataOnTheAgent, APanelClosedByAStateDuringTheWaitIsLeftAlone)
{
    Open();
    ccsim::TCcContactDataChange how;
    how.Before = {ActiveContact(QString())};
    Server.SetContactDataChange(how);
    OnState = [this] {
        if (Panel) {
            Panel->OnDestroy();
            delete Panel.data();
        }
    };
    QTest::keyClicks(Line("Name"), QStringLiteral("Bob"));
    Panel->EditDone();
    EXPECT_TRUE(Panel.isNull());
    EXPECT_EQ(Changes(), QStringList{Change("Name", "Bob")});
    EXPECT_FALSE(Agent->Blocked());
}

// Settings, the right to edit, the stored desired height and the manual pop come from the agent.
TEST_F(ContactDataOnTheAgent, SettingsRightsHeightAndTheManualPopAreTheAgents)
{
    W.User->Settings[QStringLiteral("pop_manual")] = QStringLiteral("off");
    W.User->Settings[QStringLiteral("auto_min_supfunc")] = QStringLiteral("on");
    TAgentRegistry().SetSupportFunctionDesiredHeight(QStringLiteral("ContactData"), 230);
    Open();
    EXPECT_TRUE(Panel->btnVistrel->isHidden());
    EXPECT_EQ(Panel->DesiredHeight(), 230);
    Panel->SetDesiredHeight(250);
    Panel->OnDestroy();
    delete Panel.data();
    EXPECT_EQ(TAgentRegistry().GetSupportFunctionDesiredHeight(QStringLiteral("ContactData")), 250);

    // Without the function the editors stay disabled.
    Server.Send(ActiveContact(QString(), QStringLiteral("<acceptIncCall>")));
    ASSERT_TRUE(waitFor([this] { return !Agent->GetFuncIsActive(afChangeContactData); }));
    Panel = new TContactDataFrm(nullptr);
    Panel->Initialize(QStringLiteral("ContactData"));
    Panel->OnCreate();
    EXPECT_TRUE(Line("Name")->isReadOnly());

    // The manual pop: without a popper thread the pop runs here and its result is told.
    W.User->Settings.remove(QStringLiteral("pop_manual"));
    TContactDataAgent agent(Agent.get());
    EXPECT_EQ(agent.ManualPop(*Agent->ActiveContact()), 18008);
    EXPECT_EQ(W.J.With("automation: Vistrel"), QStringList{"automation: Vistrel Manual"});
    // With the popper thread it is posted, reason "Treat", event "manual".
    Agent->CreateScreenPopper();
    EXPECT_EQ(agent.ManualPop(*Agent->ActiveContact()), 0);
    EXPECT_EQ(W.J.With("popper: Pop"), QStringList{"popper: Pop Treat popEvent=manual"});
    EXPECT_TRUE(W.Popper->LastPop.contains(QStringLiteral("contactSourceType=inbound")));
    // Data given as name=value lines (the interaction history's) pop the same way, the event
    // always "manual".
    EXPECT_EQ(agent.ManualPopData({QStringLiteral("CustomerNo=1002"), QStringLiteral("popEvent=auto")}), 0);
    EXPECT_EQ(W.J.With("popper: Pop"),
              (QStringList{"popper: Pop Treat popEvent=manual", "popper: Pop Treat popEvent=manual"}));
    EXPECT_TRUE(W.Popper->LastPop.contains(QStringLiteral("CustomerNo=1002")));
    EXPECT_FALSE(W.Popper->LastPop.contains(QStringLiteral("contactSourceType=inbound")));
}

} // namespace

} // namespace ContactDataAgentTestFile
