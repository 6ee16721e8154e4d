/*
 * Sets up and tears down, for each test, the device manager with its bar in a real QMainWindow.
 * SetUp installs a temporary profile, replaces the module kinds with the three fakes, and points
 * the main window's messages at the recording sink. It also routes every modal dialog through a
 * runner that records it, and then creates and checks the bar and its status page. TearDown undoes
 * these steps in reverse, restoring the built-in kinds, language index 0 and the previous profile,
 * so that tests leave no state behind for one another.
 */
#pragma once
#include "BarFakeModule.h"

#include "ui/KivaroBarExports.h"
#include "ui/KivaroStatus.h"

#include "core/Kivaro.h"
#include "core/KivaroApp.h"
#include "core/ModuleKindTable.h"

#include "controls/SizingControlBar.h"
#include "kit/pages/PropSheetBar.h"
#include "messages/RecordingMessageSink.h"
#include "profile/IniProfile.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivarobartest {

// A main frame with the device manager's bar created in it, the fake module kinds, a recording
// message sink as the main window's, English texts and a profile in a temporary folder. Modal
// windows do not wait for a user: each is recorded and answered by `answer` (reject by default).
class KivaroBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        profile = std::make_unique<corvanta::IniProfile>(QDir(profileDir.path()).filePath("Y_MSO.ini").toStdString());
        // The previous profile is kept so that TearDown can restore it.
        previousProfile = corvanta::Profile::current();
        corvanta::Profile::setCurrent(profile.get());

        CKivaroApp& app = CKivaroApp::instance();
        // Clearing first makes the fakes the only kinds that the tests can add.
        app.moduleKinds().clear();
        app.moduleKinds().registerKind(fakeMsoKind());
        app.moduleKinds().registerKind(fakeLaKind());
        app.moduleKinds().registerKind(fakeFileKind());
        app.setMessageSink(&sink, mainWindow, {});
        SetKivaroLanguageIndex(1);
        connectedInstruments().clear();

        // Message boxes are recorded by their text and other dialogs by their object name; without
        // answer, every modal dialog returns Rejected.
        SetKivaroModalRunner([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                boxes.push_back(box->text().toStdString());
            else
                dialogs.push_back(dialog.objectName().toStdString());
            return answer ? answer(dialog) : static_cast<int>(QDialog::Rejected);
        });

        frame = std::make_unique<QMainWindow>();
        frame->setCentralWidget(new QLabel(QStringLiteral("view")));
        frame->resize(1000, 700);
        bar = CreateKivaroBar(frame.get(), bars);
        // An ASSERT in SetUp stops the test when the bar or the page could not be made.
        ASSERT_NE(bar, nullptr);
        page = GetKivaroStatusPage();
        ASSERT_NE(page, nullptr);
        // As the main frame does: floating and hidden, centred on the frame.
        bar->FloatAt(QPoint(255, 250), false);
    }

    void TearDown() override {
        std::vector<CSizingControlBar*> closed;
        // Devices are removed before the bar is closed, and the frame is reset only after both,
        // since the bars were created in it.
        RemoveAllDevice(closed);
        CloseKivaroBar();
        frame.reset();
        SetKivaroModalRunner({});
        CKivaroApp& app = CKivaroApp::instance();
        app.setUi(nullptr);
        app.setMessageSink(nullptr, {}, {});
        app.moduleKinds().clear();
        addBuiltInModuleKinds(app.moduleKinds());
        SetKivaroLanguageIndex(0);
        corvanta::resetDeviceStatusTexts();
        connectedInstruments().clear();
        nextConnectStatus() = CONNECT_STATUS_CONNECTED;
        corvanta::Profile::setCurrent(previousProfile);
    }

    // Adds an instrument device of the type through the device manager.
    SharedMemControlHandle* addInstrument(int type, std::uint8_t serial, int connectStatus = CONNECT_STATUS_CONNECTED) {
        // Products follow the fakes' kinds: LA gets the LA product, and any other type gets the
        // MSO product.
        const std::uint16_t product = type == DEVICE_TYPE_LA ? kLaProduct : kMsoProduct;
        const USB_DEVICE_ALL_ID id = fakeIdentity(product, serial);
        const std::string word = type == DEVICE_TYPE_LA ? "LA" : "MSO";
        // Example: type MSO with serial 3 gives "MSO-3700-SN:A10003", because the serial is
        // appended in decimal.
        const std::string show =
            (type == DEVICE_TYPE_LA ? "Tiko LA-SN:A1000" : "MSO-3700-SN:A1000") + std::to_string(serial);
        // This is set before addDevice because the new fake reads it when it is bound to its
        // block.
        nextConnectStatus() = connectStatus;
        SharedMemControlHandle* h =
            CKivaroApp::instance().addDevice(type, "", show, NominateDeviceSketch(word), &id, false);
        return h;
    }

    static BarFakeModule* fake(int index) {
        SharedMemControlHandle* h = GetDevicePtr(index);
        // dynamic_cast yields null for a file device, whose module is not a BarFakeModule.
        return h ? dynamic_cast<BarFakeModule*>(h->pDeviceApp) : nullptr;
    }

    // Lets queued events and posted calls run.
    static void settle() {
        // Processing events both before and after sendPostedEvents lets calls queued by posted
        // events run as well.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    std::vector<corvanta::RecordingMessageSink::Message> posted(unsigned int message) const {
        return sink.messages(message);
    }

    // Declared first, lang is constructed before the other members and destroyed last, so the
    // language folder is in place for the whole test.
    LanguageFolder lang;
    QTemporaryDir profileDir;
    std::unique_ptr<corvanta::IniProfile> profile;
    corvanta::Profile* previousProfile = nullptr;
    corvanta::RecordingMessageSink sink;
    int mainWindowToken = 0;
    // The target is only the address of mainWindowToken, a distinct value against which the tests
    // compare the targets of posted messages.
    corvanta::MessageTarget mainWindow{&mainWindowToken};
    std::unique_ptr<QMainWindow> frame;
    std::vector<CSizingControlBar*> bars;
    CSizingControlBar* bar = nullptr;
    CKivaroStatus* page = nullptr;
    std::function<int(QDialog&)> answer;
    std::vector<std::string> boxes;
    std::vector<std::string> dialogs;
};

} // namespace kivarobartest
