#pragma once
#include "FakeModule.h"

#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "core/KivaroApp.h"
#include "core/VoltageCursorRegistry.h"

#include "messages/RecordingMessageSink.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <memory>

namespace kivarotest {

// The process's device manager with the fake module kinds, the fake bench, a recording user
// interface and message sink, and a language folder with the bundles; English texts. Every
// device is removed again at the end.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        bench().clear();
        CKivaroApp& app = CKivaroApp::instance();
        app.moduleKinds().clear();
        app.moduleKinds().registerKind(fakeMsoKind());
        app.moduleKinds().registerKind(fakeLaKind());
        app.moduleKinds().registerKind(fakeFileKind());
        app.setUi(&ui);
        app.setMessageSink(&sink, mainWindow, statusPage);
        SetKivaroLanguageIndex(1);
        InitialVoltageCursorBarArray();
    }

    void TearDown() override {
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        CKivaroApp& app = CKivaroApp::instance();
        app.setUi(nullptr);
        app.setMessageSink(nullptr, {}, {});
        app.moduleKinds().clear();
        addBuiltInModuleKinds(app.moduleKinds());
        SetKivaroLanguageIndex(0);
        bench().clear();
    }

    static FakeInstrumentModule* fake(int index) {
        SharedMemControlHandle* h = GetDevicePtr(index);
        return h ? dynamic_cast<FakeInstrumentModule*>(h->pDeviceApp) : nullptr;
    }

    // Plugs n mixed-signal instruments and finds them.
    std::vector<SharedMemControlHandle*> findMso(int n) {
        for (int i = 0; i < n; ++i)
            bench().plug(kMsoProduct, static_cast<std::uint8_t>(0x10 + i));
        std::vector<SharedMemControlHandle*> found;
        FindAllDevice(found);
        return found;
    }

    LanguageFolder lang;
    RecordingUi ui;
    corvanta::RecordingMessageSink sink;
    int mainWindowToken = 0;
    int statusPageToken = 0;
    corvanta::MessageTarget mainWindow{&mainWindowToken};
    corvanta::MessageTarget statusPage{&statusPageToken};
};

} // namespace kivarotest
