#pragma once
#include "MsoTestFixture.h"

#include "kit/pages/PropSheetBar.h"
#include "kit/testing/ControlBarTestSupport.h"
#include "messages/Messages.h"
#include "pages/CMSO_NORMAL.h"
#include "pages/MSOPROBE_Page.h"
#include "resources/LanguageBundle.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <deque>
#include <memory>
#include <vector>

// The device tests' set-up (simulated bus, profile, recording message sink) with a main window for
// the bars (the kit's BarTestFrame) and the mixed-signal device's language bundle from the source
// tree.
class MsoControlBarTest : public corvanta::test::ControlBarTestOf<MsoDeviceTest> {
protected:
    MsoControlBarTest() : ControlBarTestOf(MSO_PAGES_LANG_SOURCE_DIR, "MSO37128_ENU") {}

    // A listed device of a plugged instrument (instance n has its own serial) with its signals
    // and its language bundle.
    Device& makeDevice(int instance) {
        auto instrument = plugMso(instance);
        instruments.push_back(instrument);
        Device& d = listed(addDevice(identityOf(*instrument)));
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
        return d;
    }

    std::vector<std::shared_ptr<corvanta::usbsim::MsoInstrument>> instruments;
};
