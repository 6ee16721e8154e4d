/*
 * Test support for the document: a fixture whose document works on settings, a recording host and
 * a modified counter, plus helpers that build file devices with fixed labels and records.
 * DocumentTest sets the language for each test. Its destructor removes every device and resets the
 * language. addFileDevice makes a device, gives each label the fields from setFixtureFields,
 * writes the fixture records into its store between beginStoreCapture and endStoreCapture, then
 * frees the store. recordsOf reads a store back as RecordSpec values, which operator== compares
 * with fixtureRecords.
 */
#pragma once
// A document over the process's device manager (the modules built in), English texts, the settings
// of a fresh program and a host that stands for the main frame: one view and no windows.
#include "document/DocumentHost.h"
#include "document/Y_WriterDoc.h"

#include "settings/ViewSettings.h"

#include "core/Kivaro.h"
#include "core/KivaroApp.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "kit/StoreWriter.h"
#include "resources/LanguageBundle.h"
#include "resources/Resources.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace doctest {

inline std::string fixturePath(const std::string& name) {
    return std::string(DOCUMENT_TEST_DATA_DIR) + "/" + name;
}

// A text of the main program's English bundle.
inline std::string englishText(unsigned id) {
    // The bundle is loaded once, on the first call. If loading fails, every id gives an empty
    // string.
    static const auto bundle = corvanta::LanguageBundle::loadFrom(DOCUMENT_LANG_DIR, "YMSO_ENU");
    return bundle ? bundle->loadString(id) : std::string();
}

