// One damaged entry in a device's section of a document the program saved: a capture's end entry,
// its first record's time (alone or beside a cut), a signal's source id, a change's source id, a
// capture's count beside a cut, a separator between a capture's changes, the zero byte ending a
// name. The entry's damage costs the entry alone: every record and label whose bytes are whole
// stays, the report names the device once with what was lost (in numbers that match), no signal is
// left without its source untold, no message says the file ends where it does not, every other
// device saves again byte for byte (the damaged one too where the damaged byte was framing), and
// what is saved then opens clean.
#include "SavedDocumentTestSupport.h"

#include <functional>
#include <map>

using namespace doctest;

namespace {

// The capture's time base as the document holds it: the instruments' captures were made with a
// sample step of 10 ns; a file device's recording has none, so its step is one time unit.
std::int64_t stepOf(std::size_t device) {
    return device == kFileDevice ? 1 : 10;
}

// The first record from `from` on that holds two changes or more.
std::size_t recordWithChanges(const SavedDocumentTest& t, std::size_t d, std::size_t from) {
    while (t.originalRecords[d][from].changes.size() < 2)
        ++from;
    return from;
}

// The device's first bus label.
std::size_t firstBus(const SavedDocumentTest& t, std::size_t d) {
    std::size_t bus = 0;
    while (!t.originalLabels[d][bus].fields[11])
        ++bus;
    return bus;
}

} // namespace

