// The specific search fields through the real panel: the first three fields, adding and removing
// (the menu keeps the free fields in caption order), swapping a field, locking, their part of
// the query, the keypad shortcuts, and removing the focused edit.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/gui/finder/ExLabelEditU.h"

#include "shared-client-components/PullTab.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace UniFinderFieldsTestFile {

namespace
{

QStringList FreeFields(const TUniFinderFrm2* P)
{
    QStringList out;
    const QList<QAction*> items = P->pumFields->actions();
    for (int i = 2; i < items.size(); ++i)
        out << items[i]->text();
    return out;
}

QStringList Captions(const TUniFinderFrm2* P)
{
    QStringList out;
    for (const TExLabelEdit* e : P->FieldEdits())
        out << e->Caption();
    return out;
}

bool Sorted(const QStringList& L)
{
    return std::is_sorted(L.begin(), L.end(),
                          [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
}

} // namespace

TEST_F(FinderPanelOnServer, SearchFieldsAddRemoveSwapAndLock)
{
    ASSERT_EQ(Panel->FieldEdits().size(), 3);
    const QStringList first = Captions(Panel);
    EXPECT_TRUE(Panel->btnDelField->isEnabled());
    EXPECT_TRUE(Sorted(FreeFields(Panel))) << FreeFields(Panel).join(QLatin1Char(',')).toStdString();
    for (const QString& c : first)
        EXPECT_FALSE(FreeFields(Panel).contains(c));
    // Removing gives the field back in caption order; two edits keep the delete button off.
    Panel->btnDelField->click();
    EXPECT_EQ(Panel->FieldEdits().size(), 2);
    EXPECT_FALSE(Panel->btnDelField->isEnabled());
    EXPECT_TRUE(FreeFields(Panel).contains(first[2]));
    EXPECT_TRUE(Sorted(FreeFields(Panel)));

    // Swapping: the chosen field takes the edit, the old one goes to the chosen one's place, unlocked.
    TExLabelEdit* e = Panel->FieldEdits()[0];
    e->OnDropDown(e);
    EXPECT_EQ(Panel->pmiLocked->text(), QStringLiteral("Lock search field: ") + first[0]);
    Panel->pmiLocked->trigger();
    EXPECT_TRUE(e->Locked());
    QAction* chosen = Panel->pumFields->actions().at(2);
    const QString chosenText = chosen->text();
    chosen->trigger();
    EXPECT_EQ(e->Caption(), chosenText);
    EXPECT_FALSE(e->Locked());
    EXPECT_TRUE(FreeFields(Panel).contains(first[0]));
    EXPECT_FALSE(FreeFields(Panel).contains(chosenText));

    // A field's text is a condition of its own; a locked field keeps its text when cleared.
    e->SetText(QStringLiteral("?sales"));
    ASSERT_EQ(Panel->Query().Terms.size(), 1);
    EXPECT_EQ(Panel->Query().Terms[0].Value, QStringLiteral("sales"));
    EXPECT_EQ(Panel->Query().Terms[0].MatchType, mtContains);
    Panel->FieldEdits()[1]->SetText(QStringLiteral("x"));
    e->SetLocked(true);
    Panel->ClearSearchFields();
    EXPECT_EQ(e->Text(), QStringLiteral("?sales"));
    EXPECT_TRUE(Panel->FieldEdits()[1]->Text().isEmpty());

    // Adding until no field is free: the add button goes off and does nothing more.
    while (Panel->btnAddField->isEnabled())
        Panel->btnAddField->click();
    const auto count = Panel->FieldEdits().size();
    EXPECT_EQ(FreeFields(Panel).size(), 0);
    Panel->btnAddField->click();
    EXPECT_EQ(Panel->FieldEdits().size(), count);
    // Alt + keypad n for the first nine edits only.
    QList<QKeySequence> keys;
    for (const QAction* a : Panel->actions())
        keys << a->shortcut();
    EXPECT_TRUE(keys.contains(QKeySequence(QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_5))));
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                            [](const QKeySequence& K) {
                                return K.count() == 1 &&
                                       K[0].keyboardModifiers() == (Qt::AltModifier | Qt::KeypadModifier);
                            }),
              std::min<qsizetype>(count, 9));
}

