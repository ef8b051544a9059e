// The specific search fields through the real panel: the first three fields, adding and removing
// (the menu keeps the free fields in caption order), swapping a field, locking, their part of
// the query, the keypad shortcuts, and removing the focused edit.
#include "agent/gui/finder/tests/FinderPanelOnServer.h"

#include "agent/gui/finder/ExLabelEditU.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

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
