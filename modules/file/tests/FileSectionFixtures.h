#pragma once
// Broken file-device sections written by hand: the golden tests of the section reader read each one,
// and the mutation test starts from them.
#include "kit/testing/SectionBytes.h"

#include <string>

namespace filesection {

// Comment lines, a colour with a fourth byte, names ended by CR LF and by a zero byte, an unknown tag.
inline std::string commentsAndOddNames() {
    SectionBytes b;
    b.text("#DEVICE\n").i32(0).text("// saved by hand\n{\n#PROBE\n").i32(2).text("{\n");
    b.text("{\n// a comment line\n#NAM\nfirst\r\n#HCO\n").i32(std::int32_t(0xFF123456)).text("#SRC\n").i32(0);
    b.text("#UNKNOWN\n}\n");
    b.text("{\n#NAM\nsecond").u8(0).text("#SRC\n").i32(1).text("}\n");
    b.text("}\n#Wave\n").i64(1).text("#WaveT\n12.5").u8(0).text("{\n");
    b.i64(3).i32(1).u8('1').u8(',').i64(8).u8(0).text("}\n}\n");
    return b.s;
}

// A kind, class, value-text mode, picture and parent out of range, a time base that is no number, a
// time that goes backwards.
inline std::string valuesOutOfRange() {
    SectionBytes b;
    b.text("#DEVICE\n").i32(0).text("{\n#PROBE\n").i32(1).text("{\n{\n");
    b.tagInt("#TYP", 7).tagInt("#CLS", -1).tagInt("#TXT", 9).tagInt("#IMGI", -3).tagInt("#WBS", 55).tagInt("#SRC", 0);
    b.text("}\n}\n#Wave\n").i64(3).text("#WaveT\nabc").u8(0).text("{\n");
    b.i64(10).i32(0).u8('1').u8(',').i64(5).i32(0).u8('0').u8(',').i64(20).i32(0).u8('1').u8(',');
    b.i64(30).u8(0).text("}\n}\n");
    return b.s;
}

// Row heights of labels no view can lay out (beyond what a settings text may set, or below 0),
// beside ones that can.
inline std::string rowHeightsOutOfRange() {
    SectionBytes b;
    b.text("#DEVICE\n").i32(0).text("{\n#PROBE\n").i32(3).text("{\n");
    b.text("{\n#NAM\ntall").u8(0).tagInt("#SRC", 0).tagInt("#HHT0", 2147483647).i32(5).tagInt("#HHT1", 30).i32(6);
    b.text("}\n");
    b.text("{\n#NAM\nnegative").u8(0).tagInt("#SRC", 1).tagInt("#HHT0", 40).i32(7).tagInt("#HHT1", -8).i32(8);
    b.text("}\n");
    b.text("{\n#NAM\nlimits").u8(0).tagInt("#SRC", 2).tagInt("#HHT0", 0).i32(9).tagInt("#HHT1", 10000).i32(1);
    b.text("}\n}\n");
    b.text("#Wave\n").i64(0).text("#WaveT\n0").u8(0).text("{\n").i64(0).u8(0).text("}\n}\n");
    return b.s;
}

// Label 1 names the plain signal 0 as its bus, label 2 the bus 3, which comes after it.
inline std::string parentsThatAreNoBus() {
    SectionBytes b;
    b.text("#DEVICE\n").i32(0).text("{\n#PROBE\n").i32(4).text("{\n");
    b.text("{\n#NAM\nplain").u8(0).tagInt("#SRC", 0).tagInt("#WBS", -1).text("}\n");
    b.text("{\n#NAM\norphan").u8(0).tagInt("#SRC", 1).tagInt("#ICD", 1).tagInt("#WBS", 0).text("}\n");
    b.text("{\n#NAM\nbit").u8(0).tagInt("#SRC", 2).tagInt("#ICD", 1).tagInt("#WBT", 0).tagInt("#FWBT", 0);
    b.tagInt("#WBS", 3).text("}\n");
    b.text("{\n#NAM\nbus").u8(0).tagInt("#IBS", 1).tagInt("#WBS", 3).text("}\n}\n");
    b.text("#Wave\n").i64(0).text("#WaveT\n0").u8(0).text("{\n").i64(0).u8(0).text("}\n}\n");
    return b.s;
}

// Two labels where the count says one.
inline std::string labelsBeyondTheCount() {
    SectionBytes b;
    b.text("#DEVICE\n").i32(0).text("{\n#PROBE\n").i32(1).text("{\n");
    b.text("{\n#NAM\na").u8(0).text("}\n{\n#NAM\nb").u8(0).text("}\n}\n");
    b.text("#Wave\n").i64(0).text("#WaveT\n0").u8(0).text("{\n").i64(0).u8(0).text("}\n}\n");
    return b.s;
}

// The section of an instrument ("#TDEVICE"), not of a file device.
inline std::string anotherDevicesSection() {
    SectionBytes b;
    b.text("#DEVICE\n").i32(0).text("{\n#TDEVICE\n{\n#DID\n").i32(7).text("}\n#PROBE\n").i32(1).text("{\n{\n}\n}\n");
    return b.s;
}

} // namespace filesection
