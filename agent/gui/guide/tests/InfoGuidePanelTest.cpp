// The information guide panel as the program opens it: the real window logged in against the
// simulated servers, the guide searched on the application server's guide records.
#include "agent/gui/vazad/VazadWindowU.h"
#include "agent/gui/vazad/tests/VazadWindowFixture.h"

#include "agent/gui/guide/InfoGuideFrame.h"
#include "agent/core/ObjectRefU.h"
#include "agent/link/AgentRegistryU.h"
#include "agent/gui/main/MainForm.h"
#include "gui/dialogs/InformationForm.h"
#include "QxCommon/ErrorCodesU.h"
#include "agent/session/CurrentUserU.h"
#include "gui/panels/PanelManagerU.h"
#include "platform/registry/tests/TempHives.h"
#include "platform/shell/ShellU.h"

#include "QxCommon/LogU.h"
#include "QxCommon/QxDialogsU.h"
#include "sim/appserver/SimGuide.h"
#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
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

class InfoGuidePanel : public TVazadWindowTest {
protected:
    void SetUp() override
    {
        TVazadWindowTest::SetUp();
        // No log-in message: the information dialogs on the screen are the panel's.
        Peers.AppServer.Db().Exec(QStringLiteral("DELETE FROM login_messages"));
        Right(QStringLiteral("guide"), QStringLiteral("view"));
        SetShellOpener(&Opener);
        BeforeStart();
        Start();
        QApplication::setActiveWindow(Frm);
    }
    void TearDown() override
    {
        TVazadWindowTest::TearDown();
        SetShellOpener(nullptr);
    }
    // What a fixture sets before the log-in (the client settings are read then).
    virtual void BeforeStart() {}
    TInfoGuidePanel* Open()
    {
        Frm->Action(QStringLiteral("actInfoGuide"))->trigger();
        return qobject_cast<TInfoGuidePanel*>(Frm->PanelManager()->GetPanel(QStringLiteral("InfoGuide"), false));
    }

    // The texts of the information dialogs shown.
    static QStringList Notices()
    {
        QStringList texts;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TInformationFrm*>(w); f && f->isVisible())
                texts << f->Lines();
        return texts;
    }
    // The parameters the guide search sent, one line per search.
    QStringList SearchCalls()
    {
        QStringList calls;
        const simappserver::TSimResult r = Peers.AppServer.Db().Query(
            QStringLiteral("SELECT params FROM provider_calls WHERE provider = 'GuideRecordGetAgentProvider' "
                           "ORDER BY rowid"),
            {});
        for (const auto& row : r.Rows)
            calls << row[0].toString();
        return calls;
    }
    int TopicCalls() const { return int(Peers.AppServer.Received().count(QStringLiteral("call GuideRecordGetRecordAgent"))); }

    TRecordingOpener Opener;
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
    EXPECT_EQ(p->Result()->title(), QStringLiteral("Result: headlines (Products: support,,router,,,,)"));
    // Two headlines wait for a choice.
    EXPECT_TRUE(p->Topic()->toPlainText().isEmpty());
    p->Headlines()->setCurrentRow(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p->Topic()->toPlainText().isEmpty(); }, 20000));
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

