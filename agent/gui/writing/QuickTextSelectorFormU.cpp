/*
 * Watches one attached editor and offers quick texts in a popup that does not take the keyboard
 * focus. A text change, a click or a caret key leads to CheckTrigger, which has FindTrigger read
 * the "#" word around the caret, then fills, places and shows the list or hides it. While the list
 * is visible, eventFilter takes the list keys away from the editor. A choice runs through
 * SelectItem to ReplaceTrigger, which looks the "#" word up again, removes it and pastes the
 * evaluated text. Detach undoes what AssociateEditor installed.
 */
#include "agent/gui/writing/QuickTextSelectorFormU.h"

#include "agent/gui/writing/EditorAccessU.h"
#include "agent/gui/writing/QuickTextEvalU.h"
#include "agent/gui/writing/QuickTextFormU.h"
#include "agent/gui/writing/WritingHostU.h"

#include "agent/model/QuickTextU.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QListWidget>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const QChar Trigger(QLatin1Char('#'));

// Null for no item and also for the "Open list..." row, which carries no user data; SelectItem
// tells the rows apart by this.
TQuickText* QuickTextOf(const QListWidgetItem* Item)
{
    return Item ? static_cast<TQuickText*>(Item->data(Qt::UserRole).value<void*>()) : nullptr;
}

bool IsListKey(int Key)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

} // namespace

// The window flags, WA_ShowWithoutActivating below and the list's NoFocus policy work together:
// the editor must keep the focus while the list is shown, as typing goes on there and its FocusOut
// makes the selector let go.
TQTSelectForm::TQTSelectForm(QWidget* PopupParent)
    : QWidget(PopupParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowDoesNotAcceptFocus),
      lbQTexts(new QListWidget(this))
{
    setObjectName(QStringLiteral("QTSelectForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(11);
    setFont(f);
    lbQTexts->setObjectName(QStringLiteral("lbQTexts"));
    lbQTexts->setFixedSize(175, 212);
    lbQTexts->setFrameShape(QFrame::Box);
    lbQTexts->setFocusPolicy(Qt::NoFocus);
    lbQTexts->setMouseTracking(true);
    lbQTexts->viewport()->installEventFilter(this);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(lbQTexts);
    adjustSize();
    hide();
}

TQTSelectForm::~TQTSelectForm() { Detach(); }

TQuickTextFrm* TQTSelectForm::QuickTextForm() const { return FQuickTextFrm; }

void TQTSelectForm::showEvent(QShowEvent* Event)
{
    // Forgets the row last hovered, so the first mouse move over a row sets its tooltip afresh.
    OldItemIndex = -1;
    QWidget::showEvent(Event);
}

void TQTSelectForm::AssociateEditor(QWidget* AnEditor, const TPerson* APerson)
{
    // Attaching the same editor again keeps its filters and connection, and just the person is
    // updated; a second connection would run CheckTrigger twice for one change.
    if (AnEditor != FEditor) {
        Detach();
        FEditor = AnEditor;
        if (AnEditor) {
            AnEditor->installEventFilter(this);
            // Mouse presses in a scroll area arrive at its viewport, keys and focus changes at the
            // editor itself, so both are filtered.
            writing::ViewportOf(AnEditor)->installEventFilter(this);
            if (auto* p = qobject_cast<QPlainTextEdit*>(AnEditor))
                FChange = connect(p, &QPlainTextEdit::textChanged, this, [this] { CheckTrigger(); });
            else if (auto* t = qobject_cast<QTextEdit*>(AnEditor))
                FChange = connect(t, &QTextEdit::textChanged, this, [this] { CheckTrigger(); });
        }
    }
    if (APerson != FPerson)
        FPerson = APerson;
}

void TQTSelectForm::DeassociateEditor(QWidget* AnEditor)
{
    // Unlike Detach this leaves the editor's filters and viewport alone, since an editor under
    // destruction must not be called; Qt drops the filters with the object.
    if (AnEditor == FEditor) {
        disconnect(FChange);
        FEditor = nullptr;
    }
}

void TQTSelectForm::Detach()
{
    if (FEditor) {
        FEditor->removeEventFilter(this);
        writing::ViewportOf(FEditor)->removeEventFilter(this);
    }
    disconnect(FChange);
    FEditor = nullptr;
    FormHide();
}

void TQTSelectForm::FormHide()
{
    QToolTip::hideText();
    hide();
}

// Walks left from the caret over letters and digits until it meets the "#", then right to the end
// of the word. In "Hi #abc" with the caret at 5, behind the "a", the left walk stops at 3, so Pos
// is 3 and Filter is "abc", the part right of the caret included. A space or other sign before the
// "#" is reached means no trigger.
bool TQTSelectForm::FindTrigger(int& Pos, QString& Filter) const
{
    QTextDocument* doc = writing::DocumentOf(FEditor);
    if (!doc)
        return false;
    const int caret = writing::CursorOf(FEditor).position();
    int p = caret - 1;
    while (p >= 0 && doc->characterAt(p).isLetterOrNumber())
        --p;
    if (p < 0 || doc->characterAt(p) != Trigger)
        return false;
    Pos = p;
    int end = p + 1;
    // characterCount() includes the closing paragraph separator, which is not part of the text.
    const int length = doc->characterCount() - 1;
    while (end < length && doc->characterAt(end).isLetterOrNumber())
        ++end;
    Filter.clear();
    for (int i = p + 1; i < end; ++i)
        Filter += doc->characterAt(i);
    return true;
}

void TQTSelectForm::CheckTrigger()
{
    int pos = 0;
    QString filter;
    if (FEditor && !writing::CursorOf(FEditor).hasSelection() && FindTrigger(pos, filter)) {
        // An unchanged filter keeps the rows and the current one, for instance after a click
        // inside the same word. The count test covers the first bare "#", whose empty filter
        // equals the initial FFilter.
        if (filter != FFilter || lbQTexts->count() == 0) {
            FFilter = filter;
            UpdateList();
        }
        PlacePopup(pos);
        show();
        raise();
    } else {
        FormHide();
    }
}

void TQTSelectForm::UpdateList()
{
    lbQTexts->clear();
    IWritingHost* h = WritingHost();
    TQuickTextList* list = h ? h->QuickTexts() : nullptr;
    const auto add = [this](TQuickText* T) {
        auto* item = new QListWidgetItem(T->Acronym(), lbQTexts);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(T)));
    };
    // A bare "#" lists "Open list..." first and then the whole list, so Enter right after "#"
    // opens the window. With letters typed, that row appears only if no acronym matches.
    if (FFilter.isEmpty())
        lbQTexts->addItem(OpenListText());
    for (int i = 0; list && i < list->Count(); ++i)
        if (FFilter.isEmpty() || list->QuickText(i)->Acronym().startsWith(FFilter, Qt::CaseInsensitive))
            add(list->QuickText(i));
    if (lbQTexts->count() == 0)
        lbQTexts->addItem(OpenListText());
    lbQTexts->setCurrentRow(0);
    lbQTexts->scrollToTop();
}

