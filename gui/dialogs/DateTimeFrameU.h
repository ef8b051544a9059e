#pragma once
// A moment edited with a date picker and a time picker side by side. The date picker is the
// program's one picker control, which can carry a check box (forms use it for "no date" as
// unchecked).

#include "QxCommon/SystemU.h"
#include "gui/dialogs/DateTimePickerU.h"

#include <QDate>
#include <QWidget>

class QTimeEdit;

class TDateTimeFrame : public QWidget {
    Q_OBJECT
public:
    explicit TDateTimeFrame(QWidget* Parent = nullptr);
    ~TDateTimeFrame() override;

    TDateTimePicker* dtpDate;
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
