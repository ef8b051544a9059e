/*
 * Resolves, converts, mixes and compares packed colours. A TColor argument first goes through
 * ColorToRGB, which replaces a negative value by an entry of the application palette. From there
 * one path decodes the bytes to linear doubles through a table, blends or compares them and
 * encodes the result; the other stays in integers for mixing, greys and luminance steps. Resolved
 * colours are not cached, so a new palette takes effect at the next call.
 */
#include "QxCommon/gui/QxColorsU.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct TSystemRole {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// The palette entry that plays each system colour's part; numbers without one resolve to black.
bool SystemRole(int Index, TSystemRole& Out)
{
    using P = QPalette;
    // The position is the system colour's number, so entries must keep their order; the one at 25
    // only keeps 26 and later in place.
    static const std::array<TSystemRole, 31> Roles = {{
        {P::Active, P::Button},          // scroll bar
        {P::Active, P::Window},          // desktop background
        {P::Active, P::Highlight},       // active caption
        {P::Inactive, P::Highlight},     // inactive caption
        {P::Active, P::Window},          // menu
        {P::Active, P::Base},            // window
        {P::Active, P::Shadow},          // window frame
        {P::Active, P::WindowText},      // menu text
        {P::Active, P::Text},            // window text
        {P::Active, P::HighlightedText}, // caption text
        {P::Active, P::Window},          // active border
        {P::Active, P::Window},          // inactive border
        {P::Active, P::Dark},            // application work space
        {P::Active, P::Highlight},       // highlight
        {P::Active, P::HighlightedText}, // highlight text
        {P::Active, P::Button},          // button face
        {P::Active, P::Dark},            // button shadow
        {P::Disabled, P::Text},          // grey text
        {P::Active, P::ButtonText},      // button text
        {P::Inactive, P::HighlightedText}, // inactive caption text
        {P::Active, P::Light},           // button highlight
        {P::Active, P::Shadow},          // 3D dark shadow
        {P::Active, P::Midlight},        // 3D light
        {P::Active, P::ToolTipText},     // info text
        {P::Active, P::ToolTipBase},     // info background
        {P::Active, P::NoRole},          // (unused)
        {P::Active, P::Link},            // hot light
        {P::Active, P::Highlight},       // gradient active caption
        {P::Inactive, P::Highlight},     // gradient inactive caption
        {P::Active, P::Highlight},       // menu highlight
        {P::Active, P::Window},          // menu bar
    }};
    if (Index < 0 || Index >= int(Roles.size()) || Roles[std::size_t(Index)].Role == P::NoRole)
        return false;
    Out = Roles[std::size_t(Index)];
    return true;
}

// Entry i is the sRGB decoding of i / 255.
const std::array<double, 256>& DecodingTable()
{
    static const std::array<double, 256> Table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            // Bytes 0 to 10 take the straight part (10 / 255 is about 0.0392), 11 and up the power
            // curve.
            t[std::size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        // The end points are set exactly, so rounding in pow cannot leave white slightly off 1.
        t[0] = 0;
        t[255] = 1;
        return t;
    }();
    return Table;
}

std::array<double, 3> Components(const TLinearRGB& L)
{
    return {L.R, L.G, L.B};
}

double Luminance(const TLinearRGB& L)
{
    return 0.2126729 * L.R + 0.7151522 * L.G + 0.072175 * L.B;
}

} // namespace

TColor ColorToRGB(TColor Color)
{
    // clNone and clDefault are positive and pass through, so callers that split the result into
    // bytes read them as white and black.
    if (Color >= 0)
        return Color;
    TSystemRole r;
    if (!SystemRole(Color & 0xff, r))
        return 0;
    const QColor c = QGuiApplication::palette().color(r.Group, r.Role);
    return RGB(c.red(), c.green(), c.blue());
}

