#pragma once
// A moment edited with a date picker and a time picker side by side, and the date picker itself,
// which can carry a check box (forms use it for "no date" as unchecked).

#include "QxCommon/SystemU.h"

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QTimeEdit;

class TDatePicker : public QWidget {
    Q_OBJECT
public:
    explicit TDatePicker(QWidget* Parent = nullptr);

    QDateEdit* Edit() const { return FEdit; }
    QCheckBox* CheckBox() const { return FCheck; }

    bool ShowCheckbox() const;
    void SetShowCheckbox(bool Value);
    // Always true without a check box.
    bool Checked() const;
    void SetChecked(bool Value);

    QDate Date() const;
    void SetDate(const QDate& Value);

Q_SIGNALS:
    void CheckedChanged(bool Checked);
    void DateChanged(const QDate& Date);

private:
    void UpdateEnabling();

    QCheckBox* FCheck;
    QDateEdit* FEdit;
};

class TDateTimeFrame : public QWidget {
    Q_OBJECT
public:
    explicit TDateTimeFrame(QWidget* Parent = nullptr);

    TDatePicker* dtpDate;
    QTimeEdit* dtpTime;

    // Whole days from the date picker plus the day fraction from the time picker.
    TDateTime DateTime() const;
    void SetDateTime(TDateTime Value);
    TDateTime MinDate() const;
    void SetMinDate(TDateTime Value);

Q_SIGNALS:
    // The focus came into the frame from outside, or left it.
    void Enter();
    void Exit();

private:
    void FocusChanged(QWidget* Old, QWidget* Now);
};
