/*
 * Reads the leading integer of a text the way atoi does, saturating at the int range instead of
 * overflowing.
 */
#include "controls/TextNumber.h"

#include <limits>

namespace corvanta {

int leadingInt(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\v' ||
                     text[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    // The limit is one past INT_MAX so that "-2147483648" negates exactly to INT_MIN. Capping on
    // every digit also keeps value * 10 from overflowing long long. For example, "99999999999"
    // caps at 2147483648 and returns 2147483647, while "-99999999999" returns -2147483648.
    constexpr long long limit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit)
            value = limit;
    }
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(value > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : value);
}

} // namespace corvanta