inline std::string readBytes(const std::string& path) {
    // A missing or unreadable file gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The main frame as the document sees it: one view with a scale, and a record of what it was asked.
class TestHost : public corvanta::DocumentHost {
public:
    // Starts with a default scale, so the document sees a view unless a test empties this.
    std::optional<corvanta::DocumentViewScale> view = corvanta::DocumentViewScale{};
    std::vector<corvanta::DocumentReport> reports;
    int removals = 0;
    int barCreations = 0;
    int answer = 1; // to the question whether to save
    std::string savePath;

    std::optional<corvanta::DocumentViewScale> viewScale() const override { return view; }
    void setViewScale(const corvanta::DocumentViewScale& scale) override { view = scale; }
    // Counts each call and closes the device control bars.
    void removeAllDevices() override {
        ++removals;
        std::vector<CSizingControlBar*> bars;
        CloseAllDeviceCtrlBar(bars);
    }
    void createDeviceBars() override { ++barCreations; }
    void refreshAnalysis() override {}
    void redrawViews(int) override {}
    void focusDeviceManager() override {}
    int askSaveChanges(const std::string&) override { return answer; }
    std::string chooseSavePath(const std::string&) override { return savePath; }
    void showReport(const corvanta::DocumentReport& report) override { reports.push_back(report); }
};

// One label of the fixtures' file device, as make_fixtures.py writes it.
struct LabelSpec {
    const char* name;
    int source;
    int bus = 0;
    int member = 0;
    int bit = -1;
    int parent = -1;
};
inline const std::vector<LabelSpec>& fixtureLabels() {
    // "count" is a bus with no source of its own. "count[0]" is its bit 0 on source 1, and its
    // parent index 1 names "count".
    static const std::vector<LabelSpec> labels = {{"clk", 0}, {"count", -1, 1, 0, -1, 1}, {"count[0]", 1, 0, 1, 0, 1}};
    return labels;
}

struct RecordSpec {
    std::int64_t time;
    std::vector<std::pair<int, char>> changes;
};
inline const std::vector<RecordSpec>& fixtureRecords() {
    // The first record sets both sources, later ones only what changes, and the record at 25 has
    // no changes. The capture ends at 30, after the last record.
    static const std::vector<RecordSpec> records = {
        {0, {{0, '0'}, {1, '1'}}}, {10, {{0, '1'}}}, {20, {{0, '0'}, {1, '0'}}}, {25, {}}};
    return records;
}
inline constexpr std::int64_t kFixtureEndTime = 30;

// Gives a label every field the fixtures write for it.
inline void setFixtureFields(SignalLabel& l, const LabelSpec& spec, const std::vector<SignalLabel*>& list) {
    l.DeviceIndex = 0;
    l.Enable = 1;
    l.Type = 1;
    l.Class = 0;
    l.ClassIndex = 0;
    // A bus gets image 4 and a signal gets image 1.
    l.ImageIndex = spec.bus ? 4 : 1;
    l.Name = spec.name;
    l.Source = spec.source;
    l.RowHeight[0] = 27;
    l.RowParam[0] = 19;
    l.RowHeight[1] = 27;
    l.RowParam[1] = 0;
    l.IsBus = spec.bus;
    l.IsBusMember = spec.member;
    l.FirstBit = l.BitIndex = spec.bit;
    // The parent index is looked up in the label list, so the list must already hold every label.
    // addFileDevice makes sure of this by creating all labels first.
    l.pBus = spec.parent >= 0 ? list[static_cast<std::size_t>(spec.parent)] : nullptr;
    l.Selected = 0;
    l.Fill = 1;
    l.TextMode = 1;
    l.HighPenWidth = 3;
    l.LowPenWidth = l.BusPenWidth = l.NPenWidth = l.ZPenWidth = l.UPenWidth = 1;
    l.HighColor = 0x0000FF;
    l.LowColor = 0x000000;
    l.BusColor = 0x000000;
    l.NColor = 0x009600;
    l.ZColor = 0xC80000;
    l.UColor = 0x0000C8;
    l.TextColor = 0x000000;
    l.BackColor = 0xFFFFFF;
    l.SelectColor = 0xD77800;
    l.BusFillColor = 0xFF8080;
}

// The settings of the fixtures: display values, the view font, time bars, measurements and the
// automatic-measurement list.
inline void setFixtureSettings(CViewSettings& s) {
    s.viewBkColor = 0x303030;
    s.showGrid = 0;
    s.timeBarBkColor = 0x404040;
    s.timeBarScaleColor = 0x6464FF;
    s.timeBarTextColor = 0xFFFFFF;
    // Starts from the settings' current font, so any field not set here keeps its value.
    corvanta::LogFont font = s.viewLogFont;
    font.lfHeight = 12;
    font.lfWidth = 7;
    font.lfEscapement = font.lfOrientation = 0;
    font.lfWeight = 700;
    font.lfItalic = font.lfUnderline = font.lfStrikeOut = 0;
    font.lfCharSet = 136;
    font.lfOutPrecision = 1;
    font.lfClipPrecision = 2;
    font.lfQuality = 2;
    font.lfPitchAndFamily = 0x22;
    font.setFaceName("DejaVu Sans");
    s.viewLogFont = font;
    // Both fonts get the same values.
    s.viewFont = font;
    // Each list is cleared first, so it holds only these entries: three time bars, two
    // measurements and two automatic-measurement items.
    s.ClearTimeBars();
    for (std::int64_t p : {0, 1000, 2500})
        s.AddTimeBar(p);
    s.ClearMeasurements();
    s.AddMeasurement(-1, -1, 0, 1, 0);
    s.AddMeasurement(-1, -1, 1, 2, 7);
    s.ClearAutoCalList();
    s.AddAutoCalItem(4);
    s.AddAutoCalItem(9);
}

inline corvanta::DocumentViewScale fixtureViewScale() {
    corvanta::DocumentViewScale v;
    v.timePerDiv = 1000;
    v.startLine = 0;
    v.startPosition = -500;
    v.centrePosition = 4500;
    v.halfSpan = 5000;
    v.pixelLength = 1;
    v.pageSpan = 10000;
    return v;
}

// The store's records as (time, changes) for comparing.
inline std::vector<RecordSpec> recordsOf(const SharedMemControlHandle* h) {
    std::vector<RecordSpec> out;
    const ValueChangeStore* s = h->pSharedMem;
    for (std::int64_t t = 0; t < s->TimeCount; ++t) {
        // Record t's changes lie from FirstValueIndex[t] up to FirstValueIndex[t + 1], so that
        // array has TimeCount + 1 entries. For the fixture records the entries are 0, 2, 3, 5, 5,
        // and the last record is empty.
        RecordSpec r{s->ChangeTime[t], {}};
        for (std::int64_t v = s->FirstValueIndex[t]; v < s->FirstValueIndex[t + 1]; ++v)
            r.changes.emplace_back(s->ValueSourceId[v], static_cast<char>(s->ValueLevel[v]));
        out.push_back(r);
    }
    return out;
}
inline bool operator==(const RecordSpec& a, const RecordSpec& b) {
    // Change lists compare in order, so the same changes in another order do not match.
    return a.time == b.time && a.changes == b.changes;
}

// A document over the device manager with the modules built in, English texts.
class DocumentTest : public ::testing::Test {
protected:
    DocumentTest() {
        corvanta::resources::setLanguageDirectory(DOCUMENT_LANG_DIR);
        SetKivaroLanguageIndex(1);
    }
    ~DocumentTest() override {
        std::vector<CSizingControlBar*> bars;
        // Removes every device the test made, so the next test starts with none.
        RemoveAllDevice(bars);
        SetKivaroLanguageIndex(0);
        corvanta::resources::setLanguageDirectory(std::string());
    }

    // A file device as a document (or a VCD file) would make it, with the fixtures' labels and
    // records unless told otherwise.
    SharedMemControlHandle* addFileDevice(const std::string& name,
                                          const std::vector<LabelSpec>& labels = fixtureLabels(),
                                          const std::vector<RecordSpec>& records = fixtureRecords(),
                                          std::int64_t end = kFixtureEndTime) {
        SharedMemControlHandle* h = AddNormalFile("DocTestFile0", name, NominateDeviceSketch("File"));
        // A failed add gives null before any label or record is touched.
        if (!h)
            return nullptr;
        // All labels are pushed before any is filled, so a parent index may name any position in
        // the list.
        for (std::size_t i = 0; i < labels.size(); ++i)
            h->SignalLabelArray.push_back(new SignalLabel);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            setFixtureFields(*h->SignalLabelArray[i], labels[i], h->SignalLabelArray);
            // Replaces the 0 that setFixtureFields wrote with the device's own index.
            h->SignalLabelArray[i]->DeviceIndex = h->DeviceIndex;
            ReSetAllSignalLabelPen_Brush(h->SignalLabelArray[i]);
        }
        // Each record is written as its time and then its changes. The capture is ended at `end`,
        // after the last record's time, and the store is then made free so the document can read
        // it.
        corvanta::beginStoreCapture(h, 0.0, true);
        for (const RecordSpec& r : records) {
            AddValueChangTime(h, r.time);
            for (const auto& [source, level] : r.changes)
                AddWaveChangeValue(h, source, static_cast<std::uint8_t>(level));
        }
        corvanta::endStoreCapture(h, end);
        corvanta::StoreHandOver::makeFree(h);
        return h;
    }

    static CViewSettings::Services quietServices() {
        CViewSettings::Services services;
        // Texts come out as "S" plus the id (id 12 gives "S12"), so settings texts do not depend
        // on a language bundle.
        services.loadString = [](unsigned id) { return "S" + std::to_string(id); };
        return services;
    }

    CViewSettings settings{quietServices()};
    TestHost host;
    int modified = 0;
    // Declared after settings, host and modified, so those are constructed before the document
    // that takes them.
    CY_WriterDoc doc{settings, host, modified};
};

} // namespace doctest