void TQTSelectForm::PlacePopup(int TriggerPos)
{
    const QRect at = writing::CharRectOf(FEditor, TriggerPos);
    const QPoint origin = writing::ViewportOf(FEditor)->mapToGlobal(at.topLeft());
    const int fontHeight = QFontMetrics(FEditor->font()).height();
    // Starts 10 pixels right of the "#" and one line of the editor's font below its top.
    QRect r(QPoint(origin.x() + 10, origin.y() + fontHeight), size());
    QScreen* screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect m = screen->availableGeometry();
        if (r.bottom() > m.bottom())
            r.translate(0, -r.height());
        // Moves to the left side of the "#": with the "#" at x 1800 and a width of 175, the left
        // edge goes from 1810 to 1625 and the popup ends at 1799.
        if (r.right() > m.right())
            r.translate(-(r.width() + 10), 0);
        // The top left corner wins: after the shifts above it is kept on the screen even if the
        // other edges then stick out.
        r.moveTo(std::max(r.left(), m.left()), std::max(r.top(), m.top()));
    }
    move(r.topLeft());
}

void TQTSelectForm::SelectItem()
{
    const QListWidgetItem* item = lbQTexts->currentItem();
    if (!item)
        return;
    if (const TQuickText* t = QuickTextOf(item)) {
        ReplaceTrigger(EvaluateQuickText(*t, FPerson));
        return;
    }
    // "Open list...": the whole window, inserting at the "#".
    if (!FQuickTextFrm)
        FQuickTextFrm = new TQuickTextFrm(parentWidget());
    FormHide();
    // The window belongs to the selector's parent and can outlive the selector, hence the guarded
    // pointer in both callbacks. They work on the editor attached at the time they run, and do
    // nothing when there is none.
    QPointer<TQTSelectForm> self(this);
    FQuickTextFrm->Open(
        true,
        [self](const QString& Text) {
            if (self)
                self->ReplaceTrigger(Text);
        },
        [self] {
            if (self)
                self->RemoveTrigger();
        },
        FPerson);
}

