#pragma once
#include "text/ColorRef.h"

class QPainter;
class QRect;

// Fills the rectangle with a two-colour linear gradient: from the start colour at the top (or left)
// edge to the end colour at the bottom (or right) edge, top to bottom when vertical is set, left
// to right otherwise. Only the colour bytes count, so a start colour of 0xFFFFFFFF is white.
// False when there is no painter or it is not painting; an empty rectangle paints nothing and
// gives true.
bool FillGradientRect(QPainter* dc, const QRect& rect, corvanta::COLORREF start, corvanta::COLORREF end, bool vertical);
