/*
 * Gives dialogs shared closing, hint and placement behaviour. Placement lives in one store for the
 * whole process, keyed by class name: setVisible reads it on an instance's first show and writes
 * it on each hide of a visible dialog, so instances of one class share an entry and the last one
 * hidden wins. The buttons and Escape end the dialog through done(), which hides it and so saves
 * the placement too.
 */
#include "gui/dialogs/StandardFrm.h"


#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QHash<QString, TFormData>& Store()
{
    static QHash<QString, TFormData> store;
    return store;
}

bool IsGrid(const QWidget* W)
{
    // By class name: the grids are built above the dialog kit.
    return W->inherits("TCustomGrid") || qobject_cast<const QAbstractItemView*>(W);
}

// A grid under Pos (in Parent's coordinates), searched from the topmost child down.
const QWidget* GridUnder(const QWidget* Parent, const QPoint& Pos)
{
    const QList<QWidget*> children = Parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Later siblings are stacked above earlier ones, so the reverse order meets the topmost child
    // first.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        const QWidget* c = *it;
        if (c->isWindow() || !c->isVisible() || !c->isEnabled() || !c->geometry().contains(Pos))
            continue;
        if (IsGrid(c))
            return c;
        // Subtracting the child's position turns Pos into the child's own coordinates for the next
        // level.
        if (const QWidget* g = GridUnder(c, Pos - c->pos()))
            return g;
    }
    return nullptr;
}

} // namespace

TStandardForm::TStandardForm(QWidget* Parent)
    : QDialog(Parent)
    , btnOK(new QPushButton(QStringLiteral("&OK"), this))
    , btnCancel(new QPushButton(QStringLiteral("&Cancel"), this))
    , pnlMain(new QFrame(this))
{
    resize(792, 571);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(pnlMain, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnOK, btnCancel}) {
        b->setFixedSize(75, 25);
        // Push buttons in a QDialog are auto-default, which would let Enter press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // OK and Cancel end the dialog shown either way; done() also hides a non-modal one.
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// A dialog destroyed while still on screen has not been hidden through setVisible, so its
// placement is saved here.
TStandardForm::~TStandardForm()
{
    // Only a name learnt at the first show is the most-derived one.
    if (!FClassName.isEmpty() && isVisible())
        Remember();
}

TFormData TStandardForm::CaptureFormData() const
{
    TFormData d;
    d.Maxed = isMaximized();
    // A maximised window's current size is not the one to return to, so the position and size
    // stored earlier are carried over; with none stored they keep their defaults.
    if (!d.Maxed) {
        d.Size = size();
        d.Pos = pos();
    } else if (const auto old = StoredFormData(FClassName)) {
        d.Pos = old->Pos;
        d.Size = old->Size;
    }
    return d;
}

void TStandardForm::ApplyFormData(const TFormData& Value)
{
    if (Value.Maxed) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    move(Value.Pos);
    resize(Value.Size);
}

std::optional<TFormData> TStandardForm::StoredFormData(const QString& ClassName)
{
    const auto it = Store().constFind(ClassName);
    if (it == Store().constEnd())
        return std::nullopt;
    return *it;
}

void TStandardForm::ForgetFormData() { Store().clear(); }

void TStandardForm::Remember() { Store().insert(FClassName, CaptureFormData()); }

void TStandardForm::setVisible(bool Visible)
{
    // The class name is read here because in a constructor metaObject() would still give the base
    // class. FApplied limits restoring to the first show, so showing the same instance again does
    // not move it.
    if (Visible && !FApplied) {
        FApplied = true;
        FClassName = QString::fromLatin1(metaObject()->className());
        if (const auto d = StoredFormData(FClassName))
            ApplyFormData(*d);
    } else if (!Visible && isVisible() && !FClassName.isEmpty()) {
        // This must come before QDialog::setVisible, while the window still has its shown state.
        // The isVisible test keeps a repeated hide from saving again.
        Remember();
    }
    QDialog::setVisible(Visible);
}

bool TStandardForm::EscapeCloses(Qt::KeyboardModifiers Modifiers) const
{
    // The keypad flag is ignored, but any other modifier, such as Shift, stops Escape from
    // closing.
    if (btnCancel->isHidden() || !btnCancel->isEnabled() || (Modifiers & ~Qt::KeypadModifier))
        return false;
    const QWidget* focus = focusWidget();
    if (focus && focus != this) {
        for (const QWidget* p = focus->parentWidget(); p && p != this; p = p->parentWidget())
            if (IsGrid(p))
                return false;  // a grid's cell editor
        if (const QWidget* parent = focus->parentWidget()) {
            // An editor may also lie over a grid as its sibling instead of inside it, so the grid
            // is looked for beneath the centre of the focused control, among the parent's
            // children.
            const QPoint centre = focus->mapTo(parent, focus->rect().center());
            const QWidget* grid = GridUnder(parent, centre);
            if (grid && grid != focus && !grid->isAncestorOf(focus))
                return false;
        }
        if (const auto* combo = qobject_cast<const QComboBox*>(focus))
            if (combo->view() && combo->view()->isVisible())
                return false;
    }
    return true;
}

void TStandardForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(Event);
        return;
    }
    // QDialog would reject with 0; Escape is ours.
    Event->accept();
    // If the dialog stays open, the key has still been accepted and does not travel on to a
    // parent.
    if (EscapeCloses(Event->modifiers()))
        done(mrAbort);
}

void TStandardForm::keyReleaseEvent(QKeyEvent* Event)
{
    // A control that has its own What's This text is left to QDialog.
    if (Event->key() == Qt::Key_F1 && !(Event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget* focus = focusWidget();
        if (focus && !focus->toolTip().isEmpty() && focus->whatsThis().isEmpty()) {
            ShowHintForControl(focus);
            Event->accept();
            return;
        }
    }
    QDialog::keyReleaseEvent(Event);
}

int TStandardForm::BalloonHideAfter(int Length)
{
    // Hints of up to 64 characters stay 2500 ms, and longer ones in proportion: 96 characters give
    // 2500 x 1.5 = 3750 ms.
    return static_cast<int>(std::lround(HintHidePause * std::max(1.0, Length / 64.0)));
}

void TStandardForm::ShowHintForControl(QWidget* Control)
{
    const QString hint = Control->toolTip();
    // The hint is shown as plain text: escape it inside the balloon's own markup.
    const QString text = QStringLiteral("<b>What's this?</b><br>") + hint.toHtmlEscaped();
    QToolTip::showText(Control->mapToGlobal(Control->rect().center()), text, Control, QRect(),
                       BalloonHideAfter(hint.length()));
}

void TStandardForm::moveEvent(QMoveEvent* Event)
{
    // The balloon is placed in screen coordinates and would stay behind when the dialog moves.
    QToolTip::hideText();
    QDialog::moveEvent(Event);
}

void TStandardForm::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::ActivationChange)
        QToolTip::hideText();
    QDialog::changeEvent(Event);
}
