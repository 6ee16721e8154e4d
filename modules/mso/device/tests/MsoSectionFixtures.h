#pragma once
// Broken sections of the mixed-signal device written by hand: the golden tests of its section reader
// read each one, and the mutation test starts from them.
#include "device/MsoDeviceSetting.h"
#include "kit/testing/SectionBytes.h"

#include <string>

namespace msosection {

// An oscilloscope's section: its analog block has channel tags, and it has no logic block.
inline std::string anOscilloscopesSection() {
    SectionBytes b;
    b.tagInt("#DEVICE", 0).line("{").line("#TDEVICE").line("{").line("#FREQ").i32(3).line("}");
    b.tagInt("#DSO", 1).line("{").tagInt("#Mux1", 1).line("}");
    b.tagInt("#PROBE", 0).line("{").line("}").line("}");
    return b.s;
}

// Values out of range (sample rate 99, memory 11, a threshold of 7.5 V, a cursor at 0.9, volts per
// division 11), more trigger conditions and cursors than the device has, a comment and an empty
// line before a tag, a clock period that is no time.
inline std::string valuesOutOfRangeAndSurplusEntries() {
    SectionBytes b;
    b.tagInt("#DEVICE", 0).line("{");
    b.line("#TDEVICE").line("{").text("\n// a comment\n").tagInt("#FREQ", 99).line("#MEM").u16(11);
    b.tagInt("#TRIS", 1).line("#EXTCP").text("soon").u8(0).line("}");
    b.tagInt("#LA", 1).line("{").tagText("#TVL0", "7.5").tagText("#TVL1", "-2.000000").tagInt("#PTR", 20).line("{");
    for (int i = 0; i < 20; ++i)
        b.line("{").line("#LV").u8(static_cast<std::uint8_t>(i % 6)).line("}");
    b.line("}").line("}");
    b.tagInt("#DSO", 1).line("{").tagInt("#VCursor", 6).line("{");
    for (int i = 0; i < 6; ++i)
        b.line("{").tagText("#Voltage", i == 1 ? "0.9" : "0.100000").tagInt("#INDEX", i).line("}");
    b.line("}").tagInt("#V_PDIV", 11).tagInt("#Mux", 3).line("}");
    b.line("}");
    return b.s;
}

// Settings away from the defaults in every block of the section (the caller updates the sample mode).
inline void setAwayFromDefaults(MsoDeviceSetting& s) {
    s.TimeBaseMode = 0;
    s.LASampleRateIndex = 20;
    s.MemoryNumber = 1;
    s.TriggerSource = 2;
    s.ExtTriggerCondition = 4;
    s.ExtClockEdge = 3;
    s.ExtClockPeriodText = "25ns";
    s.TriggerBarPos = 1234;
    s.TriggerDelay = 2862;
    s.TriggerCount = 7;
    s.TriggerOutEnable = 1;
    s.ExtButtonFunction = 2;
    s.Threshold[0] = -1.25f;
    s.UserThreshold[1] = 3.5f;
    s.pTriggerConditions[0] = 2;
    s.pTriggerConditions[17] = 5;
    s.ProbeIndex = 2;
    s.RunType = 1;
    s.InputMode = 2;
    s.VoltPerDivIndex = 7;
    s.TimePerDivIndex = 12;
    s.DSOTriggerCondition = 3;
    s.DrawLineMode = 1;
    s.OffsetMovesTrigger = 0;
}

} // namespace msosection
