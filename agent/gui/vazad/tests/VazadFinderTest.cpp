// The universal finder in Vazad's main window as the program makes it (the real TMainFrm, offscreen)
// logged in against the simulated contact-centre and application servers in this process: a
// number typed in the search box dialled through the quick-dial button and the window's make-call
// family, and the finder's saved configuration across two log-ins through the application
// server's session cache.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/core/PeopleFinderU.h"
#include "agent/core/QxAgentU.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "agent/gui/main/MainForm.h"
#include "agent/session/QxUserU.h"
#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"
#include "gui/panels/PanelManagerU.h"

#include "QxCommon/AgentConstantsU.h"
#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "platform/registry/tests/TempHives.h"
#include "sim/ccserver/CcContactModel.h"

#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

// This file's own names, apart from those of the test files compiled with it.
namespace VazadFinderTestFile {

using namespace ixotest;

namespace
{

class VazadFinder : public TVazadWindowTest {
protected:
    void SetUp() override
    {
        TVazadWindowTest::SetUp();
        Peers.AppServer.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
    }
    void Start()
    {
        TVazadWindowTest::Start();
        ASSERT_TRUE(waitFor([this] { return Frm->Agent()->GetFuncIsActive(afCreateCall); }));
    }
    TUniFinderFrm2* OpenFinder()
    {
        TFrmAction* action = Frm->Action(QStringLiteral("actUnifinder"));
        if (!action)
            return nullptr;
        action->Execute();
        return qobject_cast<TUniFinderFrm2*>(Frm->FindMainPanel(QStringLiteral("UniFinder")));
    }
};

TEST_F(VazadFinder, ANumberTypedInTheSearchBoxIsDialledByTheQuickDialButton)
{
    Start();
    TUniFinderFrm2* finder = OpenFinder();
    ASSERT_NE(finder, nullptr);
    finder->sbfFind->setText(QStringLiteral("Andersson"));
    EXPECT_EQ(finder->QuickAction(), qaSearch);
    EXPECT_TRUE(finder->pbnQuickDial->isHidden());
    // A blank right after the leading plus: no number.
    finder->sbfFind->setText(QStringLiteral("+ 46"));
    EXPECT_EQ(finder->QuickAction(), qaSearch);
    finder->sbfFind->setText(QStringLiteral("+46 70 123"));
    EXPECT_EQ(finder->QuickAction(), qaDialNr);
    EXPECT_FALSE(finder->pbnQuickDial->isHidden());
    ASSERT_TRUE(finder->pbnQuickDial->isEnabled());
    // Nothing marked: the dial edit shows the number read, read-only.
    EXPECT_EQ(finder->edtDial->text(), QStringLiteral("+4670123"));
    EXPECT_TRUE(finder->edtDial->isReadOnly());
    EXPECT_TRUE(finder->cbDial->isHidden());
    // Enter in the search box dials.
    Q_EMIT finder->sbfFind->returnPressed();
    ASSERT_TRUE(waitFor([this] { return !Received(QStringLiteral("createCall")).empty(); }));
    const ccsim::TCcRequest sent = Received(QStringLiteral("createCall")).back();
    EXPECT_EQ(sent.Field(QStringLiteral("destinationAddress")), QStringLiteral("+4670123"));
    EXPECT_EQ(sent.Field(QStringLiteral("contactSourceType")), QStringLiteral("outbound"));
}

// The search panel's phone-book button runs the window's own action: enabled with it, and a click
// opens the phone-book call dialog.
TEST_F(VazadFinder, ThePhoneBookButtonRunsTheWindowsAction)
{
    Start();
    TUniFinderFrm2* finder = OpenFinder();
    ASSERT_NE(finder, nullptr);
    TFrmAction* action = Frm->Action(QStringLiteral("actOpenPhonebook"));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(finder->pbnPhonebook->isHidden());
    EXPECT_EQ(finder->pbnPhonebook->text(), QStringLiteral("Address book"));
    action->setEnabled(false);
    EXPECT_FALSE(finder->pbnPhonebook->isEnabled());
    action->setEnabled(true);
    finder->pbnPhonebook->click();
    ASSERT_TRUE(waitFor([] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) {
            return w->objectName() == QLatin1String("PhonebookCallFrm") && w->isVisible();
        });
    }));
}

