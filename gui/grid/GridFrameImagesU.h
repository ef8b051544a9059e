#pragma once
// The pictures of the grid frame: those of its menu and button bar, and the mode pictures of
// the find row. Drawn as vectors, so they stay sharp at any size and screen scale; a disabled
// or greyed picture is the same drawing in grey, fainter.

#include <QIcon>

class QPainter;
class QRect;

enum TGridMenuImage { gmiAdd, gmiDup, gmiEdit, gmiDel, gmiImport, gmiExport, gmiFind };
QIcon GridMenuIcon(TGridMenuImage Image);

// The find row's pictures.
enum TFindImage {
    fiFind,
    fiFindCase,
    fiFilter,
    fiFilterCase,
    fiBegins,
    fiEquals,
    fiExpression,
};
QIcon FindImageIcon(TFindImage Image);
// Paints a find picture into Rect (a square looks best), greyed or in its colours.
void DrawFindImage(QPainter& Canvas, const QRect& Rect, TFindImage Image, bool Greyed);
