#include "controls/TextAdvanceCache.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

#include <string>

using corvanta::TextAdvanceCache;

namespace {

// Each text, asked in turn in fonts that differ in one property and again in the first, has the
// width Qt measures for it in the font of that ask, also past the cache's limit.
TEST(TextAdvanceCache, GivesTheWidthOfEachTextInTheFontOfEachAsk) {
    QFont plain;
    plain.setPixelSize(12);
    QFont larger = plain;
    larger.setPixelSize(17);
    QFont bold = plain;
    bold.setBold(true);
    QFont family = plain;
    family.setFamily(plain.family() == QLatin1String("Monospace") ? QStringLiteral("Serif")
                                                                  : QStringLiteral("Monospace"));
    const QString texts[] = {QStringLiteral("All"),     QStringLiteral("netlist.vcd"), QString(),
                             QStringLiteral("12.5 ms"), QStringLiteral("WWW iii"),     QStringLiteral("Frequenz Ä")};
    TextAdvanceCache cache;
    for (int round = 0; round < 2; ++round)
        for (const QFont* font : {&plain, &larger, &plain, &bold, &family, &plain})
            for (const QString& text : texts) {
                SCOPED_TRACE(font->toString().toStdString() + ": \"" + text.toStdString() + "\"");
                EXPECT_EQ(cache.advance(*font, text), QFontMetrics(*font).horizontalAdvance(text));
            }
    // Values that change all the time: past the limit the widths stay right.
    for (int n = 0; n < 3 * TextAdvanceCache::Limit; ++n) {
        const QString text = QString::number(n * 7) + QStringLiteral(" us");
        ASSERT_EQ(cache.advance(plain, text), QFontMetrics(plain).horizontalAdvance(text)) << n;
        ASSERT_EQ(cache.advance(bold, texts[1]), QFontMetrics(bold).horizontalAdvance(texts[1])) << n;
    }
}

} // namespace
