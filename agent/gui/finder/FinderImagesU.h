#pragma once
// The finder's small pictures, drawn as vectors: the eight online-state images (in TOnlineState
// order: offline, available, inactive, be right back, away, busy, busy inactive, do not disturb),
// the queue image, the nine spinner frames of a busy source, the forwarded overlay, the note
// image of a presence comment and the search indicator's frames.

#include <QPoint>
#include <QSize>

class QPainter;

inline constexpr int FinderImageSize = 16;
inline constexpr int SpinnerFrameCount = 9;
inline constexpr QSize NoteImageSize{10, 14};

void DrawPresenceImage(QPainter& P, QPoint TopLeft, int Index);
void DrawQueueImage(QPainter& P, QPoint TopLeft);
void DrawSpinnerFrame(QPainter& P, QPoint TopLeft, int Frame);
void DrawForwardedImage(QPainter& P, QPoint TopLeft);
void DrawNoteImage(QPainter& P, QPoint TopLeft);
