// Many seeded mutations of the fixtures go through the document's reader: it must never crash,
// never read or write past a buffer or a store (the sanitizer build runs this too), and leave every
// device it made with a store and labels that hold their invariants.
#include "DocumentTestSupport.h"

#include "Mutator.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/testing/DeviceChecks.h"

using namespace doctest;

namespace {

// The words of the document format that a mutation puts in.
std::vector<std::string> documentTokens() {
    std::vector<std::string> tokens = corvanta::testing::sectionTokens();
    for (const char* t : {"#HDEVICE\n", "#TBAR\n", "#FONE\n", ";", "\xff\xff\xff\x7f"})
        tokens.emplace_back(t);
    tokens.emplace_back("\x00\x00\x00\x80", 4);
    return tokens;
}

} // namespace

// Every fixture of the document's golden tests (the broken ones with them), mutated. A document
// that still opens is saved and opened again: it must open whole with the same devices.
TEST_F(DocumentTest, MutatedDocumentsNeverBreakTheReaderOrTheStores) {
    const auto corpus = corvanta::testing::corpusFiles(DOCUMENT_TEST_DATA_DIR, ".ywv");
    ASSERT_GE(corpus.size(), 20u);

    const std::uint32_t seed = corvanta::testing::mutationSeed(18);
    SCOPED_TRACE("seed " + std::to_string(seed));
    corvanta::testing::Mutator mutator(seed, documentTokens());
    const int rounds = corvanta::testing::mutationCount(100);
    int opened = 0;
    for (const auto& [name, original] : corpus) {
        for (int i = 0; i < rounds; ++i) {
            SCOPED_TRACE(name + " mutation " + std::to_string(i));
            const std::string bytes = mutator.mutate(original);
            auto reader = corvanta::io::ByteReader::fromBuffer(corvanta::testing::exactBytes(bytes));
            corvanta::DocumentReport report;
            doc.Serialize(reader, report);
            for (int d = 0; d < GetTotalDeviceSize(); ++d)
                ASSERT_TRUE(corvanta::testing::deviceHolds(*GetDevicePtr(d))) << "device " << d;
            ASSERT_LE(settings.GetTimeBarCount(), CViewSettings::MaxTimeBars);
            ASSERT_LE(settings.GetMeasurementCount(), CViewSettings::MaxMeasurements);
            ASSERT_LE(settings.GetAutoCalCount(), CViewSettings::MaxAutoCalItems);
            // A text that is there is whole UTF-8 or bytes: either way a string the windows can take.
            ASSERT_LE(settings.viewLogFont.lfFaceName.size(), corvanta::LogFont::MaxFaceNameBytes);
            if (!report.succeeded())
                continue;
            ++opened;

            auto writer = corvanta::io::ByteWriter::toMemory();
            ASSERT_TRUE(doc.Serialize(writer)) << corvanta::testing::escaped(bytes);
            const int devices = GetTotalDeviceSize();
            auto again = corvanta::io::ByteReader::fromBuffer(writer.takeData());
            corvanta::DocumentReport second;
            doc.Serialize(again, second);
            ASSERT_TRUE(second.succeeded()) << corvanta::testing::escaped(bytes);
            ASSERT_EQ(GetTotalDeviceSize(), devices) << corvanta::testing::escaped(bytes);
        }
    }
    // The mutations reach past the document's own part: many files still open.
    EXPECT_GT(opened, 100);
}
