/*
 * Ties the client widget's geometry to its bar. Size hints come from the bar. Each resize or move
 * makes the bar recompute the frame margins; a non-empty contents area is also reported to the
 * bar's OnSize.
 */
#include "controls/SizingBarClient.h"

#include "controls/SizingControlBar.h"

namespace corvanta {

SizingBarClient::SizingBarClient(CSizingControlBar* bar) : QWidget(bar), m_bar(bar) {
    setAttribute(Qt::WA_NoSystemBackground);
}

QSize SizingBarClient::sizeHint() const {
    return m_bar->clientContentHint();
}

QSize SizingBarClient::minimumSizeHint() const {
    // Zero, so only the minimum size that the bar's applyConstraints sets on this widget limits
    // it.
    return QSize(0, 0);
}

void SizingBarClient::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Margins are recomputed before contentsRect is read, because recalcNonClient may change them.
    m_bar->recalcNonClient();
    const QRect r = contentsRect();
    if (r.width() > 0 && r.height() > 0)
        m_bar->OnSize(r.width(), r.height());
}

void SizingBarClient::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    m_bar->recalcNonClient();
}

} // namespace corvanta
