#pragma once
// Rich Text Format in and out of a QTextDocument, as the rich edit streams it.
//
// ReadRtf reads RTF from three sources: our own output, the Windows rich edit's (drafts and mails
// the server keeps) and customers' mail, which is outside input. It is bounded: at most
// kMaxRtfGroups open groups are kept (deeper ones are counted so braces still balance), "\bin",
// hex data and "\uc" skips never read past the input, pictures decode under QImageReader's
// allocation limit or show as a grey box, and nothing throws. Only the visible text is read: a
// field's target (HYPERLINK, INCLUDEPICTURE) is neither linked nor fetched.
//
// WriteRtf writes the dialect that our RTF-to-HTML conversion reads: "{\rtf1\ansi\ansicpg1252",
// font and colour tables of what is used, "\pard" and properties per paragraph, "\par" after
// every paragraph (the last too), Windows-1252 bytes as "\'hh", other characters as "\uN?".

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>

inline constexpr int kMaxRtfGroups = 1000;

// Paragraph borders ("\brdrl", "\brdrt", "\brdrr", "\brdrb", "\box", width by "\brdrw"; quoted
// mail has the left one) have no QTextBlockFormat form: the block carries each side's width in
// twips under these properties and the rich edit paints them.
inline constexpr int kRtfLeftBorderProperty = QTextFormat::UserProperty + 0x5254;
inline constexpr int kRtfTopBorderProperty = QTextFormat::UserProperty + 0x5256;
inline constexpr int kRtfRightBorderProperty = QTextFormat::UserProperty + 0x5257;
inline constexpr int kRtfBottomBorderProperty = QTextFormat::UserProperty + 0x5258;
// Left, top, right, bottom.
inline constexpr int kRtfBorderProperties[4] = {kRtfLeftBorderProperty, kRtfTopBorderProperty, kRtfRightBorderProperty,
                                                kRtfBottomBorderProperty};

// A font's character set as the font table gives it ("\fcharset"), when it is neither western
// (0), default (1) nor symbol (2): the characters themselves are Unicode already, this keeps what
// the font was chosen for (an int on the character format).
inline constexpr int kRtfCharsetProperty = QTextFormat::UserProperty + 0x5259;

// A metafile picture (and the other kinds we cannot draw) shows as a grey box; its image format
// keeps the picture's type word, pixel and goal sizes and its data bytes verbatim under this
// property (a QByteArray: the control words, a blank, the data), so that writing the document
// gives the same picture back.
inline constexpr int kRtfMetafileProperty = QTextFormat::UserProperty + 0x5255;

// Inserts the RTF at the cursor (replacing its selection), leaving the cursor after it. Bytes
// that do not start with "{\rtf" are inserted as plain text (UTF-8 when valid, else the system
// code page). Returns whether the bytes were read as RTF.
bool ReadRtf(QTextCursor& Cursor, const QByteArray& Rtf);

// The whole document as RTF. TextColour, when valid, is the colour of text that has none of its
// own (the editor shows such text in its palette's colour): it is written as that colour.
QByteArray WriteRtf(const QTextDocument& Doc, const QColor& TextColour = QColor());

// How the writer numbers a document: its font table (family and character set; entry 0 the
// default family, the bullets' Symbol entry last when the document has lists) and colour table
// (entry 0 automatic), each in order of first use, and its conversions of sizes. The mail's
// RTF-to-HTML conversion reads the same numbers from the document the writer's output reads into.
class TRtfTables {
public:
    // TextColour: as WriteRtf's.
    explicit TRtfTables(const QTextDocument& Doc, const QColor& TextColour = QColor());

    int FontIndex(const QTextCharFormat& Format);
    // 0 (automatic) for no brush, or the text colour's entry for a foreground when one is given.
    int ColorIndex(const QTextCharFormat& Format, bool Background);

    QString DefaultFamily;
    QList<std::pair<QString, int>> Fonts;
    QList<QColor> Colors; // [0] invalid: automatic
    int SymbolFont = -1;

private:
    int FontIndex(const QString& Family, int Charset);
    int ColorIndex(const QColor& Colour);
    QColor FTextColour;
};

int RtfTwips(double Points);
// The run's size in half-points ("\fs"): the document's default size when the format sets none.
int RtfHalfPoints(const QTextCharFormat& Format, const QTextDocument& Doc);
// The paragraph's "\sl" value, 0 for single spacing.
int RtfLineSpace(const QTextBlockFormat& Format);
