// Call forwarding of the marked attendance-system person (or agent merged with one): the page's
// controls, reloading them for a marking, and the forward and clear requests.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/link/EngineMessagesU.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

QString Filtered(const QString& Text, const QString& Allowed)
{
    QString out;
    for (QChar c : Text)
        if (c.isDigit() ? c.unicode() < 128 : Allowed.contains(c))
            out += c;
    return out;
}

// The number an item of the numbers' combo stands for (its text is the column name and the number).
constexpr int NumberRole = Qt::UserRole + 1;

// The destination edit in front of the numbers' combo, which is as wide as the box: while the combo
// offers numbers the edit leaves its drop button free.
class TDestinationBox : public QWidget
{
public:
    TDestinationBox(QWidget* Parent, QLineEdit* Edit, QComboBox* Combo)
        : QWidget(Parent), FEdit(Edit), FCombo(Combo)
    {
        FEdit->setParent(this);
        FCombo->setParent(this);
    }
    void Place()
    {
        FCombo->setGeometry(rect());
        const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FCombo);
        FEdit->setGeometry(0, 0, FCombo->isHidden() ? width() : width() - thumb, height());
        FEdit->raise();
    }

    QSize sizeHint() const override
    {
        return {140, std::max(FEdit->sizeHint().height(), FCombo->sizeHint().height())};
    }

protected:
    void resizeEvent(QResizeEvent*) override { Place(); }

private:
    QLineEdit* FEdit;
    QComboBox* FCombo;
};

// The destination edit steps through the numbers' combo while it shows: Up and Down go to the
// combo, with Alt they open or close its list.
class TDestinationEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    QComboBox* Combo = nullptr;

protected:
    void keyPressEvent(QKeyEvent* E) override
    {
        const Qt::KeyboardModifiers mods = E->modifiers() & ~Qt::KeypadModifier;
        if (Combo && !Combo->isHidden() && (E->key() == Qt::Key_Up || E->key() == Qt::Key_Down)) {
            if (mods == Qt::AltModifier) {
                if (Combo->view()->isVisible()) {
                    Combo->hidePopup();
                } else {
                    Combo->setFocus();
                    Combo->showPopup();
                }
                return;
            }
            if (mods == Qt::NoModifier) {
                QKeyEvent step(QEvent::KeyPress, E->key(), Qt::NoModifier);
                QCoreApplication::sendEvent(Combo, &step);
                return;
            }
        }
        QLineEdit::keyPressEvent(E);
    }
};

// The scroll box's page: the labels and the destination in a column, the radio buttons and the
// button below them, or in a column of their own right of the labels when the box is wider than
// 239 pixels.
class TCallForwardPage : public QWidget
{
public:
    using QWidget::QWidget;
    QLabel *Forward = nullptr, *Extension = nullptr, *To = nullptr;
    TDestinationBox* Destination = nullptr;
    QRadioButton *Unconditional = nullptr, *Busy = nullptr, *NoAnswer = nullptr;
    QPushButton* Activate = nullptr;

    void Place(int BoxWidth)
    {
        const auto at = [](QWidget* W, int X, int Y) {
            W->setGeometry(X, Y, W->sizeHint().width(), W->sizeHint().height());
        };
        const bool wide = BoxWidth > 239;
        at(Forward, 4, 6);
        at(Extension, 4, Forward->geometry().bottom() + 3);
        at(To, 4, Extension->geometry().bottom() + 5);
        at(Destination, 4, To->geometry().bottom() + 3);
        if (wide) {
            const int left = Forward->x()
                             + std::max(Forward->fontMetrics().horizontalAdvance(Forward->text()),
                                        Destination->width())
                             + 10;
            at(Unconditional, left, Forward->y() - 2);
        } else {
            at(Unconditional, Destination->x(), Destination->geometry().bottom() + 7);
        }
        at(Busy, Unconditional->x(), Unconditional->geometry().bottom() + 1);
        at(NoAnswer, Unconditional->x(), Busy->geometry().bottom() + 1);
        if (wide) {
            // The button stands level with the destination; where the radio buttons are taller than
            // the labels the destination moves down so that the button clears them.
            if (Destination->y() - 1 < NoAnswer->geometry().bottom() + 4)
                Destination->move(Destination->x(), NoAnswer->geometry().bottom() + 5);
            at(Activate, Unconditional->x(), Destination->y() - 1);
        } else {
            at(Activate, Unconditional->x(), NoAnswer->geometry().bottom() + 7);
        }
        QRect all;
        for (const QWidget* w : std::initializer_list<const QWidget*>{Forward, Extension, To, Destination,
                                                                      Unconditional, Busy, NoAnswer, Activate})
            all |= w->geometry();
        setMinimumSize(all.right() + 5, all.bottom() + 5);
    }
};

