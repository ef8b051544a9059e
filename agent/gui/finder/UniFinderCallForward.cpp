// Call forwarding of the marked attendance-system person (or agent merged with one): the page's
// controls, reloading them for a marking, and the forward and clear requests.
#include "agent/gui/finder/UniFinderFrame.h"

#include "agent/link/EngineMessagesU.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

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

} // namespace

void TUniFinderFrm2::CreateCallForwardPage()
{
    tsCallForward = new QWidget(this);
    tsCallForward->setObjectName(QStringLiteral("tsCallForward"));
    auto* l = new QVBoxLayout(tsCallForward);
    l->setContentsMargins(2, 2, 2, 2);
    lblCF = new QLabel(QStringLiteral("Forward extension"), tsCallForward);
    lblExtensionCF = new QLabel(tsCallForward);
    lblDestinationCF = new QLabel(QStringLiteral("to number"), tsCallForward);
    edtDestinationCF = new QLineEdit(tsCallForward);
    edtDestinationCF->setObjectName(QStringLiteral("edtDestinationCF"));
    cbDestinationCF = new QComboBox(tsCallForward);
    cbDestinationCF->hide();
    rbCFUC = new QRadioButton(QStringLiteral("Unconditionally"), tsCallForward);
    rbCFB = new QRadioButton(QStringLiteral("On busy"), tsCallForward);
    rbCFNA = new QRadioButton(QStringLiteral("On no answer"), tsCallForward);
    rbCFUC->setChecked(true);
    btnActivateCF = new QPushButton(QStringLiteral("Deactivate"), tsCallForward);
    btnActivateCF->setObjectName(QStringLiteral("btnActivateCF"));
    for (QWidget* w : std::initializer_list<QWidget*>{lblCF, lblExtensionCF, lblDestinationCF, edtDestinationCF,
                                                      cbDestinationCF, rbCFUC, rbCFB, rbCFNA, btnActivateCF})
        l->addWidget(w);
    connect(edtDestinationCF, &QLineEdit::textChanged, this, [this] { CallForwardChange(); });
    for (QRadioButton* r : {rbCFUC, rbCFB, rbCFNA})
        connect(r, &QRadioButton::clicked, this, [this] { CallForwardChange(); });
    connect(cbDestinationCF, &QComboBox::activated, this, [this](int I) {
        const QSignalBlocker block(edtDestinationCF);
        const QString entry = cbDestinationCF->itemText(I);
        edtDestinationCF->setText(entry.mid(entry.indexOf(QLatin1Char('=')) + 1));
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
            if (e.Name != QLatin1StringView("extension") && e.Name != QLatin1StringView("agentName"))
                cbDestinationCF->addItem(e.Name + QLatin1Char('=') + e.Value, int(e.FieldId));
        cbDestinationCF->setCurrentIndex(-1);
    }
    // 3.
    cbDestinationCF->setVisible(cbDestinationCF->count() > 1);
    UpdateCallForwardControls();
}

void TUniFinderFrm2::UpdateCallForwardControls()
{
    const TPerson* p = MarkedPerson();
    const bool allowed = SelectedPersons().size() <= 1 && p && !p->Extension().isEmpty() && p->CanChangePresence();
    btnActivateCF->setEnabled(allowed && FNewCallFwd);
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
        if (!casType.isEmpty()) {
            const QString dest = edtDestinationCF->text();
            if (!dest.isEmpty())
                FSession.Send(std::make_unique<MCallForward>(casUserId, casType, FCurrentUcDir, FCurrentUcDirId,
                                                             p->Extension(), type, Filtered(dest, QStringLiteral("#*+"))));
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