TEST_F(SavedDocumentTest, EachDamagedEntryCostsOnlyItself) {
    makeInstruments();
    // The instruments carry the ids their kinds are searched by, as found ones do: the device list
    // names each device's kind by its ids (a file device by its zero identity) as well as by its type.
    for (std::size_t d = 0; d < kDevices; ++d) {
        SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
        if (const DeviceModuleKind* kind = CKivaroApp::instance().moduleKinds().find(h->DeviceTypeCode);
            kind && kind->instrument) {
            h->USB_ALL_ID.VendorId = kind->vendorId;
            h->USB_ALL_ID.ProductId = kind->productId;
        }
    }
    original = savedNow();
    constexpr std::int64_t kLastTime = kFirstTime + (kCaptureRecords - 1) * kTimeStep; // 9,120 ns
    // What the expectations below stand on: the saved captures and their time bases.
    for (std::size_t d = 0; d < kDevices; ++d) {
        ASSERT_EQ(originalRecords[d].size(), static_cast<std::size_t>(kCaptureRecords)) << kNames[d];
        ASSERT_EQ(originalRecords[d].back().time, kLastTime) << kNames[d];
        const std::size_t base = nthIn(original, d, "#WaveT\n", 0) + 7;
        ASSERT_EQ(original.substr(base, original.find('\0', base) - base), d == kFileDevice ? "0.000000" : "10.000000")
            << kNames[d];
    }
    const std::string lastPlusStep[] = {"9130", "9130", "9130", "9130", "9121"};
    constexpr std::size_t kCut = 60; // a record before time 0: -5,200 ns
    constexpr std::int64_t kCutAfter = kFirstTime + static_cast<std::int64_t>(kCut - 1) * kTimeStep;

    struct Expect {
        std::vector<RecordSpec> records; // the capture read
        std::int64_t endTime;            // where it ends
        std::string told;                // the line of the report on the device (after its name)
        std::vector<LabelView> labels;   // the labels read
        std::string alsoTold = {};       // a second line on the device, when the damage is told beside another
        bool framing = false;            // the damaged byte frames values: the section saves again as it was
        bool deviceListAsSaved = false;  // the device list saves again as it was
        bool toldAgain = false;          // saved again, the document holds what was told: it is told again
    };
    // bounded: the instruments that capture into memory
    enum Applies { Every, Instruments, Bounded, FileDevice };
    struct Damage {
        const char* name;
        Applies applies;
        std::function<Expect(SavedDocumentTest&, std::string&, std::size_t)> apply;
    };
    auto endEntryAt = [](const SavedDocumentTest& t, std::size_t d) { return t.recordAt(d, kCaptureRecords); };
    auto endDamaged = [&](const SavedDocumentTest& t, std::size_t d) {
        const std::int64_t end = kLastTime + stepOf(d);
        return Expect{t.originalRecords[d], end,
                      "the end of its capture was damaged; every record was kept, and the capture now ends at " +
                          lastPlusStep[d] + " ns, one step after its last record.",
                      t.originalLabels[d]};
    };
    auto firstTimeDamaged = [](const SavedDocumentTest& t, std::size_t d) {
        std::vector<RecordSpec> records(t.originalRecords[d].begin() + 1, t.originalRecords[d].end());
        records.front() = startingLevelsAt(t.originalRecords[d][0], t.originalRecords[d][1]);
        return Expect{records, kEndTime,
                      "the first record of its capture had a damaged time and was taken out; its levels (the "
                      "starting level of every signal) were kept, and the capture starts at " +
                          std::to_string(kFirstTime + kTimeStep) + " ns.",
                      t.originalLabels[d]};
    };
    auto offSource = [](const SavedDocumentTest& t, std::size_t d, std::size_t l) {
        std::vector<LabelView> labels = t.originalLabels[d];
        labels[l].fields[6] = -1;
        return Expect{t.originalRecords[d], kEndTime,
                      t.originalLabels[d][l].name +
                          " was taken off its source (its source id was damaged); it shows no changes.",
                      labels};
    };
    auto separatorRepaired = [](const SavedDocumentTest& t, std::size_t d) {
        return Expect{t.originalRecords[d],
                      kEndTime,
                      "a separator between the changes of its capture was damaged; it was read as the separator "
                      "the bytes after it call for, and no change was lost.",
                      t.originalLabels[d],
                      {},
                      true};
    };
    // The separator at `at` of record r turned into the other one, where the bytes after it fit only
    // the one saved.
    auto separatorTurned = [&](SavedDocumentTest& t, std::string& b, std::size_t d, std::size_t r, std::size_t at,
                               char into) {
        EXPECT_EQ(b[at], into == ',' ? ';' : ',');
        std::vector<long long> sources;
        for (const LabelView& l : t.originalLabels[d])
            sources.push_back(l.fields[6]);
        EXPECT_TRUE(onlyOneSeparatorFits(b, at, t.originalRecords[d][r].time, sources, kSourcesOf[d], into));
        b[at] = into;
        return separatorRepaired(t, d);
    };
    // Lines framing the section, damaged and read past: the section saves again as it was.
    auto framingDamaged = [](const SavedDocumentTest& t, std::size_t d, int lines) {
        return Expect{t.originalRecords[d],
                      kEndTime,
                      lines == 1 ? "a line that frames its section or one of its blocks (a tag, a line end, a brace) "
                                   "was damaged; what it frames was read all the same."
                                 : std::to_string(lines) +
                                       " lines that frame its section or its blocks (tags, line ends, braces) were "
                                       "damaged; what they frame was read all the same.",
                      t.originalLabels[d],
                      {},
                      true};
    };
    auto nameEndDamaged = [](const SavedDocumentTest& t, std::size_t d, std::size_t l) {
        return Expect{t.originalRecords[d],
                      kEndTime,
                      "the name of " + t.originalLabels[d][l].name +
                          " was damaged (the byte that ends it); the name and everything after it were read all "
                          "the same.",
                      t.originalLabels[d],
                      {},
                      true};
    };
    // Record r's first change turned to the source given: a source the device cannot have, so the
    // change alone is taken out.
    auto changeSourceDamaged = [](SavedDocumentTest& t, std::string& b, std::size_t d, std::int32_t source) {
        const std::size_t r = recordWithChanges(t, d, kCut);
        putI32(b, t.recordAt(d, r) + 8, source);
        std::vector<RecordSpec> records = t.originalRecords[d];
        records[r].changes.erase(records[r].changes.begin());
        return Expect{records, kEndTime, "1 value of its section was out of range or damaged and was skipped.",
                      t.originalLabels[d]};
    };
    // One bit of a label's bus flag flipped: the flag is taken from the bus links, and told.
    auto flagFlipped = [](const SavedDocumentTest& t, std::string& b, std::size_t d, const char* tag, std::size_t l) {
        b[nthIn(b, d, tag, static_cast<int>(l)) + 5] ^= 0x01;
        return Expect{t.originalRecords[d], kEndTime, "1 value of its section was out of range or damaged and was skipped.",
                      t.originalLabels[d]};
    };
    const Damage damages[] = {
        {"an end entry moved back inside the capture", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             putI64(b, endEntryAt(t, d), -40);
             return endDamaged(t, d);
         }},
        {"an end entry moved back before the last record only", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             // One record past the end: the end lies off the records' grid of 80 ns, the record on
             // it, so the end is what was damaged.
             putI64(b, endEntryAt(t, d), kLastTime - 40);
             return endDamaged(t, d);
         }},
        {"the last record's time flipped past the end", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             // 9,120 becomes 10,144: off the records' grid, the end on it: the record goes alone.
             b[t.recordAt(d, kCaptureRecords - 1) + 1] ^= 0x04;
             std::vector<RecordSpec> records = t.originalRecords[d];
             records.pop_back();
             return Expect{records, kEndTime,
                           "1 record of its capture had a damaged time and was taken out, after " +
                               std::to_string(kLastTime - kTimeStep) + " ns",
                           t.originalLabels[d]};
         }},
        {"an end entry flipped far ahead (one byte)", Bounded,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[endEntryAt(t, d) + 5] ^= 0x01; // 9,200 becomes 1,099,511,636,976
             return endDamaged(t, d);
         }},
        {"the first record's time flipped far back (one byte)", Bounded,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[t.recordAt(d, 0) + 5] ^= 0x01; // -10,000 becomes -1,099,511,637,776
             return firstTimeDamaged(t, d);
         }},
        {"the first record's time moved forward past the second", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             putI64(b, t.recordAt(d, 0), kFirstTime + kTimeStep + kTimeStep / 2);
             return firstTimeDamaged(t, d);
         }},
        {"a #SRC value flipped past every label a device carries", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t l = t.firstSignal(d);
             b[nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 5 + 2] ^= 0x04; // + 262,144
             return offSource(t, d, l);
         }},
        {"a #SRC value flipped past the instrument's sources", Instruments,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t l = t.firstSignal(d);
             b[nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 5 + 1] ^= static_cast<char>(0xCE); // + 52,736
             return offSource(t, d, l);
         }},
        {"a #SRC value one past the highest source of the instrument's own signals", Instruments,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             long long highest = -1;
             for (const LabelView& label : t.originalLabels[d])
                 highest = std::max(highest, label.fields[6]);
             const std::size_t l = t.firstSignal(d);
             putI32(b, nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 5, static_cast<std::int32_t>(highest + 1));
             return offSource(t, d, l);
         }},
        {"a bus's #SRC value flipped (a bus has none)", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[nthIn(b, d, "#SRC\n", static_cast<int>(firstBus(t, d))) + 5 + 2] ^= 0x04;
             return Expect{t.originalRecords[d], kEndTime,
                           "1 value of its section was out of range or damaged and was skipped.", t.originalLabels[d]};
         }},
        {"a ';' between two changes damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t r = recordWithChanges(t, d, kCut);
             EXPECT_EQ(b[t.recordAt(d, r) + 8 + 5], ';');
             b[t.recordAt(d, r) + 8 + 5] = 'X';
             return separatorRepaired(t, d);
         }},
        {"a ';' between two changes flipped by one bit", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[t.recordAt(d, recordWithChanges(t, d, 1)) + 8 + 5] ^= 0x01;
             return separatorRepaired(t, d);
         }},
        {"the ',' ending a record damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t next = t.recordAt(d, kCut + 1);
             EXPECT_EQ(b[next - 1], ',');
             b[next - 1] = 'X';
             return separatorRepaired(t, d);
         }},
        {"the ',' ending the last record damaged (the end entry follows)", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[endEntryAt(t, d) - 1] ^= 0x10;
             return separatorRepaired(t, d);
         }},
        {"a ';' turned into ','", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t r = recordWithChanges(t, d, kCut);
             return separatorTurned(t, b, d, r, t.recordAt(d, r) + 8 + 5, ',');
         }},
        {"a ';' turned into ',' before its record's last change", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             // The first record holds every source; its last change is followed by the next record.
             return separatorTurned(t, b, d, 0, t.recordAt(d, 1) - 1 - 6, ',');
         }},
        {"a record's ',' turned into ';'", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             return separatorTurned(t, b, d, kCut, t.recordAt(d, kCut + 1) - 1, ';');
         }},
        {"the last record's ',' turned into ';' (the end entry follows)", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             return separatorTurned(t, b, d, kCaptureRecords - 1, endEntryAt(t, d) - 1, ';');
         }},
        {"the zero byte ending a signal's name damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t l = t.firstSignal(d);
             const std::size_t end =
                 nthIn(b, d, "#NAM\n", static_cast<int>(l)) + 5 + t.originalLabels[d][l].name.size();
             EXPECT_EQ(b[end], '\0');
             b[end] = 'X';
             return nameEndDamaged(t, d, l);
         }},
        {"the zero byte ending a bit's name damaged into a carriage return", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t l = t.firstBusBit(d);
             b[nthIn(b, d, "#NAM\n", static_cast<int>(l)) + 5 + t.originalLabels[d][l].name.size()] = '\r';
             return nameEndDamaged(t, d, l);
         }},
        {"the first record's time flipped far back, the capture cut by a lost byte", Bounded,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[t.recordAt(d, 0) + 7] ^= 0x2D; // -10,000 becomes -3,242,591,731,706,767,120
             b.erase(t.recordAt(d, kCut) + 3, 1);
             std::vector<RecordSpec> records(t.originalRecords[d].begin() + 1, t.originalRecords[d].begin() + kCut);
             records.front() = startingLevelsAt(t.originalRecords[d][0], t.originalRecords[d][1]);
             return Expect{records, kCutAfter,
                           "its section is damaged after " + std::to_string(kCutAfter) +
                               " ns; what was read before the damage is shown, and the " +
                               std::to_string(kCaptureRecords - kCut) + " records after it were lost.",
                           t.originalLabels[d],
                           "the first record of its capture had a damaged time and was taken out; its levels (the "
                           "starting level of every signal) were kept, and the capture starts at " +
                               std::to_string(kFirstTime + kTimeStep) + " ns."};
         }},
        {"a file device's #SRC value past its labels", FileDevice,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t l = t.firstSignal(d);
             putI32(b, nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 5, 52743);
             return offSource(t, d, l);
         }},
        {"a file device's #SRC value at its label count", FileDevice,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t l = t.firstBusBit(d);
             putI32(b, nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 5,
                    static_cast<std::int32_t>(t.originalLabels[d].size()));
             return offSource(t, d, l);
         }},
        {"a file device's #SRC value at its bit count (its bus has no source)", FileDevice,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t l = t.firstSignal(d);
             putI32(b, nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 5, kSourcesOf[d]);
             return offSource(t, d, l);
         }},
        {"a file device's #SRC value turned into another's (an alias, as a file may declare)", FileDevice,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             // Its own source's changes are still in the capture: no signal shows them.
             const std::size_t l = t.firstBusBit(d);
             putI32(b, nthIn(b, d, "#SRC\n", static_cast<int>(l)) + 5, 0);
             std::vector<LabelView> labels = t.originalLabels[d];
             labels[l].fields[6] = 0;
             Expect told{t.originalRecords[d], kEndTime,
                         "the changes of 1 source are kept, but no signal shows them (a source id was damaged).",
                         labels};
             told.toldAgain = true;
             return told;
         }},
        {"a label's opening line and its owner's tag damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             // The third label's "{" and "#INX": the label is read from the tag after them, and
             // every label after it too.
             const std::size_t head = nthIn(b, d, "{\n#INX\n", 2);
             b[head] = 'z';
             b[head + 4] = 'J';
             return Expect{t.originalRecords[d], kEndTime,
                           "1 value of its section was out of range or damaged and was skipped.", t.originalLabels[d]};
         }},
        // A pod's bit (an instrument's) or a recording's bus bit keeps its bus, and a bus stays one.
        {"a bus member's #IBS flag set", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             return flagFlipped(t, b, d, "#IBS\n", t.firstBusBit(d));
         }},
        {"a bus member's #ICD flag cleared", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             return flagFlipped(t, b, d, "#ICD\n", t.firstBusBit(d));
         }},
        {"a bus's #IBS flag cleared", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             return flagFlipped(t, b, d, "#IBS\n", firstBus(t, d));
         }},
        {"a change's source flipped far past the device's sources", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) { return changeSourceDamaged(t, b, d, 52743); }},
        {"a change's source one past the device's sources", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             return changeSourceDamaged(t, b, d, kSourcesOf[d]);
         }},
        {"a ';' damaged beside a change's source past the device's sources", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             // The separator costs nothing, but the capture lost a change: it is not told as
             // having cost none.
             b[t.recordAt(d, recordWithChanges(t, d, kCut + 10)) + 8 + 5] = 'X';
             return changeSourceDamaged(t, b, d, 52743);
         }},
        // Two bytes of the section's head: its "#DEVICE" line and its "{" line. Where the section
        // before it stopped, the head is read with its block's head after it.
        {"the 'D' of #DEVICE and its '{' damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t head = sectionStarts(b).at(d);
             b[head + 1] = 'X';
             b[head + 12] = 'X';
             return framingDamaged(t, d, 2);
         }},
        {"the 'D' of #DEVICE and the line end after its '{' damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             const std::size_t head = sectionStarts(b).at(d);
             b[head + 1] ^= 0x01;
             b[head + 13] ^= 0x10;
             return framingDamaged(t, d, 2);
         }},
        {"a count flipped far beside a cut (a byte lost)", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[captureOf(b, d).count + 5] ^= static_cast<char>(0xC4); // 240 becomes 215,504,279,044,336
             b.erase(t.recordAt(d, kCut) + 3, 1);
             const std::vector<RecordSpec> records(t.originalRecords[d].begin(), t.originalRecords[d].begin() + kCut);
             return Expect{records, kCutAfter,
                           "its section is damaged after " + std::to_string(kCutAfter) +
                               " ns; what was read before the damage is shown, and the records after it were lost. "
                               "The count of its capture's records is damaged too, so how many were lost cannot be "
                               "told.",
                           t.originalLabels[d]};
         }},
    };
    // A device's entry in the device list: its type or an id damaged, the device is the kind it was,
    // reads its own section whole, and the list saves again as it was.
    auto entryFieldAt = [](const std::string& b, std::size_t d, const std::string& tag) {
        std::size_t at = b.find("#HDEVICE\n");
        for (std::size_t i = 0; i <= d; ++i)
            at = b.find(tag, at + 1);
        return at + tag.size();
    };
    auto entryDamaged = [](const SavedDocumentTest& t, std::size_t d, const std::string& told) {
        return Expect{t.originalRecords[d], kEndTime, told, t.originalLabels[d], {}, true, true};
    };
    const std::string typeTaken =
        "its device type in the device list was damaged; the type its USB identity and its section name was taken.";
    const std::string identityLost =
        "its serial number or its EEPROM index in the device list was damaged and could not be read; it was set to 0.";
    const std::string idsTaken = "its USB identity in the device list was damaged (its vendor or product id); the "
                                 "ids of its device type were taken.";
    auto typeTurned = [&](std::int32_t by) {
        return [&, by](SavedDocumentTest& t, std::string& b, std::size_t d) {
            // Into another kind's type code: the one `by` places on among the five.
            const std::size_t at = entryFieldAt(b, d, "#SID\n");
            std::int32_t type = 0;
            std::memcpy(&type, b.data() + at, sizeof type);
            putI32(b, at, (type - 1 + by) % 5 + 1);
            return entryDamaged(t, d, typeTaken);
        };
    };
    // One byte of an entry's field flipped by the mask; told (after the device's name) as given.
    auto fieldByteFlipped = [&](const char* tag, std::size_t byte, char mask, const std::string& told) {
        return [&, tag, byte, mask, told](SavedDocumentTest& t, std::string& b, std::size_t d) {
            b[entryFieldAt(b, d, tag) + byte] ^= mask;
            return entryDamaged(t, d, told);
        };
    };
    const Damage deviceListDamages[] = {
        {"the type's low byte flipped past the kinds (an analyzer's 4 into 43)", Every,
         fieldByteFlipped("#SID\n", 0, 0x2F, typeTaken)},
        {"the type's high byte flipped (a negative type)", Every,
         fieldByteFlipped("#SID\n", 3, static_cast<char>(0x80), typeTaken)},
        {"the type turned into the next kind's", Every, typeTurned(1)},
        {"the type turned into the kind's two on", Every, typeTurned(2)},
        {"the type turned into the kind's three on", Every, typeTurned(3)},
        {"the type turned into the kind's before", Every, typeTurned(4)},
        {"the product id's low byte flipped", Instruments, fieldByteFlipped("#U_PID\n", 0, 0x01, idsTaken)},
        {"the vendor id's high byte flipped", Instruments, fieldByteFlipped("#U_VID\n", 1, 0x40, idsTaken)},
        // The mixed-signal instrument's 0x3700 and the oscilloscope's 0x5300 differ in one byte; their
        // sections tell them apart. Each other instrument's turns into no kind's.
        {"the product id's high byte turned into the other scope's", Instruments,
         fieldByteFlipped("#U_PID\n", 1, 0x37 ^ 0x53, idsTaken)},
        {"the file device's vendor id flipped (a file device has no identity of its own)", FileDevice,
         fieldByteFlipped("#U_VID\n", 0, 0x56, "")},
        // A damaged byte of the name's tag or of its end is read past: the name is the text before
        // the entry's next tag, and nothing is lost.
        {"a letter of #NAME damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[entryFieldAt(b, d, "#NAME\n") - 3] = 'X';
             return entryDamaged(t, d, "");
         }},
        {"the line end of #NAME damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[entryFieldAt(b, d, "#NAME\n") - 1] ^= 0x10;
             return entryDamaged(t, d, "");
         }},
        {"the zero byte ending a device's name damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[entryFieldAt(b, d, "#NAME\n") + std::strlen(kNames[d])] ^= 0x20;
             return entryDamaged(t, d, "");
         }},
        // The type's value is lost with its tag: it is taken from the ids and the section.
        {"a letter of #SID damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[entryFieldAt(b, d, "#SID\n") - 3] ^= 0x01;
             return entryDamaged(t, d, typeTaken);
         }},
        // Nothing else holds the serial or the EEPROM index: lost with its tag, it is told.
        {"a letter of #U_SID damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[entryFieldAt(b, d, "#U_SID\n") - 2] ^= 0x01;
             Expect expect = entryDamaged(t, d, identityLost);
             expect.deviceListAsSaved = false; // the serial is saved as read: 0
             return expect;
         }},
        {"the line end of #U_EEP damaged", Every,
         [&](SavedDocumentTest& t, std::string& b, std::size_t d) {
             b[entryFieldAt(b, d, "#U_EEP\n") - 1] = 'X';
             return entryDamaged(t, d, identityLost);
         }},
    };
    std::vector<const Damage*> allDamages;
    for (const Damage& damage : damages)
        allDamages.push_back(&damage);
    for (const Damage& damage : deviceListDamages)
        allDamages.push_back(&damage);
    for (std::size_t damaged = 0; damaged < kDevices; ++damaged) {
        for (const Damage* each : allDamages) {
            const Damage& damage = *each;
            const bool instrument = damaged != kFileDevice;
            if ((damage.applies == Instruments && !instrument) ||
                (damage.applies == Bounded && (!instrument || damaged == kGenerator)) ||
                (damage.applies == FileDevice && instrument))
                continue;
            SCOPED_TRACE(std::string(kNames[damaged]) + ", " + damage.name);
            std::string bytes = original;
            const Expect expect = damage.apply(*this, bytes, damaged);
            const DocumentReport report = open(bytes);
            ASSERT_TRUE(report.succeeded());
            ASSERT_EQ(report.devices.devices.size(), kDevices);
            const std::string message = described(report);
            EXPECT_EQ(message.find("the file ends"), std::string::npos) << message;
            expectOthersOpenedWhole(report, message, damaged);
            const std::string name = kNames[damaged];
            {
                // One line tells the device's loss, and it is the one expected (two, when the damage is
                // told beside another); a damage that cannot be told from what a file holds, none.
                const SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(damaged));
                if (expect.told.empty()) {
                    EXPECT_FALSE(report.hasWarnings()) << message;
                } else {
                    for (const std::string& told : {expect.told, expect.alsoTold}) {
                        const std::string line = "- " + name + ": " + told;
                        if (!told.empty())
                            EXPECT_NE(message.find(line), std::string::npos) << line << "\n" << message;
                    }
                    std::size_t named = 0;
                    for (std::size_t at = message.find("- " + name + ": "); at != std::string::npos;
                         at = message.find("- " + name + ": ", at + 1))
                        ++named;
                    EXPECT_EQ(named, expect.alsoTold.empty() ? 1u : 2u) << message;
                }
                EXPECT_EQ(labelsOf(h), expect.labels);
                EXPECT_EQ(recordsOf(h), expect.records);
                EXPECT_EQ(h->pSharedMem->EndTime, expect.endTime);
                EXPECT_EQ(h->pSharedMem->ChangeTime[h->pSharedMem->TimeCount], expect.endTime);
                // No signal lost its source untold, and no change is left of a source the device
                // cannot have.
                for (std::size_t l = 0; l < h->SignalLabelArray.size(); ++l) {
                    const SignalLabel* label = h->SignalLabelArray[l];
                    if (!label->IsBus && label->Source < 0 && originalLabels[damaged][l].fields[6] >= 0)
                        EXPECT_NE(message.find(label->Name + " was taken off its source"), std::string::npos)
                            << label->Name << "\n"
                            << message;
                }
                for (const RecordSpec& r : recordsOf(h))
                    for (const auto& [source, level] : r.changes)
                        EXPECT_TRUE(source >= 0 && source < kSourcesOf[damaged]) << source << " at " << r.time;
            }
            expectIntactSectionsSavedAsBefore(damaged);
            if (expect.framing)
                EXPECT_EQ(sectionOf(savedNow(), damaged), sectionOf(original, damaged));
            if (expect.deviceListAsSaved) {
                auto deviceList = [](const std::string& doc) {
                    const std::size_t at = doc.find("#HDEVICE\n");
                    return doc.substr(at, sectionStarts(doc).at(0) - at);
                };
                EXPECT_EQ(deviceList(savedNow()), deviceList(original));
            }
            // Saved again, the document holds what was read, and nothing damaged.
            const std::string again = savedNow();
            const DocumentReport reopened = open(again);
            ASSERT_TRUE(reopened.succeeded());
            if (expect.toldAgain)
                EXPECT_EQ(described(reopened).find("- " + name + ": "),
                          described(reopened).rfind("- " + name + ": " + expect.told))
                    << described(reopened);
            else
                EXPECT_FALSE(reopened.hasWarnings()) << described(reopened);
            SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(damaged));
            EXPECT_EQ(recordsOf(h), expect.records);
            EXPECT_EQ(h->pSharedMem->EndTime, expect.endTime);
        }
    }
}

