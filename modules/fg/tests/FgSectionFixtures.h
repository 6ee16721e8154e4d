#pragma once
// Sections that the generator's section reader must not take as they stand, written by hand, and
// settings away from the defaults in every block of the section: the golden tests of the reader
// read them, and the mutation test starts from them.
#include "fg/FgDeviceSetting.h"
#include "fg/FgStream.h"
#include "kit/testing/SectionBytes.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace fgsection {

// A "#FREQ" line (the analyzer's), a gate index of 12, a threshold of 9.5 V and 30 trigger states
// where the bus has 24, then an empty capture.
inline std::string valuesOutOfRangeAndSurplusStates() {
    SectionBytes b;
    b.tagInt("#DEVICE", 0).line("{").line("#TDEVICE").line("{").line("#DID").u16(0).tagInt("#FREQ", 25);
    b.line("#MEM").u16(1).line("}");
    b.tagInt("#LA", 1).line("{").tagInt("#LASR", 12).tagText("#TVL0", "9.5").tagText("#TVLUD0", "1.8");
    b.tagInt("#PTR", 30).line("{");
    for (int i = 0; i < 30; ++i)
        b.line("{").line("#LV").u8(static_cast<std::uint8_t>(i % 6)).line("}");
    b.line("}").line("}");
    b.line("#Wave").i64(0).line("#WaveT").text("0.000000").u8(0).line("{").i64(0).u8(0).line("}").line("}");
    return b.s;
}

// The section above cut short inside "#LA", before its trigger states.
inline std::string cutBeforeTheTriggerStates() {
    const std::string whole = valuesOutOfRangeAndSurplusStates();
    return whole.substr(0, whole.find("#PTR"));
}

// An oscilloscope's section: it has an analog block.
inline std::string anOscilloscopesSection() {
    SectionBytes b;
    b.tagInt("#DEVICE", 0).line("{").line("#TDEVICE").line("{").line("#MEM").u16(1).line("}");
    b.tagInt("#DSO", 1).line("{").tagInt("#RunType", 2).line("}").line("}");
    return b.s;
}

// Settings away from the defaults in every block of the section (and a generator setting that no
// document holds).
inline void setAwayFromDefaults(FgDeviceSetting& s) {
    s.usMemorySizeNumber = 1;
    s.nTriggerSource = 1;
    s.ucEXTTriggerSet = 4;
    s.ucEXTClockEdge = 3;
    s.sEXTClockPeriod = "20ns";
    s.llTriggerBar = 100;
    s.llTriggerDelay = 3995;
    s.usTriggerCount = 3;
    s.bEnableTriggerOut = 1;
    s.nTriggerOutSignal = 1;
    s.nExtButtonFunction = 2;
    s.bTimeFrequenceMode = 1;
    s.nFC0GateIndex = 5;
    s.fTriggerVoltage = 3.3f;
    s.fUserDefineVoltage = 2.5f;
    s.pTriggerStatus[0] = 3;
    s.pTriggerStatus[23] = 5;
    s.ulStartWord = 4242; // not in documents
}

// FC0 readings in the store as the stream writes them at 1 Hz: read one a second from time 0; the
// store ends a second after the last.
inline void readingsAtOneHertz(SharedMemControlHandle* h, std::initializer_list<std::int64_t> counts) {
    constexpr std::int64_t second = 1000000000;
    FgStream stream;
    stream.Set_Device_RAM_Size(0);
    stream.InitialFIFOReadSetData(h, 1, 1e9, 0);
    std::int64_t at = 0;
    for (std::int64_t count : counts) {
        stream.appendReading(h, count, at, 1.0, second);
        at += second;
    }
}

} // namespace fgsection
