/*
 * Reads an item's text fields by index, giving a missing field as an empty text or 0, and derives
 * its colour, per-column flags and refusal result from them.
 */
#include "SettingsItem.h"

#include "text/Numbers.h"

#include <algorithm>
#include <limits>

namespace corvanta {

namespace {
// Static lifetime lets field return it by reference for any index out of range.
const std::string kEmpty;
constexpr std::size_t kRowFields = 2;
constexpr std::size_t kCellFields = 6;
} // namespace

const std::string& SettingsItem::field(std::size_t index) const {
    return index < fields.size() ? fields[index] : kEmpty;
}

int SettingsItem::number(std::size_t index) const {
    return text::leadingInt(field(index));
}

COLORREF SettingsItem::color() const {
    return static_cast<COLORREF>(text::leadingInt64(field(17))) & 0x00FFFFFFu;
}

bool SettingsItem::changed(int column) const {
    // Column c's changed flag is field 2 + 6c + 4, so column 1 reads field 12 and column 2 field
    // 18; different reads the field after it.
    return column >= 0 && number(kRowFields + kCellFields * static_cast<std::size_t>(column) + 4) != 0;
}

bool SettingsItem::different(int column) const {
    return column >= 0 && number(kRowFields + kCellFields * static_cast<std::size_t>(column) + 5) != 0;
}

bool SettingsItem::anyChanged() const {
    // Rounds up: 15 fields give (13 + 5) / 6 = 3 cells, the partial cell's missing flags reading
    // 0.
    const std::size_t held =
        fields.size() > kRowFields ? (fields.size() - kRowFields + kCellFields - 1) / kCellFields : 0;
    const std::size_t counted = static_cast<std::size_t>(std::max(columnCount(), 0));
    const std::size_t cells = std::min(held, counted);
    for (std::size_t c = 0; c < cells; ++c)
        if (changed(static_cast<int>(c)))
            return true;
    return false;
}

int SettingsItem::refusal() const {
    const int r = row();
    if (r < 0)
        return 1;
    // The largest int is returned unchanged, since adding 1 would overflow; a negative row gives
    // 1.
    return r < std::numeric_limits<int>::max() ? r + 1 : r;
}

bool SettingsItem::editAgreed() const {
    return (changed(1) && !different(1)) || (changed(2) && !different(2));
}

} // namespace corvanta
