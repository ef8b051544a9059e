/*
 * Extends Qt's date-time edit with a check box inside the field, values and limits as day counts,
 * and formats in picker letters. Clicks on the box, Space and edits of the value end in
 * SetChecked, which syncs the box, recolours the text and emits CheckedChanged. Formats pass
 * through PickerFormatToQt before Qt sees them, and an empty format falls back to the kind's
 * default.
 */
#include "gui/dialogs/DateTimePickerU.h"

#include "QxCommon/SysUtilsU.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>

TDateTimePicker::TDateTimePicker(QWidget* Parent) : QDateTimeEdit(Parent), FCheck(new QCheckBox(this))
{
    SetKind(dtkDate);
    FCheck->setObjectName(QStringLiteral("CheckBox"));
    // The field keeps the focus; the box is only clicked.
    FCheck->setFocusPolicy(Qt::NoFocus);
    FCheck->setChecked(true);
    FCheck->hide();
    connect(FCheck, &QCheckBox::toggled, this, [this](bool On) { SetChecked(On); });
    // An edit counts as giving a value only while the field has the focus and SetDateTime is not
    // running, so values set through SetDateTime leave an unchecked picker unchecked.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!FSettingValue && FShowCheckbox && !FChecked && hasFocus())
            SetChecked(true);
    });
}

void TDateTimePicker::SetShowCheckbox(bool Value)
{
    if (Value == FShowCheckbox)
        return;
    FShowCheckbox = Value;
    FCheck->setVisible(Value);
    PlaceCheckBox();
    ShowCheckedState();
}

void TDateTimePicker::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    FChecked = Value;
    {
        // With its signals blocked the box does not report this change as another toggle.
        // Listeners hear of it through CheckedChanged.
        const QSignalBlocker Quiet(FCheck);
        FCheck->setChecked(Value);
    }
    ShowCheckedState();
    Q_EMIT CheckedChanged(Value);
}

void TDateTimePicker::ShowCheckedState()
{
    // Unchecked, the value reads as the disabled text colour does.
    QPalette Pal = palette();
    if (FShowCheckbox && !FChecked)
        Pal.setColor(QPalette::Text, Pal.color(QPalette::Disabled, QPalette::Text));
    lineEdit()->setPalette(Pal);
    lineEdit()->update();
}

void TDateTimePicker::PlaceCheckBox()
{
    QStyleOptionButton O;
    O.initFrom(FCheck);
    const QRect Ind = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &O, FCheck);
    // A style that reports no indicator size gets a 13 pixel box.
    const int W = Ind.width() > 0 ? Ind.width() : 13, H = Ind.height() > 0 ? Ind.height() : 13;
    const QRect Field = lineEdit()->geometry();
    FCheck->setGeometry(Field.left() + 2, Field.top() + (Field.height() - H) / 2, W, H);
    FCheck->raise();
    // The text starts 2 pixels after the box, which itself sits 2 pixels in: a 13 pixel box gives
    // a margin of 17.
    lineEdit()->setTextMargins(FShowCheckbox ? W + 4 : 0, 0, 0, 0);
}

void TDateTimePicker::resizeEvent(QResizeEvent* Event)
{
    // The base class goes first because it lays out the line edit, whose geometry PlaceCheckBox
    // reads.
    QDateTimeEdit::resizeEvent(Event);
    PlaceCheckBox();
}

void TDateTimePicker::keyPressEvent(QKeyEvent* Event)
{
    if (FShowCheckbox && Event->key() == Qt::Key_Space && Event->modifiers() == Qt::NoModifier) {
        SetChecked(!FChecked);
        Event->accept();
        return;
    }
    QDateTimeEdit::keyPressEvent(Event);
}

void TDateTimePicker::SetKind(TDateTimeKind Value)
{
    FKind = Value;
    // An explicit format outranks the kind, which is then just remembered until the format is
    // emptied.
    if (FFormat.isEmpty())
        setDisplayFormat(Value == dtkDate ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("HH:mm"));
}

void TDateTimePicker::SetFormat(const QString& Value)
{
    // Stored before SetKind runs, since SetKind applies its default only when it finds FFormat
    // empty.
    FFormat = Value;
    if (!Value.isEmpty())
        setDisplayFormat(PickerFormatToQt(Value));
    else
        SetKind(FKind);
}

void TDateTimePicker::SetMinDate(double Value)
{
    FMinDate = Value;
    if (Value != 0)
        setMinimumDateTime(DateTimeToQDateTime(Value));
}

void TDateTimePicker::SetMaxDate(double Value)
{
    FMaxDate = Value;
    if (Value != 0)
        setMaximumDateTime(DateTimeToQDateTime(Value));
}

double TDateTimePicker::DateTime() const { return QDateTimeToDateTime(dateTime()); }

void TDateTimePicker::SetDateTime(double Value)
{
    // The change signal is emitted inside setDateTime, so the flag has to surround the call.
    FSettingValue = true;
    setDateTime(DateTimeToQDateTime(Value));
    FSettingValue = false;
}

QString TDateTimePicker::FormatValue(const QString& PickerFormat) const
{
    // The C locale gives English month and day names whatever the user's language.
    return QLocale::c().toString(dateTime(), PickerFormatToQt(PickerFormat));
}

QString PickerFormatToQt(const QString& F)
{
    QString Out;
    for (int I = 0; I < F.size();) {
        const QChar C = F[I];
        // Quoted text is copied with its quotes, which Qt reads the same way. An unclosed quote
        // runs to the end of the format.
        if (C == QLatin1Char('\'')) {
            const int End = F.indexOf(QLatin1Char('\''), I + 1);
            const int Stop = End < 0 ? int(F.size()) : End + 1;
            Out += F.mid(I, Stop - I);
            I = Stop;
            continue;
        }
        // Equal letters are taken as one run, because its length chooses the form: "yyy" becomes
        // "yyyy", "y" becomes "yy" and "h:mm tt" becomes "h:mm AP". Letters outside the picker set
        // are quoted, so the T in "ddTHH" stays text instead of being read as a Qt section.
        int N = 1;
        while (I + N < F.size() && F[I + N] == C)
            ++N;
        const QString Run = F.mid(I, N);
        if (C == QLatin1Char('t'))
            Out += QStringLiteral("AP");
        else if (C == QLatin1Char('d') || C == QLatin1Char('M') || C == QLatin1Char('h') || C == QLatin1Char('H')
                 || C == QLatin1Char('m') || C == QLatin1Char('s'))
            Out += Run;
        else if (C == QLatin1Char('y'))
            Out += N <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (C.isLetter())
            Out += QLatin1Char('\'') + Run + QLatin1Char('\'');
        else
            Out += Run;
        I += N;
    }
    return Out;
}
