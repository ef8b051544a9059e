#pragma once
// Packed colours as the program stores and compares them (red in the low byte, green in the
// second, blue in the third; negative values name a system colour), their resolution through
// the application palette, and two sets of colour arithmetic: linear light by the sRGB standard
// (IEC 61966-2-1) for blends and contrast, and integer byte mixing for tints and readable text
// colours.

#include <QColor>

#include <cstdint>
#include <span>

using TColor = std::int32_t;

// System colours: the high byte 0xFF and the low byte the system colour's number.
inline constexpr TColor clSystemColor = TColor(0xFF000000u);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;
inline constexpr TColor clHotLight = clSystemColor | 26;
inline constexpr TColor clGradientActiveCaption = clSystemColor | 27;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
inline constexpr TColor clMenuHighlight = clSystemColor | 29;
inline constexpr TColor clMenuBar = clSystemColor | 30;

// No colour at all / the control's default colour; ColorToRGB leaves both as they are.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

constexpr TColor RGB(int R, int G, int B)
{
    return TColor((R & 0xff) | ((G & 0xff) << 8) | ((B & 0xff) << 16));
}
constexpr int GetRValue(TColor C) { return C & 0xff; }
constexpr int GetGValue(TColor C) { return (C >> 8) & 0xff; }
constexpr int GetBValue(TColor C) { return (C >> 16) & 0xff; }

// A system colour's current RGB value from the application palette; any other value as it is.
TColor ColorToRGB(TColor Color);

// Conversions at the edge to Qt: system colours are resolved first.
QColor ColorToQColor(TColor Color);
TColor QColorToColor(const QColor& Color);

// ---------------------------------------------------------------------------------------------
// Linear light

struct TLinearRGB {
    double R = 0;
    double G = 0;
    double B = 0;
};

TLinearRGB ColorToLinearRGB(TColor Color);
TLinearRGB MakeLinearRGB(double R, double G, double B);
// The sRGB encoding of X times 255, rounded to nearest with ties to even.
int LinearToSRGBByte(double X);
// The low byte, second and third byte from R, G and B (inputs are expected in 0 to 1).
TColor LinearRGBToColor(const TLinearRGB& L);
// Ratio 1 or more gives A, 0 or less B, else Ratio × A + (1 − Ratio) × B.
TLinearRGB BlendLinearRGB(const TLinearRGB& A, const TLinearRGB& B, double Ratio);
TLinearRGB ScaleLinearRGB(const TLinearRGB& A, double Factor);
// Square root of the sum of squared differences of two equally long vectors.
double EuclideanDistance(std::span<const double> P, std::span<const double> Q);
// Distance plus a luminance ratio term; 0 for two colours of equal luminance.
double LinearRGBContrast(const TLinearRGB& A, const TLinearRGB& B);

// ---------------------------------------------------------------------------------------------
// Byte arithmetic on resolved colours, channels 0 to 255, integer division truncating.

// Per channel (Alpha × c1 + (255 − Alpha) × c2) div 255.
TColor BlendColors(TColor C1, TColor C2, std::uint8_t Alpha);
// Weighted channel difference, 0 to 1.
double ColorDifference(TColor C1, TColor C2);
// (R × 299 + G × 587 + B × 114) div 1000.
int ColorLuminance(TColor C);
// The grey of the same luminance.
TColor ColorToGray(TColor C);

// Color (a system colour resolved first) with its luminance moved by Luminance steps on the
// 0-240 hue, luminance and saturation scale of the platform's colour dialogs, clamped to the
// scale; hue and saturation kept.
TColor GetHighLightColor(TColor Color, int Luminance);