class TCallForwardScroll : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void resizeEvent(QResizeEvent* E) override
    {
        QScrollArea::resizeEvent(E);
        if (auto* page = dynamic_cast<TCallForwardPage*>(widget()))
            page->Place(width());
    }
};

} // namespace

void TUniFinderFrm2::CreateCallForwardPage()
{
    tsCallForward = new QWidget(this);
    tsCallForward->setObjectName(QStringLiteral("tsCallForward"));
    auto* l = new QVBoxLayout(tsCallForward);
    l->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new TCallForwardScroll(tsCallForward);
    sbCallFwd = scroll;
    sbCallFwd->setObjectName(QStringLiteral("sbCallFwd"));
    sbCallFwd->setFrameShape(QFrame::NoFrame);
    sbCallFwd->setWidgetResizable(true);
    l->addWidget(sbCallFwd);
    auto* page = new TCallForwardPage;
    lblCF = new QLabel(QStringLiteral("Forward extension"), page);
    lblExtensionCF = new QLabel(page);
    lblDestinationCF = new QLabel(QStringLiteral("to number"), page);
    auto* edit = new TDestinationEdit;
    edtDestinationCF = edit;
    edtDestinationCF->setObjectName(QStringLiteral("edtDestinationCF"));
    cbDestinationCF = new QComboBox;
    cbDestinationCF->setObjectName(QStringLiteral("cbDestinationCF"));
    cbDestinationCF->hide();
    edit->Combo = cbDestinationCF;
    auto* destination = new TDestinationBox(page, edtDestinationCF, cbDestinationCF);
    pnlDestinationCF = destination;
    rbCFUC = new QRadioButton(QStringLiteral("Unconditionally"), page);
    rbCFB = new QRadioButton(QStringLiteral("On busy"), page);
    rbCFNA = new QRadioButton(QStringLiteral("On no answer"), page);
    rbCFUC->setChecked(true);
    btnActivateCF = new QPushButton(QStringLiteral("Deactivate"), page);
    btnActivateCF->setObjectName(QStringLiteral("btnActivateCF"));
    page->Forward = lblCF;
    page->Extension = lblExtensionCF;
    page->To = lblDestinationCF;
    page->Destination = destination;
    page->Unconditional = rbCFUC;
    page->Busy = rbCFB;
    page->NoAnswer = rbCFNA;
    page->Activate = btnActivateCF;
    page->Place(0);
    sbCallFwd->setWidget(page);
    connect(edtDestinationCF, &QLineEdit::textChanged, this, [this] { CallForwardChange(); });
    for (QRadioButton* r : {rbCFUC, rbCFB, rbCFNA})
        connect(r, &QRadioButton::clicked, this, [this] { CallForwardChange(); });
    connect(cbDestinationCF, &QComboBox::activated, this, [this](int I) {
        {
            const QSignalBlocker block(edtDestinationCF);
            edtDestinationCF->setText(cbDestinationCF->itemData(I, NumberRole).toString());
        }
        const auto id = TDirectoryFieldID(cbDestinationCF->itemData(I).toInt());
        edtDestinationCF->setToolTip(FieldColumnName(id, FSession.Config));
        FNewCallFwd = true;
        UpdateCallForwardControls();
    });
    connect(btnActivateCF, &QPushButton::clicked, this, [this] { btnActivateCFClick(); });
    const QString att = FSession.AttendanceSystem;
    tsCallForward->setVisible(att == QLatin1StringView("marvin") || att == QLatin1StringView("cmg"));
}