void TQTSelectForm::RemoveTrigger()
{
    int pos = 0;
    QString filter;
    // Looked up afresh, because the text or the caret may have moved since the list was shown;
    // without a "#" word the text stays unchanged.
    if (!FEditor || !FindTrigger(pos, filter))
        return;
    QTextCursor c(writing::DocumentOf(FEditor));
    c.setPosition(pos);
    // Covers the "#" and its letters: position 3 with "abc" selects 3 to 7.
    c.setPosition(pos + 1 + int(filter.size()), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    writing::SetCursorOf(FEditor, c);
}

void TQTSelectForm::ReplaceTrigger(const QString& Text)
{
    if (!FEditor)
        return;
    // The "#" word goes first, which leaves the caret in its place for the paste. If no such word
    // is found, the text is pasted at the present caret or over the selection.
    RemoveTrigger();
    FormHide();
    // Through the clipboard, as a paste: the editor's own paste rules (length, plain text) apply.
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The quick text stays on the clipboard afterwards.
    QApplication::clipboard()->setText(text);
    writing::PasteInto(FEditor);
}

bool TQTSelectForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (FEditor && Watched == FEditor) {
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(Event);
            if (!IsListKey(k->key()))
                break;
            // Press and release are both swallowed while the list is visible, so the editor does
            // not move its caret or break the line; only the press acts.
            if (isVisible()) {
                if (Event->type() == QEvent::KeyPress) {
                    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
                        SelectItem();
                    else if (k->key() == Qt::Key_Escape)
                        FormHide();
                    else {
                        // The list has no focus and gets no keys of its own, so it is sent a copy
                        // of the event and moves its current row by its own rules.
                        QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text());
                        QApplication::sendEvent(lbQTexts, &copy);
                    }
                }
                return true;
            }
            // The filter runs before the editor handles the key. The queued call comes after it,
            // when the caret has reached its new place.
            if (Event->type() == QEvent::KeyPress
                && (k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown || k->key() == Qt::Key_Up
                    || k->key() == Qt::Key_Down))
                QMetaObject::invokeMethod(this, [this] { CheckTrigger(); }, Qt::QueuedConnection);
            break;
        }
        case QEvent::FocusOut:
            // The editor lets go unless the focus only went to this list's window.
            if (!isAncestorOf(QApplication::focusWidget()))
                Detach();
            break;
        default:
            break;
        }
    } else if (FEditor && Watched == writing::ViewportOf(FEditor) && Event->type() == QEvent::MouseButtonPress
               && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        // Queued for the same reason: the click has not moved the caret yet.
        QMetaObject::invokeMethod(this, [this] { CheckTrigger(); }, Qt::QueuedConnection);
    } else if (Watched == lbQTexts->viewport()) {
        if (Event->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(Event);
            // Null when the release is below the last row; otherwise the row must also be the
            // current one to be chosen.
            const QListWidgetItem* under = lbQTexts->itemAt(m->position().toPoint());
            if (m->button() == Qt::LeftButton && m->modifiers() == Qt::NoModifier && under
                && under == lbQTexts->currentItem()) {
                SelectItem();
                return true;
            }
        } else if (Event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
            const int index = lbQTexts->row(lbQTexts->itemAt(at));
            // Evaluates a quick text once per row entered and not for each mouse move; over empty
            // space the index is -1 and the tooltip is cleared.
            if (index != OldItemIndex) {
                QToolTip::hideText();
                OldItemIndex = index;
                const TQuickText* t = QuickTextOf(lbQTexts->item(index));
                // Escaped, so that markup characters in a quick text are not rendered as rich
                // text.
                lbQTexts->setToolTip(t ? EvaluateQuickText(*t, FPerson).toHtmlEscaped() : QString());
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
