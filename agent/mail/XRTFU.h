#pragma once
// The editor's RTF as a simple document model: paragraphs of text runs with their character
// properties, the paragraph's properties, and the font and colour tables. The RTF is read by the
// rich edit's own reader (platform/richedit) into a scratch document, which is then walked: fonts
// and colours are numbered as the writer numbers them, and sizes and spacing come from the
// writer's conversions, so the model of the editor's RTF is the model of what the editor holds.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

enum TFontFamily { ffNone, ffRoman, ffSwiss, ffModern, ffScript, ffDecor, ffTech, ffBiDi };

struct TFontData {
    QString Name;
    std::uint8_t Pitch = 0;
    std::uint8_t Charset = 1;
    TFontFamily Family = ffNone;
    int CodePage = 0;
};

// A group of properties with defaults that can be copied whole.
class TRTFProp {
public:
    virtual ~TRTFProp() = default;
    virtual void Init() = 0;
};

class TDocProp : public TRTFProp {
public:
    void Init() override { *this = TDocProp(); }
    int DefFont = 0;
    int CodePage = 1252;
    int DefLang = 1033;
};

enum TCharStyle { csBold = 1, csItalic = 2, csUnderline = 4, csStrike = 8 };
using TCharStyles = int; // TCharStyle bits
enum TScriptPos { spNormal, spSuper, spSub };

class TCharProp : public TRTFProp {
public:
    void Init() override { *this = TCharProp(); }
    int Font = 0;
    int Size = 24; // half-points
    int FGCol = 0;
    int BGCol = 0;
    TCharStyles Style = 0;
    TScriptPos Script = spNormal;
    int UCSize = 1;
};

enum TTextAlign { taLeft, taCenter, taRight, taJustify };

class TParaProp : public TRTFProp {
public:
    void Init() override { *this = TParaProp(); }
    TTextAlign Align = taLeft;
    // Twips.
    int FirstIndent = 0;
    int LeftIndent = 0;
    int RightIndent = 0;
    int PreSpace = 0;
    int PostSpace = 0;
    int LineSpace = 0;
};

struct TRTFRun {
    QString Text;
    TCharProp Props;
};

// One paragraph: its runs in order and its properties.
class TParagraph {
public:
    int Count() const { return static_cast<int>(Runs.size()); }
    std::vector<TRTFRun> Runs;
    TParaProp ParaProps;
};

// Colour table entry for "automatic".
inline constexpr std::uint32_t kRtfAutoColour = 0x20000000;

// Appends the paragraphs, the font names by number and the colours by number (red in the lowest
// byte, then green, then blue; kRtfAutoColour for automatic). A list paragraph starts with the
// run the writer puts in front of it ("·" and a tab in the Symbol entry, or "N." and a tab);
// images give no run; a line break in a paragraph is U+000A. Text that is not RTF reads as plain
// paragraphs.
void ParseRTF(const QByteArray& RTF, std::vector<TParagraph>& Paragraphs, QStringList& FontNames,
              QList<std::uint32_t>& Colours);
