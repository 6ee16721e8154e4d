// Every fixture and a set of generated files, and many random mutations of them (fixed seed),
// go through the import and a document round trip; after each the store must hold its
// invariants and stay within its capacity.
#include "FileDeviceFixture.h"
#include "FileSectionFixtures.h"
#include "Mutator.h"
#include "StoreDump.h"
#include "VcdGenerator.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/testing/DeviceChecks.h"
#include "store/StoreHandOver.h"

#include <gtest/gtest.h>

namespace {

// What every store a file device leaves behind must satisfy; empty when it does.
std::string storeViolation(const SharedMemControlHandle& block) {
    // Checks labels first, then counts and offsets, then each value, and returns the first broken
    // rule it finds.
    const ValueChangeStore& s = *block.pSharedMem;
    // Labels: signals take source ids in order (an alias takes one given out before); a bus has
    // none and is followed by its members, each in its place.
    std::int64_t signals = 0;
    // The bus whose members may follow, and the place the next member must take; a plain signal
    // clears both.
    const SignalLabel* bus = nullptr;
    int place = 0;
    for (const SignalLabel* l : block.SignalLabelArray) {
        if (l->IsBus) {
            if (l->Source != -1 || l->pBus != l || l->IsBusMember)
                return "bus label with a source or a parent: " + l->Name;
            bus = l;
            place = 0;
            continue;
        }
        // signals counts the ids handed out so far. A source equal to it is new, a lower one is an
        // alias, and a higher one skips an id. Sources 0, 1, 0, 2 pass; sources 0, 2 stop at 2.
        if (l->Source < 0 || l->Source > signals)
            return "label source ids not given out in order: " + l->Name;
        if (l->Source == signals)
            ++signals;
        if (l->IsBusMember) {
            if (!bus || l->pBus != bus || l->BitIndex != place || l->FirstBit != place)
                return "member out of its bus or place: " + l->Name;
            ++place;
        } else {
            if (l->pBus)
                return "plain signal with a parent: " + l->Name;
            // A member that comes after a plain signal now finds no bus and is reported.
            bus = nullptr;
        }
    }
    if (s.TimeWriteCount < 0 || s.TimeWriteCount > ValueChangeStore::MaxTimeRecords)
        return "time records out of range";
    // TimeCount may be below TimeWriteCount, because a trailing record can be written without
    // being counted.
    if (s.TimeCount < 0 || s.TimeCount > s.TimeWriteCount)
        return "counted time records out of range";
    if (s.ValueWriteCount < 0 || s.ValueWriteCount > ValueChangeStore::ValueSlots || s.ValueCount != s.ValueWriteCount)
        return "value records out of range";
    // FirstValueIndex has one entry past the last written record, and that entry must close the
    // value range at ValueWriteCount.
    if (s.FirstValueIndex[s.TimeWriteCount] != s.ValueWriteCount)
        return "last record not closed";
    // Record t owns the values from FirstValueIndex[t] up to FirstValueIndex[t + 1], so the
    // offsets must never fall. Equal times are allowed.
    for (std::int64_t t = 0; t < s.TimeWriteCount; ++t) {
        if (s.FirstValueIndex[t] > s.FirstValueIndex[t + 1] || s.FirstValueIndex[t] < 0)
            return "first value indexes out of order at " + std::to_string(t);
        if (t > 0 && s.ChangeTime[t] < s.ChangeTime[t - 1])
            return "time goes backwards at " + std::to_string(t);
    }
    // The entry after the last counted time must hold the end time.
    if (s.ChangeTime[s.TimeCount] != s.EndTime)
        return "end entry differs from the end time";
    if (s.TimeCount > 0 && s.EndTime < s.ChangeTime[s.TimeCount - 1])
        return "end before the last record";
    for (std::int64_t v = 0; v < s.ValueWriteCount; ++v) {
        // Every value must name a source id that some label was given.
        if (s.ValueSourceId[v] < 0 || s.ValueSourceId[v] >= signals)
            return "source id without label at " + std::to_string(v);
        const char c = char(s.ValueLevel[v]);
        if (c != '0' && c != '1' && c != 'x' && c != 'z')
            return "level out of range at " + std::to_string(v);
    }
    return {};
}

// The words of the format that a mutation puts in.
std::vector<std::string> vcdTokens() {
    // Pieces of VCD syntax the mutator splices into inputs, among them a time too large for 64
    // bits and a real value.
    return {"$end",     "$var",     "$scope",     "$upscope", "$dumpvars",
            "$dumpoff", "$comment", "#",          "#0",       "#99999999999999999999",
            "b",        "r1.5",     "$timescale", "1fs",      " ",
            "\n",       "x",        "1",          "wire 64 ", "\xff",
            "100 s"};
}

} // namespace

