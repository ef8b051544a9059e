#pragma once
// The interaction view's pictures, drawn in code: the 14 type pictures by state index, the lock,
// the two triangles of the criteria box and the busy picture of a running search.

#include <QPixmap>

namespace ivpictures
{

QPixmap TypePicture(int StateIndex, bool Grey);
QPixmap Lock();
QPixmap Triangle(bool Expanded);
QPixmap Busy();
QPixmap Warning();

} // namespace ivpictures