// A file device's recording holds what its file holds, from 0 on (no file writes a time before it):
// a first record before 0 while the second is at or after 0 was damaged. It is taken out with its
// levels kept, alone or beside a cut, told once each, and the recording then starts and ends where
// its own records do, so the view's fit shows its own span.
TEST_F(SavedDocumentTest, AFileDevicesFirstRecordBeforeZeroIsTakenOutWithItsLevelsKept) {
    std::vector<RecordSpec> recording = captureOver({0, 1, 2, 3});
    for (RecordSpec& r : recording)
        r.time -= kFirstTime;
    const std::int64_t end = recording.back().time + kTimeStep;
    const std::vector<LabelSpec> labels = {
        {"clk", 0}, {"data", -1, 1, 0, -1, 1}, {"data[0]", 1, 0, 1, 0, 1}, {"data[1]", 2, 0, 1, 1, 1}, {"en", 3}};
    SharedMemControlHandle* h = addFileDevice("Bench File", labels, recording, end);
    ASSERT_NE(h, nullptr);
    original = savedNow();
    originalRecords = {recordsOf(h)};
    ASSERT_EQ(originalRecords[0], recording);
    auto recordAt = [&](std::size_t r) { return SavedDocumentTest::recordAt(0, r); };

    constexpr std::size_t kCut = 60;
    std::vector<RecordSpec> firstOut(recording.begin() + 1, recording.end());
    firstOut.front() = startingLevelsAt(recording[0], recording[1]);
    const std::string firstTold = "the first record of its capture had a damaged time and was taken out; its levels "
                                  "(the starting level of every signal) were kept, and the capture starts at " +
                                  std::to_string(recording[1].time) + " ns.";
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        std::vector<RecordSpec> records;
        std::int64_t endTime;
        std::string alsoTold; // the line told beside the first record's
    };
    const std::int64_t cutAfter = recording[kCut - 1].time;
    const Case cases[] = {
        {"its time 0 flipped far back (one byte)",
         [&](std::string& b) { b[recordAt(0) + 7] ^= static_cast<char>(0xD3); }, // -3,242,591,731,706,757,120
         firstOut, end, ""},
        {"its time 0 turned into -1", [&](std::string& b) { putI64(b, recordAt(0), -1); }, firstOut, end, ""},
        {"its time flipped far back, the recording cut by a lost byte",
         [&](std::string& b) {
             b[recordAt(0) + 7] ^= static_cast<char>(0xD3);
             b.erase(recordAt(kCut) + 3, 1);
         },
         std::vector<RecordSpec>(firstOut.begin(), firstOut.begin() + kCut - 1), cutAfter,
         "its section is damaged after " + std::to_string(cutAfter) +
             " ns; what was read before the damage is shown, and the " + std::to_string(recording.size() - kCut) +
             " records after it were lost."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = original;
        c.damage(bytes);
        const DocumentReport report = open(bytes);
        ASSERT_TRUE(report.succeeded());
        const std::string message = described(report);
        EXPECT_NE(message.find("- Bench File: " + firstTold), std::string::npos) << message;
        if (!c.alsoTold.empty())
            EXPECT_NE(message.find("- Bench File: " + c.alsoTold), std::string::npos) << message;
        std::size_t named = 0;
        for (std::size_t at = message.find("- Bench File: "); at != std::string::npos;
             at = message.find("- Bench File: ", at + 1))
            ++named;
        EXPECT_EQ(named, c.alsoTold.empty() ? 1u : 2u) << message;
        const SharedMemControlHandle* read = GetDevicePtr(0);
        EXPECT_EQ(recordsOf(read), c.records);
        EXPECT_EQ(read->pSharedMem->ChangeTime[0], recording[1].time);
        EXPECT_EQ(read->pSharedMem->EndTime, c.endTime);
        // Saved again, the recording opens clean as it was read.
        const DocumentReport reopened = open(savedNow());
        EXPECT_FALSE(reopened.hasWarnings()) << described(reopened);
        EXPECT_EQ(recordsOf(GetDevicePtr(0)), c.records);
    }
}

