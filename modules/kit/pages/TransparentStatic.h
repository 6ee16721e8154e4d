#pragma once
#include <QLabel>

// A label of the control pages drawn over whatever lies behind it: its text on one line, in its
// own font, vertically centred and left-aligned, with no background.
class CTransparentStatic : public QLabel {
    Q_OBJECT
public:
    explicit CTransparentStatic(QWidget* parent = nullptr);
    explicit CTransparentStatic(const QString& text, QWidget* parent = nullptr);
    ~CTransparentStatic() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