// Three keys, the second empty, no free text: two commas between the values and none at the end;
// the hint lists what was searched. The server's codes: deleted and disabled with their texts, a
// key position the guide lost on the server with the registered text; each logged.
TEST_F(InfoGuidePanel, SummaryAndResultCodes)
{
    simappserver::TSimAppServerDb& db = Peers.AppServer.Db();
    db.Exec(QStringLiteral("INSERT INTO guides(agent_name, guide_id, gui_description_guide, udata_key_1, "
                           "gui_description_1, udata_key_2, gui_description_2, udata_key_3, gui_description_3) "
                           "VALUES ('agent1', 12, 'Billing', 'Product', 'Product', 'Ani', 'Caller number', "
                           "'Model', 'Model')"));
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO recorded_providers(name) VALUES ('GuideRecordGetAgentProvider')"));
    TInfoGuidePanel* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Guides()->count(), 3);
    p->Guides()->setCurrentIndex(2);
    ASSERT_EQ(p->Criteria()->rowCount(), 3);
    p->Criteria()->item(0, 1)->setText(QStringLiteral(" router "));
    p->Criteria()->item(2, 1)->setText(QStringLiteral("x1"));
    EXPECT_TRUE(p->SearchButton()->isEnabled());
    p->Search();
    EXPECT_EQ(p->Result()->title(), QStringLiteral("Result: headlines (Billing: router,,x1)"));
    EXPECT_EQ(p->Result()->toolTip(), QStringLiteral("Guide: Billing\n\rProduct= router \n\rModel=x1"));
    ASSERT_EQ(SearchCalls().size(), 1);
    EXPECT_TRUE(SearchCalls()[0].contains(QStringLiteral("@udata_value_2= ;"))) << SearchCalls()[0].toStdString();
    EXPECT_TRUE(SearchCalls()[0].contains(QStringLiteral("@search_mode=agent")));
    EXPECT_TRUE(Notices().isEmpty());

    // With a free text it ends the summary in quotes.
    p->FreeText()->setEditText(QStringLiteral("lamp"));
    p->Search();
    EXPECT_EQ(p->Result()->title(), QStringLiteral("Result: headlines (Billing: router,,x1,\"lamp\")"));

    struct Row {
        const char* Name;
        bool Enabled;
        bool Deleted;
        bool DropThirdKey;
        QString Text;
    };
    const QString admin = QStringLiteral("\r\nIf this a recurrent problem please contact your system administrator");
    const Row rows[] = {
        {"deleted", true, true, false, QStringLiteral("The guide has been deleted from the system.") + admin},
        {"disabled", false, false, false, QStringLiteral("The guide has been disabled.") + admin},
        {"key position", true, false, true, GetSPErrorText(QStringLiteral("cdsGuideRecordGetAgent"), 3)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        simappserver::SetGuideMarks(db, 12, r.Enabled, r.Deleted);
        db.Exec(r.DropThirdKey ? QStringLiteral("UPDATE guides SET udata_key_3 = NULL WHERE guide_id = 12")
                               : QStringLiteral("UPDATE guides SET udata_key_3 = 'Model' WHERE guide_id = 12"));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TInformationFrm*>(w))
                f->hide();
        p->Search();
        EXPECT_EQ(p->Headlines()->count(), 0);
        // The dialog shows the line break as one.
        EXPECT_EQ(Notices(), QStringList{QString(r.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))});
        EXPECT_TRUE(p->SearchButton()->isEnabled());
        EXPECT_TRUE(LogText().contains(QStringLiteral("Failed to get topics for guide 12")));
    }
}

