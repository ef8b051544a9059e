/*
 * Describes the directory fields by a table of type and offer level per field id, and produces the
 * texts that a person's row shows for them. TPersonItemField looks its type and level up in that
 * table and fetches its value from the person, with special handling for status, presence end and
 * the two source fields. ScreenReaderText reads the columns through the same method, so spoken and
 * shown values agree. The remaining functions are stateless text helpers that find a web link or
 * the spans to mark in a cell.
 */
#include "agent/gui/finder/PersonItemFieldU.h"

#include "agent/model/AttendantMessageU.h"

#include "QxCommon/QxDialogsU.h"

#include <QSet>

#include <array>

namespace
{

struct TFieldRow {
    TFieldType Type;
    TItemVisibility Level;
};

// The table is built on the first call and shared afterwards. Both lookups below check the id
// first, because the array is indexed without a bounds test.
const std::array<TFieldRow, DirectoryFieldCount>& FieldRows()
{
    static const auto rows = [] {
        std::array<TFieldRow, DirectoryFieldCount> r{};
        const TFieldRow s{ftString, ivSearch}, p{ftPhone, ivSearch};
        // All rows start as searchable strings and the calls below overwrite the exceptions, so a
        // new field id that is not listed here is offered as a search field.
        r.fill(s);
        auto set = [&](TDirectoryFieldID Id, TFieldType T, TItemVisibility L) { r[Id] = {T, L}; };
        set(fiPresence, ftString, ivNone);
        set(fiStatus, ftString, ivTable);
        set(fiPresenceMsg, ftString, ivNone);
        set(fiPresenceEnd, ftString, ivTable);
        for (auto id : {fiPhone, fiMobile, fiHomePhone, fiExchange, fiPager, fiExtension, fiAltAnswPoint1,
                        fiAltAnswPoint2})
            r[id] = p;
        set(fiEmail, ftMail, ivSearch);
        for (auto id : {fiSecretary, fiFax})
            set(id, ftPhone, ivHint);
        for (auto id : {fiStreet, fiPOBox, fiPostalCode, fiCountry, fiRegion, fiManager, fiNotes, fiField4,
                        fiField5, fiField6})
            set(id, ftString, ivHint);
        set(fiWorkLevel, ftString, ivTable);
        set(fiCustWorkLevel, ftString, ivTable);
        set(fiSIPURI, ftString, ivNone);
        set(fiSource, ftInteger, ivHint);
        set(fiMsgAddress, ftString, ivNone);
        set(fiSecondarySource, ftInteger, ivHint);
        set(fiDirectory, ftString, ivTable);
        set(fiRole, ftString, ivTable);
        set(fiPreferredNumber, ftPhone, ivTable);
        set(fiPersonalVoiceMail, ftPhone, ivNone);
        return r;
    }();
    return rows;
}

bool IsSecret(const TPerson& P, TDirectoryFieldID Id)
{
    return P.SecretFields().Contains(Id);
}

} // namespace

TFieldType FieldType(TDirectoryFieldID Id)
{
    return Id < DirectoryFieldCount ? FieldRows()[Id].Type : ftString;
}

// An id outside the table gets ivNone, so it is not offered anywhere.
TItemVisibility FieldLevel(TDirectoryFieldID Id)
{
    return Id < DirectoryFieldCount ? FieldRows()[Id].Level : ivNone;
}

QString FieldColumnName(TDirectoryFieldID Id, const std::function<QString(const QString&)>& Config)
{
    if (Id >= DirectoryFieldCount)
        return QString();
    // The ten ids must be consecutive, because the number in the key is their distance from the
    // first plus 1: fiUfCustomField1 asks for "ufCustomField1GuiDesc". Without a Config function
    // the name is empty.
    if (Id >= fiUfCustomField1 && Id <= fiUfCustomField10)
        return Config ? Config(QStringLiteral("ufCustomField%1GuiDesc").arg(Id - fiUfCustomField1 + 1))
                      : QString();
    return DirectoryFieldLabels()[Id];
}

QString PersonSourceText(TPersonDataSource Source)
{
    switch (Source) {
    case dsUnknown:
        return QStringLiteral("Other");
    case dsAgent:
    case dsDomain:
        return QStringLiteral("Ixo");
    case dsPhoneBook:
        return QStringLiteral("Address book");
    default:
        return QStringLiteral("Directory");
    }
}

TPersonItemField::TPersonItemField(TDirectoryFieldID AnID, const QString& ColumnName)
    : TQxObject(QString(), DirectoryFieldKey(AnID), nullptr, ColumnName, true), FID(AnID)
{
}