// Each corpus entry is imported once unmutated, then rounds times mutated. Every import must
// return 1, leave a store that passes storeViolation, and hand the store back. Every fourth run
// also saves the document, reads it back, and reads a mutated copy of it.
TEST(VcdFuzz, NoInputBreaksTheStoreOrTheDocumentRoundTrip) {
    std::vector<std::string> corpus;
    for (const char* folder : {"", "buses"})
        for (const auto& [name, bytes] : corvanta::testing::corpusFiles(dataPath(folder), ".vcd"))
            corpus.push_back(bytes);
    VcdGenerator generator(77);
    for (int i = 0; i < 10; ++i)
        corpus.push_back(generator.make());
    // Stops early if fewer than 32 inputs were gathered; the ten generated ones alone cannot reach
    // that.
    ASSERT_GE(corpus.size(), 32u);

    const std::uint32_t seed = corvanta::testing::mutationSeed(0xC0FFEE);
    // The seed in use is attached to every failure, so a run can be repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator vcd(seed, vcdTokens());
    // seed + 1 gives the section mutator a sequence of its own.
    corvanta::testing::Mutator section(seed + 1, corvanta::testing::sectionTokens());
    const int rounds = corvanta::testing::mutationCount(120);
    CYFileApp::setNoticeHandler(nullptr);
    int runs = 0;
    for (const std::string& base : corpus) {
        // m runs from 0 to rounds inclusive; m = 0 is the base input unchanged.
        for (int m = 0; m <= rounds; ++m) {
            const std::string input = m == 0 ? base : vcd.mutate(base);
            FileDevice device;
            ASSERT_TRUE(device.ok);
            EXPECT_EQ(device.importText(input), 1);
            const std::string violation = storeViolation(device.block);
            ASSERT_EQ(violation, "") << "after importing:\n" << input;
            // The import must leave the store free: taking both must succeed, and the store is
            // then given back before the next steps.
            ASSERT_TRUE(corvanta::StoreHandOver::tryTakeBoth(&device.block));
            corvanta::StoreHandOver::releaseAfterRead(&device.block);

            if (m % 4 == 0) {
                corvanta::io::ByteWriter w = corvanta::io::ByteWriter::toMemory();
                ASSERT_EQ(device.app.SaveThisDeviceToFile(w, &device.block, 0), 1);
                const auto bytes = w.bytes();
                corvanta::io::ByteReader r = corvanta::io::ByteReader::fromMemory(bytes.data(), bytes.size());
                FileDevice back;
                EXPECT_EQ(back.app.ReadThisDeviceFromFile(r, &back.block), 1) << input;
                ASSERT_EQ(storeViolation(back.block), "") << "after reading back:\n" << input;
                // Reading back must give the same counted records, values and end time.
                EXPECT_EQ(back.store().TimeCount, device.store().TimeCount);
                EXPECT_EQ(back.store().ValueWriteCount, device.store().ValueWriteCount);
                EXPECT_EQ(back.store().EndTime, device.store().EndTime);

                // A mutated document section must not break the reader either.
                const auto doc = corvanta::testing::exactBytes(
                    section.mutate(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
                // The outcome of reading damaged bytes is not checked; only that the device holds
                // its invariants afterwards.
                corvanta::io::ByteReader r2 = corvanta::io::ByteReader::fromMemory(doc.data(), doc.size());
                FileDevice damaged;
                damaged.app.ReadThisDeviceFromFile(r2, &damaged.block);
                ASSERT_TRUE(corvanta::testing::deviceHolds(damaged.block)) << "mutation " << m;
            }
            ++runs;
        }
    }
    // With 32 inputs and 120 rounds there are 32 × 121 = 3,872 runs, so this bound fails only if
    // the corpus or mutationCount shrinks a lot.
    EXPECT_GT(runs, 3000);
}

// The broken sections of the section reader's golden tests, and sections saved from imported files,
// mutated: every device read from them holds its invariants, gives its store back, and saves a
// section that reads back to the same labels and store.
TEST(FileSectionMutation, MutatedSectionsLeaveASoundDeviceThatSavesAndReadsBack) {
    // Six broken sections from the golden tests, then three sections saved from imported files.
    std::vector<std::string> corpus = {filesection::commentsAndOddNames(),   filesection::valuesOutOfRange(),
                                       filesection::parentsThatAreNoBus(),   filesection::labelsBeyondTheCount(),
                                       filesection::anotherDevicesSection(), filesection::rowHeightsOutOfRange()};
    for (const char* vcd : {"buses/alias_three_scopes.vcd", "vectors.vcd", "levels.vcd"}) {
        FileDevice device;
        ASSERT_EQ(device.importText(readFile(dataPath(vcd))), 1);
        // The store is made free before saving, just as the other test's saves come after a
        // release.
        corvanta::StoreHandOver::makeFree(&device.block);
        corvanta::io::ByteWriter w = corvanta::io::ByteWriter::toMemory();
        ASSERT_EQ(device.app.SaveThisDeviceToFile(w, &device.block, 0), 1);
        const auto bytes = w.bytes();
        corpus.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    const std::uint32_t seed = corvanta::testing::mutationSeed(0x5EC7);
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, corvanta::testing::sectionTokens());
    const int rounds = corvanta::testing::mutationCount(250);
    CYFileApp::setNoticeHandler(nullptr);
    for (std::size_t c = 0; c < corpus.size(); ++c) {
        // m = 0 reads the unmutated bytes; here rounds counts every run, the unmutated one
        // included.
        for (int m = 0; m < rounds; ++m) {
            SCOPED_TRACE("corpus " + std::to_string(c) + " mutation " + std::to_string(m));
            const auto bytes = corvanta::testing::exactBytes(m == 0 ? corpus[c] : mutator.mutate(corpus[c]));
            corvanta::io::ByteReader r = corvanta::io::ByteReader::fromMemory(bytes.data(), bytes.size());
            FileDevice device;
            // The read may fail on damaged bytes. Whatever it does, the device must hold its
            // invariants and give its store back.
            device.app.ReadThisDeviceFromFile(r, &device.block);
            ASSERT_TRUE(corvanta::testing::deviceHolds(device.block));
            ASSERT_TRUE(corvanta::StoreHandOver::tryTakeBoth(&device.block)) << "the store was not given back";
            corvanta::StoreHandOver::releaseAfterRead(&device.block);

            corvanta::io::ByteWriter w = corvanta::io::ByteWriter::toMemory();
            // Any device that was read, even from damaged bytes, must save, and that save must
            // read back with success.
            ASSERT_EQ(device.app.SaveThisDeviceToFile(w, &device.block, 0), 1);
            const auto saved = w.bytes();
            corvanta::io::ByteReader r2 = corvanta::io::ByteReader::fromMemory(saved.data(), saved.size());
            FileDevice back;
            const std::string input(bytes.begin(), bytes.end());
            ASSERT_EQ(back.app.ReadThisDeviceFromFile(r2, &back.block), 1) << corvanta::testing::escaped(input);
            // Comparing the two dumps, written count included, shows that the save kept every
            // label and record the read produced.
            ASSERT_EQ(dumpDevice(back.block), dumpDevice(device.block))
                << corvanta::testing::escaped(input) << "\nsaved as\n"
                << corvanta::testing::escaped(std::string(saved.begin(), saved.end()));
        }
    }
}
