/*
 * Draws the property grid's column header and stores its widths. Painting reads each section's
 * caption and alignment from the model, and the press and release handlers keep m_pressed so
 * paintSection can shift the pressed caption. Serialize and Load pass the section widths through
 * the byte streams in the same order.
 */
#include "shell/PropertyListHeader.h"

#include "controls/SystemColors.h"
#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "text/ColorRefQt.h"

#include <QMouseEvent>
#include <QPainter>

#include <vector>

using corvanta::SystemColor;

CPropertyListHeader::CPropertyListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true); // a click sorts nothing: the rows keep their order
    setHighlightSections(false);
    setMinimumSectionSize(1); // the widths the owner gives, also narrow ones
}

CPropertyListHeader::~CPropertyListHeader() = default;

bool CPropertyListHeader::Serialize(corvanta::io::ByteWriter& archive) const {
    const int sections = count();
    bool ok = archive.writeI32(sections);
    for (int i = 0; i < sections; ++i)
        ok = archive.writeI32(sectionSize(i)) && ok;
    return ok;
}

bool CPropertyListHeader::Load(corvanta::io::ByteReader& archive) {
    std::int32_t sections = 0;
    if (!archive.readI32(sections))
        return false;
    // A stored count that differs from the current columns leaves the widths unchanged but still
    // counts as success; the widths after that count are not read.
    if (sections != count())
        return true;
    // All widths are read before any is applied, so a stream that ends early changes no column.
    std::vector<std::int32_t> widths(static_cast<std::size_t>(sections));
    for (std::int32_t& width : widths)
        if (!archive.readI32(width))
            return false;
    for (int i = 0; i < sections; ++i)
        resizeSection(i, std::max(0, widths[static_cast<std::size_t>(i)]));
    return true;
}

void CPropertyListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid())
        return;
    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, corvanta::toQColor(corvanta::systemColor(SystemColor::ButtonFace)));
    // The section's edges, as a header button has them.
    painter->setPen(corvanta::toQColor(corvanta::systemColor(SystemColor::ButtonShadow)));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    QRect text = rect;
    // A quarter of the height stays free at each side: a 20-pixel section keeps 5 pixels on the
    // left and 5 on the right.
    const int margin = rect.height() / 4;
    text.adjust(margin, 0, -margin, 0);
    const bool pressed = logicalIndex == m_pressed;
    if (pressed)
        text.translate(1, 2);
    const Qt::Alignment horizontal =
        Qt::Alignment(model() ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt() : 0) &
        Qt::AlignHorizontal_Mask;
    const QString caption =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString().left(255) : QString();
    painter->setPen(corvanta::toQColor(corvanta::systemColor(SystemColor::ButtonText)));
    painter->setFont(font());
    painter->drawText(text, int(horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(caption, Qt::ElideRight, text.width()));
    painter->restore();
}

void CPropertyListHeader::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
    viewport()->update();
    QHeaderView::mousePressEvent(event);
}

void CPropertyListHeader::mouseReleaseEvent(QMouseEvent* event) {
    m_pressed = -1;
    viewport()->update();
    QHeaderView::mouseReleaseEvent(event);
}
