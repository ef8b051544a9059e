/*
 * Checks the colour arithmetic: conversion between byte colours and linear RGB, blending and
 * contrast on both forms, greys, system colours and the luminance step. A byte colour keeps red in
 * its low byte, and several expected values depend on that order. System colours are resolved
 * through the application's palette, which is shared state, so the test that changes it restores
 * it at its end.
 */
#include "QxCommon/gui/QxColorsU.h"

#include <QApplication>
#include <QPalette>

#include <cmath>

#include <gtest/gtest.h>

// This file's own names, apart from those of the test files compiled with it.
namespace QxColorsTestFile {

// The comparison is exact: encoding has to land on the very byte that was decoded, for each of the
// 256 values.
TEST(QxColors, LinearRoundTripGivesEveryChannelValueBack)
{
    for (int v = 0; v < 256; ++v) {
        // Each channel on its own and all three together, so a swapped channel shows too.
        for (TColor c : {RGB(v, 0, 0), RGB(0, v, 0), RGB(0, 0, v), RGB(v, 255 - v, v / 2)})
            ASSERT_EQ(LinearRGBToColor(ColorToLinearRGB(c)), c) << std::hex << c;
    }
}

TEST(QxColors, SrgbEncodingEndsAndLinearSegment)
{
    EXPECT_EQ(LinearToSRGBByte(0), 0);
    EXPECT_EQ(LinearToSRGBByte(1), 255);
    // Near black the curve is a straight line with slope 12.92 × 255 = 3294.6, so 0.001 gives 3.29
    // and is stored as 3.
    EXPECT_EQ(LinearToSRGBByte(0.001), 3);
    EXPECT_EQ(LinearToSRGBByte(0.0031308), int(std::nearbyint(0.0031308 * 3294.6)));
    const TLinearRGB white = ColorToLinearRGB(RGB(255, 255, 255));
    EXPECT_EQ(white.R, 1.0);
    EXPECT_EQ(ColorToLinearRGB(0).G, 0.0);
    // Channel order: red is the low byte.
    const TLinearRGB red = ColorToLinearRGB(RGB(255, 0, 0));
    EXPECT_EQ(red.R, 1.0);
    EXPECT_EQ(red.B, 0.0);
}

TEST(QxColors, BlendAndScale)
{
    const TLinearRGB black = MakeLinearRGB(0, 0, 0);
    const TLinearRGB white = MakeLinearRGB(1, 1, 1);
    // The weight belongs to the first colour: 0.25 of red against blue leaves 0.75 in blue.
    // Weights outside 0 to 1 are clamped, so 1.5 gives pure black here instead of -0.5.
    const TLinearRGB mid = BlendLinearRGB(black, white, 0.5);
    EXPECT_DOUBLE_EQ(mid.R, 0.5);
    EXPECT_DOUBLE_EQ(mid.G, 0.5);
    EXPECT_DOUBLE_EQ(mid.B, 0.5);
    // Half the light is byte 188, not 128, because the sRGB curve is applied after blending.
    EXPECT_EQ(LinearRGBToColor(mid), RGB(188, 188, 188));
    EXPECT_EQ(BlendLinearRGB(black, white, 1.5).R, 0.0);
    EXPECT_EQ(BlendLinearRGB(black, white, -1).R, 1.0);
    EXPECT_DOUBLE_EQ(BlendLinearRGB(MakeLinearRGB(1, 0, 0), MakeLinearRGB(0, 0, 1), 0.25).B, 0.75);
    EXPECT_DOUBLE_EQ(ScaleLinearRGB(MakeLinearRGB(0.2, 0.4, 1), 0.5).G, 0.2);
}

TEST(QxColors, Contrast)
{
    const TLinearRGB black = MakeLinearRGB(0, 0, 0);
    const TLinearRGB white = MakeLinearRGB(1, 1, 1);
    // The square root of 3 is the distance from black to white over three channels. Swapping the
    // arguments changes the result, about 1.035 against 1.067, and both exceed 1.
    EXPECT_NEAR(LinearRGBContrast(white, black), (std::sqrt(3.0) + 21 - 1) / 21, 1e-6); // the weights sum to 1.0000001
    EXPECT_NEAR(LinearRGBContrast(black, white), (std::sqrt(3.0) + 11 - 1) / 11, 1e-6);
    EXPECT_EQ(LinearRGBContrast(white, white), 0.0);
    const double a[] = {0, 3};
    const double b[] = {4, 0};
    EXPECT_DOUBLE_EQ(EuclideanDistance(a, b), 5.0);
}

TEST(QxColors, ByteArithmetic)
{
    const TColor red = RGB(255, 0, 0);
    const TColor white = RGB(255, 255, 255);
    EXPECT_EQ(ColorLuminance(red), 76);
    EXPECT_EQ(ColorToGray(white), white);
    EXPECT_EQ(ColorToGray(red), RGB(76, 76, 76));

    // The byte blend weighs the first colour by n/255 and cuts the fraction off: red comes to
    // 33030 / 255 = 129.5 and is stored as 129.
    const TColor c1 = RGB(10, 200, 30);
    const TColor c2 = RGB(250, 0, 128);
    EXPECT_EQ(BlendColors(c1, c2, 255), c1);
    EXPECT_EQ(BlendColors(c1, c2, 0), c2);
    // (128 × 10 + 127 × 250) div 255 = 129, (128 × 200) div 255 = 100, (128 × 30 + 127 × 128) div 255 = 78.
    EXPECT_EQ(BlendColors(c1, c2, 128), RGB(129, 100, 78));

    EXPECT_EQ(ColorDifference(c1, c1), 0.0);
    EXPECT_DOUBLE_EQ(ColorDifference(0, white), 1.0);
    EXPECT_DOUBLE_EQ(ColorDifference(0, RGB(0, 255, 0)), 0.587);
}

TEST(QxColors, SystemColoursResolveThroughThePalette)
{
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Active, QPalette::Highlight, QColor(1, 2, 3));
    p.setColor(QPalette::Active, QPalette::Base, QColor(250, 240, 230));
    // Taken before the change and put back in the last line; the checks between are EXPECTs, so a
    // failing one does not skip the restoring.
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(p);

