#pragma once
#include "LaTestFixture.h"
#include "TestSupport.h"

#include "controls/SizingControlBar.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/PropSheetBar.h"
#include "la/pages/CTikoLA_Normal_Page.h"
#include "la/pages/CTikoLA_Probe_Page.h"
#include "resources/LanguageBundle.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// The analyzer's device tests' set-up (simulated bus, profile, recording message sink) with a main
// window for the bars, the analyzer's language bundle from the source tree and the message boxes
// answered here.
class LaControlBarTest : public LaDeviceTest {
protected:
    void SetUp() override {
        LaDeviceTest::SetUp();
        bundle = corvanta::LanguageBundle::loadFrom(LA_PAGES_LANG_SOURCE_DIR, "Tiko_LA");
        ASSERT_TRUE(bundle);
        frame = std::make_unique<QMainWindow>();
        frame->setWindowTitle(QStringLiteral("Corvanta"));
        auto* view = new QLabel(QStringLiteral("waveform view"));
        view->setAlignment(Qt::AlignCenter);
        frame->setCentralWidget(view);
        frame->setGeometry(40, 30, 1100, 760);
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        corvanta::test::settle();
        // Boxes are recorded; questions are answered from the queue (No when it is empty).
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
        LaDeviceTest::TearDown();
    }

    // A listed analyzer, opened once (connect status 1, closed again), with its signals and bundle.
    Device& makeConnectedDevice() {
        Device& d = addLa(la);
        d.block->hinstHardWareLibrary = bundle;
        EXPECT_TRUE(d.app->GetDevice());
        d.app->CloseUSB();
        EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
        m_made.push_back(&d);
        return d;
    }

    CPropSheetBar* openBar(Device& d, int n = 0, int mode = 0) {
        CSizingControlBar* bar = d.app->CreateThisDeviceCtrlDialog(frame.get(), kKivaroPage, hostBars, n, mode);
        corvanta::test::settle();
        return bar ? d.app->ControlBar() : nullptr;
    }

    // The device's settings as they stand (under its lock).
    static LaDeviceSetting settings(Device& d) {
        std::lock_guard lock(d.app->SettingsMutex());
        return d.app->Setting();
    }
    template <class F> static void change(Device& d, F f) {
        std::lock_guard lock(d.app->SettingsMutex());
        f(d.app->Setting());
    }

    QString text(unsigned int id) const { return QString::fromStdString(bundle->loadString(id)); }

    std::shared_ptr<const corvanta::LanguageBundle> bundle;
    std::shared_ptr<corvanta::usbsim::LaInstrument> la;
    std::unique_ptr<QMainWindow> frame;
    std::vector<CSizingControlBar*> hostBars;
    std::vector<QString> boxes;
    std::deque<bool> answers;

private:
    corvanta::pagebox::Runner m_previousRunner;
    std::vector<Device*> m_made;
};
