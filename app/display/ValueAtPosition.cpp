#include "ValueAtPosition.h"

#include "SignalNames.h"

#include "kit/SignalLabel.h"
#include "store/ValueChangeStore.h"
#include "text/PatternText.h"

#include <algorithm>

namespace corvanta {

namespace {

constexpr std::size_t kToolTipChars = 79;

// The value records of time record q, limited to what the store holds.
struct Values {
    std::int64_t first = 0;
    std::int64_t end = 0;
};
Values valuesOf(const ValueChangeStore& store, std::int64_t q) {
    Values v{store.FirstValueIndex[q], store.FirstValueIndex[q + 1]};
    v.first = std::clamp<std::int64_t>(v.first, 0, ValueChangeStore::ValueSlots);
    v.end = std::clamp<std::int64_t>(v.end, v.first, ValueChangeStore::ValueSlots);
    return v;
}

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

    // The members of a bus: their sources and their places in the value (-1: not shown).
    const bool bus = label.IsBus != 0;
    std::vector<std::pair<int, int>> members; // source, BitIndex
    if (bus)
        for (const SignalLabel* l : labels)
            if (l && l->IsBusMember && l->pBus == &label)
                members.emplace_back(l->Source, l->BitIndex);
    auto belongs = [&](int source) {
        if (!bus)
            return source == label.Source;
        return std::any_of(members.begin(), members.end(), [source](const auto& m) { return m.first == source; });
    };

    std::int64_t r = s;
    while (r < n && store.ChangeTime[r] <= t)
        ++r;

    std::int64_t next = store.EndTime;
    for (std::int64_t q = r; q < n; ++q) {
        const Values v = valuesOf(store, q);
        bool hit = false;
        for (std::int64_t i = v.first; i < v.end && !hit; ++i)
            hit = belongs(store.ValueSourceId[i]);
        if (hit) {
            next = store.ChangeTime[q];
            break;
        }
    }

    if (!bus) {
        for (std::int64_t q = r - 1; q >= 0; --q) {
            const Values v = valuesOf(store, q);
            for (std::int64_t i = v.end - 1; i >= v.first; --i) {
                if (store.ValueSourceId[i] == label.Source) {
                    out.value = std::string(1, static_cast<char>(store.ValueLevel[i]));
                    out.width = next - store.ChangeTime[q];
                    return out;
                }
            }
        }
        return out;
    }

    const int places = static_cast<int>(members.size());
    std::string bits(static_cast<std::size_t>(places), '\0');
    int filled = 0;
    bool met = false;
    for (std::int64_t q = r - 1; q >= 0 && filled < places; --q) {
        const Values v = valuesOf(store, q);
        for (std::int64_t i = v.end - 1; i >= v.first && filled < places; --i) {
            const int source = store.ValueSourceId[i];
            for (const auto& [memberSource, place] : members) {
                if (memberSource != source)
                    continue;
                if (!met) {
                    met = true;
                    out.width = next - store.ChangeTime[q];
                }
                if (place >= 0 && place < places && bits[static_cast<std::size_t>(place)] == '\0') {
                    bits[static_cast<std::size_t>(place)] = static_cast<char>(store.ValueLevel[i]);
                    ++filled;
                }
            }
        }
    }
    if (places > 0 && filled == places) {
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