// A file device's recording has one source for each bit of its signals, numbered from 0 in the
// order they were declared; a bus's label has none of its own, and a signal declared again shares
// its source. So a signal's source id, or a change's source, at or past its bit count was damaged,
// however many labels its buses and copies add: the signal is taken off it and told by name, the
// change is skipped and counted. A source id another signal has stays (a file may declare one
// signal twice), and a signal whose bus flag was damaged still has its source, so it costs no other
// signal its own. Without a bus the bits are the labels.
TEST_F(SavedDocumentTest, AFileDevicesSourcesStopAtTheBitsOfItsSignals) {
    struct Shape {
        const char* name;
        std::vector<LabelSpec> labels;
        int bits;
        // A source id at the bit count given to a copy reads as a recording of one more bit: the
        // ids from here on are told.
        int firstTold;
    };
    const Shape shapes[] = {
        {"two buses",
         {{"clk", 0},
          {"addr", -1, 1, 0, -1, 1},
          {"addr[0]", 1, 0, 1, 0, 1},
          {"addr[1]", 2, 0, 1, 1, 1},
          {"addr[2]", 3, 0, 1, 2, 1},
          {"data", -1, 1, 0, -1, 5},
          {"data[0]", 4, 0, 1, 0, 5},
          {"data[1]", 5, 0, 1, 1, 5},
          {"en", 6}},
         7,
         7},
        {"no bus", {{"clk", 0}, {"rst", 1}, {"en", 2}}, 3, 3},
        // A design whose submodules take its clock: the file declares the clock again under its
        // identifier code, once for each. The copies are no sources of their own.
        {"a clock declared four times",
         {{"clk", 0},
          {"rst", 1},
          {"data", -1, 1, 0, -1, 2},
          {"data[0]", 2, 0, 1, 0, 2},
          {"data[1]", 3, 0, 1, 1, 2},
          {"u0.clk", 0},
          {"u1.clk", 0},
          {"u2.clk", 0}},
         4,
         5},
    };
    const std::string name = "Bench Recording";
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        std::vector<int> sources;
        for (int s = 0; s < shape.bits; ++s)
            sources.push_back(s);
        SharedMemControlHandle* made = addFileDevice(name, shape.labels, captureOver(sources), kEndTime);
        ASSERT_NE(made, nullptr);
        original = savedNow();
        originalRecords = {recordsOf(made)};
        const std::vector<LabelView> labels = labelsOf(made);
        const int labelCount = static_cast<int>(shape.labels.size());
        // The last signal (not a bus), and a record from the middle of the recording.
        const std::size_t signal = shape.labels.size() - 1;
        constexpr std::size_t kRecord = 60;

        struct Case {
            std::string name;
            std::function<void(std::string&)> damage;
            std::vector<LabelView> labels;
            std::vector<RecordSpec> records;
            std::string told;       // empty: nothing to tell
            bool toldAgain = false; // saved again, the document holds what was told: it is told again
        };
        std::vector<Case> cases;
        for (int source = shape.firstTold; source <= labelCount; ++source) {
            std::vector<LabelView> offSource = labels;
            offSource[signal].fields[6] = -1;
            cases.push_back(
                {"#SRC at " + std::to_string(source),
                 [&, source](std::string& b) {
                     putI32(b, nthIn(b, 0, "#SRC\n", static_cast<int>(signal)) + 5, source);
                 },
                 offSource, originalRecords[0],
                 labels[signal].name + " was taken off its source (its source id was damaged); it shows no changes."});
            std::vector<RecordSpec> records = originalRecords[0];
            records[kRecord].changes.erase(records[kRecord].changes.begin());
            cases.push_back({"a change's source at " + std::to_string(source),
                             [&, source](std::string& b) { putI32(b, recordAt(0, kRecord) + 8, source); }, labels,
                             records, "1 value of its section was out of range or damaged and was skipped."});
        }
        // A signal's bus flag damaged: a bus is made without a source, and one that links to none and
        // is linked by none has no bits: it is a signal with its source, and every other signal keeps
        // its own.
        cases.push_back({"the first signal's #IBS flag set",
                         [&](std::string& b) { putI32(b, nthIn(b, 0, "#IBS\n", 0) + 5, 1); }, labels,
                         originalRecords[0], "1 value of its section was out of range or damaged and was skipped."});
        // A signal's source turned into another's: the changes of its own are kept and told as shown
        // by no signal, but where the signal was one copy of a signal declared again (its source
        // stays named by the others): nothing tells that from a file that declares so.
        std::vector<LabelView> alias = labels;
        alias[signal].fields[6] = shape.bits - 2;
        const bool sourceLeft = labels[signal].fields[6] == shape.bits - 1;
        cases.push_back(
            {"#SRC of another signal",
             [&](std::string& b) { putI32(b, nthIn(b, 0, "#SRC\n", static_cast<int>(signal)) + 5, shape.bits - 2); },
             alias, originalRecords[0],
             sourceLeft ? "the changes of 1 source are kept, but no signal shows them (a source id was damaged)." : "",
             sourceLeft});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::string bytes = original;
            c.damage(bytes);
            const DocumentReport report = open(bytes);
            ASSERT_TRUE(report.succeeded());
            const std::string message = described(report);
            if (c.told.empty()) {
                EXPECT_FALSE(report.hasWarnings()) << message;
            } else {
                const std::string line = "- " + name + ": " + c.told;
                const std::size_t at = message.find(line);
                EXPECT_NE(at, std::string::npos) << line << "\n" << message;
                EXPECT_EQ(message.find("- " + name + ": ", message.find("- " + name + ": ") + 1), std::string::npos)
                    << message;
            }
            const SharedMemControlHandle* h = GetDevicePtr(0);
            EXPECT_EQ(labelsOf(h), c.labels);
            EXPECT_EQ(recordsOf(h), c.records);
            // Saved again, it opens clean as it was read (or tells again what it holds).
            const DocumentReport reopened = open(savedNow());
            if (c.toldAgain)
                EXPECT_NE(described(reopened).find("- " + name + ": " + c.told), std::string::npos)
                    << described(reopened);
            else
                EXPECT_FALSE(reopened.hasWarnings()) << described(reopened);
            EXPECT_EQ(labelsOf(GetDevicePtr(0)), c.labels);
            EXPECT_EQ(recordsOf(GetDevicePtr(0)), c.records);
        }
    }
}

