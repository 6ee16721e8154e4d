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
    // A kind this build does not know, by its type and its ids alike.
    entry(doc, "from the future", 7, 4, 0x7777, 0x60);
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

// A device-set entry names its device's kind three times: by its type, by its vendor and product ids
// (a file device by a zero identity), and by the blocks of its section. One damaged byte of the
// type or of an id leaves the other two: whatever value it takes, every device is re-created as the
// kind it was, paired with its own section, the one damaged entry told, and the device list saves
// again as it was saved.
class DamagedDeviceEntryTest : public RegistryTest {
protected:
    static constexpr int kKinds = 5;
    static constexpr std::uint16_t kDsoProduct = 0x5300;
    static constexpr std::uint16_t kFgProduct = 0x6040;
    // The devices in list order: their types and product ids (0: the file device's zero identity).
    static constexpr int kTypes[kKinds] = {DEVICE_TYPE_MSO, DEVICE_TYPE_DSO, DEVICE_TYPE_LA, DEVICE_TYPE_FG,
                                           DEVICE_TYPE_FILE};
    static constexpr std::uint16_t kProducts[kKinds] = {kMsoProduct, kDsoProduct, kLaProduct, kFgProduct, 0};

    void SetUp() override {
        RegistryTest::SetUp();
        // The oscilloscope and the generator, as the analyzer is made.
        for (const auto& [type, product] : {std::pair{DEVICE_TYPE_DSO, kDsoProduct}, {DEVICE_TYPE_FG, kFgProduct}}) {
            DeviceModuleKind k = fakeLaKind();
            k.type = type;
            k.scope = type == DEVICE_TYPE_DSO;
            k.productId = product;
            k.create = [product, scope = k.scope] {
                return std::make_unique<FakeInstrumentModule>(product, scope, "Fake-SN:");
            };
            ASSERT_TRUE(CKivaroApp::instance().moduleKinds().registerKind(k));
        }
    }

    // The section a device of the type writes: the blocks its kind holds, then its labels and capture.
    static void sectionOf(SectionBytes& b, int type, int index) {
        b.tagInt("#DEVICE", index).line("{");
        if (type != DEVICE_TYPE_FILE)
            b.line("#TDEVICE").line("{").line("}");
        if (type == DEVICE_TYPE_MSO || type == DEVICE_TYPE_LA || type == DEVICE_TYPE_FG)
            b.tagInt("#LA", 1).line("{").line("}");
        if (type == DEVICE_TYPE_MSO || type == DEVICE_TYPE_DSO)
            b.tagInt("#DSO", 1).line("{").line("}");
        b.tagInt("#PROBE", 1).line("{").line("{").tagText("#NAM", "D0").tagInt("#SRC", 0).line("}").line("}");
        b.line("#Wave").i64(1).tagText("#WaveT", "10.000000").line("{").i64(5).i32(0).u8('1').u8(',').i64(6).u8(0);
        b.line("}").line("}");
    }

    // The document, and where each entry's type and ids lie in it.
    struct Document {
        std::string bytes;
        std::size_t typeAt[kKinds];
        std::size_t vendorAt[kKinds];
        std::size_t productAt[kKinds];
        std::size_t sectionsAt;
    };
    static Document document() {
        Document doc;
        SectionBytes b;
        b.tagInt("#HDEVICE", kKinds).line("{");
        for (int i = 0; i < kKinds; ++i) {
            b.line("{").tagText("#NAME", "device " + std::to_string(i));
            doc.typeAt[i] = b.s.size() + 5;
            b.tagInt("#SID", kTypes[i]).tagInt("#IID", i);
            doc.vendorAt[i] = b.s.size() + 7;
            b.line("#U_VID").u16(kProducts[i] ? kVendor : 0);
            doc.productAt[i] = b.s.size() + 7;
            b.line("#U_PID").u16(kProducts[i]).line("#U_SID");
            for (int s = 0; s < 8; ++s)
                b.u8(kProducts[i] && s == 7 ? static_cast<std::uint8_t>(0x50 + i) : 0);
            b.tagInt("#U_EEP", 0).line("}");
        }
        b.line("}");
        doc.sectionsAt = b.s.size();
        for (int i = 0; i < kKinds; ++i)
            sectionOf(b, kTypes[i], i);
        doc.bytes = b.s;
        return doc;
    }