// The value list over a value cell: a typed first letter opens it on the value it starts with, the
// rest selected, and Enter keeps the value (sent by its stored name); a letter no value starts with
// drops the list on the empty entry; Escape leaves the cell as it was; Delete empties it.
TEST_F(InfoGuidePanel, ValueListEditing)
{
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT OR IGNORE INTO recorded_providers(name) VALUES ('GuideRecordGetAgentProvider')"));
    TInfoGuidePanel* p = Open();
    ASSERT_NE(p, nullptr);
    QTableWidget* grid = p->Criteria();
    QComboBox* value = p->ValueEditor();
    EXPECT_EQ(grid->horizontalHeaderItem(0)->toolTip(), QStringLiteral("Search key"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->toolTip(), QStringLiteral("Search value"));
    grid->setFocus();
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_I);
    ASSERT_TRUE(value->isVisible());
    EXPECT_EQ(value->itemText(0), QString());
    EXPECT_EQ(value->currentText(), QStringLiteral("Invoice"));
    EXPECT_EQ(value->lineEdit()->selectedText(), QStringLiteral("nvoice"));
    EXPECT_EQ(value->geometry().width(), grid->visualItemRect(grid->item(0, 1)).width() + 4);
    QTest::keyClick(value->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(value->isVisible());
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Invoice"));
    p->Search();
    ASSERT_FALSE(SearchCalls().isEmpty());
    EXPECT_TRUE(SearchCalls().last().contains(QStringLiteral("@udata_value_1=101;")))
        << SearchCalls().last().toStdString();

    // No value starts with "z": the list drops on the empty entry; Escape restores "Invoice".
    grid->setFocus();
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_Z);
    ASSERT_TRUE(value->isVisible());
    EXPECT_EQ(value->currentIndex(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return value->view()->isVisible(); }, 5000));
    value->hidePopup();
    QTest::keyClick(value->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(value->isVisible());
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Invoice"));

    // Delete in the value list chooses the empty entry; Search then has nothing to search by.
    QTest::keyClick(grid, Qt::Key_D);
    ASSERT_TRUE(value->isVisible());
    EXPECT_EQ(value->currentText(), QStringLiteral("Delivery"));
    QTest::keyClick(value->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(grid->item(0, 1)->text(), QString());
    EXPECT_FALSE(p->SearchButton()->isEnabled());
}

// Key presses in the headline list wait for the select delay (the repeat-delay level, 3 without an
// X server: 3 * 260 + 310 ms) and fetch only the topic where the selection rests; a click shows its
// topic at once.
TEST_F(InfoGuidePanel, SelectDelayFetchesOneTopic)
{
    TInfoGuidePanel* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->SelectDelay()->interval(), KeyboardDelayLevel() * 260 + 310);
    p->SearchGuide(4, {QStringLiteral("Errand=support"), QStringLiteral("Product=router")});
    ASSERT_EQ(p->Headlines()->count(), 2);
    const int before = TopicCalls();
    p->Headlines()->setFocus();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(p->Headlines(), i % 2 ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(TopicCalls(), before);
    EXPECT_TRUE(p->SelectDelay()->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p->Topic()->toPlainText().isEmpty(); }, 20000));
    EXPECT_EQ(TopicCalls(), before + 1);
    EXPECT_EQ(p->Topic()->toPlainText(), QStringLiteral("Hold the reset button for ten seconds."));

    const QRect second = p->Headlines()->visualItemRect(p->Headlines()->item(1));
    QTest::mouseClick(p->Headlines()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(p->Topic()->toPlainText(), QStringLiteral("See http://127.0.0.1/lights.html"));
    EXPECT_EQ(TopicCalls(), before + 2);
    EXPECT_FALSE(p->SelectDelay()->isActive());
}

// The last guide and the free-text history belong to the session: a panel opened after the
// first has gone shows them.
TEST_F(InfoGuidePanel, SessionDataOutlivesThePanel)
{
    QPointer<TInfoGuidePanel> p = Open();
    ASSERT_NE(p, nullptr);
    p->Guides()->setCurrentIndex(1);
    p->FreeText()->setEditText(QStringLiteral("opening"));
    p->Search();
    p->FreeText()->setEditText(QStringLiteral("closed, today"));
    p->Search();
    EXPECT_EQ(p->FreeText()->itemText(0), QStringLiteral("closed, today"));
    TObjectRef* ref = const_cast<TAgentUser*>(Frm->SessionAgentUserForPanels())->GetSessionData(QStringLiteral("InfoGuide"));
    ASSERT_NE(ref, nullptr);
    auto* data = dynamic_cast<TSessionData*>(ref->Obj());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->LastGuideID, 9);
    Frm->PanelManager()->ClosePanel(p);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.isNull(); }, 20000));

    TInfoGuidePanel* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Guides()->currentText(), QStringLiteral("Opening hours"));
    ASSERT_EQ(again->FreeText()->count(), 2);
    EXPECT_EQ(again->FreeText()->itemText(0), QStringLiteral("closed, today"));
    EXPECT_EQ(again->FreeText()->itemText(1), QStringLiteral("opening"));
}

