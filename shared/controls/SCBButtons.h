#pragma once
#include "text/ColorRef.h"

#include <QPoint>
#include <QRect>
#include <QString>

class QColor;
class QPainter;

// The small close button in a docking bar's gripper strip: an 11x11 box with a cross, raised while
// the mouse is over it and sunken while it is pressed.
class CSCBCloseButton {
public:
    static constexpr int Size = 11;

    bool pushed = false;
    bool raised = true;
    QPoint ptOrg; // top-left in the bar's window coordinates

    QRect rect() const { return QRect(ptOrg, QSize(Size, Size)); }
    void Paint(QPainter* dc) const;
};

// The collapse button centred on the edge of a docking bar that faces the frame's client area: a
// 70x12 (or 12x70) gradient face with an arrow that points the way the bar will change. Glyphs:
// "3" left, "4" right, "5" up, "6" down ("v" before the first placement).
class CSCBCollapseButton {
public:
    static constexpr corvanta::COLORREF FaceTopColor = 0xFFFFFF;
    static constexpr corvanta::COLORREF FaceBottomColor = 0x5050B4;

    bool pushed = false;
    bool hot = false;
    int width = 70;
    int height = 12;
    QPoint ptOrg;
    QString glyph = QStringLiteral("v");

    QRect rect() const { return QRect(ptOrg, QSize(width, height)); }
    // Paints face, frame and glyph; a pushed button is drawn sunken once and is then no longer pushed.
    void Paint(QPainter* dc);
    void FillFace(QPainter* dc) const;
};

namespace corvanta {

// The arrow (or other) glyphs the bars draw in place of a symbol font, centred in rect.
void drawBarGlyph(QPainter* dc, const QRect& rect, const QString& glyph, const QColor& colour);
// A 3-D frame one pixel wide: topLeft along the top and left, bottomRight along the right and bottom.
void draw3dRect(QPainter* dc, const QRect& rect, const QColor& topLeft, const QColor& bottomRight);

} // namespace corvanta
