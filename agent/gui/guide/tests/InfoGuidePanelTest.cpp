// The information guide panel as the program opens it: the real window logged in against the
// simulated servers, the guide searched on the application server's guide records.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadPeers.h"

#include "agent/gui/guide/InfoGuideFrame.h"
#include "agent/gui/main/MainForm.h"
#include "agent/session/CurrentUserU.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/shell/ShellU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <optional>

using namespace ixotest;

namespace {

struct TRecordingOpener : IShellOpener {
    QStringList Opened;
    bool Open(const QUrl& Url) override
    {
        Opened << Url.toString();
        return true;
    }
    bool OpenWith(const QUrl&) override { return false; }
};

class InfoGuidePanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Peers.Start(Folder));
        ccsim::TCcSettings s = Peers.Cc.Settings();
        s.PasswordEnabled = false;
        Peers.Cc.SetSettings(s);
        TQxUser::SetProgramParameters(
            QStringList{"-autoregister", "-c", "Demo", "-l", "agent1", "-p", "secret", "-e", "1001"});
        Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO access_functions(agent_name, object_class_name, "
                                                 "right_name, right_gui_description, object_class_gui_description) "
                                                 "VALUES ('agent1', 'guide', 'view', 'view', 'guide')"));
        SetShellOpener(&Opener);
        Window = std::make_unique<TVazadWindow>();
        SetQxDialogs(&Boxes);
        Window->Create();
        ASSERT_FALSE(Window->Terminated()) << Boxes.Texts().join(QLatin1Char('\n')).toStdString();
        Frm = Window->Window();
        ASSERT_TRUE(Frm && Frm->Initialized());
    }
    void TearDown() override
    {
        Window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetShellOpener(nullptr);
        TQxUser::SetProgramParameters(std::nullopt);
    }
    TInfoGuidePanel* Open()
    {
        Frm->Action(QStringLiteral("actInfoGuide"))->trigger();
        return qobject_cast<TInfoGuidePanel*>(Frm->PanelManager()->GetPanel(QStringLiteral("InfoGuide"), false));
    }

    QString LogText() const
    {
        QString all;
        QDirIterator it(Folder.path(QStringLiteral("logs")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }

    TTempHives Hives;
    TempFolder Runtime;
    ScopedEnv RuntimeEnv{"XDG_RUNTIME_DIR", Runtime.path().toUtf8()};
    TempFolder Folder;
    TQxMasterLogger Master{QStringLiteral("Vazad")};
    TVazadPeers Peers;
    TQxScriptedDialogs Boxes;
    TRecordingOpener Opener;
    std::unique_ptr<TVazadWindow> Window;
    TMainFrm* Frm = nullptr;
};

// The command opens the panel on the first guide with its keys; a search by the contact's data
// lists the headlines; a topic that is a link reaches the opener, one containing a link does not;
// Copy copies the topic.
TEST_F(InfoGuidePanel, SearchByContactDataAndTopics)
{
    TInfoGuidePanel* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Guides()->count(), 2);
    EXPECT_EQ(p->Guides()->currentText(), QStringLiteral("Products"));
    ASSERT_EQ(p->Criteria()->rowCount(), 7);
    EXPECT_EQ(p->Criteria()->item(1, 0)->text(), QStringLiteral("Caller number"));

    p->SearchGuide(4, {QStringLiteral("Errand=support"), QStringLiteral("Product=router"), QStringLiteral("Other=x")});
    EXPECT_EQ(p->Criteria()->item(0, 1)->text(), QStringLiteral("support"));
    EXPECT_EQ(p->Criteria()->item(2, 1)->text(), QStringLiteral("router"));
    ASSERT_EQ(p->Headlines()->count(), 2) << LogText().right(3000).toStdString();
    EXPECT_EQ(p->Result()->text(), QStringLiteral("Result: headlines (2)"));
    // Two headlines wait for a choice.
    EXPECT_TRUE(p->Topic()->toPlainText().isEmpty());
    p->Headlines()->setCurrentRow(1);
    EXPECT_EQ(p->Topic()->toPlainText(), QStringLiteral("See http://127.0.0.1/lights.html"));
    EXPECT_TRUE(Opener.Opened.isEmpty());
    p->CopyTopic();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("See http://127.0.0.1/lights.html"));

    // One headline is shown at once; a topic that is a link opens it.
    p->Criteria()->item(0, 1)->setText(QStringLiteral("sales"));
    p->Search();
    ASSERT_EQ(p->Headlines()->count(), 1);
    EXPECT_EQ(p->Topic()->toPlainText(), QStringLiteral("http://127.0.0.1/manual.html"));
    EXPECT_EQ(Opener.Opened, QStringList{QStringLiteral("http://127.0.0.1/manual.html")});

    // Free text alone (values " "), kept on top of the history.
    p->Criteria()->item(0, 1)->setText(QString());
    p->Criteria()->item(2, 1)->setText(QString());
    p->FreeText()->setCurrentText(QStringLiteral("reset"));
    p->Search();
    ASSERT_EQ(p->Headlines()->count(), 1);
    EXPECT_EQ(p->Headlines()->item(0)->text(), QStringLiteral("Router resets"));
    EXPECT_EQ(p->FreeText()->itemText(0), QStringLiteral("reset"));
}

} // namespace
