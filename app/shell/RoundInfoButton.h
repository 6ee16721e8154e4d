#pragma once
#include "shell/RoundButtonBase.h"

// The hover button of the device button bar: three rows of text, the top one on a cell colour.
class CRoundInfoButton : public RoundButtonBase {
    Q_OBJECT
public:
    explicit CRoundInfoButton(const QString& caption, QWidget* parent = nullptr);

    // Stores what differs; 1 when anything changed (the caller then repaints), else 0.
    int SetInfo(const QString& topText, const QString& middleText, const QString& bottomText,
                corvanta::COLORREF cellColour);
    const QString& topText() const { return m_top; }
    const QString& middleText() const { return m_middle; }
    const QString& bottomText() const { return m_bottom; }
    corvanta::COLORREF cellColour() const { return m_cellColour; }

protected:
    void DrawRows(QPainter& dc, const QRect& rect) override;

private:
    QString m_top;
    QString m_middle;
    QString m_bottom;
    corvanta::COLORREF m_cellColour = 0xFFFFFF;
};
