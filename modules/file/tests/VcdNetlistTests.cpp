#include "FileDeviceFixture.h"
#include "NetlistVcdGenerator.h"

#include "io/ByteReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

// What the user expects of one label of a netlist's file: one per one-bit variable, and per
// vector one bus followed by one member per bit, leftmost bit first, each named by its scopes
// (joined with backslashes) and its reference or bit.
struct ExpectedLabel {
    std::string name;
    bool bus = false;
    int busMember = -1; // the bit's place in its bus's value, -1 for a label outside a bus
};

std::vector<ExpectedLabel> expectedLabels(const NetlistVcd& vcd) {
    std::vector<ExpectedLabel> out;
    for (const NetlistVcdVariable& v : vcd.variables()) {
        const std::string scopes = vcd.scopePath(v, "\\");
        if (!v.vector()) {
            out.push_back({scopes + v.name});
            continue;
        }
        out.push_back({scopes + v.reference(), true});
        for (int place = 0; place < v.width; ++place)
            out.push_back({scopes + v.bitName(place), false, place});
    }
    return out;
}

// Writes the file, opens it as the program does and compares every label with what was declared.
void importAndCheck(NetlistVcd vcd) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("corvanta_netlist_" + std::to_string(::getpid()) + ".vcd")).string();
    vcd.write(path);
    FileDevice device;
    ASSERT_TRUE(device.ok);
    corvanta::io::ByteReader file = corvanta::io::ByteReader::openFile(path);
    ASSERT_TRUE(file.isOpen());
    device.app.Initial_Device_Data(&device.block, file);
    std::remove(path.c_str());

    const corvanta::VcdReport& report = device.app.lastImportReport();
    EXPECT_EQ(report.stop, corvanta::VcdReport::Stop::EndOfFile);
    EXPECT_EQ(report.skippedVariables, 0);
    EXPECT_EQ(report.variables, static_cast<std::int64_t>(vcd.variables().size()));

    const std::vector<ExpectedLabel> expected = expectedLabels(vcd);
    const std::vector<SignalLabel*>& labels = device.block.SignalLabelArray;
    ASSERT_EQ(labels.size(), expected.size());
    std::vector<char> sourceSeen(static_cast<std::size_t>(vcd.bits()), 0);
    const SignalLabel* bus = nullptr;
    int mismatches = 0;
    for (std::size_t i = 0; i < labels.size() && mismatches < 5; ++i) {
        const SignalLabel& label = *labels[i];
        const ExpectedLabel& e = expected[i];
        bool ok = label.Name == e.name && (label.IsBus != 0) == e.bus && (label.IsBusMember != 0) == (e.busMember >= 0);
        if (e.bus) {
            bus = &label;
            ok = ok && label.Source == -1;
        } else {
            // Every bit has a signal of its own: a netlist's variables share no changes.
            const bool inRange = label.Source >= 0 && label.Source < vcd.bits();
            ok = ok && inRange && !sourceSeen[static_cast<std::size_t>(label.Source)];
            if (inRange)
                sourceSeen[static_cast<std::size_t>(label.Source)] = 1;
            if (e.busMember >= 0)
                ok = ok && label.pBus == bus && label.FirstBit == e.busMember;
            else
                ok = ok && label.pBus == nullptr;
        }
        if (!ok) {
            ++mismatches;
            ADD_FAILURE() << "label " << i << " is \"" << label.Name << "\" (bus " << label.IsBus << ", member "
                          << label.IsBusMember << ", source " << label.Source << "), declared as \"" << e.name << "\""
                          << (e.bus ? " (bus)" : "");
        }
    }

    // Every change of the dump is in the store, and the recording ends at the last time stamp.
    const ValueChangeStore& store = device.store();
    EXPECT_EQ(store.ValueWriteCount, vcd.valueRecords());
    EXPECT_EQ(store.TimeCount, vcd.timeRecords());
    EXPECT_EQ(store.EndTime, vcd.endTime());
}

TEST(VcdNetlistImport, EveryDeclaredVariableIsOneLabelOrOneBusWithItsBitsUnderItsScopes) {
    const struct {
        const char* what;
        std::function<NetlistVcd()> make;
    } cases[] = {
        {"netlist of 1,000 variables", [] { return NetlistVcd::netlist(1000); }},
        {"netlist of 10,000 variables", [] { return NetlistVcd::netlist(10000); }},
        // More bits than 65,536: three-byte codes and 120,280 signals.
        {"netlist of 100,000 variables", [] { return NetlistVcd::netlist(100000); }},
        {"2,000 vectors of 32 bits", [] { return NetlistVcd::vectors(2000, 32); }},
        {"20,000 one-bit signals in one scope", [] { return NetlistVcd::flatBits(20000); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        importAndCheck(c.make());
    }
}

} // namespace
