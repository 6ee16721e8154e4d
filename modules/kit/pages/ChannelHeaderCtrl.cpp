/*
 * A horizontal header drawn in two tiers. The leading sections fill the full height, while channel
 * sections fill only the lower half. paintEvent then draws one band per group of ChannelsPerPod
 * channel sections across the upper half. Section titles come from the model's header data, and
 * pod titles are derived from the section index alone.
 */
#include "kit/pages/ChannelHeaderCtrl.h"

#include "controls/FillGradientRect.h"
#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QAbstractItemModel>
#include <QPainter>

using corvanta::SystemColor;
using corvanta::systemColor;
using corvanta::toQColor;

CChannelHeaderCtrl::CChannelHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setSectionsMovable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setHighlightSections(false);
    setStretchLastSection(false);
    setMinimumSectionSize(8);
}

CChannelHeaderCtrl::~CChannelHeaderCtrl() = default;

QSize CChannelHeaderCtrl::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // Tall enough for two lines: three times the font's height.
    size.setHeight(3 * fontMetrics().height());
    return size;
}

int CChannelHeaderCtrl::PodCount() const {
    const int channels = count() - FirstChannelItem;
    // Rounded up, so a partial pod still gets a band: 10 channels (13 sections) give 2 pods.
    return channels > 0 ? (channels + ChannelsPerPod - 1) / ChannelsPerPod : 0;
}

int CChannelHeaderCtrl::podOf(int logicalIndex) const {
    return logicalIndex < FirstChannelItem ? -1 : (logicalIndex - FirstChannelItem) / ChannelsPerPod;
}

QString CChannelHeaderCtrl::PodTitle(int logicalIndex) const {
    const int pod = podOf(logicalIndex);
    if (pod < 0 || logicalIndex >= count())
        return {};
    // Letters count down from the left. With 2 pods, pod 0 gets QChar(64 + 2 − 0), the "B" of the
    // header's example, and pod 1 gets "A".
    return QStringLiteral("POD %1").arg(QChar(64 + PodCount() - pod));
}

void CChannelHeaderCtrl::drawItem(QPainter& dc, const QRect& r, const QString& title) const {
    // A white-to-FillBottomColor gradient with light top and left edges and dark bottom and right
    // edges gives the item a raised look.
    FillGradientRect(&dc, r, 0xFFFFFF, FillBottomColor, true);
    dc.setPen(toQColor(systemColor(SystemColor::ButtonHighlight)));
    dc.drawLine(r.topLeft(), r.topRight());
    dc.drawLine(r.topLeft(), r.bottomLeft());
    dc.setPen(toQColor(systemColor(SystemColor::ButtonShadow)));
    dc.drawLine(r.bottomLeft(), r.bottomRight());
    dc.drawLine(r.topRight(), r.bottomRight());
    dc.setPen(Qt::black);
    dc.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, title);
}

void CChannelHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid() || model() == nullptr)
        return;
    painter->save();
    painter->setFont(font());
    const QString title = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    QRect r = rect;
    // Channel sections leave their upper half free for the pod band.
    if (logicalIndex >= FirstChannelItem)
        r.setTop(rect.top() + rect.height() / 2);
    drawItem(*painter, r, title);
    painter->restore();
}

void CChannelHeaderCtrl::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    if (count() <= FirstChannelItem)
        return;
    // The pod bands over the upper half of their channel items.
    QPainter dc(viewport());
    dc.setFont(font());
    const int half = height() / 2;
    for (int pod = 0; pod < PodCount(); ++pod) {
        const int first = FirstChannelItem + pod * ChannelsPerPod;
        // The last pod can be short, in which case its band ends at the last section.
        const int last = std::min(count() - 1, first + ChannelsPerPod - 1);
        // Section positions are in viewport coordinates, the same as the painter's, so the bands
        // follow horizontal scrolling.
        const int left = sectionViewportPosition(first);
        const int right = sectionViewportPosition(last) + sectionSize(last) - 1;
        drawItem(dc, QRect(QPoint(left, 0), QPoint(right, half - 1)), PodTitle(first));
    }
}
