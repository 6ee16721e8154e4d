#pragma once
// The logic analyzer's section of a document written by hand: the blocks of known settings and a
// known capture, and broken sections. The golden tests of its section reader read each one, and the
// mutation test starts from the broken ones.
#include "la/LaDeviceSetting.h"

#include "kit/testing/SectionBytes.h"

#include <initializer_list>
#include <string>

namespace lasection {

// The trigger states of the settings below, channel 0 first.
constexpr std::initializer_list<int> kStates = {1, 0, 0, 3, 0, 0, 0, 0, 2};

// Settings away from the defaults in both settings blocks, the ones settingsBlocks writes (the caller
// updates the sample mode).
inline void setAwayFromDefaults(LaDeviceSetting& s) {
    s.nSampleRateIndex = 21;
    s.usMemorySizeNumber = 1;
    s.nTriggerSource = 1;
    s.ucEXTTriggerSet = 4;
    s.ucEXTClockEdge = 3;
    s.setExtClockPeriod("20ns");
    s.llTriggerBar = 100;
    s.llTriggerDelay = 3995;
    s.usTriggerCount = 7;
    s.bEnableTriggerOut = 1;
    s.nTriggerOutSignal = 1;
    s.nExtButtonFunction = 2;
    s.fTriggerVoltage = 3.3f;
    s.fUserDefineVoltage = 4.2f;
    s.pTriggerStatus = {1, 0, 0, 3, 0, 0, 0, 0, 2};
}

// The "#TDEVICE" and "#LA" blocks of setAwayFromDefaults, by hand.
inline SectionBytes settingsBlocks(int frequency, int sampleRate, std::initializer_list<int> states, int count = 9) {
    SectionBytes b;
    b.line("#TDEVICE").line("{");
    b.line("#DID").u16(0).line("#DVersion").u16(0).tagInt("#FREQ", frequency).line("#MEM").u16(1);
    b.tagInt("#TRIS", 1).line("#EXTT").u8(4).line("#EXTCE").u8(3).tagText("#EXTCP", "20ns");
    b.line("#TRIB").i64(100).line("#TRID").i64(3995).line("#TRIC").u16(7);
    b.tagInt("#ETO", 1).tagInt("#TOS", 1).tagInt("#EXBT", 2).tagInt("#DCTB", 0).tagInt("#SDSO", 0).line("}");
    b.tagInt("#LA", 1).line("{").tagInt("#LASR", sampleRate);
    b.tagText("#TVL0", "3.300000").tagText("#TVLUD0", "4.200000").tagInt("#PTR", count).line("{");
    for (int s : states)
        b.line("{").line("#LV").u8(static_cast<std::uint8_t>(s)).line("}");
    b.line("}").line("}");
    return b;
}

// The capture: channel 0 high and channel 1 low from -10 ns, channel 1 high from 0, the end at 10.
inline SectionBytes captureBlock() {
    SectionBytes b;
    b.line("#Wave").i64(2).tagText("#WaveT", "10.000000").line("{");
    b.i64(-10).i32(0).u8('1').u8(';').i32(1).u8('0').u8(',');
    b.i64(0).i32(1).u8('1').u8(',');
    b.i64(10).u8(0).line("}");
    return b;
}

// A whole section of the settings and the capture above ("#FREQ" may disagree with "#LASR").
inline std::string wholeSection(int frequency = 21) {
    SectionBytes b;
    b.tagInt("#DEVICE", 0).line("{").text(settingsBlocks(frequency, 21, kStates).s).text(captureBlock().s).line("}");
    return b.s;
}

// Sampling index 40, a trigger-state count of 12 with twelve states (one of them 9), after a comment.
inline std::string valuesOutOfRangeAndExtraStates() {
    SectionBytes b;
    b.tagInt("#DEVICE", 0).line("{").line("// saved by hand");
    b.text(settingsBlocks(25, 40, {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 9}, 12).s).text(captureBlock().s).line("}");
    return b.s;
}

// An oscilloscope's section: the analyzer's blocks and a "#DSO" block.
inline std::string anOscilloscopesSection() {
    SectionBytes b;
    b.tagInt("#DEVICE", 0).line("{").text(settingsBlocks(25, 21, kStates).s);
    b.tagInt("#DSO", 1).line("{").tagInt("#Time_PDIV", 3).line("}").text(captureBlock().s).line("}");
    return b.s;
}

// The whole section with a 2K memory ("#MEM" 0) and the trigger position given, past that memory.
inline std::string aTriggerPositionPastTheMemory(std::int64_t position) {
    std::string s = wholeSection();
    SectionBytes memory, bar;
    memory.u16(0);
    bar.i64(position);
    s.replace(s.find("#MEM\n") + 5, 2, memory.s);
    s.replace(s.find("#TRIB\n") + 6, 8, bar.s);
    return s;
}

// A section cut short in its "#LA" block, before the thresholds.
inline std::string cutBeforeTheThresholds() {
    const std::string whole = wholeSection(25);
    return whole.substr(0, whole.find("#TVL0"));
}

} // namespace lasection
