// Find-same in multi-text mode (attendance system "telepo") through the real panel against the
// simulated server: a cell with blanks offers its whole text and its words, Alt+n does the same
// for column n; and the keys that add and remove search fields.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/gui/finder/ExLabelEditU.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderFindSameWordsTestFile {

namespace
{

// Fixture for multi-text mode: it replaces the panel made by the base fixture with one whose
// session says "telepo", and adds one person whose first name has a blank and whose surname has
// none, so both kinds of cell sit in the same row.
class FinderMultiText : public FinderPanelOnServer
{
protected:
    void SetUp() override
    {
        FinderPanelOnServer::SetUp();
        ccsim::TCcDirectorySettings settings;
        settings.EverySource = {QStringLiteral("agent"), QStringLiteral("telepo")};
        Directory.SetSettings(settings);
        ccsim::TCcPerson p{
            QStringLiteral("telepo"), QStringLiteral("t3101"), QString(), QString(), {}, {}, {}, {}};
        p.Attributes = {{QStringLiteral("givenName"), QStringLiteral("Anna Maria")},
                        {QStringLiteral("sn"), QStringLiteral("Bergqvist")}};
        Directory.AddPerson(p);
        // The session is given to the panel's constructor, so changing the attendance system takes
        // a new panel. Nothing may use Panel between this delete and the assignment below.
        delete Panel;
        TFinderSession s;
        s.UserName = QStringLiteral("agent9");
        s.AttendanceSystem = QStringLiteral("telepo");
        s.CanUse = [](const QString&) { return true; };
        s.Send = [this](std::unique_ptr<TQxMessage> M) { Agent->Send(std::move(M)); };
        // Read at each call, so a test that moves ClockMs forward moves the panel's clock too.
        s.NowMs = [this] { return ClockMs; };
        s.ActiveContact = [this] { return Agent->ActiveContact(); };
        s.Contacts = [this] { return Agent->CurrentContactList(); };
        Panel = new TUniFinderFrm2(nullptr, s);
        Panel->OnCreate();
        Panel->Initialize();
    }
    // Marks the row of the record and makes the column of the field current.
    int MarkCell(const QString& Key, TDirectoryFieldID Field)
    {
        // Grid rows count from 1. A key that is not in the result gives indexOf -1, hence row 0,
        // which the check below turns into -1.
        const int row = int(RowKeys().indexOf(Key)) + 1;
        int col = -1;
        // The cast gives null for columns of another kind, which are skipped. The index is stored
        // plus one: a field found at index 1 is grid column 2, the number the Alt tests press.
        for (int i = 0; i < Panel->VisibleCols().size(); ++i)
            if (const auto* f = dynamic_cast<const TPersonItemField*>(Panel->VisibleCols()[i]);
                f && f->ID() == Field)
                col = i + 1;
        if (row <= 0 || col < 0)
            return -1;
        Panel->SetResultSelectionHidden(false);
        Panel->qxgPersons->GoToCell(col, row);
        // Called directly, so the panel has taken in the new selection before the caller goes on.
        Panel->ResultSelectionChanged();
        return col;
    }
    // A null menu gives an empty list, so a missing submenu fails the comparison instead of
    // crashing the test.
    static QStringList Items(const QMenu* M)
    {
        QStringList out;
        if (M)
            for (const QAction* a : M->actions())
                out << a->text();
        return out;
    }
};

} // namespace

TEST_F(FinderMultiText, ACellWithBlanksOffersItsTextAndItsWords)
{
    Search(QStringLiteral("Bergqvist"));
    const QString key = QStringLiteral("7|t3101");
    ASSERT_TRUE(RowKeys().contains(key)) << RowKeys().join(QLatin1Char(',')).toStdString();
    ASSERT_GT(MarkCell(key, fiGivenName), 0);
    Panel->qxgPersons->OnMenuPopup(Panel->qxgPersons);
    EXPECT_EQ(Panel->miFindSame->text(), QStringLiteral("Find same:"));
    ASSERT_TRUE(Panel->miFindSame->menu());
    // The whole text comes first, then the words in their order in the cell, which makes "Maria"
    // index 2 for the trigger below.
    EXPECT_EQ(Items(Panel->miFindSame->menu()),
              (QStringList{QStringLiteral("Anna Maria"), QStringLiteral("Anna"), QStringLiteral("Maria")}));
    // A word searches the whole multi-text.
    ClockMs += 2000;
    // Taken before the trigger, so that only messages received after it can satisfy the wait; the
    // search for "Bergqvist" above does not count.
    const auto mark = Server.Received().size();
    Panel->miFindSame->menu()->actions().at(2)->trigger();
    EXPECT_EQ(Panel->sbfFind->text(), QStringLiteral("Maria"));
    ASSERT_TRUE(
        waitFor([&] { return !ReceivedSince(mark, QStringLiteral("searchUserInfoMultiText")).isEmpty(); }));
    EXPECT_TRUE(LastText(QStringLiteral("searchUserInfoMultiText")).contains(QStringLiteral("Maria")));
    ASSERT_TRUE(waitFor([&] { return !SearchRunning(); }));

    // A cell without a blank keeps one item with the text in its caption.
    Search(QStringLiteral("Bergqvist"));
    ASSERT_GT(MarkCell(key, fiSurName), 0);
    Panel->qxgPersons->OnMenuPopup(Panel->qxgPersons);
    EXPECT_EQ(Panel->miFindSame->text(), QStringLiteral("Find same: Bergqvist"));
    EXPECT_FALSE(Panel->miFindSame->menu());
}

