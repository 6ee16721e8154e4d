/*
 * Maps each tag of the family's device sections to the kind of value written after it, and reads
 * over one value of a given kind. deviceSectionValueOf finds a tag's kind by a linear search of
 * kTags. skipSectionValue moves the reader past a fixed-width value, or past a text line. A reader
 * that walks over a section calls the first on each tag line and passes its result to the second,
 * so the file lands on the next tag line without loading anything.
 */
#include "DeviceSectionTags.h"

#include "io/ByteReader.h"

#include <string>

namespace corvanta {

namespace {

// One table entry. A string_view tag lets the whole table be constexpr, with no construction at
// startup.
struct TagKind {
    std::string_view tag;
    SectionValue kind;
};

// Every tag the sections of the mixed-signal, oscilloscope, logic-analyzer, generator and file
// modules write. Looked up only by readers that read over a section, a line at a time.
constexpr TagKind kTags[] = {
    {"#BCO", SectionValue::Colour},      {"#BFCO", SectionValue::Colour},    {"#BKCO", SectionValue::Colour},
    {"#BPI", SectionValue::Long},        {"#BWL", SectionValue::Long},       {"#CEN", SectionValue::Long},
    {"#CLS", SectionValue::Long},        {"#DCCTB", SectionValue::Long},     {"#DCTB", SectionValue::Long},
    {"#DEVICE", SectionValue::Long},     {"#DID", SectionValue::Short},      {"#DSO", SectionValue::Long},
    {"#DVersion", SectionValue::Short},  {"#ETO", SectionValue::Long},       {"#EXBT", SectionValue::Long},
    {"#EXTCE", SectionValue::Byte},      {"#EXTCP", SectionValue::Text},     {"#EXTT", SectionValue::Byte},
    {"#FIL", SectionValue::Long},        {"#FREQ", SectionValue::Long},      {"#FWBT", SectionValue::Long},
    {"#HCO", SectionValue::Colour},      {"#HHT0", SectionValue::LongPair},  {"#HHT1", SectionValue::LongPair},
    {"#HPI", SectionValue::Long},        {"#IBS", SectionValue::Long},       {"#ICD", SectionValue::Long},
    {"#ICLSI", SectionValue::Long},      {"#IMGI", SectionValue::Long},      {"#INDEX", SectionValue::Long},
    {"#INX", SectionValue::Long},        {"#InputMode", SectionValue::Long}, {"#InputMode1", SectionValue::Long},
    {"#InputMode2", SectionValue::Long}, {"#LA", SectionValue::Long},        {"#LASR", SectionValue::Long},
    {"#LCO", SectionValue::Colour},      {"#LHC1OV", SectionValue::Long},    {"#LHC1OV1", SectionValue::Long},
    {"#LHC1OV2", SectionValue::Long},    {"#LHVPD", SectionValue::Text},     {"#LHVPD1", SectionValue::Text},
    {"#LHVPD2", SectionValue::Text},     {"#LIN", SectionValue::Long},       {"#LPI", SectionValue::Long},
    {"#LV", SectionValue::Byte},         {"#MEM", SectionValue::Short},      {"#Mux", SectionValue::Long},
    {"#Mux1", SectionValue::Long},       {"#Mux2", SectionValue::Long},      {"#NAM", SectionValue::Text},
    {"#NCO", SectionValue::Colour},      {"#NPI", SectionValue::Long},       {"#NYQ", SectionValue::Long},
    {"#PROBE", SectionValue::Long},      {"#PSIST", SectionValue::Long},     {"#PTR", SectionValue::Long},
    {"#RVoltage", SectionValue::Text},   {"#RunType", SectionValue::Long},   {"#SCO", SectionValue::Colour},
    {"#SDSO", SectionValue::Long},       {"#SEL", SectionValue::Long},       {"#SHL", SectionValue::Long},
    {"#SNAM", SectionValue::Long},       {"#SOFA", SectionValue::Text},      {"#SOFA1", SectionValue::Text},
    {"#SOFA2", SectionValue::Text},      {"#SRC", SectionValue::Long},       {"#TCO", SectionValue::Colour},
    {"#TOS", SectionValue::Long},        {"#TRIB", SectionValue::Int64},     {"#TRIC", SectionValue::Short},
    {"#TRID", SectionValue::Int64},      {"#TRIS", SectionValue::Long},      {"#TVL0", SectionValue::Text},
    {"#TVL1", SectionValue::Text},       {"#TVLUD0", SectionValue::Text},    {"#TVLUD1", SectionValue::Text},
    {"#TXT", SectionValue::Long},        {"#Time_PDIV", SectionValue::Long}, {"#Trigger", SectionValue::Byte},
    {"#UCO", SectionValue::Colour},      {"#UPI", SectionValue::Long},       {"#VCursor", SectionValue::Long},
    {"#V_PDIV", SectionValue::Long},     {"#V_PDIV1", SectionValue::Long},   {"#V_PDIV2", SectionValue::Long},
    {"#Voltage", SectionValue::Text},    {"#WBS", SectionValue::Long},       {"#WBT", SectionValue::Long},
    {"#Wave", SectionValue::Capture},    {"#WaveT", SectionValue::Text},     {"#XPi", SectionValue::Long},
    {"#YPi0", SectionValue::Long},       {"#YPi1", SectionValue::Long},      {"#ZCO", SectionValue::Colour},
    {"#ZPI", SectionValue::Long},
};

} // namespace

// Whole strings are compared, case and all, so "#InputMode" and "#InputMode1" match only
// themselves. Any line not in the table, a brace line included, gives None. The scan is linear
// over the table, once per tag line read.
SectionValue deviceSectionValueOf(std::string_view tag) {
    for (const TagKind& entry : kTags)
        if (entry.tag == tag)
            return entry.kind;
    return SectionValue::None;
}

bool skipSectionValue(io::ByteReader& file, SectionValue kind) {
    switch (kind) {
    // Neither kind moves the reader. A block opener has no value of its own. For Capture, the
    // int64 count and the records that follow are left to the caller.
    case SectionValue::None:
    case SectionValue::Capture:
        return true;
    case SectionValue::Byte:
        return file.skip(1);
    case SectionValue::Short:
        return file.skip(2);
    case SectionValue::Long:
    // Colour is skipped as its full 4 bytes, even though its fourth byte is dropped when it is
    // loaded.
    case SectionValue::Colour:
        return file.skip(4);
    // A LongPair (two 4-byte values) and an Int64 both take 8 bytes.
    case SectionValue::LongPair:
    case SectionValue::Int64:
        return file.skip(8);
    case SectionValue::Text: {
        // The text is read into a local string by readLine and thrown away; readLine's result is
        // what this returns.
        std::string text;
        return file.readLine(text);
    }
    }
    // Reached only for a value outside the enumerators, such as a number cast to SectionValue. It
    // is reported as failure, as if the file had ended.
    return false;
}

} // namespace corvanta
