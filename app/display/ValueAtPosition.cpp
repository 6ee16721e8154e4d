#include "ValueAtPosition.h"

#include "HeldLevels.h"
#include "SignalNames.h"
#include "SourcePlaces.h"

#include "kit/SignalLabel.h"
#include "store/ValueChangeStore.h"
#include "text/PatternText.h"

#include <algorithm>

namespace corvanta {

namespace {

constexpr std::size_t kToolTipChars = 79;

} // namespace

ValueAtTime ValueAtPosition(const ValueChangeStore& store, const std::vector<SignalLabel*>& labels,
                            const SignalLabel& label, std::int64_t t) {
    ValueAtTime out;
    if (label.Class == 1 || label.Type == 2)
        return out;
    const std::int64_t n = store.readableTimeCount();
    if (n <= 0)
        return out;
    const std::int64_t s = std::clamp<std::int64_t>(store.ReadTimeIndex - 1, 0, n - 1);
    if (t < store.ChangeTime[s] || t >= store.EndTime)
        return out;
    out.found = true;

    // The label's sources: its own, or those of a bus's members with their places in the value
    // (-1: not shown).
    const bool bus = label.IsBus != 0;
    std::vector<std::pair<std::int32_t, int>> members; // source, BitIndex
    std::vector<std::int32_t> sources;
    if (bus) {
        members.reserve(labels.size());
        sources.reserve(labels.size());
        for (const SignalLabel* l : labels)
            if (l && l->IsBusMember && l->pBus == &label) {
                members.emplace_back(l->Source, l->BitIndex);
                sources.push_back(l->Source);
            }
    } else {
        sources.push_back(label.Source);
    }
    const SourcePlaces places(std::move(sources));

    // The levels held at t (a record exactly at t counts as before it), each from the record that
    // began it, and the first later record that changes one of them.
    const std::int64_t r = std::upper_bound(store.ChangeTime + s, store.ChangeTime + n, t) - store.ChangeTime;
    HeldLevels held(places.size());
    held.walkBack(store, r - 1, places, HeldLevels::Depth::Began);
    const std::int64_t q = firstChange(store, r, n, places, held.levels());
    const std::int64_t next = q < n ? store.ChangeTime[q] : store.EndTime;

    if (!bus) {
        if (held.size() == 1 && held.known(0)) {
            out.value = std::string(1, static_cast<char>(held.level(0)));
            out.width = next - held.began(0);
        }
        return out;
    }

    // The bus's value began with the latest of its members' levels.
    std::int64_t began = 0;
    if (held.latestBegan(began))
        out.width = next - began;

    const int count = static_cast<int>(members.size());
    std::string bits(static_cast<std::size_t>(count), '\0');
    int filled = 0;
    for (const auto& [source, place] : members) {
        const std::int64_t p = places(source);
        if (place < 0 || place >= count || bits[static_cast<std::size_t>(place)] != '\0' || p < 0 ||
            !held.known(static_cast<std::size_t>(p)))
            continue;
        bits[static_cast<std::size_t>(place)] = static_cast<char>(held.level(static_cast<std::size_t>(p)));
        ++filled;
    }
    if (count > 0 && filled == count) {
        std::string text;
        if (BitsToPatternText(label.TextMode, bits, text))
            out.value = text;
    }
    return out;
}

std::string ValueToolTipText(const std::string& time, const std::string& width, const std::string& value,
                             const std::string& channel) {
    const std::string text = "Time:" + time + "\nWidth:" + width + "\nValue=" + value + "\nChannel:" + channel;
    return Utf8Left(text, kToolTipChars);
}

} // namespace corvanta
