#pragma once
#include "MsoTestFixture.h"
#include "TestSupport.h"

#include "controls/SizingControlBar.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/PropSheetBar.h"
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
// the bars and the mixed-signal device's language bundle from the source tree.
class MsoControlBarTest : public MsoDeviceTest {
protected:
    void SetUp() override {
        MsoDeviceTest::SetUp();
        bundle = corvanta::LanguageBundle::loadFrom(MSO_PAGES_LANG_SOURCE_DIR, "MSO37128_ENU");
        ASSERT_TRUE(bundle);
        frame = std::make_unique<QMainWindow>();
        frame->setWindowTitle(QStringLiteral("Corvanta"));
        auto* view = new QLabel(QStringLiteral("waveform view"));
        view->setAlignment(Qt::AlignCenter);
        frame->setCentralWidget(view);
        frame->setGeometry(40, 30, 1100, 760);
        frame->show();
        // Active, so that the keyboard focus moves as it does for a user.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        corvanta::test::settle();
        // Message boxes are answered here: recorded, questions answered from the queue (No when
        // it is empty).
        m_previousRunner = corvanta::pagebox::setRunner([this](QWidget*, const QString& text, bool question) {
            boxes.push_back(text);
            if (!question)
                return true;
            const bool answer = !answers.empty() && answers.front();
            if (!answers.empty())
                answers.pop_front();
            return answer;
        });
    }

    void TearDown() override {
        corvanta::pagebox::setRunner(m_previousRunner);
        // As the device manager removes devices: the bar closes first (stopping the threads).
        for (Device* d : m_made)
            d->app->CloseThisDeviceBar();
        m_made.clear();
        frame.reset();
        EXPECT_EQ(CSizingControlBar::BarListSize(), 0u);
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
        // As the device manager does: the bars closed since are no longer in its list.
        std::erase_if(hostBars, [](CSizingControlBar* b) { return CSizingControlBar::IndexInBarList(b) < 0; });
        CSizingControlBar* bar = d.app->CreateThisDeviceCtrlDialog(frame.get(), kKivaroPage, hostBars, n, mode);
        corvanta::test::settle();
        return bar ? d.app->ControlBar() : nullptr;
    }

    QString text(unsigned int id) const { return QString::fromStdString(bundle->loadString(id)); }

    std::shared_ptr<const corvanta::LanguageBundle> bundle;
    std::unique_ptr<QMainWindow> frame;
    std::vector<CSizingControlBar*> hostBars;
    std::vector<std::shared_ptr<corvanta::usbsim::MsoInstrument>> instruments;
    std::vector<QString> boxes;
    std::deque<bool> answers;

private:
    corvanta::pagebox::Runner m_previousRunner;
    std::vector<Device*> m_made;
};
