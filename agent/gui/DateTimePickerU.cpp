/*
 * Wraps Qt's date and time editor for callers that keep moments as doubles and write formats in
 * the picker's own pattern letters. The display format comes from the kind (date or time) unless
 * an explicit format is set, which is translated to Qt's letters first. FormatValue uses the same
 * translation without changing what the editor shows.
 */
#include "agent/gui/DateTimePickerU.h"

#include "QxCommon/SysUtilsU.h"

TDateTimePicker::TDateTimePicker(QWidget* Parent) : QDateTimeEdit(Parent)
{
    SetKind(dtkDate);
}

void TDateTimePicker::SetKind(TDateTimeKind Value)
{
    FKind = Value;
    // An explicit format wins over the kind. The kind is stored all the same, so that clearing the
    // format in SetFormat can return to its default.
    if (FFormat.isEmpty())
        setDisplayFormat(Value == dtkDate ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("HH:mm"));
}

void TDateTimePicker::SetFormat(const QString& Value)
{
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

void TDateTimePicker::SetDateTime(double Value) { setDateTime(DateTimeToQDateTime(Value)); }

QString TDateTimePicker::FormatValue(const QString& PickerFormat) const
{
    // The C locale keeps month and day names the same whatever language the user runs.
    return QLocale::c().toString(dateTime(), PickerFormatToQt(PickerFormat));
}

// Works through the pattern run by run: "dd.MM.yyy 'at' hh:mm tt" becomes "dd.MM.yyyy 'at' hh:mm
// AP".
QString PickerFormatToQt(const QString& F)
{
    QString Out;
    for (int I = 0; I < F.size();) {
        const QChar C = F[I];
        // Quoted text is copied with its quotes, so its letters are not translated. If the closing
        // quote is missing, the rest of the pattern is copied as it stands.
        if (C == QLatin1Char('\'')) {
            const int End = F.indexOf(QLatin1Char('\''), I + 1);
            const int Stop = End < 0 ? int(F.size()) : End + 1;
            Out += F.mid(I, Stop - I);
            I = Stop;
            continue;
        }
        int N = 1;
        while (I + N < F.size() && F[I + N] == C)
            ++N;
        const QString Run = F.mid(I, N);
        // Letters without a meaning here are put in quotes, as Qt could otherwise read them as
        // fields of its own.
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