    // Opens the bytes; every device must be the kind it was, the entry at `damaged` alone told (with
    // the type it gave, or its ids taken), each device's section read as in the undamaged document,
    // and the device list saved again as it was.
    void expectEachDeviceAsSaved(const std::string& bytes, int damaged, int damagedType, bool typeTaken,
                                 bool idsTaken, const Document& doc, const DeviceSectionsReport& undamaged) {
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        auto reader = readerOf(bytes);
        const DeviceSectionsReport report = ReadAllDeviceFromFile(reader);
        ASSERT_EQ(GetTotalDeviceSize(), kKinds);
        ASSERT_EQ(report.devices.size(), static_cast<std::size_t>(kKinds));
        for (int i = 0; i < kKinds; ++i) {
            const DeviceLoadOutcome& outcome = report.devices[static_cast<std::size_t>(i)];
            const SharedMemControlHandle* h = GetDevicePtr(i);
            EXPECT_EQ(h->DeviceTypeCode, kTypes[i]) << "device " << i;
            EXPECT_EQ(outcome.type, kTypes[i]) << "device " << i;
            EXPECT_EQ(outcome.status, undamaged.devices[static_cast<std::size_t>(i)].status) << "device " << i;
            EXPECT_EQ(outcome.damagedType, i == damaged ? damagedType : 0) << "device " << i;
            EXPECT_EQ(outcome.typeTaken, i == damaged && typeTaken) << "device " << i;
            EXPECT_EQ(outcome.idsTaken, i == damaged && idsTaken) << "device " << i;
            EXPECT_EQ(outcome.hasProblems(), undamaged.devices[static_cast<std::size_t>(i)].hasProblems() ||
                                                 (i == damaged && (typeTaken || idsTaken)))
                << "device " << i;
        }
        const std::string again = written();
        EXPECT_EQ(again.substr(0, again.find("#DEVICE\n")), doc.bytes.substr(0, doc.sectionsAt));
    }
};

TEST_F(DamagedDeviceEntryTest, EveryValueOfADamagedTypeByteLeavesTheDeviceItsKind) {
    const Document doc = document();
    auto reader = readerOf(doc.bytes);
    const DeviceSectionsReport undamaged = ReadAllDeviceFromFile(reader);
    ASSERT_EQ(undamaged.devices.size(), static_cast<std::size_t>(kKinds));
    for (const DeviceLoadOutcome& outcome : undamaged.devices)
        ASSERT_EQ(outcome.damagedType, 0);
    for (int d = 0; d < kKinds; ++d) {
        for (int byte = 0; byte < 4; ++byte) {
            for (int value = 0; value < 256; ++value) {
                std::string bytes = doc.bytes;
                char& at = bytes[doc.typeAt[d] + static_cast<std::size_t>(byte)];
                if (static_cast<std::uint8_t>(at) == value)
                    continue;
                at = static_cast<char>(value);
                std::int32_t type = 0;
                std::memcpy(&type, bytes.data() + doc.typeAt[d], sizeof type);
                SCOPED_TRACE("device " + std::to_string(d) + ", type byte " + std::to_string(byte) + " made " +
                             std::to_string(value) + ": type " + std::to_string(type));
                // A type damaged into 0 too is told: 0 is no kind's.
                expectEachDeviceAsSaved(bytes, d, type, true, false, doc, undamaged);
                if (HasFailure())
                    return;
            }
        }
    }
    // The devices re-created alone, their sections not loaded: the analyzer's 4 made 43 is settled
    // the same way.
    std::vector<CSizingControlBar*> bars;
    RemoveAllDevice(bars);
    std::string bytes = doc.bytes;
    bytes[doc.typeAt[2]] ^= 0x2F;
    auto headerReader = readerOf(bytes);
    EXPECT_EQ(ReadAllDeviceHeader(headerReader), 1);
    ASSERT_EQ(GetTotalDeviceSize(), kKinds);
    for (int i = 0; i < kKinds; ++i)
        EXPECT_EQ(GetDevicePtr(i)->DeviceTypeCode, kTypes[i]) << "device " << i;
}

