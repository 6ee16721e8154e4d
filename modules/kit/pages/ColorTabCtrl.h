#pragma once
#include "text/ColorRef.h"

#include <QTabBar>

class QFontMetrics;
class QPainter;

// Darker and lighter shades: each of red, green and blue multiplied by f and truncated.
// ScaleColorDown clamps f to 0..1; ScaleColorUp takes f of at least 1 and caps a channel at 255.
corvanta::COLORREF ScaleColorDown(corvanta::COLORREF colour, double f);
corvanta::COLORREF ScaleColorUp(corvanta::COLORREF colour, double f);
// The text shortened with an ellipsis at its end to fit the width (on one line).
QString FitTextToWidth(const QFontMetrics& metrics, const QString& text, int width);

// The tab row of a device's property sheet. In draw mode 2 it paints the whole control itself: a
// flat row of tabs in the bar colour, the selected tab in the face colour with light and dark
// edges, and a 3-D frame around the page area below. Mode 0 leaves the drawing to the style;
// mode 1 draws only the tabs itself.
//
// The sheet gives it its whole rectangle; the page lies above it, inside the frame.
class CColorTabCtrl : public QTabBar {
    Q_OBJECT
public:
    // "No colour" for the background: the face colour is used instead.
    static constexpr corvanta::COLORREF NoColor = 0xFFFFFFFF;
    // Look flag bits (shared by every tab control of the process).
    static constexpr unsigned int LookFlat = 1;
    static constexpr unsigned int LookBackground = 2;

    explicit CColorTabCtrl(int drawMode = 0, QWidget* parent = nullptr);

    void SetBackColor(corvanta::COLORREF colour);
    corvanta::COLORREF GetBackColor() const { return m_backColor; }
    void SetFaceColor(corvanta::COLORREF colour);
    corvanta::COLORREF GetFaceColor() const { return m_faceColor; }
    // 0..2; false and no change otherwise.
    bool SetDrawMode(int mode);
    int GetDrawMode() const { return m_drawMode; }
    // The flags, or 0 when enable is false.
    static void SetLookFlags(bool enable, unsigned int flags);
    static unsigned int GetLookFlags();

    corvanta::COLORREF GetTabFaceColor(bool selected) const;
    corvanta::COLORREF GetTabLabelColor(bool selected) const;

    // The area the page frame surrounds: below the tab row.
    int displayTop() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

    virtual void PaintPageFrame(QPainter& dc, const QRect& rect);
    virtual void PaintTabEdges(QPainter& dc, const QRect& rect, bool selected);
    virtual void DrawItem(QPainter& dc, int index, QRect rect, bool selected);
    // Fills the background around the tabs.
    void EraseBackground(QPainter& dc);

private:
    corvanta::COLORREF m_backColor = NoColor;
    corvanta::COLORREF m_faceColor;
    int m_drawMode = 0;
};
