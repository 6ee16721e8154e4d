#pragma once
#include <QFont>
#include <QHash>
#include <QString>

namespace corvanta {

// The advances of texts in a font (QFontMetrics::horizontalAdvance), each text measured once: a
// measure shapes the whole text, and a bar lays out the same captions again at each change (a tab
// strip at every tab added, a list of entries at every refresh). A change of font forgets every
// width, and so does the cache's limit, so that texts that change all the time (values) cannot
// make it grow without bound.
class TextAdvanceCache {
public:
    static constexpr qsizetype Limit = 256;

    int advance(const QFont& font, const QString& text);

private:
    QFont m_font;
    QHash<QString, int> m_widths;
};

} // namespace corvanta
