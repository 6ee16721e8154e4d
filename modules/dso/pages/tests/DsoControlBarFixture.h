#pragma once
#include "DsoTestFixture.h"

#include "kit/pages/PropSheetBar.h"
#include "kit/testing/ControlBarTestSupport.h"
#include "pages/DSO5300_Normal.h"

#include <memory>
#include <vector>

// The oscilloscope's device tests' set-up (simulated bus on a virtual clock, profile, recording
// message sink) with a main window for the bars and the module's own bundle from the source tree.
class DsoControlBarTest : public corvanta::test::ControlBarTestOf<DsoDeviceTest> {
protected:
    DsoControlBarTest() : ControlBarTestOf(DSO_PAGES_LANG_SOURCE_DIR, "DSO5300") {}

    // A listed device of a plugged instrument (instance n has its own serial) with its bundle,
    // measurement records, cursors and signals, as the device manager adds it.
    Device& makeDevice(int instance) {
        auto instrument = plugDso(instance);
        instruments.push_back(instrument);
        Device& d = listed(addDevice(identityOf(*instrument)));
        finishAdding(d, cursors);
        return d;
    }

    std::vector<VoltageCursorData_Struct*> cursors; // the device manager's voltage-cursor list
    std::vector<std::shared_ptr<corvanta::usbsim::DsoInstrument>> instruments;
};