    EXPECT_EQ(ColorToRGB(clHighlight), RGB(1, 2, 3));
    EXPECT_EQ(ColorToRGB(clWindow), RGB(250, 240, 230));
    EXPECT_EQ(ColorToRGB(RGB(9, 8, 7)), RGB(9, 8, 7));
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    // 0.299 × 1 + 0.587 × 2 + 0.114 × 3 = 1.8, cut to 1.
    EXPECT_EQ(ColorToGray(clHighlight), RGB(1, 1, 1));
    EXPECT_EQ(BlendColors(clWindow, 0, 255), RGB(250, 240, 230));
    EXPECT_EQ(ColorToQColor(clHighlight), QColor(1, 2, 3));
    EXPECT_EQ(QColorToColor(QColor(0x12, 0x34, 0x56)), 0x563412);

    QApplication::setPalette(saved);
}

// The luminance step on the 0-240 scale: greys stay grey, hue and saturation are kept, the scale's
// ends clamp.
TEST(QxColors, HighLightColor)
{
    // 160 is about 151 on the 240 scale; 151 + 19 = 170, and 170 × 255 / 240 = 180.6 gives 181.
    EXPECT_EQ(GetHighLightColor(RGB(160, 160, 160), 19), RGB(181, 181, 181));
    EXPECT_EQ(GetHighLightColor(RGB(0, 200, 0), 19), RGB(0, 240, 0));
    EXPECT_EQ(GetHighLightColor(RGB(255, 255, 255), 19), RGB(255, 255, 255));
    EXPECT_EQ(GetHighLightColor(RGB(0, 0, 0), -19), RGB(0, 0, 0));
    EXPECT_EQ(GetHighLightColor(RGB(0, 200, 0), -240), RGB(0, 0, 0));
}

} // namespace QxColorsTestFile