TEST_F(FinderMultiText, AltAndAColumnNumberFindsTheSameOrOffersTheWords)
{
    Search(QStringLiteral("Bergqvist"));
    const QString key = QStringLiteral("7|t3101");
    const int given = MarkCell(key, fiGivenName);
    // This second call leaves the surname cell current. The first key press below still asks for
    // the first name's column, so the column must come from the digit, not from the current cell.
    const int surname = MarkCell(key, fiSurName);
    ASSERT_GT(given, 0);
    ASSERT_GT(surname, 0);
    // The key is built as Qt::Key_0 plus the column, which is a digit key only up to 9; column 10
    // would give Qt::Key_Colon.
    ASSERT_LT(surname, 10);
    // A column with blanks opens the words' menu at the cell.
    int k = Qt::Key_0 + given;
    EXPECT_TRUE(Panel->PreviewKey(k, Qt::AltModifier));
    ASSERT_TRUE(Panel->pumGridFindSameMultitext);
    // The popup holds a single item, and the whole text and the two words are in its submenu.
    ASSERT_EQ(Panel->pumGridFindSameMultitext->actions().size(), 1);
    EXPECT_EQ(Items(Panel->pumGridFindSameMultitext->actions().first()->menu()).size(), 3);
    Panel->pumGridFindSameMultitext->close();
    // One without searches at once.
    ClockMs += 2000;
    const auto mark = Server.Received().size();
    k = Qt::Key_0 + surname;
    EXPECT_TRUE(Panel->PreviewKey(k, Qt::AltModifier));
    EXPECT_EQ(Panel->sbfFind->text(), QStringLiteral("Bergqvist"));
    EXPECT_TRUE(
        waitFor([&] { return !ReceivedSince(mark, QStringLiteral("searchUserInfoMultiText")).isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return !SearchRunning(); }));
    // A column that does not exist does nothing.
    k = Qt::Key_9;
    // With nine or more visible columns Alt+9 names a real column, so the check is left out then.
    if (Panel->VisibleCols().size() < 9) {
        EXPECT_FALSE(Panel->PreviewKey(k, Qt::AltModifier));
    }
}

TEST_F(FinderPanelOnServer, AltAndAColumnNumberNeedsMultiTextMode)
{
    Search(QStringLiteral("Holm"));
    Panel->SetResultSelectionHidden(false);
    // A cell is current, so the refusal below cannot come from an empty selection.
    Panel->qxgPersons->GoToCell(1, 1);
    int k = Qt::Key_1;
    EXPECT_FALSE(Panel->PreviewKey(k, Qt::AltModifier));
}

TEST_F(FinderPanelOnServer, TheKeysThatAddAndRemoveSearchFields)
{
    struct Case {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Mods;
        QChar Sign;
    };
    // A null QChar stands for a key that is no field key. AltGr reaches Qt on Windows as Ctrl+Alt,
    // so that pair must stay free for typing characters.
    const Case cases[] = {
        {"Ctrl and plus", Qt::Key_Plus, Qt::ControlModifier, QLatin1Char('+')},
        {"Ctrl, Shift and plus (the US layout)", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier,
         QLatin1Char('+')},
        {"Ctrl and keypad minus", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, QLatin1Char('-')},
        {"plus alone", Qt::Key_Plus, Qt::NoModifier, QChar()},
        {"Ctrl+Alt (AltGr) and plus", Qt::Key_Plus, Qt::ControlModifier | Qt::AltModifier, QChar()},
        {"Ctrl and keypad 5", Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, QChar()},
    };
    for (const Case& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.Key, c.Mods);
        EXPECT_EQ(TUniFinderFrm2::FieldKeySign(&e), c.Sign) << c.Name;
    }
    // Through an edit: Ctrl and plus adds a field, Ctrl and keypad minus removes it again.
    const auto count = Panel->FieldEdits().size();
    // Both events go to the first edit, which has to outlive the field that is added and removed
    // in between.
    QLineEdit* edit = Panel->FieldEdits().first()->Edit;
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the count can be checked on the next line.
    QCoreApplication::sendEvent(edit, &plus);
    EXPECT_EQ(Panel->FieldEdits().size(), count + 1);
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    QCoreApplication::sendEvent(edit, &minus);
    EXPECT_EQ(Panel->FieldEdits().size(), count);
}

TEST_F(FinderPanelOnServer, TheSearchFieldsShareTheirRowExactly)
{
    Panel->resize(777, 700);
    Panel->show();
    ASSERT_TRUE(waitFor([&] { return Panel->pnlFields->width() > 300; }));
    Panel->btnAddField->click();
    QCoreApplication::processEvents();
    const QList<TExLabelEdit*> edits = Panel->FieldEdits();
    ASSERT_EQ(edits.size(), 4);
    const int buttons = Panel->btnAddField->parentWidget()->x();
    // The room left for the edits: a margin of 4 at the left and a gap of 4 after each of the four
    // edits. With the buttons at 702 this is 702 - 4 - 16 = 682.
    int free = buttons - 4 - 4 * 4;
    int left = 4;
    for (int i = 0; i < edits.size(); ++i) {
        // Dividing what is left by the edits still to come hands the rounding remainder to the
        // later ones: 682 gives 170, 170, 171 and 171, so no pixel is lost and the last gap ends
        // exactly at the buttons.
        const int w = free / int(edits.size() - i);
        EXPECT_EQ(edits[i]->x(), left) << i;
        EXPECT_EQ(edits[i]->width(), w) << i;
        // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge,
        // which lies 2 pixels above the panel's lower edge.
        EXPECT_EQ(edits[i]->geometry().bottom() + 1, Panel->pnlFields->height() - 2) << i;
        free -= w;
        left += w + 4;
    }
}

} // namespace UniFinderFindSameWordsTestFile
