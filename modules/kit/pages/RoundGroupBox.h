#pragma once
#include "text/ColorRef.h"

#include <QGroupBox>

// A group box of the control pages: its caption sits in a band with rounded top corners across the
// whole width, and a plain frame runs from the band down to the bottom. The children stay where
// they are put (no layout of its own).
class CRoundGroupBox : public QGroupBox {
    Q_OBJECT
public:
    static constexpr corvanta::COLORREF BandColor = 0xFAC8C8;
    static constexpr int CornerRadius = 5;

    explicit CRoundGroupBox(QWidget* parent = nullptr);
    explicit CRoundGroupBox(const QString& title, QWidget* parent = nullptr);
    ~CRoundGroupBox() override;

    // The band's height for the current font: the caption's height plus 4.
    int BandHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
