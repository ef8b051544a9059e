// Find-same in multi-text mode: a cell holding blanks offers its whole text and each of its
// words; Alt+n and Ctrl+Alt+n do the same for column n of the marked row. And find-same into an
// existing specific search field.
#include "agent/gui/finder/ExLabelEditU.h"
#include "agent/gui/finder/UniFinderFrame.h"
#include "shared-client-components/PullTab.h"

#include "gui/grid/Grids.h"
#include "gui/grid/QxGridFrameU.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace
{

// The whole text when shorter than 50 characters, then each blank-separated word (duplicates kept).
QStringList FindSameWords(const QString& Cell)
{
    // Only the blank splits and runs of blanks yield no empty entries, so "Ann  Lee" gives "Ann
    // Lee", "Ann" and "Lee". A text of 50 characters or more gives its words alone.
    QStringList out;
    if (Cell.size() < 50)
        out << Cell;
    out << Cell.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return out;
}

const QString FindSameText = QStringLiteral("Find same");
const QString PhoneticText = QStringLiteral("Phonetically find same");

} // namespace

// Sets up both find-same items for the cell under the menu. With a single word the item itself
// carries the text; with several words the item becomes the head of a sub-menu. Outside multi-text
// mode, or when not enabled, the items lose their sub-menus and their captions are left alone.
void TUniFinderFrm2::PrepareFindSameWords(const QString& Cell, bool Enabled)
{
    // The sub-items of the last opening go.
    for (QAction* a : {miFindSame, miFindSamePhonetic})
        if (QMenu* m = a->menu()) {
            // The action lets go of the menu first, so the next call does not find it again.
            // Deletion waits for the event loop, as a slot of one of the menu's own actions may
            // still be running.
            a->setMenu(nullptr);
            m->deleteLater();
        }
    // Tested only after the clean-up above, so that sub-menus of an earlier cell do not stay
    // behind when the mode or the item is off.
    if (!FPerformMultiTextSearch || !Enabled)
        return;
    if (!Cell.contains(QLatin1Char(' '))) {
        miFindSame->setText(FindSameText + QStringLiteral(": ") + Cell);
        miFindSamePhonetic->setText(PhoneticText + QStringLiteral(": ") + Cell);
        return;
    }
    const TPersonItemField* f = CurrentColumnField();
    const QStringList words = FindSameWords(Cell);
    for (QAction* a : {miFindSame, miFindSamePhonetic}) {
        const bool phonetic = a == miFindSamePhonetic;
        a->setText((phonetic ? PhoneticText : FindSameText) + QLatin1Char(':'));
        // A hidden phonetic item gets its caption but no sub-menu, which nobody could open.
        if (phonetic && !a->isVisible())
            continue;
        // The item's own click gives way to its sub-items.
        auto* sub = new QMenu(this);
        sub->setObjectName(phonetic ? QStringLiteral("miFindSamePhoneticWords")
                                    : QStringLiteral("miFindSameWords"));
        // The lambda copies the word and keeps the field's id, not its pointer: the field is
        // looked up at the click. OnCreate fills FAllData in id order, so the id is the index.
        // Without a current field the id is -1, fails the range check, and no search starts.
        for (const QString& w : words)
            connect(sub->addAction(w), &QAction::triggered, this,
                    [this, w, phonetic, id = f ? int(f->ID()) : -1] {
                        if (phonetic)
                            SetPhoneticSearch(true);
                        if (id >= 0 && id < int(FAllData.size()))
                            FindSame(*FAllData[std::size_t(id)], w);
                    });
        a->setMenu(sub);
    }
}

// Column counts from 1, so column 1 is FVisibleCols[0]. Returns true when a search was started or
// the word menu opened, and false when there was nothing to search for: wrong mode, column out of
// range, no marked person, a field not of search level, or an empty cell.
bool TUniFinderFrm2::FindSameInColumn(int Column, bool Phonetic)
{
    if (!FPerformMultiTextSearch || Column < 1 || Column > FVisibleCols.size())
        return false;
    const TPerson* marked = MarkedPerson();
    // The list may also hold the screen reader column, a plain TQxObject and no person field; the
    // cast then gives null and the call ends below.
    const auto* f = dynamic_cast<const TPersonItemField*>(FVisibleCols[Column - 1]);
    if (!marked || !f || f->Level() != ivSearch)
        return false;
    const QString cell = f->GetPersonStrVal(marked);
    if (cell.isEmpty())
        return false;
    // A single word needs no choice, so the search runs at once, with phonetic mode switched on
    // before it.
    if (!cell.contains(QLatin1Char(' '))) {
        if (Phonetic)
            SetPhoneticSearch(true);
        FindSame(*f, cell);
        return true;
    }
    // The words in a menu at the cell's top-left corner, the first item's words opened.
    if (!pumGridFindSameMultitext) {
        pumGridFindSameMultitext = new QMenu(this);
        pumGridFindSameMultitext->setObjectName(QStringLiteral("pumGridFindSameMultitext"));
    }
    QMenu* menu = pumGridFindSameMultitext;
    // The menu object is reused, so the last cell's items go first. The sub-menu belongs to the
    // menu and not to the action, hence it must be deleted on its own. actions() returns a copy of
    // the list, so removing entries does not disturb the loop.
    for (QAction* a : menu->actions()) {
        if (QMenu* m = a->menu())
            m->deleteLater();
        menu->removeAction(a);
        a->deleteLater();
    }
    const QStringList words = FindSameWords(cell);
    const int id = int(f->ID());
    auto* item = menu->addAction((Phonetic ? PhoneticText : FindSameText) + QLatin1Char(':'));
    auto* sub = new QMenu(menu);
    for (const QString& w : words)
        connect(sub->addAction(w), &QAction::triggered, this, [this, w, Phonetic, id] {
            if (Phonetic)
                SetPhoneticSearch(true);
            if (id >= 0 && id < int(FAllData.size()))
                FindSame(*FAllData[std::size_t(id)], w);
        });
    item->setMenu(sub);
    const int row = qxgPersons->Grid->Row();
    const QRect cellRect = qxgPersons->Grid->CellRect(Column, row);
    // popup() returns at once while the menu stays open, which is why the menu is a member and the
    // handlers capture by value.
    menu->popup(qxgPersons->Grid->viewport()->mapToGlobal(cellRect.topLeft()));
    menu->setActiveAction(item);
    // The Right key acts on the active item and opens its sub-menu, so the menu must already be
    // shown and the item made active before the event is sent.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &right);
    return true;
}

// Returns true only when one of the specific search fields stands for this field and has taken the
// value. No search is started here.
bool TUniFinderFrm2::FindSameInSearchField(const TPersonItemField& Field, const QString& Value)
{
    if (!ptbFields)
        return false;
    for (TExLabelEdit* e : std::as_const(FFieldEdit))
        if (e->Item && e->Item->data().toInt() == int(Field.ID())) {
            ptbFields->SetOpen(true);
            // Holds back the edit's signals until the return, so handlers connected to it do not
            // take the filled-in value for typing.
            const QSignalBlocker block(e->Edit);
            e->SetText(Value);
            return true;
        }
    return false;
}
