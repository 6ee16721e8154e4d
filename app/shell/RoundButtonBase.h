#pragma once
#include "text/ColorRef.h"

#include <QAbstractButton>
#include <QImage>

// What the two rounded hover buttons of the bars share: the hover and focus flags, the memory
// bitmap the rows are drawn into, and the outline: a rounded rectangle filled with the bitmap and
// edged in grey, with an inner edge in the focus colour, the hover colour or white.
class RoundButtonBase : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr corvanta::COLORREF InnerPenColor = 0xFFFFFF;
    static constexpr corvanta::COLORREF OuterPenColor = 0x646464;
    static constexpr corvanta::COLORREF HoverPenColor = 0x0080FF;
    static constexpr corvanta::COLORREF FocusPenColor = 0xFF8000;

    explicit RoundButtonBase(QWidget* parent = nullptr);

    bool isHovered() const { return m_hover; }
    bool lastDrawnFocused() const { return m_focus; }
    // The rows as last drawn (the memory bitmap).
    const QImage& memoryBitmap() const { return m_memory; }
    // The hover state as the mouse-hover and mouse-leave notifications set it.
    void setHovered(bool hover);

protected:
    // Draws the rows into the memory bitmap (filled with the button face before).
    virtual void DrawRows(QPainter& dc, const QRect& rect) = 0;
    // One row of text on a background, in the text colour; inverted while `inverted`.
    void drawTextRow(QPainter& dc, const QRect& row, const QString& text, int alignment, const QColor& textColour,
                     const QColor& background, bool inverted) const;
    int lineHeight() const;
    // The face and the outline over the rows as last drawn, in the whole button.
    void drawOutline(QPainter& dc) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Rows per band of the outline's paint.
    static constexpr int OutlineBandRows = 8;

    void buildMemoryBitmap();

    QImage m_memory;
    bool m_hover = false;
    bool m_focus = false;
};