TEST_F(DamagedDeviceEntryTest, EveryValueOfADamagedIdByteLeavesTheInstrumentItsIds) {
    const Document doc = document();
    auto reader = readerOf(doc.bytes);
    const DeviceSectionsReport undamaged = ReadAllDeviceFromFile(reader);
    for (int d = 0; d < kKinds; ++d) {
        for (const std::size_t field : {doc.vendorAt[d], doc.productAt[d]}) {
            for (int byte = 0; byte < 2; ++byte) {
                for (int value = 0; value < 256; ++value) {
                    std::string bytes = doc.bytes;
                    char& at = bytes[field + static_cast<std::size_t>(byte)];
                    if (static_cast<std::uint8_t>(at) == value)
                        continue;
                    at = static_cast<char>(value);
                    SCOPED_TRACE("device " + std::to_string(d) + ", id byte at " + std::to_string(field + byte) +
                                 " made " + std::to_string(value));
                    // A file device's identity is not its own: it is saved as zeros, and nothing is lost.
                    expectEachDeviceAsSaved(bytes, d, 0, false, kTypes[d] != DEVICE_TYPE_FILE, doc, undamaged);
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

// The bytes of an entry that frame its fields: its tags, their line ends, its braces, and the byte
// that ends its name. Where each of them lies in the document.
struct EntryFraming {
    std::size_t at;
    int device;
    std::string what;
};
static std::vector<EntryFraming> entryFramingOf(const std::string& doc, int devices) {
    std::vector<EntryFraming> framing;
    std::size_t at = doc.find("{\n", doc.find("#HDEVICE\n") + 13);
    for (int d = 0; d < devices; ++d) {
        at = doc.find("{\n#NAME\n", at);
        auto add = [&](std::size_t from, std::size_t bytes, const std::string& what) {
            for (std::size_t i = 0; i < bytes; ++i)
                framing.push_back({from + i, d, what + " byte " + std::to_string(i)});
        };
        add(at, 8, "{ and #NAME");
        const std::size_t zero = doc.find('\0', at + 8);
        add(zero, 1, "the name's zero");
        std::size_t tag = zero + 1;
        for (const auto& [name, value] : {std::pair<std::string, std::size_t>{"#SID\n", 4},
                                          {"#IID\n", 4}, {"#U_VID\n", 2}, {"#U_PID\n", 2}, {"#U_SID\n", 8},
                                          {"#U_EEP\n", 4}, {"}\n", 0}}) {
            EXPECT_EQ(doc.compare(tag, name.size(), name), 0) << name;
            add(tag, name.size(), name);
            tag += name.size() + value;
        }
        at = tag;
    }
    return framing;
}

// One damaged byte of #NAME (a letter, its line end) or of the byte that ends the name, whatever
// value it takes: every device is re-created the kind it was, with the name it was saved with and
// its own section, nothing told, and the device list saves again byte for byte.
TEST_F(DamagedDeviceEntryTest, EveryValueOfADamagedNameTagOrNameEndKeepsTheDeviceAndItsName) {
    const Document doc = document();
    auto reader = readerOf(doc.bytes);
    const DeviceSectionsReport undamaged = ReadAllDeviceFromFile(reader);
    ASSERT_EQ(undamaged.devices.size(), static_cast<std::size_t>(kKinds));
    for (const EntryFraming& byte : entryFramingOf(doc.bytes, kKinds)) {
        if (byte.what.rfind("{ and #NAME", 0) == 0 && byte.what.back() < '2')
            continue; // the entry's opening line
        if (byte.what.rfind("{ and #NAME", 0) != 0 && byte.what.rfind("the name's zero", 0) != 0)
            continue;
        for (int value = 0; value < 256; ++value) {
            std::string bytes = doc.bytes;
            if (static_cast<std::uint8_t>(bytes[byte.at]) == value)
                continue;
            bytes[byte.at] = static_cast<char>(value);
            SCOPED_TRACE("device " + std::to_string(byte.device) + ", " + byte.what + " made " + std::to_string(value));
            expectEachDeviceAsSaved(bytes, -1, 0, false, false, doc, undamaged);
            for (int i = 0; i < kKinds; ++i)
                EXPECT_EQ(GetDevicePtr(i)->strShowName, "device " + std::to_string(i));
            const std::string again = written();
            EXPECT_EQ(again.substr(0, again.find("#DEVICE\n")), doc.bytes.substr(0, doc.sectionsAt));
            if (HasFailure())
                return;
        }
    }
}

// Every byte that frames an entry (its braces, tags and their line ends, the name's end), damaged
// one at a time into a few values: no device is lost or made another kind, every other entry reads
// whole, and the damaged entry keeps its name. A damaged tag costs its value alone, never the next
// entry's: a type's is taken from the entry's ids and section and told (each entry's type starts
// "not read" at its opening line, never the entry before's), a vendor id's from the type and told,
// a lost serial or EEPROM index told; the device list saves again byte for byte but where a serial
// was lost.
TEST_F(DamagedDeviceEntryTest, NoDamagedFramingByteOfAnEntryCostsADeviceOrAnotherEntry) {
    const Document doc = document();
    auto reader = readerOf(doc.bytes);
    const DeviceSectionsReport undamaged = ReadAllDeviceFromFile(reader);
    for (const EntryFraming& byte : entryFramingOf(doc.bytes, kKinds)) {
        const std::uint8_t saved = static_cast<std::uint8_t>(doc.bytes[byte.at]);
        for (const std::uint8_t into : {std::uint8_t(saved ^ 0x01), std::uint8_t(saved ^ 0x10), std::uint8_t(saved ^ 0x80),
                                        std::uint8_t('\n'), std::uint8_t('\0'), std::uint8_t('X')}) {
            if (into == saved)
                continue;
            std::string bytes = doc.bytes;
            bytes[byte.at] = static_cast<char>(into);
            SCOPED_TRACE("device " + std::to_string(byte.device) + ", " + byte.what + " made " + std::to_string(into));
            std::vector<CSizingControlBar*> bars;
            RemoveAllDevice(bars);
            auto damagedReader = readerOf(bytes);
            const DeviceSectionsReport report = ReadAllDeviceFromFile(damagedReader);
            EXPECT_FALSE(report.truncated);
            ASSERT_EQ(GetTotalDeviceSize(), kKinds);
            ASSERT_EQ(report.devices.size(), static_cast<std::size_t>(kKinds));
            for (int i = 0; i < kKinds; ++i) {
                const DeviceLoadOutcome& outcome = report.devices[static_cast<std::size_t>(i)];
                EXPECT_EQ(GetDevicePtr(i)->DeviceTypeCode, kTypes[i]) << "device " << i;
                EXPECT_EQ(outcome.status, undamaged.devices[static_cast<std::size_t>(i)].status) << "device " << i;
                EXPECT_EQ(GetDevicePtr(i)->strShowName, "device " + std::to_string(i)) << "device " << i;
                const bool damaged = i == byte.device;
                auto of = [&](const char* tag) { return damaged && byte.what.rfind(tag, 0) == 0; };
                EXPECT_EQ(outcome.typeTaken, of("#SID")) << "device " << i;
                EXPECT_EQ(outcome.idsTaken, (of("#U_VID") || of("#U_PID")) && kTypes[i] != DEVICE_TYPE_FILE)
                    << "device " << i;
                EXPECT_FALSE(outcome.nameLost) << "device " << i;
                // Nothing else holds an instrument's serial or EEPROM index: their loss is told.
                EXPECT_EQ(outcome.identityLost, of("#U_SID") || of("#U_EEP")) << "device " << i;
                if (!damaged) {
                    EXPECT_EQ(outcome.hasProblems(), undamaged.devices[static_cast<std::size_t>(i)].hasProblems())
                        << "device " << i;
                }
            }
            if (byte.what.rfind("#U_SID", 0) != 0) {
                const std::string again = written();
                EXPECT_EQ(again.substr(0, again.find("#DEVICE\n")), doc.bytes.substr(0, doc.sectionsAt));
            }
            if (HasFailure())
                return;
        }
    }
}

// A device's name whose own bytes were damaged away is told lost, and only then: a name that is
// empty as saved is no loss.
TEST_F(DamagedDeviceEntryTest, ANameIsToldLostOnlyWhenItsOwnBytesAre) {
    Document doc = document();
    // The oscilloscope's name: its first byte damaged into its end.
    const std::size_t name = doc.bytes.find("device 1");
    std::string bytes = doc.bytes;
    bytes[name] = '\0';
    auto reader = readerOf(bytes);
    DeviceSectionsReport report = ReadAllDeviceFromFile(reader);
    ASSERT_EQ(report.devices.size(), static_cast<std::size_t>(kKinds));
    for (int i = 0; i < kKinds; ++i) {
        EXPECT_EQ(report.devices[static_cast<std::size_t>(i)].nameLost, i == 1) << "device " << i;
        EXPECT_EQ(GetDevicePtr(i)->DeviceTypeCode, kTypes[i]) << "device " << i;
    }
    EXPECT_EQ(report.devices[1].type, DEVICE_TYPE_DSO);
    EXPECT_TRUE(report.devices[1].hasProblems());

    // Saved with an empty name: nothing is lost.
    std::vector<CSizingControlBar*> bars;
    RemoveAllDevice(bars);
    bytes = doc.bytes;
    bytes.erase(name, 8);
    auto emptyReader = readerOf(bytes);
    report = ReadAllDeviceFromFile(emptyReader);
    ASSERT_EQ(report.devices.size(), static_cast<std::size_t>(kKinds));
    EXPECT_FALSE(report.devices[1].nameLost);
    EXPECT_EQ(GetDevicePtr(1)->strShowName, "");
}
