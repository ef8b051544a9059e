#pragma once
// A date or time picker with the properties the program's forms give it: a kind, a format in
// the picker letters (d dd ddd dddd M MM MMM MMMM y yy yyyy h hh H HH m mm s ss t tt, quoted
// literals), limits, an optional check box that says whether a value is given, and a tag.

#include <QDateTime>
#include <QDateTimeEdit>

class QCheckBox;

enum TDateTimeKind { dtkDate, dtkTime };

class TDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TDateTimePicker(QWidget* Parent = nullptr);

    TDateTimeKind Kind() const { return FKind; }
    void SetKind(TDateTimeKind Value);
    QString Format() const { return FFormat; }
    void SetFormat(const QString& Value);
    // 0 (no limit) or a date-time in the program's day count.
    double MinDate() const { return FMinDate; }
    void SetMinDate(double Value);
    double MaxDate() const { return FMaxDate; }
    void SetMaxDate(double Value);
    // The check box sits inside the field, left of the value; unchecked, the value is greyed
    // and stands for "no value". Clicking it or Space toggles it; editing the value checks it.
    bool ShowCheckbox() const { return FShowCheckbox; }
    void SetShowCheckbox(bool Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    QCheckBox* CheckBox() const { return FCheck; }
    int Tag = 0;

    double DateTime() const;
    void SetDateTime(double Value);
    // The value as text in the picker letters.
    QString FormatValue(const QString& PickerFormat) const;

Q_SIGNALS:
    void CheckedChanged(bool Checked);

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void PlaceCheckBox();
    void ShowCheckedState();
    QCheckBox* FCheck = nullptr;
    bool FSettingValue = false;
    TDateTimeKind FKind = dtkDate;
    QString FFormat;
    double FMinDate = 0;
    double FMaxDate = 0;
    bool FShowCheckbox = false;
    bool FChecked = true;
};

// Picker letters to Qt's display format ("t"/"tt" become AM/PM).
QString PickerFormatToQt(const QString& PickerFormat);
