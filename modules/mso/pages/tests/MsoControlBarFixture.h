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
class MsoControlBarTest : public MsoDeviceTest, protected corvanta::test::BarTestFrame {
protected:
    void SetUp() override {
        MsoDeviceTest::SetUp();
        bundle = corvanta::LanguageBundle::loadFrom(MSO_PAGES_LANG_SOURCE_DIR, "MSO37128_ENU");
        ASSERT_TRUE(bundle);
        BarTestFrame::setUp();
    }

    void TearDown() override {
        // As the device manager removes devices: the bar closes first (stopping the threads).
        for (Device* d : m_made)
            d->app->CloseThisDeviceBar();
        m_made.clear();
        BarTestFrame::tearDown();
        MsoDeviceTest::TearDown();
    }

    // A listed device of a plugged instrument (instance n has its own serial) with its signals
    // and its language bundle.
    Device& makeDevice(int instance) {
        auto instrument = plugMso(instance);
        instruments.push_back(instrument);
        Device& d = addDevice(identityOf(*instrument));
        d.block->hinstHardWareLibrary = bundle;
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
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
    std::vector<std::shared_ptr<corvanta::usbsim::MsoInstrument>> instruments;

private:
    std::vector<Device*> m_made;
};