// Maximised, the criteria and headlines take the left half and Copy shows; back to normal the
// topic goes below and Copy hides. The grid's columns are halves of its width. The triangle
// collapses and expands the criteria.
TEST_F(InfoGuidePanel, GuiModesAndHalves)
{
    TInfoGuidePanel* p = Open();
    ASSERT_NE(p, nullptr);
    p->resize(700, 500);
    p->SetGuiMode(gmMaximized);
    p->resize(800, 600);
    QWidget* body = p->findChild<QWidget*>(QStringLiteral("pnlBody"));
    QWidget* search = p->findChild<QWidget*>(QStringLiteral("pnlSearch"));
    ASSERT_TRUE(body && search);
    EXPECT_EQ(p->GuiMode(), gmMaximized);
    EXPECT_EQ(search->geometry(), QRect(0, 0, body->width() / 2, body->height()));
    EXPECT_EQ(p->TextBox()->x(), body->width() / 2);
    EXPECT_EQ(p->TextBox()->y(), 0);
    EXPECT_TRUE(p->CopyButton()->isVisibleTo(p));
    EXPECT_EQ(p->Criteria()->columnWidth(0), p->Criteria()->viewport()->width() / 2);

    // The triangle collapses the criteria box to its caption and expands it again.
    const int expanded = p->SearchBox()->height();
    QTest::mouseClick(p->Triangle(), Qt::LeftButton);
    EXPECT_FALSE(p->Criteria()->isVisibleTo(p));
    EXPECT_FALSE(p->SearchButton()->isVisibleTo(p));
    EXPECT_EQ(p->Triangle()->toolTip(), QStringLiteral("Show search criteria"));
    EXPECT_LT(p->SearchBox()->height(), expanded / 4);
    QTest::mouseClick(p->Triangle(), Qt::LeftButton);
    EXPECT_TRUE(p->Criteria()->isVisibleTo(p));
    EXPECT_EQ(p->Triangle()->toolTip(), QStringLiteral("Hide search criteria"));

    p->SetGuiMode(gmNormal);
    EXPECT_EQ(search->x(), 0);
    EXPECT_EQ(search->width(), body->width());
    EXPECT_EQ(p->TextBox()->y(), search->height());
    EXPECT_FALSE(p->CopyButton()->isVisibleTo(p));
    EXPECT_EQ(p->Criteria()->columnWidth(0), p->Criteria()->viewport()->width() / 2);
}

// The panel's height wish is read under its name at creation and, with "auto_min_supfunc" on,
// written back when it goes; with the setting off (here: unset) it is not written.
class InfoGuideHeightSaved : public InfoGuidePanel {
protected:
    void BeforeStart() override { Setting(QStringLiteral("auto_min_supfunc"), QStringLiteral("on")); }
};

void CloseWithHeight(TMainFrm* Frm, QPointer<TInfoGuidePanel> Panel, int Height)
{
    ASSERT_NE(Panel, nullptr);
    EXPECT_EQ(Panel->DesiredHeight(), 240);
    Panel->SetDesiredHeight(Height);
    Frm->PanelManager()->ClosePanel(Panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel.isNull(); }, 20000));
}

TEST_F(InfoGuideHeightSaved, DesiredHeightKeptUnderTheName)
{
    TAgentRegistry().SetSupportFunctionDesiredHeight(QStringLiteral("InfoGuide"), 240);
    ASSERT_TRUE(Frm->SessionAgentUserForPanels()->IsSettingOn(QStringLiteral("auto_min_supfunc")));
    CloseWithHeight(Frm, Open(), 310);
    EXPECT_EQ(TAgentRegistry().GetSupportFunctionDesiredHeight(QStringLiteral("InfoGuide")), 310);
}

