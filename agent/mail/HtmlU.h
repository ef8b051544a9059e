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
#include <functional>
#include <vector>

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
// Content ids (without their angle brackets) and the files of the parts that carry them. An id is
// looked up without regard to case through one hash; the first part of an id keeps it. The files
// are kept in the order listed, each once per part.
class TCidMap {
public:
    void Add(const QString& Id, const QString& FileName);
    // The file of Id, empty when no part carries it.
    QString File(QStringView Id) const;
    const QStringList& Files() const { return FFiles; }
    // Forgets the parts stored under FileName (their ids may then name a later part).
    void RemoveFile(const QString& FileName);
    int Count() const { return static_cast<int>(FFiles.size()); }
    bool IsEmpty() const { return FFiles.isEmpty(); }
    void Clear();

private:
    QStringList FIds;
    QStringList FFiles;
    QHash<QString, QString> FByKey; // folded id -> file
};

// Replaces "cid:" references inside tags by the files Map holds for the content ids, in one pass
// over the HTML with one hash look-up per reference. The result writes each name percent-encoded
// as one relative URL path segment, so a name cannot leave its attribute and names with "#", "%"
// or blanks still resolve; AsText (when given) receives the same HTML with the names as they
// stand, for HtmlToText, whose "[source]" then names the file.
QString ReplaceCidReferences(const QString& HTML, const TCidMap& Map, QString* AsText = nullptr);

// The HTML with every meta, link and base tag replaced by a zero-width space: what a browser would
// follow by itself (a refresh, a prefetch, a preconnect) goes, whatever the tag's attributes say.
// A tag found inside a comment or an attribute value goes too; what is left never joins into a
// new tag (the character neither ends nor starts a tag name).
QString WithoutNavigation(const QString& HTML);

// Every "[" + name + "]" of a set of names (case counts) in a text, found in one pass however many
// names there are: a matching automaton over the bracketed names.
class TReferenceFinder {
public:
    explicit TReferenceFinder(const QStringList& Names);
    bool IsEmpty() const { return FNodes.size() <= 1; }
    // Found(start of "[", length with the brackets) for each occurrence, overlapping ones too.
    void Find(QStringView Text, const std::function<void(qsizetype Start, qsizetype Length)>& Found) const;

private:
    struct TNode {
        int Fail = 0;
        int Length = -1; // a bracketed name ends here: its length
        int Next = -1;   // the nearest node on the fail chain where a name ends
    };
    int Step(int Node, char16_t C) const;
    std::vector<TNode> FNodes;
    QHash<quint64, int> FEdges; // node << 16 | character -> node
};
