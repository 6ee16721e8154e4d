#pragma once
#include "DsoTestFixture.h"

#include "kit/pages/PropSheetBar.h"
#include "kit/testing/ControlBarTestSupport.h"
#include "pages/DSO5300_Normal.h"
#include "resources/LanguageBundle.h"

#include <memory>
#include <vector>

// The oscilloscope's device tests' set-up (simulated bus on a virtual clock, profile, recording
// message sink) with a main window for the bars and the module's own bundle from the source tree.
class DsoControlBarTest : public DsoDeviceTest, protected corvanta::test::BarTestFrame {
protected:
    void SetUp() override {
        DsoDeviceTest::SetUp();
        bundle = corvanta::LanguageBundle::loadFrom(DSO_PAGES_LANG_SOURCE_DIR, "DSO5300");
        ASSERT_TRUE(bundle);
        BarTestFrame::setUp();
    }

    void TearDown() override {
        // As the device manager removes devices: the bar closes first (stopping the threads).
        for (Device* d : m_made)
            d->app->CloseThisDeviceBar();
        m_made.clear();
        BarTestFrame::tearDown();
        DsoDeviceTest::TearDown();
    }

    // A listed device of a plugged instrument (instance n has its own serial) with its bundle,
    // measurement records, cursors and signals, as the device manager adds it.
    Device& makeDevice(int instance) {
        auto instrument = plugDso(instance);
        instruments.push_back(instrument);
        Device& d = addDevice(identityOf(*instrument));
        d.block->hinstHardWareLibrary = bundle;
        finishAdding(d, cursors);
        m_made.push_back(&d);
        return d;
    }

    // Opened once: connect status 1, the instrument closed again.
    static void connect(Device& d) {
        ASSERT_TRUE(d.app->GetDevice());
        d.app->CloseUSB();
        ASSERT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    }

    CPropSheetBar* openBar(Device& d, int n, int mode) {
        return BarTestFrame::openBar(*d.app, kKivaroPage, n, mode) ? d.app->ControlBar() : nullptr;
    }

    QString text(unsigned int id) const { return QString::fromStdString(bundle->loadString(id)); }

    std::shared_ptr<const corvanta::LanguageBundle> bundle;
    std::vector<VoltageCursorData_Struct*> cursors; // the device manager's voltage-cursor list
    std::vector<std::shared_ptr<corvanta::usbsim::DsoInstrument>> instruments;

private:
    std::vector<Device*> m_made;
};
