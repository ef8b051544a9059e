#pragma once
// One search criterion of the address-book search: a tick box named after the attribute, "Begins
// with" or "Contains", and the value. Closed (not ticked) it shows the tick box only.

#include <QFrame>

#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class TPhonebookSearchCriteriaFrm : public QFrame {
    Q_OBJECT
public:
    explicit TPhonebookSearchCriteriaFrm(QWidget* Parent = nullptr);

    QString GuiName() const;
    void SetGuiName(const QString& Value);
    const QString& DBName() const { return FCriteriaDBName; }
    void SetDBName(const QString& Value) { FCriteriaDBName = Value; }

    // The criterion's filter, empty when it is not ticked. Each "'" of the value is doubled, so
    // that no typed text ends the quoted pattern; "%" and "_" stay wildcards as typed.
    QString GetSearchString() const;

    // Called with the criterion after it opened or closed.
    std::function<void(TPhonebookSearchCriteriaFrm*)> OnToggle;

    QCheckBox* chCriteria;
    QRadioButton* rbBeginsWith;
    QRadioButton* rbContains;
    QLineEdit* edtValue;

private:
    void chCriteriaClick();
    void Relayout();

    QString FCriteriaDBName;
};
