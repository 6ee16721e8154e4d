/*
 * Measures text advances, keeping the widths of one font until the font changes or the table
 * fills.
 */
#include "controls/TextAdvanceCache.h"

#include <QFontMetrics>

namespace corvanta {

int TextAdvanceCache::advance(const QFont& font, const QString& text) {
    if (!font.isCopyOf(m_font) && font != m_font) {
        m_font = font;
        m_widths.clear();
    }
    if (const auto at = m_widths.constFind(text); at != m_widths.constEnd())
        return at.value();
    // At Limit entries the whole table is dropped before inserting, so it never holds more than
    // Limit widths.
    if (m_widths.size() >= Limit)
        m_widths.clear();
    const int width = QFontMetrics(m_font).horizontalAdvance(text);
    m_widths.insert(text, width);
    return width;
}

} // namespace corvanta
