#pragma once
#include "text/ColorRef.h"

#include <QFont>
#include <QWidget>

#include <functional>

class QLineEdit;

// A round knob of the control pages: a range of positions laid around a full circle, a pointer at
// the current one and the position's text in the middle. The minimum sits at the start angle
// (degrees, counter-clockwise from three o'clock); positions grow clockwise, or counter-clockwise
// when reversed.
//
// The user turns it with the mouse (a press on the ring around the face, and a drag from there
// around the centre; a press on the pointer's dot turns it only once dragged the system's drag
// distance from there; a press on the face, inside the pointer's circle or on the written value
// but off the pointer's dot, only takes the focus), the wheel and the keys: Up/Right turn it one line
// clockwise, Down/Left one line counter-clockwise, Page Up/Page Down a page, Home/End to the
// ends. Every change is reported as the slider codes of the window system: scrolled(code,
// position) with SB_LINE*/SB_PAGE*/SB_LEFT/SB_RIGHT for a key and SB_THUMBTRACK while dragged; a
// key step ends with SB_ENDSCROLL, a drag with released() (the notification that the mouse let
// go), so that one turn gives exactly one end; a press that turned nothing reports nothing.
class CKnobCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int SB_LINELEFT = 0;
    static constexpr int SB_LINERIGHT = 1;
    static constexpr int SB_PAGELEFT = 2;
    static constexpr int SB_PAGERIGHT = 3;
    static constexpr int SB_THUMBPOSITION = 4;
    static constexpr int SB_THUMBTRACK = 5;
    static constexpr int SB_LEFT = 6;
    static constexpr int SB_RIGHT = 7;
    static constexpr int SB_ENDSCROLL = 8;

    explicit CKnobCtrl(QWidget* parent = nullptr);
    ~CKnobCtrl() override;

    // The ends are swapped when given the wrong way round; the position is kept inside.
    void SetRange(int minimum, int maximum);
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    // Limited to the range; repaints. Reports nothing.
    void SetPos(int position);
    int GetPos() const { return m_pos; }
    void SetLineSize(int size) { m_line = size > 0 ? size : 1; }
    void SetPageSize(int size) { m_page = size > 0 ? size : 1; }
    int GetLineSize() const { return m_line; }
    int GetPageSize() const { return m_page; }

    void SetStartAngle(int degrees);
    int GetStartAngle() const { return m_startAngle; }
    void SetReversed(bool reversed);
    bool IsReversed() const { return m_reversed; }

    // The text in the middle: its font, colour and what it says of a position (the position's
    // decimal number by default). A text set with SetValueText says what the knob stands for
    // (the value a page shows beside it) and stands until the next one, in place of the
    // position's.
    void SetValueFont(const QFont& font);
    void SetValueColor(corvanta::COLORREF colour);
    void SetValueFormatter(std::function<QString(int)> formatter);
    void SetValueText(const QString& text);
    QString ValueText() const;

    // The position a point of the widget points at (the angle from the centre), and the point on
    // the knob's rim where a position lies. For tests and hit testing.
    int PositionAt(const QPointF& point) const;
    QPointF PointOf(int position) const;
    // Whether a point lies on the face: inside the circle the pointer travels on, clear of the
    // pointer's dot, or on the written value (which may reach past that circle) but not on the dot.
    bool IsOnFace(const QPointF& point) const;
    // Where the value's text is drawn: its layout in the value font, centred on one line, and
    // its glyphs' ink.
    QRectF ValueTextRect() const;

    QSize sizeHint() const override { return {64, 64}; }

Q_SIGNALS:
    void scrolled(int code, int position);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRectF dialRect() const;
    // Whether a point lies on the pointer's dot.
    bool isOnPointer(const QPointF& point) const;
    // The rectangle the paint writes the text in (the text's advance, centred in the dial).
    QRectF valueLayout(const QString& text) const;
    double angleOf(int position) const;
    // A key or wheel step: turns by steps lines (or pages) clockwise (negative: the other way).
    void step(int amount, bool page);
    void moveTo(int position, int code);

    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_line = 1;
    int m_page = 10;
    int m_startAngle = 0;
    bool m_reversed = false;
    bool m_dragging = false;
    // A press on the pointer's dot, not yet dragged the drag distance from m_pressPoint.
    bool m_dragPending = false;
    QPointF m_pressPoint;
    QFont m_valueFont;
    corvanta::COLORREF m_valueColor = 0;
    std::function<QString(int)> m_formatter;
    QString m_valueText;
    bool m_hasValueText = false;
};

// Shows one value on a knob and on the edit beside it: the knob at the value's position, the same
// text in the edit and in the knob's middle. A page shows what the device holds this way (and,
// while the knob turns, what its position would set), so that the two never disagree: the
// position is a converter code, coarser than the value the device holds.
void ShowKnobValue(CKnobCtrl& knob, QLineEdit& edit, int position, const QString& text);