TEST_F(InfoGuidePanel, DesiredHeightNotWrittenWithoutTheSetting)
{
    TAgentRegistry().SetSupportFunctionDesiredHeight(QStringLiteral("InfoGuide"), 240);
    ASSERT_FALSE(Frm->SessionAgentUserForPanels()->IsSettingOn(QStringLiteral("auto_min_supfunc")));
    CloseWithHeight(Frm, Open(), 310);
    EXPECT_EQ(TAgentRegistry().GetSupportFunctionDesiredHeight(QStringLiteral("InfoGuide")), 240);
}

// The value cells carry a sunken edge: a shadow line at their top and a 3D-light line at their
// bottom; the key cells have none.
TEST_F(InfoGuidePanel, ValueCellsHaveSunkenEdges)
{
    TInfoGuidePanel* p = Open();
    ASSERT_NE(p, nullptr);
    QTableWidget* grid = p->Criteria();
    p->resize(500, 500);
    grid->clearSelection();
    grid->setCurrentItem(nullptr);
    const QImage shot = grid->viewport()->grab().toImage();
    const QRgb shadow = grid->palette().color(QPalette::Shadow).rgb();
    const QRgb light = grid->palette().color(QPalette::Midlight).rgb();
    ASSERT_NE(light, grid->palette().color(QPalette::Base).rgb());
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const QRect value = grid->visualItemRect(grid->item(row, 1));
        const QRect key = grid->visualItemRect(grid->item(row, 0));
        const int x = value.center().x();
        EXPECT_EQ(shot.pixel(x, value.top()) & RGB_MASK, shadow & RGB_MASK);
        EXPECT_EQ(shot.pixel(x, value.bottom()) & RGB_MASK, light & RGB_MASK);
        EXPECT_NE(shot.pixel(key.center().x(), key.top()) & RGB_MASK, shadow & RGB_MASK);
        EXPECT_NE(shot.pixel(key.center().x(), key.bottom()) & RGB_MASK, light & RGB_MASK);
    }
}

// A pop naming a guide the agent does not have opens the panel on its guide without a search.
TEST_F(InfoGuidePanel, AGuideTheAgentLacksIsNotSearched)
{
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT OR IGNORE INTO recorded_providers(name) VALUES ('GuideRecordGetAgentProvider')"));
    TInfoGuidePanel* p = Open();
    ASSERT_NE(p, nullptr);
    const QString before = p->Guides()->currentText();
    p->SearchGuide(99, {QStringLiteral("Errand=support")});
    EXPECT_EQ(p->Guides()->currentText(), before);
    EXPECT_EQ(p->Headlines()->count(), 0);
    EXPECT_TRUE(SearchCalls().isEmpty());
}

// A guide of seven keys sends the values of its first five rows only; the summary shows all seven.
TEST_F(InfoGuidePanel, SevenKeysSendFive)
{
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT OR IGNORE INTO recorded_providers(name) VALUES ('GuideRecordGetAgentProvider')"));
    TInfoGuidePanel* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Criteria()->rowCount(), 7);
    p->Criteria()->item(4, 1)->setText(QStringLiteral("row-five"));
    p->Criteria()->item(5, 1)->setText(QStringLiteral("row-six"));
    p->Criteria()->item(6, 1)->setText(QStringLiteral("row-seven"));
    p->Search();
    ASSERT_EQ(SearchCalls().size(), 1);
    const QString call = SearchCalls()[0];
    EXPECT_TRUE(call.endsWith(QStringLiteral("@udata_value_5=row-five"))) << call.toStdString();
    EXPECT_FALSE(call.contains(QStringLiteral("@udata_value_6")));
    EXPECT_FALSE(call.contains(QStringLiteral("row-six")) || call.contains(QStringLiteral("row-seven")));
    EXPECT_EQ(p->Result()->title(), QStringLiteral("Result: headlines (Products: ,,,,row-five,row-six,row-seven)"));
}

