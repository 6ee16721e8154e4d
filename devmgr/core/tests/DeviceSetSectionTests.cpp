// The device-set section of documents: written byte for byte, read back into the same devices
// (instruments found again by their serial), and each device's own section paired with it by order
// even where a device cannot be made again.
#include "RegistryFixture.h"

#include "core/DeviceSetSection.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/testing/SectionBytes.h"
#include "store/DeviceCodes.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace kivarotest;
using ::testing::ElementsAre;

namespace {

std::string written() {
    auto writer = corvanta::io::ByteWriter::toMemory();
    EXPECT_EQ(SaveAllDeviceToFile(writer), 1);
    auto bytes = writer.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

corvanta::io::ByteReader readerOf(const std::string& bytes) {
    return corvanta::io::ByteReader::fromBuffer(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

SectionBytes& entry(SectionBytes& b, const std::string& name, int type, int index, std::uint16_t product,
                    const std::uint8_t (&serial)[8], int eeprom = 0) {
    b.line("{").tagText("#NAME", name).tagInt("#SID", type).tagInt("#IID", index);
    b.line("#U_VID").u16(product ? kVendor : 0).line("#U_PID").u16(product).line("#U_SID");
    for (std::uint8_t byte : serial)
        b.u8(byte);
    return b.tagInt("#U_EEP", eeprom).line("}");
}

SectionBytes& entry(SectionBytes& b, const std::string& name, int type, int index, std::uint16_t product,
                    std::uint8_t lastSerial, int eeprom = 0) {
    std::uint8_t serial[8] = {};
    if (lastSerial)
        fakeSerial(lastSerial, serial);
    return entry(b, name, type, index, product, serial, eeprom);
}

SectionBytes& emptySection(SectionBytes& b, int index) {
    return b.tagInt("#DEVICE", index).line("{").line("}");
}

} // namespace

TEST_F(RegistryTest, DocumentWithoutDevicesHoldsAnEmptyDeviceSet) {
    EXPECT_EQ(written(), SectionBytes().tagInt("#HDEVICE", 0).line("{").line("}").s);
    auto reader = readerOf(written());
    const DeviceSectionsReport report = ReadAllDeviceFromFile(reader);
    EXPECT_TRUE(report.devices.empty());
    EXPECT_FALSE(report.truncated);
    EXPECT_EQ(GetTotalDeviceSize(), 0);
}

TEST_F(RegistryTest, DeviceSetIsWrittenInListOrderWithAnEmptySectionForAModuleWithoutOne) {
    findMso(1);
    ASSERT_NE(AddNormalFile("TervalonAppSpecificFile0", "rec\nording", "File0"), nullptr);
    SectionBytes expected;
    expected.tagInt("#HDEVICE", 2).line("{");
    const SharedMemControlHandle* mso = GetDevicePtr(0);
    entry(expected, mso->strShowName, DEVICE_TYPE_MSO, 0, kMsoProduct, mso->USB_ALL_ID.SerialNumber);
    // A file device has no identity; a name is written up to a line feed (it would end it).
    entry(expected, "rec", DEVICE_TYPE_FILE, 1, 0, 0);
    expected.line("}");
    emptySection(expected, 0);
    emptySection(expected, 1);
    EXPECT_EQ(written(), expected.s);
}

TEST_F(RegistryTest, ReadingReCreatesTheDevicesInTheFilesOrder) {
    // The first analyzer's instrument is connected.
    const FakeInstrument connected = bench().plug(kLaProduct, 0x21);
    SectionBytes doc;
    doc.tagInt("#HDEVICE", 5).line("{");
    entry(doc, "My scope", DEVICE_TYPE_MSO, 0, kMsoProduct, 0x10, 3);
    entry(doc, "Renamed analyzer", DEVICE_TYPE_LA, 1, kLaProduct, connected.serial);
    entry(doc, "Unplugged analyzer", DEVICE_TYPE_LA, 2, kLaProduct, 0x22);
    entry(doc, "recording", DEVICE_TYPE_FILE, 3, 0, 0);
    entry(doc, "from the future", 7, 4, 0, 0);
    doc.line("}");
    for (int i = 0; i < 5; ++i)
        emptySection(doc, i);

    auto reader = readerOf(doc.s);
    const DeviceSectionsReport report = ReadAllDeviceFromFile(reader);
    EXPECT_EQ(reader.remaining(), 0u);
    ASSERT_EQ(GetTotalDeviceSize(), 4);

    // The mixed-signal device is listed with its saved name and identity, to be found again later.
    const SharedMemControlHandle* mso = GetDevicePtr(0);
    EXPECT_EQ(mso->strShowName, "My scope");
    EXPECT_EQ(mso->strSketchName, "MSO0");
    EXPECT_STREQ(mso->USB_ALL_ID.ProductString, "USB-MSO-3700-128");
    EXPECT_EQ(mso->USB_ALL_ID.SerialValid, 0);
    EXPECT_EQ(mso->USB_ALL_ID.EepromIndex, 3);
    EXPECT_EQ(mso->USB_ALL_ID.SerialNumber[7], 0x10);

    // A connected instrument with the saved serial gives its identity and a name made from it; an
    // absent one keeps the saved name. Short names are the lowest free ones.
    const SharedMemControlHandle* found = GetDevicePtr(1);
    EXPECT_EQ(found->strShowName, "Tiko LA-SN:A1000021");
    EXPECT_EQ(found->USB_ALL_ID.SerialValid, 1);
    EXPECT_EQ(found->strSketchName, "LA0");
    const SharedMemControlHandle* absent = GetDevicePtr(2);
    EXPECT_EQ(absent->strShowName, "Unplugged analyzer");
    EXPECT_EQ(absent->strSketchName, "LA1");
    EXPECT_EQ(absent->USB_ALL_ID.SerialNumber[7], 0x22);

    EXPECT_EQ(GetDevicePtr(3)->strShowName, "recording");
    EXPECT_EQ(GetDevicePtr(3)->DeviceTypeCode, DEVICE_TYPE_FILE);

    // The empty sections load nothing: each instrument starts as a new one, with its signals.
    ASSERT_EQ(report.devices.size(), 5u);
    EXPECT_EQ(report.devices[4].status, DeviceLoadOutcome::NotCreated);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(report.devices[static_cast<std::size_t>(i)].status, DeviceLoadOutcome::Loaded);
    EXPECT_THAT(bench().callsOf(found->pDeviceApp),
                ElementsAre("Initial_Device_Data", "InitialThisDeviceSignalAndWave", "ThisDeviceIsBeginWork"));
    EXPECT_FALSE(found->SignalLabelArray.empty());
}

TEST_F(RegistryTest, ASectionThatCannotBeLoadedIsReadOverSoTheNextDeviceMeetsItsOwn) {
    SectionBytes doc;
    doc.tagInt("#HDEVICE", 3).line("{");
    entry(doc, "unknown", 9, 0, 0, 0);
    entry(doc, "analyzer", DEVICE_TYPE_LA, 1, kLaProduct, 0x30);
    entry(doc, "last", DEVICE_TYPE_LA, 2, kLaProduct, 0x31);
    doc.line("}");
    // The unknown device's section holds blocks with binary values, a capture among them.
    doc.tagInt("#DEVICE", 0).line("{").line("#TDEVICE").line("{").line("#TRIB").i64(0x0A7D0A7D0A7D0A7D).line("}");
    doc.tagInt("#PROBE", 1).line("{").line("{").tagText("#NAM", "}").tagInt("#SRC", 2).line("}").line("}");
    doc.line("#Wave").i64(1).tagText("#WaveT", "1.000000").line("{").i64(5).i32(2).u8('1').u8(',').i64(6).u8(0);
    doc.line("}").line("}");
    // The analyzer's section belongs to a mixed-signal instrument; the last one is empty.
    doc.tagInt("#DEVICE", 1).line("{").line("#TDEVICE").line("{").line("}").tagInt("#LA", 1).line("{").line("}");
    doc.tagInt("#DSO", 1).line("{").line("}").line("}");
    emptySection(doc, 2);

    auto reader = readerOf(doc.s);
    const DeviceSectionsReport report = ReadAllDeviceFromFile(reader);
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_FALSE(report.truncated);
    ASSERT_EQ(report.devices.size(), 3u);
    EXPECT_EQ(report.devices[0].status, DeviceLoadOutcome::NotCreated);
    // This build's analyzer reads no section: one of another type is said to be one.
    EXPECT_EQ(report.devices[1].status, DeviceLoadOutcome::OtherType);
    EXPECT_EQ(report.devices[2].status, DeviceLoadOutcome::Loaded);
    EXPECT_EQ(GetTotalDeviceSize(), 2);
}

TEST_F(RegistryTest, ADocumentEndingBeforeADevicesSectionLeavesThatDeviceNewAndSaysSo) {
    SectionBytes doc;
    doc.tagInt("#HDEVICE", 2).line("{");
    entry(doc, "first", DEVICE_TYPE_LA, 0, kLaProduct, 0x40);
    entry(doc, "second", DEVICE_TYPE_LA, 1, kLaProduct, 0x41);
    doc.line("}");
    emptySection(doc, 0);
    doc.tagInt("#DEVICE", 1).line("{").line("#TDEVICE"); // cut

    auto reader = readerOf(doc.s);
    const DeviceSectionsReport report = ReadAllDeviceFromFile(reader);
    EXPECT_TRUE(report.truncated);
    ASSERT_EQ(report.devices.size(), 2u);
    EXPECT_EQ(report.devices[1].status, DeviceLoadOutcome::Missing);
    ASSERT_EQ(GetTotalDeviceSize(), 2);
    EXPECT_THAT(bench().callsOf(GetDevicePtr(1)->pDeviceApp), ::testing::Contains("ThisDeviceIsBeginWork"));

    // A device-set section that ends early is no section: nothing is made from it.
    std::vector<CSizingControlBar*> bars;
    RemoveAllDevice(bars);
    const std::string cut = doc.s.substr(0, doc.s.find("second") + 3);
    auto cutReader = readerOf(cut);
    DeviceSetSection section;
    EXPECT_FALSE(ReadDeviceSetSection(cutReader, section));
    EXPECT_EQ(GetTotalDeviceSize(), 0);
}

// A device whose module keeps a section of its own but cannot write it (its store could not be had
// in time) fails the whole save and is named: an empty section in its place would lose its
// settings and capture while the save said it was done.
TEST_F(RegistryTest, ADeviceWhoseSectionCannotBeWrittenFailsTheSaveAndIsNamed) {
    const std::vector<SharedMemControlHandle*> found = findMso(2);
    ASSERT_EQ(found.size(), 2u);
    bench().modulesKeepSections = true;
    bench().sectionFailsFor = found[1]->strShowName;

    auto writer = corvanta::io::ByteWriter::toMemory();
    std::string unsaved;
    EXPECT_EQ(SaveAllDeviceToFile(writer, &unsaved), 0);
    EXPECT_EQ(unsaved, found[1]->strShowName);

    // Written in full once the store can be had.
    bench().sectionFailsFor.clear();
    auto again = corvanta::io::ByteWriter::toMemory();
    unsaved.clear();
    EXPECT_EQ(SaveAllDeviceToFile(again, &unsaved), 1);
    EXPECT_TRUE(unsaved.empty());
    const auto bytes = again.bytes();
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t sections = 0;
    for (auto at = text.find("#TDEVICE"); at != std::string::npos; at = text.find("#TDEVICE", at + 1))
        ++sections;
    EXPECT_EQ(sections, 2u) << "each device's own section";
}

// Opening a document in which such a device's section holds nothing names the device (a file saved
// while the store could not be had, by an earlier build); a module without a section of its own
// meets its empty section without a word.
TEST_F(RegistryTest, AnEmptySectionOfADeviceThatKeepsOneIsNamedWhenOpened) {
    SectionBytes doc;
    doc.tagInt("#HDEVICE", 2).line("{");
    entry(doc, "saved busy", DEVICE_TYPE_MSO, 0, kMsoProduct, 0x50);
    entry(doc, "saved whole", DEVICE_TYPE_MSO, 1, kMsoProduct, 0x51);
    doc.line("}");
    emptySection(doc, 0);
    doc.tagInt("#DEVICE", 1).line("{").line("#TDEVICE").line("{").line("}").line("}");

    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps ? "a module with a section" : "a module without one");
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        bench().modulesKeepSections = keeps;
        auto reader = readerOf(doc.s);
        const DeviceSectionsReport report = ReadAllDeviceFromFile(reader);
        EXPECT_EQ(reader.remaining(), 0u);
        ASSERT_EQ(report.devices.size(), 2u);
        EXPECT_EQ(report.devices[0].status, keeps ? DeviceLoadOutcome::Empty : DeviceLoadOutcome::Loaded);
        EXPECT_EQ(report.devices[0].name, "saved busy");
        EXPECT_NE(report.devices[1].status, DeviceLoadOutcome::Empty);
    }
}