QString TPersonItemField::GetPersonStrVal(const TPerson* Person) const
{
    if (!Person)
        return QString();
    const TPresenceData* p = Person->Presence();
    switch (FID) {
    case fiStatus:
        // A busy line replaces the presence status, also for a person without presence data. Only
        // a forwarded presence takes precedence over it.
        if (Person->LineStatus() == lsBusy && (!p || !p->Forwarded()))
            return PresenceTokenText(ptOnThePhone);
        return Person->PresenceDisplayStatus();
    case fiPresenceEnd:
        return p ? Person->PresenceDisplayStopTime() : QString();
    case fiSource:
        return PersonSourceText(Person->Source());
    case fiSecondarySource:
        // An unmapped person gets an empty text here, where PersonSourceText would say "Other".
        return Person->MappedSource() != dsUnknown ? PersonSourceText(Person->MappedSource()) : QString();
    default:
        return Person->GetStrValue(FID);
    }
}

QString ScreenReaderText(const TPerson& Person, const QList<const TQxObject*>& Columns)
{
    QString out;
    const TPresenceData* p = Person.Presence();
    // Queues are tested first and so never get a digit. Missing presence data gives the same "9"
    // as an online state not listed below.
    if (Person.Source() == dsDomain)
        out = QStringLiteral("Queue");
    else if (!p)
        out = QStringLiteral("9");
    else
        switch (p->OnlineState()) {
        case osAvailable:
            out = QStringLiteral("1");
            break;
        case osInactive:
            out = QStringLiteral("2");
            break;
        case osBeRightBack:
            out = QStringLiteral("3");
            break;
        case osAway:
            out = QStringLiteral("4");
            break;
        case osBusyInactive:
            out = QStringLiteral("5");
            break;
        case osBusy:
            out = QStringLiteral("6");
            break;
        case osNoDisturb:
            out = QStringLiteral("7");
            break;
        default:
            out = QStringLiteral("9");
            break;
        }
    for (const TQxObject* c : Columns) {
        // A skipped column adds no separator either, so the separators count only the person item
        // fields.
        const auto* f = dynamic_cast<const TPersonItemField*>(c);
        if (!f)
            continue;
        const QString v = f->GetPersonStrVal(&Person);
        out += QStringLiteral(" | ");
        // The mark precedes the value and does not replace it: a secret "123" is read as "X123".
        if (!v.isEmpty() && IsSecret(Person, f->ID()))
            out += QLatin1Char('X');
        out += v;
        if (f->ID() == fiStatus && p && !p->Comment().isEmpty())
            out += QStringLiteral(", ") + QStringLiteral("Comment") + QStringLiteral(": ") + p->Comment();
    }
    return out;
}

QString ExtractUrl(const QString& Text)
{
    QString t = Text.trimmed();
    // Quotes go before the prefix test, so a quoted link is recognised too.
    t.remove(QLatin1Char('"'));
    static const char* const prefixes[] = {"http://", "https://", "www."};
    bool linked = false;
    for (const char* pre : prefixes)
        if (t.startsWith(QLatin1StringView(pre), Qt::CaseInsensitive))
            linked = true;
    if (!linked)
        return QString();
    // The text is cut before the test for a dot, so a dot in the words after the link does not
    // count.
    qsizetype end = 0;
    while (end < t.size() && !t[end].isSpace())
        ++end;
    QString copy = t.left(end);
    if (!copy.contains(QLatin1Char('.')))
        return QString();
    if (copy.endsWith(QLatin1Char('/')))
        copy.chop(1);
    return copy;
}

std::optional<TMarkSpan> TermMark(const QString& Cell, const QString& Value, TMatchType MatchType)
{
    // An empty term would match at position 0 with no length, so it is refused before the
    // comparison.
    if (Value.isEmpty() || Cell.isEmpty())
        return std::nullopt;
    qsizetype p = -1;
    switch (MatchType) {
    case mtContains:
        p = Cell.toUpper().indexOf(Value.toUpper());
        break;
    case mtBegins:
        p = Cell.startsWith(Value, Qt::CaseInsensitive) ? 0 : -1;
        break;
    case mtEnds:
        // The start is counted from the end: "son" in "Anderson" gives 8 - 3 = 5, a span of 3
        // characters from position 5.
        p = Cell.endsWith(Value, Qt::CaseInsensitive) ? Cell.size() - Value.size() : -1;
        break;
    case mtEquals:
        p = Cell.compare(Value, Qt::CaseInsensitive) == 0 ? 0 : -1;
        break;
    // This match type marks nothing; p stays at -1.
    case mtIn:
        break;
    }
    if (p < 0)
        return std::nullopt;
    return TMarkSpan{int(p), int(Value.size())};
}

QList<TMarkSpan> WordMarks(const QString& Cell, const QString& SearchText)
{
    QList<TMarkSpan> out;
    QStringList words;
    // Duplicates are dropped but the typed order is kept, because the first word that fits wins
    // below.
    for (const QString& w : SearchText.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!words.contains(w))
            words << w;
    for (const QString& cw : Cell.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        for (const QString& sw : words)
            if (cw.startsWith(sw, Qt::CaseInsensitive)) {
                // One mark per cell word, in cell order: "Anna Berg" searched with "be an" gives
                // start 0, length 2 and start 5, length 2.
                out << TMarkSpan{int(Cell.indexOf(cw)), int(sw.size())};
                break;
            }
    return out;
}