QColor ColorToQColor(TColor Color)
{
    const TColor c = ColorToRGB(Color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor QColorToColor(const QColor& Color)
{
    // Brings a colour held in another model, such as HSV, to RGB; the alpha value is dropped.
    const QColor c = Color.toRgb();
    return RGB(c.red(), c.green(), c.blue());
}

TLinearRGB ColorToLinearRGB(TColor Color)
{
    const TColor c = ColorToRGB(Color);
    const auto& t = DecodingTable();
    return {t[std::size_t(GetRValue(c))], t[std::size_t(GetGValue(c))], t[std::size_t(GetBValue(c))]};
}

TLinearRGB MakeLinearRGB(double R, double G, double B)
{
    return {R, G, B};
}

int LinearToSRGBByte(double X)
{
    const double encoded = X <= 0.0031308 ? 12.92 * X : 1.055 * std::pow(X, 1 / 2.4) - 0.055;
    // nearbyint rounds in the default mode: to nearest, ties to even.
    return int(std::nearbyint(encoded * 255));
}

TColor LinearRGBToColor(const TLinearRGB& L)
{
    // The mask wraps and does not saturate: a channel slightly above 1 that encodes to 257 would
    // be stored as 1, so inputs must stay within 0 to 1.
    return RGB(LinearToSRGBByte(L.R) & 0xff, LinearToSRGBByte(L.G) & 0xff, LinearToSRGBByte(L.B) & 0xff);
}

TLinearRGB ScaleLinearRGB(const TLinearRGB& A, double Factor)
{
    return {A.R * Factor, A.G * Factor, A.B * Factor};
}

TLinearRGB BlendLinearRGB(const TLinearRGB& A, const TLinearRGB& B, double Ratio)
{
    if (Ratio >= 1)
        return A;
    if (Ratio <= 0)
        return B;
    const TLinearRGB a = ScaleLinearRGB(A, Ratio);
    const TLinearRGB b = ScaleLinearRGB(B, 1 - Ratio);
    return {a.R + b.R, a.G + b.G, a.B + b.B};
}

double EuclideanDistance(std::span<const double> P, std::span<const double> Q)
{
    double sum = 0;
    // Surplus components of the longer vector are ignored.
    const std::size_t n = P.size() < Q.size() ? P.size() : Q.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double d = P[i] - Q[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

double LinearRGBContrast(const TLinearRGB& A, const TLinearRGB& B)
{
    const auto a = Components(A);
    const auto b = Components(B);
    const double d = EuclideanDistance(a, b);
    const double ya = Luminance(A);
    const double yb = Luminance(B);
    // The two branches use different offsets and divisors, so the order of the arguments matters:
    // black against white gives about 1.067, white against black about 1.035. The result can
    // therefore exceed 1.
    if (ya < yb)
        return (d + (yb + 0.1) / (ya + 0.1) - 1) / 11;
    if (ya > yb)
        return (d + (ya + 0.05) / (yb + 0.05) - 1) / 21;
    return 0;
}

TColor BlendColors(TColor C1, TColor C2, std::uint8_t Alpha)
{
    const TColor a = ColorToRGB(C1);
    const TColor b = ColorToRGB(C2);
    const int w = Alpha;
    // The weights add up to 255, so Alpha 255 gives exactly C1 and 0 exactly C2. With Alpha 128,
    // 200 over 100 gives 38300 / 255 = 150.
    auto mix = [w](int x, int y) { return (w * x + (255 - w) * y) / 255; };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

double ColorDifference(TColor C1, TColor C2)
{
    const TColor a = ColorToRGB(C1);
    const TColor b = ColorToRGB(C2);
    const int dr = std::abs(GetRValue(a) - GetRValue(b));
    const int dg = std::abs(GetGValue(a) - GetGValue(b));
    const int db = std::abs(GetBValue(a) - GetBValue(b));
    // The weights add up to 1000, so black and white differ by 1. Differences are taken per
    // channel and cannot cancel out: pure red and pure green differ by 0.886.
    return (dr * 299 + dg * 587 + db * 114) / (255.0 * 1000);
}

int ColorLuminance(TColor C)
{
    const TColor c = ColorToRGB(C);
    return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000;
}

TColor ColorToGray(TColor C)
{
    // The luminance is at most 255, so the product copies it into all three bytes without a carry:
    // 149 (0x95) becomes 0x959595.
    return TColor(ColorLuminance(C) * 0x010101);
}

namespace {

constexpr int HlsMax = 240;
constexpr int RgbMax = 255;

int HueToRgb(int N1, int N2, int Hue)
{
    // Callers pass a hue of 0 to 240 moved by at most 80, so one turn brings it back into range.
    if (Hue < 0)
        Hue += HlsMax;
    if (Hue > HlsMax)
        Hue -= HlsMax;
    // The channel climbs from N1 to N2 up to hue 40, stays there to 120, falls back until 160 and
    // then rests at N1. Adding 20, half the divisor 40, rounds the slopes.
    if (Hue < HlsMax / 6)
        return N1 + (((N2 - N1) * Hue + HlsMax / 12) / (HlsMax / 6));
    if (Hue < HlsMax / 2)
        return N2;
    if (Hue < HlsMax * 2 / 3)
        return N1 + (((N2 - N1) * (HlsMax * 2 / 3 - Hue) + HlsMax / 12) / (HlsMax / 6));
    return N1;
}

} // namespace

TColor GetHighLightColor(TColor Color, int Luminance)
{
    const TColor c = ColorToRGB(Color);
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    const int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
    int h = HlsMax * 2 / 3, s = 0;
    int l = ((cMax + cMin) * HlsMax + RgbMax) / (2 * RgbMax);
    if (cMax != cMin) {
        const int sum = cMax + cMin, span = cMax - cMin;
        // Neither divisor can be 0, since unequal channels put the sum strictly between 0 and 510.
        s = l <= HlsMax / 2 ? (span * HlsMax + sum / 2) / sum
                            : (span * HlsMax + (2 * RgbMax - sum) / 2) / (2 * RgbMax - sum);
        const int rd = ((cMax - r) * (HlsMax / 6) + span / 2) / span;
        const int gd = ((cMax - g) * (HlsMax / 6) + span / 2) / span;
        const int bd = ((cMax - b) * (HlsMax / 6) + span / 2) / span;
        // The largest channel sets the base hue: red 0, green 80, blue 160. The offset may be
        // negative under red: (255, 0, 128) gives 20 - 40 = -20, wrapped to 220.
        if (r == cMax)
            h = bd - gd;
        else if (g == cMax)
            h = HlsMax / 3 + rd - bd;
        else
            h = HlsMax * 2 / 3 + gd - rd;
        if (h < 0)
            h += HlsMax;
        if (h > HlsMax)
            h -= HlsMax;
    }
    // At either end of the scale hue and saturation no longer show: 0 gives black, 240 white.
    l = std::clamp(l + Luminance, 0, HlsMax);
    if (s == 0) {
        const int v = (l * RgbMax + HlsMax / 2) / HlsMax;
        return RGB(v, v, v);
    }
    const int m2 = l <= HlsMax / 2 ? (l * (HlsMax + s) + HlsMax / 2) / HlsMax : l + s - (l * s + HlsMax / 2) / HlsMax;
    // m1 and m2 are the lowest and highest channel levels, placed evenly around l.
    const int m1 = 2 * l - m2;
    auto byte = [&](int Hue) { return std::clamp((HueToRgb(m1, m2, Hue) * RgbMax + HlsMax / 2) / HlsMax, 0, RgbMax); };
    // Red is read a third of the circle ahead of the hue, blue a third behind. Pure red (h 0, l
    // 120, s 240) raised by 60 has l 180, m2 240 and m1 120, which gives (255, 128, 128).
    return RGB(byte(h + HlsMax / 3), byte(h), byte(h - HlsMax / 3));
}
