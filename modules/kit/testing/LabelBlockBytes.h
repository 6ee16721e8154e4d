#pragma once
// The bytes of a label block ("#PROBE") of a document's section, laid out by hand from the labels'
// fields: what the section writers are compared with.
#include "kit/SignalLabel.h"
#include "kit/testing/SectionBytes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sectionbytes {

// One label's block, with the list position of its parent bus given (-1 for none).
inline void label(SectionBytes& b, const SignalLabel& l, std::int32_t parent) {
    b.text("{\n");
    b.tagInt("#INX", l.DeviceIndex).tagInt("#CEN", l.Enable).tagInt("#TYP", l.Type).tagInt("#CLS", l.Class);
    b.tagInt("#ICLSI", l.ClassIndex).tagInt("#IMGI", l.ImageIndex);
    b.text("#NAM\n").text(l.Name).u8(0);
    b.tagInt("#SRC", l.Source);
    b.tagInt("#HHT0", l.RowHeight[0]).i32(l.RowParam[0]);
    b.tagInt("#HHT1", l.RowHeight[1]).i32(l.RowParam[1]);
    b.tagInt("#IBS", l.IsBus).tagInt("#ICD", l.IsBusMember).tagInt("#FWBT", l.FirstBit).tagInt("#WBT", l.BitIndex);
    b.tagInt("#WBS", parent).tagInt("#SEL", l.Selected).tagInt("#FIL", l.Fill).tagInt("#TXT", l.TextMode);
    b.tagInt("#HPI", l.HighPenWidth).tagInt("#LPI", l.LowPenWidth).tagInt("#BPI", l.BusPenWidth);
    b.tagInt("#NPI", l.NPenWidth).tagInt("#ZPI", l.ZPenWidth).tagInt("#UPI", l.UPenWidth);
    b.tagColor("#HCO", l.HighColor).tagColor("#LCO", l.LowColor).tagColor("#BCO", l.BusColor);
    b.tagColor("#NCO", l.NColor).tagColor("#ZCO", l.ZColor).tagColor("#UCO", l.UColor);
    b.tagColor("#TCO", l.TextColor).tagColor("#BKCO", l.BackColor).tagColor("#SCO", l.SelectColor);
    b.tagColor("#BFCO", l.BusFillColor);
    b.text("}\n");
}

// The whole block of a device's labels, each label's parent found by its place in the list.
inline void labels(SectionBytes& b, const std::vector<SignalLabel*>& list) {
    b.tagInt("#PROBE", static_cast<std::int32_t>(list.size())).line("{");
    for (const SignalLabel* l : list) {
        const auto parent = std::find(list.begin(), list.end(), l->pBus);
        label(b, *l, l->pBus && parent != list.end() ? static_cast<std::int32_t>(parent - list.begin()) : -1);
    }
    b.line("}");
}

} // namespace sectionbytes