TEST_F(FinderPanelOnServer, RemovingTheFocusedSearchFieldFreesItLater)
{
    Panel->resize(900, 700);
    Panel->show();
    Panel->activateWindow();
    QApplication::setActiveWindow(Panel);
    TExLabelEdit* last = Panel->FieldEdits().last();
    last->Edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return last->Edit->hasFocus(); }));
    QPointer<TExLabelEdit> gone(last);
    Panel->RemoveLastSearchField();
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->isHidden());
    EXPECT_TRUE(waitFor([&] { return gone.isNull(); }));
    EXPECT_EQ(Panel->FieldEdits().size(), 2);
}

TEST_F(FinderPanelOnServer, ThePullTabHidesAndShowsTheFieldsAndTheirTerms)
{
    Panel->resize(900, 700);
    Panel->show();
    Panel->activateWindow();
    QApplication::setActiveWindow(Panel);
    TPullTab* tab = Panel->ptbFields;
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->Open());
    EXPECT_EQ(tab->toolTip(), QStringLiteral("Show/hide specific search fields (Ctrl+Alt+D)"));
    // The tab hangs under the fields and over what follows them.
    const int fieldsBottom = Panel->pnlFields->geometry().bottom() + 1;
    EXPECT_EQ(tab->y(), fieldsBottom);
    Panel->FieldEdits()[0]->SetText(QStringLiteral("?sales"));
    ASSERT_EQ(Panel->Query().Terms.size(), 1);

    // A click closes the fields: their text is no condition any more, and the tab moves up.
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    EXPECT_FALSE(tab->Open());
    EXPECT_TRUE(Panel->pnlFields->isHidden());
    EXPECT_TRUE(Panel->Query().Terms.isEmpty());
    ASSERT_TRUE(waitFor([&] { return tab->y() < fieldsBottom; }));
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    EXPECT_TRUE(tab->Open());
    EXPECT_EQ(Panel->Query().Terms.size(), 1);
    EXPECT_TRUE(waitFor([&] { return tab->y() == Panel->pnlFields->geometry().bottom() + 1; }));

    // Ctrl+Alt+D, as the main window hands the panel its keys: the same steps, and opened, the
    // first field takes the focus.
    const auto press = [this](int Key, Qt::KeyboardModifiers Mods) {
        int k = Key;
        return Panel->PreviewKey(k, Mods);
    };
    Panel->FieldEdits()[1]->Edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return Panel->FieldEdits()[1]->Edit->hasFocus(); }));
    EXPECT_TRUE(press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(tab->Open());
    EXPECT_TRUE(Panel->Query().Terms.isEmpty());
    EXPECT_FALSE(Panel->pnlFields->isAncestorOf(QApplication::focusWidget())) << "the focus left the closed fields";
    EXPECT_TRUE(press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_TRUE(tab->Open());
    EXPECT_EQ(Panel->Query().Terms.size(), 1);
    EXPECT_TRUE(waitFor([&] { return Panel->FieldEdits()[0]->Edit->hasFocus(); }));

    // Alt + keypad n with nothing marked opens the closed fields on that field.
    EXPECT_TRUE(press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier));
    ASSERT_FALSE(tab->Open());
    Panel->alFindSame1Execute(2);
    EXPECT_TRUE(tab->Open());
    EXPECT_TRUE(waitFor([&] { return Panel->FieldEdits()[1]->Edit->hasFocus(); }));
}

TEST_F(FinderPanelOnServer, TelepoHasNoPullTab)
{
    delete Panel;
    Panel = nullptr;
    TFinderSession s;
    s.UserName = QStringLiteral("agent9");
    s.AttendanceSystem = QStringLiteral("telepo");
    s.CanUse = [](const QString&) { return true; };
    Panel = new TUniFinderFrm2(nullptr, s);
    Panel->OnCreate();
    Panel->Initialize();
    ASSERT_NE(Panel->ptbFields, nullptr);
    EXPECT_TRUE(Panel->ptbFields->isHidden());
    EXPECT_TRUE(Panel->ptbFields->Bar()->isHidden());
    EXPECT_TRUE(Panel->pnlFields->isHidden());
    int k = Qt::Key_D;
    EXPECT_FALSE(Panel->PreviewKey(k, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_TRUE(Panel->pnlFields->isHidden());
}

} // namespace UniFinderFieldsTestFile
