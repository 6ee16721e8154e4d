#pragma once
// Sections that the oscilloscope's section reader must not take as they stand, written by hand: the
// golden tests of the reader read each one, and the mutation test starts from them.
#include "kit/testing/SectionBytes.h"

#include <string>

namespace dsosection {

// A mixed-signal instrument's section: it has a logic block.
inline std::string aMixedSignalSection() {
    SectionBytes b;
    b.tagInt("#DEVICE", 0).line("{").line("#TDEVICE").line("{").tagInt("#FREQ", 3).line("}");
    b.tagInt("#LA", 1).line("{").line("}").tagInt("#DSO", 1).line("{").line("}").line("}");
    return b.s;
}

// A section of its own with one analog bus only: the second channel has no bus of its own.
inline std::string oneAnalogBusOnly() {
    SectionBytes b;
    b.tagInt("#DEVICE", 0).line("{").line("#TDEVICE").line("{").line("}");
    b.tagInt("#DSO", 1).line("{").line("}").tagInt("#PROBE", 1).line("{").line("{");
    b.tagInt("#TYP", 2).tagInt("#CLS", 1).tagText("#NAM", "only").tagInt("#IBS", 1).tagInt("#WBS", 0);
    b.line("}").line("}").line("}");
    return b.s;
}

} // namespace dsosection
