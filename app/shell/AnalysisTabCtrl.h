#pragma once
#include "text/ColorRef.h"

#include <QTabBar>

// The page tabs at the bottom edge of the analysis bar, drawn like a spreadsheet's sheet tabs:
// each tab filled green with its text centred at its bottom, the selected one red with the text in
// the selection colours. Its size follows the strip width the bar gives it; it never takes the
// focus.
class CAnalysisTabCtrl : public QTabBar {
    Q_OBJECT
public:
    static constexpr int ControlId = 116;
    static constexpr corvanta::COLORREF TabColour = 0x78C878;         // RGB(120,200,120)
    static constexpr corvanta::COLORREF SelectedTabColour = 0x7878C8; // RGB(200,120,120)
    static constexpr int MaxTextLength = 99;
    static constexpr int MinTabWidth = 50;

    explicit CAnalysisTabCtrl(QWidget* parent = nullptr);

    // The width the bar gives the strip; the height is the bar's bottom strip.
    void SetStripWidth(int width) { m_stripWidth = width; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;

private:
    int m_stripWidth = 120;
};
