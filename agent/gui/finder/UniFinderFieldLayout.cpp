// The specific search fields side by side, their font by the display size, and the keys that
// add and remove them.
#include "agent/gui/finder/ExLabelEditU.h"
#include "agent/gui/finder/UniFinderFrame.h"

#include "QxCommon/gui/KeyLayoutU.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <cmath>

void TUniFinderFrm2::ArrangeFieldEdits()
{
    if (!pnlFields || !btnAddField)
        return;
    QWidget* buttons = btnAddField->parentWidget();
    // From 4 pixels to the buttons' left edge, less 4 per edit: each edit the width still free
    // divided by the edits still to place, the next 4 pixels after it.
    // Each edit at least as wide as its caption and drop button; the row's least width is theirs
    // and the buttons' (the panel grows rather than cutting a caption).
    // A tight row (a narrow finder) closes the gaps down to 1 pixel before it needs more room.
    int left = 4;
    // (Measured on the caption itself: the edit's layout may not have seen a new font yet.)
    const auto own = [](const TExLabelEdit* E) { return E->EditLabel->sizeHint().width() + E->DropButton->width(); };
    int least = 0;
    for (const TExLabelEdit* e : std::as_const(FFieldEdit))
        least += own(e);
    const int n = int(FFieldEdit.size());
    pnlFields->setMinimumWidth(left + least + n + buttons->width() + 4);
    const int gap = n > 0 ? std::clamp((buttons->x() - left - least) / n, 1, 4) : 4;
    int free = buttons->x() - left - gap * n;
    for (int i = 0; i < FFieldEdit.size(); ++i) {
        TExLabelEdit* e = FFieldEdit[i];
        const int need = own(e);
        least -= need;
        const int w = std::max(need, std::min(free - least, free / int(FFieldEdit.size() - i)));
        const int h = e->sizeHint().height();
        e->setGeometry(left, pnlFields->height() - h - 2, w, h);
        free -= w;
        left += w + gap;
    }
}

QChar TUniFinderFrm2::FieldKeySign(const QKeyEvent* K)
{
    const Qt::KeyboardModifiers mods = K->modifiers();
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier)))
        return {};
    if (mods & Qt::KeypadModifier) {
        if (K->key() == Qt::Key_Plus)
            return QLatin1Char('+');
        if (K->key() == Qt::Key_Minus)
            return QLatin1Char('-');
        return {};
    }
    TKeyLayout* layout = TKeyLayout::Application();
    const unsigned code = K->nativeScanCode();
    if (!layout || code == 0) {
        // Without an X display the event's own key (Shift aside).
        if (K->key() == Qt::Key_Plus)
            return QLatin1Char('+');
        if (K->key() == Qt::Key_Minus)
            return QLatin1Char('-');
        return {};
    }
    // The key typing the sign on the layout now in use, whatever Shift it needs.
    for (const QChar c : {QLatin1Char('+'), QLatin1Char('-')}) {
        unsigned key = 0;
        bool shift = false;
        if (layout->KeyScan(c, key, shift) && key == code)
            return c;
    }
    return {};
}

void TUniFinderFrm2::ApplyFieldsFont()
{
    if (!pnlFields || FPerformMultiTextSearch)
        return;
    QFont edit = DisplayFont();
    QFont label = edit;
    label.setPointSize(int(std::ceil(0.875 * FWantedFontSize)));
    int labelH = 0, editH = 0;
    for (TExLabelEdit* e : std::as_const(FFieldEdit)) {
        e->Edit->setFont(edit);
        e->EditLabel->setFont(label);
        labelH = std::max(labelH, e->EditLabel->sizeHint().height());
        editH = std::max(editH, e->Edit->sizeHint().height());
    }
    if (FFieldEdit.isEmpty()) {
        labelH = QFontMetrics(label).height();
        editH = QLineEdit().sizeHint().height();
    }
    // Half the size, the label, the edit (the label sits right on the edit).
    pnlFields->setFixedHeight(int(std::ceil(0.5 * FWantedFontSize)) + labelH + editH);
    btnAddField->parentWidget()->setFixedHeight(editH);
    ArrangeFieldEdits();
}
