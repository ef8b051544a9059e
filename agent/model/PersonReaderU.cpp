// The attribute reader of the persons (PersonReaderU.h).
#include "agent/model/PersonReaderU.h"

#include <QHash>

// Turns a person's attribute list into an index by key, and cuts delimited attribute values into
// parts. The TPersonReader constructor walks the list once, asks KeyOfName for the TKey of each
// name and stores the entry's position in Index, from which the header's accessors then fetch the
// values. The position in KeyNames is the TKey value, so this table and the enum must change
// together and keep the same order. SplitDelimited works on its arguments alone and shares no
// state with the reader.
const char* const KeyNames[kKeyCount] = {
    "givenName",
    "sn",
    "uid",
    "mail",
    "cn",
    "telephoneNumber",
    "mobile",
    "homePhone",
    "exchange",
    "extension",
    "facsimilePhoneNumber",
    "altAnswPoint1",
    "altAnswPoint2",
    "preferredNumber",
    "extensionCompleteNumber",
    "keyword",
    "pager",
    "ou",
    "o",
    "street",
    "postOfficeBox",
    "postalCode",
    "postalAddress",
    "c",
    "notes",
    "title",
    "messageAddress",
    "room",
    "ufCustomField1",
    "ufCustomField2",
    "ufCustomField3",
    "ufCustomField4",
    "ufCustomField5",
    "ufCustomField6",
    "ufCustomField7",
    "ufCustomField8",
    "ufCustomField9",
    "ufCustomField10",
    "directory",
    "role",
    "field1",
    "field2",
    "field3",
    "field4",
    "field5",
    "field6",
    "personalVoiceMail",
    "lineStatus",
    "manager",
    "office",
    "region",
    "secretaryPhone",
    "sipUri",
    "inactiveTimePeriod",
    "workLevel",
    "customWorklevel",
    "customWorklevelGuiDesc",
    "agentStatus",
    "agentPhoneNumber",
    "guiType",
    "isRegistered",
    "recordId",
    "presenceId",
    "presenceGuiDesc",
    "presenceComment",
    "presenceStopTime",
    "forwarded",
    "secretFields",
    "source",
    "presenceToken",
    "calendarStateCurrent",
    "analyze_phone_number",
    "analyzePhoneNumber",
    "ucDirectoryName",
    "loggedInEmailIncPush",
    "loggedInCallIncPull",
    "loggedInCallIncExn",
    "loggedInCallOutPush",
    "loggedInChatIncPush",
    "loggedInCallCampPull",
    "loggedInCallCampDialer",
    "loggedInCallIncInquiry",
    "loggedInEmailIncPull",
    "loggedInCallIncPush",
    "loggedInCallOutPull",
    "loggedInCallCampPush",
    "loggedInChatIncPull",
};

namespace {

// Code 0 does not count as a blank; 1 to 32 takes in the tab, the line breaks and the space.
bool IsBlankOrControl(QChar C)
{
    return C.unicode() >= 1 && C.unicode() <= 32;
}

// Exact spellings are answered from a hash that is built on the first call and then kept. Other
// names cost a scan through the table; -1 says that the name has no TKey.
int KeyOfName(const QString& Name)
{
    static const QHash<QString, int> exact = [] {
        QHash<QString, int> h;
        for (int k = 0; k < kKeyCount; ++k)
            h.insert(QString::fromLatin1(KeyNames[k]), k);
        return h;
    }();
    const auto it = exact.constFind(Name);
    if (it != exact.cend())
        return it.value();
    // Names are found without regard to letter case, as the attribute list finds them.
    for (int k = 0; k < kKeyCount; ++k)
        if (Name.compare(QLatin1StringView(KeyNames[k]), Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

} // namespace

// With ';' and BlanksSeparate false, the text a;"b;c"; gives a, then b;c, then an empty part. Two
// delimiters in a row give an empty part between them, and empty text gives an empty list.
QStringList SplitDelimited(const QString& Text, QChar Delimiter, bool BlanksSeparate)
{
    QStringList out;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlankOrControl(Text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString part;
        if (Text[i] == QLatin1Char('"')) {
            ++i;
            // A quoted part that is not closed runs to the end of the text.
            while (i < n) {
                if (Text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && Text[i + 1] == QLatin1Char('"')) {
                        part += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += Text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && Text[i] != Delimiter && !(BlanksSeparate && IsBlankOrControl(Text[i])))
                ++i;
            part = Text.mid(start, i - start);
        }
        if (!BlanksSeparate) {
            // Up to the next delimiter: what follows a quoted part, and the blanks of a number.
            while (i < n && Text[i] != Delimiter)
                part += Text[i++];
            part = Trim(part);
        }
        out << part;
        skipBlanks();
        if (i < n && Text[i] == Delimiter) {
            // The loop ends once i reaches n, so the empty part after a final delimiter has to be
            // added here.
            if (i + 1 == n)
                out << QString();
            ++i;
            skipBlanks();
        }
    }
    return out;
}

// The reader keeps a reference to L, so the list must outlive it. Integer passes the stored
// position on unchecked, so callers ask IsNumber first.
TPersonReader::TPersonReader(const TKeyValueList& L) : List(L)
{
    Index.fill(-1);
    for (int i = 0; i < L.Count(); ++i) {
        const int k = KeyOfName(L.GetName(i));
        if (k >= 0 && Index[k] < 0)  // of two entries of a name, the first counts
            Index[k] = i;
    }
}
