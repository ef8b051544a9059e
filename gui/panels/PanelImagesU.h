#pragma once
// The panel manager's own images: the 13 x 13 tab-button glyphs in five states and the 10 x 12
// tab signal icons, drawn by the program.

#include <QPixmap>
#include <QString>

// Index into the button images: 0..4 "CloseCool", "CloseNormal", "CloseHot", "CloseGray",
// "CloseDown"; 5..9 the same for "Maximise", 10..14 for "Restore".
inline constexpr int sbCool = 0, sbNormal = 1, sbHot = 2, sbGray = 3, sbDown = 4;
inline constexpr int sbkClose = 0, sbkMaximise = 5, sbkRestore = 10;
inline constexpr int SysBtnImageCount = 15;
QPixmap SysBtnImage(int Index);
QString SysBtnImageName(int Index);

// "154_10x12", "pen10x12", "457" for tsExclamation, tsPen, tsInputRequired.
inline constexpr int TabSignalImageCount = 3;
QPixmap TabSignalImage(int Index);
QString TabSignalImageName(int Index);
