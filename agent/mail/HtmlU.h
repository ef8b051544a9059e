#pragma once
// Getting readable text out of whatever HTML a mail client produced: a forgiving tag reader, the
// entity and tag tables, entity decoding, the HTML-to-text conversion, the code page a meta tag
// declares and the replacement of "cid:" references by the attachments' local files. Nothing here
// validates HTML, and nothing here renders it: received HTML is shown only as HtmlToText's text.

#include "agent/mail/StringTreeU.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

class TStringList;

enum TTagID {
    tiUnknown, tiMeta, tiBody, tiBr, tiP, tiDiv, tiImg, tiFont, tiUL, tiA, tiLI, tiDL, tiDT, tiDD,
    tiH1, tiH2, tiH3, tiH4, tiH5, tiH6, tiH7, tiB, tiI, tiU, tiEm, tiT, tiTB, tiTR, tiTD, tiTH, tiPre,
    tiAddr, tiComment, tiHead, tiStyle, tiScript
};
enum TTagType { ttStart, ttEnd, ttAtomic };

struct TEntityMap {
    const char* name;
    char16_t ch;
};
struct TTagMap {
    const char* Name;
    TTagID Tag;
};
struct TCPMap {
    const char* CharsetName;
    std::uint16_t CodePage;
};

// Entity names with their characters ("nbsp" is an ordinary blank), the tag names, and the
// charset names a meta tag may declare with their code pages.
extern const TEntityMap EntityMap[101];
extern const TTagMap TagMap[35];
extern const TCPMap CPMap[18];

// Each entity name followed by its character; each tag name followed by its number as a
// character. Built on first use, for the program's lifetime.
TStringTree& EntityTree();
TStringTree& TagTree();

class TTag {
public:
    // Reads the next tag at or after the 1-based position I; true when one was read, I then lies
    // after it.
    bool Read(const QString& HTML, int& I);
    // The value of the first attribute of that name (case-blind), one pair of enclosing quotes or
    // apostrophes removed; empty when none.
    QString AttrVal(const QString& AttrName) const;

    QString FName; // lower case
    TTagID FID = tiUnknown;
    TTagType FKind = ttStart;
    QStringList FAttr; // name=value texts as written
    int FStop = 0;     // 1-based position of the closing ">"
    int FStart = 0;    // 1-based position of the opening "<"
};

QString HtmlToText(const QString& HTML);
QString DecodeEntities(const QString& Text);
// The code page the first content-type meta tag declares, read below position 512 only; 0 when
// none or not in the charset table.
int GetHtmlCodePage(const QString& HTML);
// Replaces "cid:" references inside tags by the file names Map holds for the content ids
// (id=name items), each written percent-encoded as one relative URL path segment, so a name
// cannot leave its attribute and names with "#", "%" or blanks still resolve. AsUrl false writes
// the names as they are: only for HtmlToText, whose "[source]" then names the file.
QString ReplaceCidReferences(const QString& HTML, const TStringList& Map, bool AsUrl = true);
