// The painting helpers of the printouts: page numbers, headers and footers.
#include "settings/ViewSettings.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSize>
#include <QString>

namespace {

// Picks the header or the footer text and cuts it to PrintSettings::MaxHeaderFooterChars QChar
// units of the converted QString, so a longer text is shortened rather than refused.
QString headerFooterText(const PrintSettings& print, bool header) {
    const std::string& text = header ? print.headerText : print.footerText;
    return QString::fromStdString(text).left(static_cast<int>(PrintSettings::MaxHeaderFooterChars));
}

// Any nonzero flag counts as on, not only 1.
bool headerFooterOn(const PrintSettings& print, bool header) {
    return (header ? print.header : print.footer) != 0;
}

} // namespace

// The width is the horizontal advance of the page-number text in the painter's current font,
// measured against the painter's device so the printer's resolution applies. (0, 0) when page
// numbers are off lets a caller reserve no room for them.
QSize CViewSettings::GetPageNumberExtent(QPainter& dc, int page) const {
    if (!print.pageNumbers)
        return QSize(0, 0);
    const QFontMetrics metrics(dc.font(), dc.device());
    const QString text = QString::fromStdString(GetPageNumberText(page));
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

// The text goes in a box one line tall starting at top, set at its bottom edge. pageNumberAlign
// picks left or right, and any other value centres it. A right edge left of `left` gives a
// zero-width box instead of a negative one.
void CViewSettings::DrawPageNumber(QPainter& dc, int page, int left, int top, int right) const {
    if (!print.pageNumbers)
        return;
    const QSize extent = GetPageNumberExtent(dc, page);
    int horizontal = Qt::AlignHCenter;
    if (print.pageNumberAlign == PrintSettings::AlignLeft)
        horizontal = Qt::AlignLeft;
    else if (print.pageNumberAlign == PrintSettings::AlignRight)
        horizontal = Qt::AlignRight;
    const QRect box(left, top, std::max(right - left, 0), extent.height());
    dc.drawText(box, horizontal | Qt::AlignBottom | Qt::TextSingleLine,
                QString::fromStdString(GetPageNumberText(page)));
}

QSize CViewSettings::GetHeaderFooterExtent(bool header, QPainter& dc) const {
    if (!headerFooterOn(print, header))
        return QSize(0, 0);
    const QFontMetrics metrics(dc.font(), dc.device());
    return QSize(metrics.horizontalAdvance(headerFooterText(print, header)), metrics.height());
}

// Returns the y just below the drawn line (top plus one line height), or top unchanged when the
// header or footer is off, so a caller can place the next content from the result.
int CViewSettings::DrawHeaderFooter(bool header, QPainter& dc, int left, int top, int right) const {
    if (!headerFooterOn(print, header))
        return top;
    const QSize extent = GetHeaderFooterExtent(header, dc);
    const QRect box(left, top, std::max(right - left, 0), extent.height());
    dc.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, headerFooterText(print, header));
    return top + extent.height();
}
