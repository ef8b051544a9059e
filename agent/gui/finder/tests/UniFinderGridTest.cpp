// The result grid's own menu items and a selection of several rows, through the real panel against
// the simulated server: the sort-order items keep the sort through a new search or drop it, "&Copy"
// (Ctrl+C on the grid) copies the current cell, the export proposes "UnifinderSearchResult", and a
// range of rows selected with Shift and the arrow keys empties and disables what belongs to one
// person until a click marks one row again.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"
#include "gui/dialogs/tests/ConfirmingSaveDialog.h"

#include "agent/gui/people/FutureActivityFrame.h"
#include "agent/gui/people/SetAttMsgForm.h"
#include "agent/model/OperatorMessagesU.h"

#include "QxCommon/QxDateTimeU.h"
#include "QxCommon/SysUtilsU.h"

#include "gui/dialogs/SaveDialogU.h"
#include "gui/grid/GridSortU.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderGridTestFile {

namespace
{

class FinderGrid : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        FinderPanelOnServer::SetUp();
        W.Main.OnOperatorMessages = [this](const MOperatorMessages& M) {
            if (Panel)
                Panel->SetUserOperatorMessages(M.UserId(), M.UserSource(), M.SourceType(), M.UcDirectoryName(),
                                               &M.OperatorMessageList());
        };
        // Three of one surname, their first names out of order; the first has an activity.
        const auto person = [this](const QString& Id, const QString& Given, const QString& Presence) {
            ccsim::TCcPerson p{QStringLiteral("marvin"), Id, QString(), QString(), {}, {}, {}, {}};
            p.Attributes = {{QStringLiteral("givenName"), Given},
                            {QStringLiteral("sn"), QStringLiteral("Ostberg")},
                            {QStringLiteral("telephoneNumber"), QStringLiteral("+46 8 555 ") + Id.right(4)}};
            if (!Presence.isEmpty()) {
                p.Attributes[QStringLiteral("presenceId")] = Presence;
                p.Attributes[QStringLiteral("presenceGuiDesc")] = QStringLiteral("Lunch");
            }
            Directory.AddPerson(p);
        };
        person(QStringLiteral("m1301"), QStringLiteral("Cid"), QStringLiteral("3"));
        person(QStringLiteral("m1302"), QStringLiteral("Ada"), QString());
        person(QStringLiteral("m1303"), QStringLiteral("Bo"), QString());
    }
    void SearchAgain(const QString& Text)
    {
        // Past the one-second gate between searches.
        ClockMs += 2000;
        Search(Text);
    }
    // The texts of a column, top to bottom.
    QStringList Column(int ACol) const
    {
        QStringList out;
        for (int r = 1; r < Panel->qxgPersons->RowCount(); ++r)
            out << Panel->qxgPersons->Cells(ACol, r);
        return out;
    }
    static QStringList Descending(QStringList L)
    {
        std::sort(L.begin(), L.end(), [](const QString& A, const QString& B) { return CompareGridTexts(A, B) > 0; });
        return L;
    }
    // The grid of the result has the keyboard focus in the active panel window.
    void FocusGrid()
    {
        Panel->resize(1000, 700);
        Panel->show();
        Panel->activateWindow();
        QApplication::setActiveWindow(Panel);
        Panel->qxgPersons->Grid->setFocus();
        ASSERT_TRUE(waitFor([this] { return Panel->qxgPersons->Grid->hasFocus(); }));
    }
    // Marks a row, and lets its marking timer ask what it asks, as a pause after the click does.
    void MarkAndWait(const QString& Key)
    {
        ASSERT_TRUE(MarkPersonRow(Key)) << RowKeys().join(QLatin1Char(' ')).toStdString();
        Panel->tmrMarkedPersonTimer();
        ASSERT_TRUE(waitFor([this] { return Panel->Sources().Busy().IsEmpty(); }));
    }
    // A key on the grid as the platform delivers it: the selection's change, which the grid frame
    // posts, is handled before the key is let go.
    void Key(Qt::Key K, Qt::KeyboardModifiers M)
    {
        QTest::keyPress(Panel->qxgPersons->Grid, K, M);
        QCoreApplication::processEvents();
        QTest::keyRelease(Panel->qxgPersons->Grid, K, M);
    }
    void Click(int ACol, int ARow)
    {
        const QPoint at = Panel->qxgPersons->Grid->CellRect(ACol, ARow).center();
        QTest::mousePress(Panel->qxgPersons->Grid->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        QTest::mouseRelease(Panel->qxgPersons->Grid->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList OpMsgTexts() const
    {
        QStringList out;
        for (int r = 1; r < Panel->qxgOpMsg->RowCount(); ++r)
            if (const TOperatorMessage* m = Panel->OpMsgAt(r))
                out << m->MessageText();
        return out;
    }
    bool CallForwardTabShown() const
    {
        return Panel->pcOperator->isTabVisible(Panel->pcOperator->indexOf(Panel->tsCallForward));
    }
};

// "Clear on closing of Unifinder" (the first choice) and "Save" keep the sort through a new
// search, whose rows come sorted; "Clear on new search" drops it, the rows come in the server's
// order. The three are one radio group.
TEST_F(FinderGrid, TheSortOrderItemsKeepOrDropTheSortOnANewSearch)
{
    EXPECT_TRUE(Panel->pmiSortClearOnClose->isChecked());
    EXPECT_TRUE(Panel->qxgPersons->pumGrid->actions().contains(Panel->pmiSortOrder->menuAction()));
    EXPECT_EQ(Panel->pmiSortOrder->actions(),
              (QList<QAction*>{Panel->pmiSortClearOnNewSearch, Panel->pmiSortSave, Panel->pmiSortClearOnClose}));
    Search(QStringLiteral("Ostberg"));
    const QStringList plain = RowKeys();
    ASSERT_EQ(plain.size(), 3) << plain.join(QLatin1Char(' ')).toStdString();
    // The first name column (2), descending, through the grid's menu.
    ASSERT_EQ(Panel->VisibleCols()[1]->GuiName(), QStringLiteral("First name"));
    Panel->qxgPersons->GoToCell(2, 1);
    Q_EMIT Panel->qxgPersons->pumGrid->aboutToShow();
    Panel->qxgPersons->pmiSortDesc->trigger();
    const QStringList sorted = QStringList{"Cid", "Bo", "Ada"};
    ASSERT_EQ(Column(2), sorted);
    ASSERT_NE(RowKeys(), plain) << "the server's order is not already the sorted one";

    for (QAction* keeping : {Panel->pmiSortClearOnClose, Panel->pmiSortSave}) {
        keeping->trigger();
        SearchAgain(QStringLiteral("Ostberg"));
        EXPECT_TRUE(Panel->qxgPersons->Sorted()) << keeping->text().toStdString();
        EXPECT_EQ(Panel->qxgPersons->SortColumn(), 2);
        EXPECT_FALSE(Panel->qxgPersons->SortForward());
        EXPECT_EQ(Column(2), sorted) << keeping->text().toStdString();
    }

    Panel->pmiSortClearOnNewSearch->trigger();
    EXPECT_FALSE(Panel->pmiSortSave->isChecked());
    EXPECT_FALSE(Panel->pmiSortClearOnClose->isChecked());
    SearchAgain(QStringLiteral("Ostberg"));
    EXPECT_FALSE(Panel->qxgPersons->Sorted());
    EXPECT_EQ(RowKeys(), plain);

    // A larger result sorted on the surname keeps its order through a search too.
    Panel->pmiSortClearOnClose->trigger();
    SearchAgain(QStringLiteral("A"));
    ASSERT_GT(Panel->qxgPersons->RowCount(), 3);
    Panel->qxgPersons->GoToCell(1, 1);
    Panel->qxgPersons->pmiSortDesc->trigger();
    SearchAgain(QStringLiteral("A"));
    EXPECT_EQ(Column(1), Descending(Column(1)));
}

// Ctrl+C on the grid (through the window, as the platform delivers keys) copies the current cell;
// an empty cell leaves the clipboard as it was. "&Copy" stands in the menu instead of the frame's
// own copy item.
TEST_F(FinderGrid, CtrlCCopiesTheCurrentCell)
{
    EXPECT_TRUE(Panel->qxgPersons->pumGrid->actions().contains(Panel->pmiCopy));
    EXPECT_FALSE(Panel->qxgPersons->pmiCopyCell->isVisible());
    EXPECT_EQ(Panel->pmiCopy->text(), QStringLiteral("&Copy"));
    Search(QStringLiteral("Ostberg"));
    FocusGrid();
    QWindow* window = Panel->window()->windowHandle();
    const int row = int(RowKeys().indexOf(QStringLiteral("5|m1302"))) + 1;
    ASSERT_GT(row, 0);
    // Phone number: column 5.
    ASSERT_EQ(Panel->VisibleCols()[4]->GuiName(), QStringLiteral("Phone number"));
    Panel->qxgPersons->GoToCell(5, row);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("+46 8 555 1302"));

    // Extension: empty for these persons.
    ASSERT_EQ(Panel->VisibleCols()[3]->GuiName(), QStringLiteral("Extension"));
    ASSERT_TRUE(Panel->qxgPersons->Cells(4, row).isEmpty());
    Panel->qxgPersons->GoToCell(4, row);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("+46 8 555 1302"));

    // The menu item does the same.
    Panel->qxgPersons->GoToCell(2, row);
    Panel->pmiCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Ada"));
}