// A device's label list damaged from its fourth label up to its closing line: no tag follows the
// damage, so the list ends there. The labels before it stay,
// the others are told in one line as not read (never as "none was lost"), and every other device
// opens whole.
TEST_F(SavedDocumentTest, ALabelListCutShortTellsTheLabelsNotRead) {
    makeInstruments();
    for (std::size_t damaged = 0; damaged < kDevices; ++damaged) {
        SCOPED_TRACE(kNames[damaged]);
        std::string bytes = original;
        const std::size_t from = nthIn(bytes, damaged, "{\n#INX\n", 3);
        const std::size_t listEnd = bytes.find("}\n#Wave\n", from);
        ASSERT_NE(listEnd, std::string::npos);
        // Lines of junk up to the list's closing line, which stays.
        for (std::size_t i = from; i < listEnd; ++i)
            bytes[i] = i % 16 == 15 ? '\n' : 'x';
        const DocumentReport report = open(bytes);
        ASSERT_TRUE(report.succeeded());
        const std::string message = described(report);
        const std::string name = kNames[damaged];
        const std::size_t unread = originalLabels[damaged].size() - 3;
        const std::string line = "- " + name + ": its list of signals is damaged; the " + std::to_string(unread) +
                                 (unread == 1 ? " signal after the damage was not read." : " signals after the damage were not read.");
        EXPECT_NE(message.find(line), std::string::npos) << line << "\n" << message;
        EXPECT_EQ(message.find("none was lost"), std::string::npos) << message;
        const std::vector<LabelView> read = labelsOf(GetDevicePtr(static_cast<int>(damaged)));
        ASSERT_GE(read.size(), 3u);
        for (std::size_t l = 0; l < 3; ++l)
            EXPECT_EQ(read[l].name, originalLabels[damaged][l].name) << l;
        expectOthersOpenedWhole(report, message, damaged);
    }
}