void TUniFinderFrm2::ReloadCallForward()
{
    if (!tsCallForward)
        return;
    // 1.
    edtDestinationCF->clear();
    edtDestinationCF->setToolTip(QString());
    lblExtensionCF->clear();
    rbCFUC->setChecked(true);
    cbDestinationCF->clear();
    // 2.
    const TPerson* p = MarkedPerson();
    if (SelectedPersons().size() <= 1 && p && p->CanChangePresence()) {
        lblExtensionCF->setText(p->Extension());
        for (const TPhoneEntry& e : p->PhoneNumbers())
            if (e.Name != QLatin1StringView("extension") && e.Name != QLatin1StringView("agentName")) {
                cbDestinationCF->addItem(FieldColumnName(e.FieldId, FSession.Config) + QStringLiteral(": ") + e.Value,
                                         int(e.FieldId));
                cbDestinationCF->setItemData(cbDestinationCF->count() - 1, e.Value, NumberRole);
            }
        cbDestinationCF->setCurrentIndex(-1);
    }
    // 3. The combo shows only with a choice; the edit then leaves its drop button free. The page is
    // placed again for the extension's text.
    cbDestinationCF->setVisible(cbDestinationCF->count() > 1);
    static_cast<TDestinationBox*>(pnlDestinationCF)->Place();
    if (auto* page = dynamic_cast<TCallForwardPage*>(sbCallFwd->widget()))
        page->Place(sbCallFwd->width());
    UpdateCallForwardControls();
}

void TUniFinderFrm2::UpdateCallForwardControls()
{
    const TPerson* p = MarkedPerson();
    const bool allowed = SelectedPersons().size() <= 1 && p && !p->Extension().isEmpty() && p->CanChangePresence();
    // A destination that holds no number ("( )", blanks, "-") forwards nowhere: nothing to send.
    const QString text = edtDestinationCF->text();
    const bool number = text.isEmpty() || !Filtered(text, QStringLiteral("#*+")).isEmpty();
    btnActivateCF->setEnabled(allowed && FNewCallFwd && number);
    btnActivateCF->setText(edtDestinationCF->text().isEmpty() ? QStringLiteral("Deactivate")
                                                              : QStringLiteral("Activate"));
    if (edtDestinationCF->text().isEmpty())
        edtDestinationCF->setToolTip(QString());
    for (QWidget* w : std::initializer_list<QWidget*>{cbDestinationCF, edtDestinationCF, lblCF, lblExtensionCF,
                                                      lblDestinationCF, rbCFUC, rbCFB, rbCFNA})
        w->setEnabled(allowed);
}

void TUniFinderFrm2::CallForwardChange()
{
    // Only blanks, "#", "(", ")", "*", "+", "-" and digits stay in the edit.
    const QString text = edtDestinationCF->text();
    const QString kept = Filtered(text, QStringLiteral(" #()*+-"));
    if (kept != text) {
        const int caret = edtDestinationCF->cursorPosition() - int(text.size() - kept.size());
        const QSignalBlocker block(edtDestinationCF);
        edtDestinationCF->setText(kept);
        edtDestinationCF->setCursorPosition(std::max(0, caret));
    }
    FNewCallFwd = true;
    UpdateCallForwardControls();
}

void TUniFinderFrm2::btnActivateCFClick()
{
    const TPerson* p = MarkedPerson();
    if (p && FSession.Send) {
        // 1.
        const int type = rbCFUC->isChecked() ? 3 : rbCFB->isChecked() ? 2 : 1;
        QString casType, casUserId;
        if (const auto* a = dynamic_cast<const TQxPerson*>(p); a && a->CasPerson()) {
            casType = PersonSourceName(a->CasPerson()->Source());
            casUserId = a->CasPerson()->RecordID();
        } else if (dynamic_cast<const TMarvinPerson*>(p) || dynamic_cast<const TCmgPerson*>(p)) {
            casType = PersonSourceName(p->Source());
            casUserId = p->RecordID();
        }
        // 2., 3.
        // A typed destination is tested as it is sent, filtered: one without a number is refused
        // (activating forwarding to "" would send the calls nowhere); an empty edit clears.
        const QString typed = edtDestinationCF->text();
        const QString dest = Filtered(typed, QStringLiteral("#*+"));
        if (!casType.isEmpty() && (typed.isEmpty() || !dest.isEmpty())) {
            if (!dest.isEmpty())
                FSession.Send(std::make_unique<MCallForward>(casUserId, casType, FCurrentUcDir, FCurrentUcDirId,
                                                             p->Extension(), type, dest));
            else
                FSession.Send(MCallForward::CreateClear(casUserId, casType, FCurrentUcDir, FCurrentUcDirId,
                                                        p->Extension(), type));
            FNewCallFwd = false;
        }
    }
    // 4.
    qxgPersons->Grid->setFocus();
    UpdateCallForwardControls();
}