// The grid menu's export proposes "UnifinderSearchResult" and writes the rows under that name.
TEST_F(FinderGrid, TheExportProposesTheSearchResultsName)
{
    Search(QStringLiteral("Ostberg"));
    TempFolder out;
    QString proposed;
    Panel->qxgPersons->SaveDialogFactory = [&] {
        return std::make_unique<TConfirmingSaveDialog>(out.path(), proposed);
    };
    Panel->qxgPersons->pmiStdExport->trigger();
    EXPECT_TRUE(proposed.startsWith(QStringLiteral("UnifinderSearchResult"))) << proposed.toStdString();
    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("UnifinderSearchResult."))) << files[0].toStdString();
    EXPECT_GT(QFileInfo(out.path(files[0])).size(), 0);
}

// Shift+Down from a marked agent selects two rows: on the key's release the call, queue and
// transfer buttons and "Log out agent" are disabled, the operator messages emptied and their page
// disabled, the call-forward page hidden, the call information's right grid, the dial box and its
// edit emptied, the current activity hidden; the marking timer does not run for the row the cursor
// moved to. A click on one row (its release) and Shift+Up bring back what one person shows.
TEST_F(FinderGrid, SeveralSelectedRowsLeaveNothingOfOnePerson)
{
    Search(QStringLiteral("Ostberg"));
    FocusGrid();
    Panel->SetOperatorWidth(320);
    Panel->ToggleDetailsPage(Panel->tsActivities);
    MarkAndWait(QStringLiteral("5|m1301"));
    // An operator message of the marked person, added through the operator grid's editor.
    const int last = Panel->qxgOpMsg->Grid->RowCount() - 1;
    Panel->qxgOpMsg->Edit(0, last, nullptr);
    Panel->memOpMsgText->setPlainText(QStringLiteral("Back at three"));
    Panel->memOpMsgText->hide();
    ASSERT_TRUE(waitFor([this] { return OpMsgTexts().contains(QStringLiteral("Back at three")); }));
    ASSERT_TRUE(Panel->tsOpMessages->isEnabled());
    ASSERT_TRUE(CallForwardTabShown());
    ASSERT_TRUE(Panel->FCurrentActivityPanel->isVisibleTo(Panel->tsActivities));
    ASSERT_FALSE(Panel->edtDial->text().isEmpty());
    ASSERT_TRUE(Panel->edtDial->isEnabled());
    // What the call information shows of the marked row.
    Panel->sgAttCallInfo2->SetCells(0, 1, QStringLiteral("Queue pos: 2"));

    const int first = Panel->qxgPersons->Grid->Row();
    ASSERT_LT(first, Panel->qxgPersons->RowCount() - 1) << "a row below the marked one";
    Panel->qxgPersons->Grid->setFocus();
    Key(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(Panel->SelectedPersons().size(), 2);
    EXPECT_FALSE(Panel->tmrMarkedPerson->isActive());
    for (QWidget* b : std::initializer_list<QWidget*>{Panel->btnCall2, Panel->btnCallExtras, Panel->btnToQ2,
                                                      Panel->btnToQExtras, Panel->btnDirectTransfer,
                                                      Panel->btnDirectTransferExtra, Panel->btnForceUnregister})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(Panel->tsOpMessages->isEnabled());
    EXPECT_FALSE(Panel->qxgOpMsg->GetEnabled());
    EXPECT_TRUE(OpMsgTexts().isEmpty());
    EXPECT_FALSE(CallForwardTabShown());
    EXPECT_TRUE(Panel->sgAttCallInfo2->Cells(0, 1).isEmpty());
    EXPECT_FALSE(Panel->ValuesForMarkedRowDisplayed());
    EXPECT_EQ(Panel->cbDial->count(), 0);
    EXPECT_FALSE(Panel->cbDial->isVisibleTo(Panel));
    EXPECT_TRUE(Panel->edtDial->text().isEmpty());
    EXPECT_TRUE(Panel->edtDial->isReadOnly());
    EXPECT_FALSE(Panel->edtDial->isEnabled());
    EXPECT_FALSE(Panel->edtDial->font().strikeOut());
    EXPECT_FALSE(Panel->FCurrentActivityPanel->isVisibleTo(Panel->tsActivities));
    EXPECT_FALSE(Panel->FLblToday->isVisibleTo(Panel->tsActivities));

    // Closed and opened again, the operator pane keeps the page disabled.
    Panel->SetOperatorWidth(0);
    Panel->SetOperatorWidth(320);
    EXPECT_FALSE(Panel->tsOpMessages->isEnabled());

    // A click on the first row: one person again.
    Click(2, first);
    ASSERT_EQ(Panel->SelectedPersons().size(), 1);
    ASSERT_EQ(Panel->MarkedPerson()->DBName(), QStringLiteral("5|m1301"));
    EXPECT_TRUE(Panel->tsOpMessages->isEnabled());
    EXPECT_TRUE(Panel->qxgOpMsg->GetEnabled());
    EXPECT_TRUE(CallForwardTabShown());
    EXPECT_EQ(Panel->edtDial->text(), QStringLiteral("+46 8 555 1301"));
    EXPECT_TRUE(Panel->edtDial->isEnabled());
    EXPECT_TRUE(Panel->FCurrentActivityPanel->isVisibleTo(Panel->tsActivities));
    EXPECT_TRUE(Panel->tmrMarkedPerson->isActive());
    Panel->tmrMarkedPersonTimer();
    EXPECT_TRUE(waitFor([this] { return OpMsgTexts().contains(QStringLiteral("Back at three")); }));

    // Shift+Down and Shift+Up: the key-ups end on one row.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(Panel->SelectedPersons().size(), 2);
    EXPECT_FALSE(Panel->tsOpMessages->isEnabled());
    Key(Qt::Key_Up, Qt::ShiftModifier);
    ASSERT_EQ(Panel->SelectedPersons().size(), 1);
    EXPECT_TRUE(Panel->tsOpMessages->isEnabled());
    EXPECT_TRUE(CallForwardTabShown());
}

// A new search clears the result and closes a shown set-presence dialog: the persons it was opened
// for are gone. The dialog is the real one, opened over the persons the panel hands it; its session
// takes the local clock, as this fixture has no application server to give the server's time (the
// program's session would end the agent's connection on that failure).
TEST_F(FinderGrid, ANewSearchClosesTheSetPresenceDialog)
{
    AttendantTypes = true;
    Search(QStringLiteral("Ostberg"));
    FocusGrid();
    Panel->ToggleDetailsPage(Panel->tsActivities);
    Panel->SetDetailsWidth(260);
    MarkAndWait(QStringLiteral("5|m1302"));
    ASSERT_TRUE(Panel->btnSetPresence->isEnabled());
    TAttendantMessageList types;
    QPointer<TSetAttMsgFrm> dialog;
    Panel->OpenPresenceDialog = [&](const auto& Persons, const auto& Unavailable, const auto& Mix, bool Vis,
                                    bool Check, bool Mand, bool CreateNew, const auto* Activity) {
        TSetAttMsgSession s;
        s.AttendanceSystem = QStringLiteral("marvin");
        s.AvailableTypes = &types;
        s.DateTimeGetNow = [] { return DateTimeToDBDateTimeStr(Now()); };
        s.LocalNow = [] { return Now(); };
        s.Send = [this](std::unique_ptr<TQxMessage> M) { Agent->Send(std::move(M)); };
        auto* d = new TSetAttMsgFrm(std::move(s), Panel);
        d->Initialize(Persons, Unavailable, Mix, QString(), QString(), Vis, Check, Mand, CreateNew, nullptr, dsMarvin,
                      Activity);
        d->show();
        dialog = d;
        return d;
    };
    Panel->btnSetPresence->click();
    ASSERT_TRUE(dialog);
    // The dialog closes itself when another window is activated: it is made the active one.
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(waitFor([&] { return dialog && dialog->isActiveWindow(); }));
    SearchAgain(QStringLiteral("Ostberg"));
    EXPECT_TRUE(waitFor([&] { return !dialog || !dialog->isVisible(); }));
}

} // namespace

} // namespace UniFinderGridTestFile
