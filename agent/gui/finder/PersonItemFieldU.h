#pragma once
// The finder's directory fields: one row per field id with its key, column name, kind and how far
// it is offered (hint, column, search field); TPersonItemField, the column object of one field,
// and the texts a row shows: a person's field value, the source names, the screen-reader text,
// web links in a text and the spans that a search term or word marks in a cell.

#include "agent/core/PeopleFinderU.h"
#include "agent/model/PersonU.h"

#include "QxCommon/ConstantsU.h"
#include "QxCommon/QxObjectU.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// How a field's value behaves: strings are scanned for a web link; phone and mail columns are
// link columns.
enum TFieldType { ftString, ftPhone, ftMail, ftInteger, ftBoolean };
// Ordered: never offered, row hint only (a column too in multi-text mode), column, column and
// search field (named term, find-same value, match marks).
enum TItemVisibility { ivNone, ivHint, ivTable, ivSearch };

TFieldType FieldType(TDirectoryFieldID Id);
TItemVisibility FieldLevel(TDirectoryFieldID Id);
// The column name; the ten custom fields take the client configuration "ufCustomFieldNGuiDesc"
// through Config (empty: the field is never a column).
QString FieldColumnName(TDirectoryFieldID Id, const std::function<QString(const QString&)>& Config);

// "Other" (dsUnknown), "Ixo" (agents and queues), "Address book", "Directory" (the rest).
QString PersonSourceText(TPersonDataSource Source);

// One directory field as a column object: GUI name the column name, database name the key, value
// the column width (decimal text) while it stands in a column list.
class TPersonItemField : public TQxObject
{
public:
    TPersonItemField(TDirectoryFieldID AnID, const QString& ColumnName);
    QString ClassName() const override { return QStringLiteral("TPersonItemField"); }
    TDirectoryFieldID ID() const { return FID; }
    TFieldType Type() const { return FieldType(FID); }
    TItemVisibility Level() const { return FieldLevel(FID); }
    // The value shown for this field of Person; empty for none.
    QString GetPersonStrVal(const TPerson* Person) const;

private:
    TDirectoryFieldID FID;
};

// The screen-reader column: an availability digit ("Queue" for queues), then " | " and each shown
// field's value in column order ("X" before a secret non-empty value; after Status the presence
// comment). Columns holds the shown column objects; others than person item fields are skipped.
QString ScreenReaderText(const TPerson& Person, const QList<const TQxObject*>& Columns);

// The web link a text begins with ("http://", "https://", "www.", any case), up to the first
// white space, one trailing "/" dropped; empty without such a prefix or without a ".".
QString ExtractUrl(const QString& Text);

// A marked run of a cell's text (0-based character position and length).
struct TMarkSpan {
    int Start = 0;
    int Length = 0;
    bool operator==(const TMarkSpan&) const = default;
};
// The run that a search term of that match type marks in Cell; none when it does not match.
std::optional<TMarkSpan> TermMark(const QString& Cell, const QString& Value, TMatchType MatchType);
// Multi-text mode: per cell word, the first search word that begins it (case-insensitive) marks
// its length at that word's first occurrence in the cell.
QList<TMarkSpan> WordMarks(const QString& Cell, const QString& SearchText);
