#pragma once
// Sections that the oscilloscope's section reader must not take as they stand, written by hand: the
// golden tests of the reader read each one, and the mutation test starts from them.
#include "dso/DsoDeviceSetting.h"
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

// Settings away from the defaults in every block of the section (the caller updates the sample mode).
inline void setAwayFromDefaults(DsoDeviceSetting& s) {
    s.usMemory_Size_Number = 2;
    s.nSel_Trigger_Source = 1;
    s.ucEXT_Trigger_Set = 4;
    s.llTriggerBarPos = 100;
    s.llTriggerDelay = 3996;
    s.usTrigger_Count = 3;
    s.nTime_Per_DIV_Index = 15;
    s.ucOSCO_Trigger_Set = 6;
    s.nDSORunType = 2;
    s.nDSO_BW_Limit = 1;
    s.CH[0].nDSOCHnVoltage_Per_DIV = 4;
    s.CH[1].nDSOCHnProbe_Mux = 1;
    s.CH[1].nDSOCHnInputMode = 2;
}

} // namespace dsosection
