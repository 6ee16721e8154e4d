/*
 * Checks the three document sections (time bars, measurements, automatic-measurement list) against
 * golden files in SETTINGS_TEST_DATA_DIR. The tests check four things: written bytes must equal
 * the fixtures, reading the fixtures must rebuild the same records and write the same bytes again,
 * and the sections must read one after another from one stream. Broken or unusual input must give
 * the reported counts. The stub services answer each string id with "S" and the id, so captions
 * can be compared without a language bundle.
 */
#include "settings/ViewSettings.h"

#include "io/ByteWriter.h"
#include "text/ByteSource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace std::string_literals;

namespace {

// Reads the whole file as raw bytes. A missing fixture fails the test here and returns an empty
// string, so the byte comparison that follows fails too.
std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(SETTINGS_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Copies the writer's bytes into a std::string so EXPECT_EQ can compare them with a fixture and
// print the difference.
std::string bytesOf(corvanta::io::ByteWriter& writer) {
    auto bytes = writer.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Only loadString is set; the other services stay empty.
CViewSettings::Services quietServices() {
    CViewSettings::Services services;
    services.loadString = [](unsigned id) { return "S" + std::to_string(id); };
    return services;
}

// The records of the golden fixtures (written by hand from the format, not by this code).
void fillAsInFixtures(CViewSettings& settings) {
    // Clearing each list first makes it hold exactly the fixture records, whatever the settings
    // held before.
    settings.ClearTimeBars();
    // One position above 32 bits, one negative and one plain; the fixtures carry them as signed
    // 64-bit values.
    for (std::int64_t p : {(std::int64_t{1} << 32) + 5, std::int64_t{-2}, std::int64_t{1000}})
        settings.AddTimeBar(p);
    settings.ClearMeasurements();
    settings.AddMeasurement(3, 4, 0, 1, 0); // device and channel are not written
    settings.AddMeasurement(-1, -1, 2, 1, 5);
    // Second bar 10 and type 10 are the top of their ranges (11 bars, 11 measurement types).
    settings.AddMeasurement(-1, -1, 0, 10, 10);
    settings.ClearAutoCalList();
    // Type 21 is the last of the 22 automatic-measurement types.
    for (int type : {21, 0, 7})
        settings.AddAutoCalItem(type);
}

TEST(ViewSettingsDocument, SectionsAreWrittenByteForByteAsTheGoldenFixtures) {
    CViewSettings settings(quietServices());
    fillAsInFixtures(settings);

    struct Section {
        const char* fixture;
        // A pointer to a const member function lets one loop drive all three writers.
        bool (CViewSettings::*write)(corvanta::io::ByteWriter&) const;
    } sections[] = {{"timebars.bin", &CViewSettings::WriteTimeBarSection},
                    {"measurements.bin", &CViewSettings::WriteMeasurementSection},
                    {"autocal.bin", &CViewSettings::WriteAutoCalSection}};
    for (const Section& section : sections) {
        SCOPED_TRACE(section.fixture);
        auto writer = corvanta::io::ByteWriter::toMemory();
        // ASSERT ends this section's check when the writer fails, so no comparison runs on partial
        // bytes.
        ASSERT_TRUE((settings.*section.write)(writer));
        EXPECT_EQ(bytesOf(writer), readFixture(section.fixture));
    }
}

TEST(ViewSettingsDocument, GoldenFixturesReadBackIntoTheSameRecords) {
    CViewSettings settings(quietServices());
    // LoadStrings fills the captions from the stub, so measurement 1's caption can be checked as
    // "S61487", the text of IdsCaptionB.
    settings.LoadStrings();

    const std::string bars = readFixture("timebars.bin");
    corvanta::MemoryByteSource barSource(bars);
    auto report = settings.ReadTimeBarSection(barSource);
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(report.records, 3);
    // Nothing left means the reader consumed the section exactly, up to and including its closing
    // brace.
    EXPECT_EQ(barSource.remaining(), 0u);
    ASSERT_EQ(settings.GetTimeBarCount(), 3);
    EXPECT_EQ(settings.GetTimeBarTime(0), (std::int64_t{1} << 32) + 5);
    EXPECT_EQ(settings.GetTimeBarTime(1), -2);
    EXPECT_EQ(settings.GetTimeBarTime(2), 1000);
    // "B" comes from the bar's place in the list, not from the fixture bytes.
    EXPECT_EQ(settings.GetTimeBarName(2), "B");

    const std::string measurements = readFixture("measurements.bin");
    corvanta::MemoryByteSource measurementSource(measurements);
    report = settings.ReadMeasurementSection(measurementSource);
    EXPECT_TRUE(report.complete);
    ASSERT_EQ(settings.GetMeasurementCount(), 3);
    EXPECT_EQ(settings.GetMeasurement(1)->type, 5);
    EXPECT_EQ(settings.GetMeasurement(1)->firstBar, 2);
    EXPECT_EQ(settings.GetMeasurement(1)->secondBar, 1);
    EXPECT_EQ(settings.GetMeasurement(1)->caption, "S61487");
    EXPECT_EQ(settings.GetMeasurement(1)->device, -1);
    EXPECT_EQ(settings.GetMeasurement(2)->secondBar, 10);

    const std::string autocal = readFixture("autocal.bin");
    corvanta::MemoryByteSource autoCalSource(autocal);
    report = settings.ReadAutoCalSection(autoCalSource);
    EXPECT_TRUE(report.complete);
    ASSERT_EQ(settings.GetAutoCalCount(), 3);
    EXPECT_EQ(settings.GetAutoCalItem(0)->type, 21);
    EXPECT_EQ(settings.GetAutoCalItem(2)->type, 7);

    // And written again they give the same bytes.
    auto writer = corvanta::io::ByteWriter::toMemory();
    settings.WriteTimeBarSection(writer);
    settings.WriteMeasurementSection(writer);
    settings.WriteAutoCalSection(writer);
    EXPECT_EQ(bytesOf(writer), bars + measurements + autocal);
}

// Each reader must stop right after its own closing brace, or the next reader would start inside
// the wrong section.
TEST(ViewSettingsDocument, SectionsFollowOneAnotherInOneStream) {
    const std::string all = readFixture("timebars.bin") + readFixture("measurements.bin") + readFixture("autocal.bin");
    corvanta::MemoryByteSource source(all);
    CViewSettings settings(quietServices());
    EXPECT_TRUE(settings.ReadTimeBarSection(source).complete);
    EXPECT_TRUE(settings.ReadMeasurementSection(source).complete);
    EXPECT_TRUE(settings.ReadAutoCalSection(source).complete);
    EXPECT_EQ(settings.GetTimeBarCount(), 3);
    EXPECT_EQ(settings.GetMeasurementCount(), 3);
    EXPECT_EQ(settings.GetAutoCalCount(), 3);
}

TEST(ViewSettingsDocument, BrokenAndUnusualSectionsAreReadSafely) {
    CViewSettings settings(quietServices());
    // This bar makes it visible that reading replaces the list: the truncated fixture leaves one
    // bar, not two.
    settings.AddTimeBar(42);

    {
        SCOPED_TRACE("cut in the middle of a value: the records before it stay, the section is incomplete");
        const std::string bytes = readFixture("timebars-truncated.bin");
        corvanta::MemoryByteSource source(bytes);
        auto report = settings.ReadTimeBarSection(source);
        EXPECT_FALSE(report.complete);
        EXPECT_EQ(report.records, 1);
        ASSERT_EQ(settings.GetTimeBarCount(), 1);
        EXPECT_EQ(settings.GetTimeBarTime(0), (std::int64_t{1} << 32) + 5);
    }
    {
        SCOPED_TRACE("comments, empty lines, NUL bytes and unknown tags are skipped; reading stops after the brace");
        const std::string bytes = readFixture("timebars-comments.bin");
        corvanta::MemoryByteSource source(bytes);
        auto report = settings.ReadTimeBarSection(source);
        EXPECT_TRUE(report.complete);
        ASSERT_EQ(settings.GetTimeBarCount(), 2);
        EXPECT_EQ(settings.GetTimeBarTime(0), 7);
        EXPECT_EQ(settings.GetTimeBarTime(1), -1);
        // The bytes after the brace are left unread for whatever follows the section.
        EXPECT_EQ(bytes.substr(source.position()), "#TBARS\n");
    }
    {
        SCOPED_TRACE("a section with no records clears the time bars");
        const std::string bytes = readFixture("timebars-empty.bin");
        corvanta::MemoryByteSource source(bytes);
        EXPECT_TRUE(settings.ReadTimeBarSection(source).complete);
        EXPECT_EQ(settings.GetTimeBarCount(), 0);
    }
    {
        // The list stops at MaxTimeBars: 11 records are taken and the twelfth is counted as
        // skipped.
        SCOPED_TRACE("a twelfth bar does not fit and is reported");
        const std::string bytes = readFixture("timebars-twelve.bin");
        corvanta::MemoryByteSource source(bytes);
        auto report = settings.ReadTimeBarSection(source);
        EXPECT_TRUE(report.complete);
        EXPECT_EQ(report.records, 11);
        EXPECT_EQ(report.skipped, 1);
        EXPECT_EQ(settings.GetTimeBarTime(10), 100);
    }
    {
        SCOPED_TRACE("measurements whose type or bars are out of range are skipped");
        const std::string bytes = readFixture("measurements-out-of-range.bin");
        corvanta::MemoryByteSource source(bytes);
        auto report = settings.ReadMeasurementSection(source);
        EXPECT_TRUE(report.complete);
        // Four records fall outside the allowed type or bar range and are dropped. The two that
        // fit keep their order.
        EXPECT_EQ(report.skipped, 4);
        ASSERT_EQ(settings.GetMeasurementCount(), 2);
        EXPECT_EQ(settings.GetMeasurement(0)->type, 1);
        EXPECT_EQ(settings.GetMeasurement(1)->type, 4);
        EXPECT_EQ(settings.GetMeasurement(1)->firstBar, 3);
    }
    {
        SCOPED_TRACE("empty input and garbage give an incomplete, empty section");
        // The ""s literals keep their embedded NUL bytes and end where the text ends.
        for (std::string bytes :
             {""s, "garbage\n\xff\xfe}\n}\n"s, "#ACAL\n12"s, "{\n{\n#ACALT\n\x05\x00\x00\x00}\n"s}) {
            corvanta::MemoryByteSource source(bytes);
            auto report = settings.ReadAutoCalSection(source);
            EXPECT_FALSE(report.complete);
            // Whatever was taken from the garbage, the list size and the reported record count
            // must agree.
            EXPECT_EQ(settings.GetAutoCalCount(), report.records);
        }
    }
}

} // namespace
