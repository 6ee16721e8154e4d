#pragma once
#include <QHeaderView>

namespace corvanta::io {
class ByteReader;
class ByteWriter;
} // namespace corvanta::io

// The column header of the property grid: each section drawn on the button face with its text
// aligned as the column asks, cut with an ellipsis when it does not fit, and a pressed section
// drawn one pixel right and two down. The column widths can be stored and restored.
class CPropertyListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit CPropertyListHeader(QWidget* parent = nullptr);
    ~CPropertyListHeader() override;

    // The number of sections (32-bit), then each width (32-bit).
    bool Serialize(corvanta::io::ByteWriter& archive) const;
    // Reads what Serialize wrote; the widths are taken only when the count equals the number of
    // sections. False when the stream ended early.
    bool Load(corvanta::io::ByteReader& archive);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_pressed = -1; // the section under a held button
};