// Every byte of each device-list entry's #NAME line (its letters and line end) and the zero byte
// ending its name, damaged one at a time into a handful of values, in the document with the
// instruments' own ids and in the one whose instruments were saved before they were found (no
// ids): five devices of their saved kinds, named and filled as saved, nothing told, and the whole
// document saved again byte for byte. A letter of #SID costs the type alone, taken from the ids or
// the section and told. The name's own first byte lost into its end is told, naming the device by
// its kind and place.
TEST_F(SavedDocumentTest, ADamagedTagOrNameEndInTheDeviceListCostsNoDevice) {
    for (const bool realIds : {true, false}) {
        SCOPED_TRACE(realIds ? "instruments with their ids" : "instruments without ids");
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        originalRecords.clear();
        originalLabels.clear();
        originalData.clear();
        makeInstruments();
        if (realIds) {
            for (std::size_t d = 0; d < kGenerator + 1; ++d) {
                SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
                const DeviceModuleKind* kind = CKivaroApp::instance().moduleKinds().find(h->DeviceTypeCode);
                ASSERT_TRUE(kind && kind->instrument);
                h->USB_ALL_ID.VendorId = kind->vendorId;
                h->USB_ALL_ID.ProductId = kind->productId;
            }
            original = savedNow();
        }
        int types[kDevices];
        for (std::size_t d = 0; d < kDevices; ++d)
            types[d] = GetDevicePtr(static_cast<int>(d))->DeviceTypeCode;
        // Where each entry's name tag begins (the writer's bytes: "{" LF "#NAME" LF the name, zero).
        std::vector<std::size_t> bytes;
        std::size_t at = original.find("#HDEVICE\n");
        for (std::size_t d = 0; d < kDevices; ++d) {
            at = original.find("{\n#NAME\n", at + 1) + 2;
            ASSERT_EQ(original.compare(at + 6, std::strlen(kNames[d]), kNames[d]), 0);
            for (std::size_t i = 0; i < 6; ++i)
                bytes.push_back(at + i);
            bytes.push_back(at + 6 + std::strlen(kNames[d]));
        }
        for (const std::size_t byte : bytes) {
            const char saved = original[byte];
            for (const char into : {char(saved ^ 0x01), char(saved ^ 0x10), char(saved ^ 0x40), char(saved ^ 0x80), '\n',
                                    '\0', '\r', 'X', '#'}) {
                if (into == saved)
                    continue;
                std::string damaged = original;
                damaged[byte] = into;
                SCOPED_TRACE("byte " + std::to_string(byte) + " made " + std::to_string(int(into)));
                const DocumentReport report = open(damaged);
                ASSERT_TRUE(report.succeeded());
                EXPECT_FALSE(report.hasWarnings()) << described(report);
                ASSERT_EQ(GetTotalDeviceSize(), static_cast<int>(kDevices));
                for (std::size_t d = 0; d < kDevices; ++d) {
                    const SharedMemControlHandle* h = GetDevicePtr(static_cast<int>(d));
                    EXPECT_EQ(h->DeviceTypeCode, types[d]) << kNames[d];
                    EXPECT_EQ(h->strShowName, kNames[d]);
                    EXPECT_EQ(labelsOf(h), originalLabels[d]) << kNames[d];
                    EXPECT_EQ(recordsOf(h), originalRecords[d]) << kNames[d];
                }
                EXPECT_TRUE(savedNow() == original);
                if (HasFailure())
                    return;
            }
        }

        // A letter of the type's tag: its value is lost with it. The ids name the kind; without them, the
        // section does where one kind alone writes it (the mixed-signal instrument, the oscilloscope).
        for (std::size_t d = 0; d < kDevices; ++d) {
            if (!realIds && d != 0 && d != 1)
                continue;
            std::string damaged = original;
            std::size_t sid = original.find("#HDEVICE\n");
            for (std::size_t i = 0; i <= d; ++i)
                sid = original.find("#SID\n", sid + 1);
            damaged[sid + 1] ^= 0x01;
            SCOPED_TRACE(std::string(kNames[d]) + ", a letter of #SID");
            const DocumentReport report = open(damaged);
            ASSERT_TRUE(report.succeeded());
            const std::string message = described(report);
            EXPECT_NE(message.find(std::string("- ") + kNames[d] +
                                   ": its device type in the device list was damaged; the type its USB identity and "
                                   "its section name was taken."),
                      std::string::npos)
                << message;
            expectOthersOpenedWhole(report, message, d);
            EXPECT_EQ(GetDevicePtr(static_cast<int>(d))->DeviceTypeCode, types[d]);
            EXPECT_EQ(labelsOf(GetDevicePtr(static_cast<int>(d))), originalLabels[d]);
            EXPECT_EQ(recordsOf(GetDevicePtr(static_cast<int>(d))), originalRecords[d]);
            EXPECT_TRUE(savedNow() == original);
        }

        // The oscilloscope's name, its first byte damaged into the byte that ends it: the name is lost.
        std::string lost = original;
        lost[original.find(kNames[1])] = '\0';
        const DocumentReport report = open(lost);
        ASSERT_TRUE(report.succeeded());
        const std::string message = described(report);
        EXPECT_NE(message.find("\n- the oscilloscope at place 2 of the device list: its name in the device list was "
                               "damaged and could not be read."),
                  std::string::npos)
            << message;
        expectOthersOpenedWhole(report, message, 1);
        EXPECT_EQ(GetDevicePtr(1)->DeviceTypeCode, DEVICE_TYPE_DSO);
        EXPECT_EQ(labelsOf(GetDevicePtr(1)), originalLabels[1]);
        EXPECT_EQ(recordsOf(GetDevicePtr(1)), originalRecords[1]);
    }
}
