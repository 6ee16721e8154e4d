#pragma once
// A device's label list for the label block's tests, made from a plan of one letter per label.
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"

#include "store/SharedMemControlHandle.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvanta::testing {

// A device's labels, freed with the list.
struct LabelList {
    SharedMemControlHandle block;
    explicit LabelList(int type = 0) { block.DeviceTypeCode = type; }
    ~LabelList() { RemoveAllSignalProbe(&block); }
    std::vector<SignalLabel*>& labels() { return block.SignalLabelArray; }
};

// Builds a list from a plan, one letter per label, named "l" and its list position: 'b' a bus (its
// own parent), 'e' a bus without members (linked to none, as the tree leaves one), 's' a signal,
// '0'..'9' a member of the bus at that list position (the bus may come before or after it). Signals
// and members take the sources 0, 1, 2 ... in list order; a bus's members take the places 0, 1,
// 2 ... among its bits in list order, as the tree numbers them.
inline void build(LabelList& list, std::string_view plan) {
    const SignalLabelDefaults defaults;
    int source = 0;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const std::string name = "l" + std::to_string(i);
        if (plan[i] == 'b' || plan[i] == 'e') {
            SignalLabel* bus = AddBus(&list.block, 1, 0, 2, name, defaults);
            if (plan[i] == 'e')
                bus->pBus = nullptr;
        } else {
            AddSignal(&list.block, 1, 0, 1, name, source++, defaults);
        }
    }
    int places[10] = {};
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (plan[i] >= '0' && plan[i] <= '9') {
            SignalLabel* l = list.labels()[i];
            l->pBus = list.labels()[static_cast<std::size_t>(plan[i] - '0')];
            l->IsBusMember = 1;
            l->FirstBit = l->BitIndex = places[plan[i] - '0']++;
        }
}

} // namespace corvanta::testing