TEST_F(VazadFinder, TheNextLogInFindsTheFinderAsItWasLeft)
{
    QString removed;
    {
        Start();
        TUniFinderFrm2* finder = OpenFinder();
        ASSERT_NE(finder, nullptr);
        finder->dgbQxFilter->setChecked(true);
        removed = finder->VisibleCols()[1]->GuiName();
        QAction off(removed);
        off.setCheckable(true);
        off.setChecked(false);
        finder->SelColClick(&off);
        finder->qxgPersons->Grid->SetColWidths(1, 77);
        ASSERT_GE(finder->VisibleCols().size(), 2);
        Frm->CloseWithoutQuestions();
        const QString saved =
            Peers.AppServer.Db()
                .Scalar(
                    QStringLiteral("SELECT count(*) FROM session_cache_rows WHERE agent_name = 'agent1' AND "
                                   "category = 'unifinder' AND name = 'Filter'"))
                .toString();
        EXPECT_EQ(saved, QStringLiteral("1"));
        Close();
    }
    Start();
    TUniFinderFrm2* finder = OpenFinder();
    ASSERT_NE(finder, nullptr);
    EXPECT_TRUE(finder->dgbQxFilter->isChecked());
    EXPECT_TRUE(finder->Config().Sized);
    // The stored width, never narrower than its header.
    EXPECT_EQ(finder->qxgPersons->Grid->ColWidths(1), finder->qxgPersons->Grid->HeaderFloor(1, 77));
    QStringList captions;
    for (const TQxObject* o : finder->VisibleCols())
        captions << o->GuiName();
    ASSERT_TRUE(finder->Config().Cols.has_value());
    EXPECT_EQ(finder->Config().Cols->size(), captions.size());
    EXPECT_FALSE(captions.contains(removed)) << captions.join(QLatin1Char(',')).toStdString();
}

// "uf_phonebooks" as the finder opens: sorted, without duplicates, entries that are no number
// skipped; the finder searches phone books only while the list holds one.
TEST_F(VazadFinder, TheSearchedPhoneBooksFollowTheSetting)
{
    struct Case {
        const char* Setting;
        std::vector<int> Books;
    };
    for (const Case& c : {Case{"3,1,3", {1, 3}}, Case{"1,x", {1}}, Case{"", {}}}) {
        SCOPED_TRACE(c.Setting);
        Peers.AppServer.Db().Exec(
            QStringLiteral("INSERT OR REPLACE INTO client_settings(agent_name, name, value) "
                           "VALUES ('agent1', 'uf_phonebooks', '%1')")
                .arg(QString::fromLatin1(c.Setting)));
        Start();
        TUniFinderFrm2* finder = OpenFinder();
        ASSERT_NE(finder, nullptr);
        EXPECT_EQ(PeopleFinder().PhoneBooks(), c.Books);
        EXPECT_EQ(finder->GetSources().Contains(dsPhoneBook), !c.Books.empty());
        Close();
    }
}

// Mail from the finder is offered only from a sender address of the agent's own mail accounts (the
// main window's list, read from the application server): "partner@example.org" is an account's, but
// not one of agent1's.
TEST_F(VazadFinder, TheFinderMailsOnlyFromASenderAddressOfTheAgentsAccounts)
{
    struct Case {
        const char* Address;
        bool Mail;
    };
    for (const Case& c : {Case{"INFO@example.com", true}, Case{"partner@example.org", false}}) {
        SCOPED_TRACE(c.Address);
        Peers.AppServer.Db().Exec(
            QStringLiteral("INSERT OR REPLACE INTO client_settings(agent_name, name, value) "
                           "VALUES ('agent1', 'uf_email_adr', '%1'), ('agent1', 'uf_email_subj', 'From the desk')")
                .arg(QString::fromLatin1(c.Address)));
        Start();
        TUniFinderFrm2* finder = OpenFinder();
        ASSERT_NE(finder, nullptr);
        EXPECT_EQ(!finder->chAsMail->isHidden(), c.Mail);
        Close();
    }
}

} // namespace

} // namespace VazadFinderTestFile