// The guide list drops as wide as its widest name (the main window's font, + 6); Search is the
// default button only while the focus is in the panel; a double click on a headline shows its
// topic and copies it.
TEST_F(InfoGuidePanel, DropWidthDefaultButtonAndDoubleClick)
{
    const QString longName = QStringLiteral("Opening hours of every shop in the northern and the southern regions");
    Peers.AppServer.Db().Exec(QStringLiteral("INSERT INTO guides(agent_name, guide_id, gui_description_guide, "
                                             "udata_key_1, gui_description_1) VALUES ('agent1', 12, '%1', 'Errand', "
                                             "'Errand')")
                                  .arg(longName));
    Frm->show();
    TInfoGuidePanel* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Guides()->count(), 3);
    p->Guides()->showPopup();
    const int widest = QFontMetrics(Frm->font()).horizontalAdvance(longName) + 6;
    EXPECT_EQ(p->Guides()->view()->minimumWidth(), qMax(widest, p->Guides()->width()));
    p->Guides()->hidePopup();

    p->FreeText()->setEditText(QStringLiteral("router"));
    ASSERT_TRUE(p->SearchButton()->isEnabled());
    Frm->activateWindow();
    QApplication::setActiveWindow(Frm);
    p->FreeText()->setFocus();
    EXPECT_TRUE(waitFor([&] { return p->SearchButton()->isDefault(); }));
    QWidget* outside = nullptr;
    for (QWidget* w : Frm->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus && w->isVisible() && w->isEnabled() && !p->isAncestorOf(w) && w != p) {
            outside = w;
            break;
        }
    ASSERT_NE(outside, nullptr);
    outside->setFocus();
    EXPECT_TRUE(waitFor([&] { return !p->SearchButton()->isDefault(); }));

    p->SearchGuide(4, {QStringLiteral("Errand=support"), QStringLiteral("Product=router")});
    ASSERT_EQ(p->Headlines()->count(), 2);
    QApplication::clipboard()->clear();
    const QRect second = p->Headlines()->visualItemRect(p->Headlines()->item(1));
    QSignalSpy doubled(p->Headlines(), &QListWidget::itemDoubleClicked);
    // A double click as the mouse makes it: press and release, then the second press.
    QTest::mousePress(p->Headlines()->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseRelease(p->Headlines()->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(p->Headlines()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(doubled.count(), 1);
    EXPECT_TRUE(waitFor([&] { return !p->Topic()->toPlainText().isEmpty(); }));
    EXPECT_EQ(p->Topic()->toPlainText(), QStringLiteral("See http://127.0.0.1/lights.html"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("See http://127.0.0.1/lights.html"));
}

// A topic opens by itself only as an http, https or mailto link: a file: link or a path stays
// shown text.
TEST_F(InfoGuidePanel, OnlyWebAndMailTopicsOpen)
{
    struct Row {
        const char* Text;
        bool Opens;
    };
    const Row rows[] = {{"file:///etc/passwd", false}, {"/etc/passwd", false}, {"<mailto:help@example.com>", true},
                        {"https://127.0.0.1/secure.html", true}};
    int id = 70;
    for (const Row& r : rows) {
        ++id;
        Peers.AppServer.Db().Exec(
            QStringLiteral("INSERT INTO guide_records(record_id, title, text) VALUES (%1, 'Topic %1', '%2')")
                .arg(id)
                .arg(QLatin1String(r.Text)));
        Peers.AppServer.Db().Exec(
            QStringLiteral("INSERT INTO guide_record_keys(record_id, guide_id, value_1) VALUES (%1, 4, 'k%1')").arg(id));
    }
    TInfoGuidePanel* p = Open();
    ASSERT_NE(p, nullptr);
    id = 70;
    for (const Row& r : rows) {
        ++id;
        SCOPED_TRACE(r.Text);
        Opener.Opened.clear();
        p->Criteria()->item(0, 1)->setText(QStringLiteral("k%1").arg(id));
        p->Search();
        ASSERT_EQ(p->Headlines()->count(), 1);
        EXPECT_EQ(p->Topic()->toPlainText(), QLatin1String(r.Text));
        EXPECT_EQ(Opener.Opened.size(), r.Opens ? 1 : 0);
    }
}

} // namespace
