// Many seeded mutations of the fixtures go through the document's reader: it must never crash,
// never read or write past a buffer or a store (the sanitizer build runs this too), and leave every
// device it made with a store and labels that hold their invariants.
#include "DocumentTestSupport.h"

#include "io/ByteReader.h"
#include "store/tests/StoreChecks.h"

#include <algorithm>
#include <random>

using namespace doctest;

namespace {

// What every device a document leaves behind must satisfy; empty when it does.
std::string deviceViolation(const SharedMemControlHandle& h) {
    const auto& labels = h.SignalLabelArray;
    for (const SignalLabel* l : labels) {
        if (!l)
            return "null label";
        if (l->pBus && (std::find(labels.begin(), labels.end(), l->pBus) == labels.end() || !l->pBus->IsBus))
            return "parent that is no bus of the list: " + l->Name;
        if (l->Type != 1 && l->Type != 2)
            return "kind out of range: " + l->Name;
        if (l->TextMode < 0 || l->TextMode > 3)
            return "value-text mode out of range: " + l->Name;
    }
    if (const ::testing::AssertionResult store = corvanta::testing::storeInvariantsHold(*h.pSharedMem); !store)
        return store.message();
    return {};
}

std::string mutate(std::string s, std::mt19937& rng) {
    static const std::string pieces[] = {"{\n",
                                         "}\n",
                                         "\n",
                                         "//",
                                         "#PROBE\n",
                                         "#Wave\n",
                                         "#DEVICE\n",
                                         "#HDEVICE\n",
                                         "#TBAR\n",
                                         "#FONE\n",
                                         "#WBS\n",
                                         "#SID\n",
                                         std::string("\0", 1),
                                         ",",
                                         ";",
                                         "\xff\xff\xff\x7f",
                                         "\x00\x00\x00\x80"};
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        const std::size_t at = rng() % s.size();
        switch (rng() % 6) {
        case 0: // flip a byte
            s[at] = static_cast<char>(rng());
            break;
        case 1: // cut the file
            s.resize(at);
            break;
        case 2: // drop a piece
            s.erase(at, 1 + rng() % 16);
            break;
        case 3: // insert a piece of the format
            s.insert(at, pieces[rng() % std::size(pieces)]);
            break;
        case 4: { // repeat a piece of the file
            const std::size_t len = std::min<std::size_t>(1 + rng() % 64, s.size() - at);
            s.insert(rng() % s.size(), s.substr(at, len));
            break;
        }
        default: // a large number in place of four bytes
            for (std::size_t i = 0; i < 4 && at + i < s.size(); ++i)
                s[at + i] = static_cast<char>(i == 3 ? 0x7F : 0xFF);
            break;
        }
    }
    return s;
}

} // namespace

TEST_F(DocumentTest, MutatedDocumentsNeverBreakTheReaderOrTheStores) {
    const std::string originals[] = {
        readBytes(fixturePath("file-device.ywv")), readBytes(fixturePath("two-file-devices.ywv")),
        readBytes(fixturePath("other-type-section.ywv")), readBytes(fixturePath("several-devices.ywv"))};
    std::mt19937 rng(18);
    int opened = 0;
    for (int i = 0; i < 600; ++i) {
        const std::string bytes = mutate(originals[i % std::size(originals)], rng);
        SCOPED_TRACE("mutation " + std::to_string(i));
        auto reader = corvanta::io::ByteReader::fromBuffer(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        corvanta::DocumentReport report;
        doc.Serialize(reader, report);
        opened += report.succeeded() ? 1 : 0;
        for (int d = 0; d < GetTotalDeviceSize(); ++d) {
            const std::string violation = deviceViolation(*GetDevicePtr(d));
            ASSERT_EQ(violation, "") << "device " << d;
        }
        ASSERT_LE(settings.GetTimeBarCount(), CViewSettings::MaxTimeBars);
        ASSERT_LE(settings.GetMeasurementCount(), CViewSettings::MaxMeasurements);
        ASSERT_LE(settings.GetAutoCalCount(), CViewSettings::MaxAutoCalItems);
        // A text that is there is whole UTF-8 or bytes: either way a string the windows can take.
        ASSERT_LE(settings.viewLogFont.lfFaceName.size(), corvanta::LogFont::MaxFaceNameBytes);
    }
    // The mutations reach past the document's own part: many files still open.
    EXPECT_GT(opened, 100);
}
