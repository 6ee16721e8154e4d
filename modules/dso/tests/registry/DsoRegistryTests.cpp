// The oscilloscope as the device manager finds and lists it, on the simulated bus.
#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "core/KivaroApp.h"
#include "core/KivaroUi.h"
#include "core/ModuleKindTable.h"

#include "dso/DSO5300App.h"
#include "kit/ModuleHost.h"
#include "messages/RecordingMessageSink.h"
#include "profile/IniProfile.h"
#include "resources/Resources.h"
#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

using corvanta::usbsim::DsoInstrument;

namespace {

// Two distinct message targets made from fixed addresses with no object behind them; the sink
// setters below receive them as the main window and the status page.
const corvanta::MessageTarget kMainWindow{reinterpret_cast<const void*>(0x1000)};
const corvanta::MessageTarget kStatusPage{reinterpret_cast<const void*>(0x2000)};

// A UI that keeps each reported error text, so a test can check that listing the devices raised
// none.
struct ErrorsUi : KivaroUi {
    std::vector<std::string> errors;
    void reportError(const std::string& text) override { errors.push_back(text); }
};

// Each test gets its own virtual bus, plus an INI profile and a language bundle inside a temporary
// directory. SetUp installs them as process-wide current objects and TearDown takes them down
// again.
class DsoRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Everything below writes into the temporary directory, so the test stops here if it could
        // not be created.
        ASSERT_TRUE(m_dir.isValid());
        bus = corvanta::usbsim::SimBus::makeVirtual();
        corvanta::usbsim::SimBus::setCurrent(bus);
        profile = std::make_unique<corvanta::IniProfile>((m_dir.path() + "/Y_MSO.ini").toStdString());
        corvanta::Profile::setCurrent(profile.get());
        corvanta::ModuleHost::setMessageSink(&sink, kMainWindow);
        // The module's own texts: one bundle for every language.
        std::ofstream((m_dir.path() + "/DSO5300.txt").toStdString()) << "1\tOscilloscope\n";
        // Points the resource lookup at the temporary directory, where the bundle just written is
        // the only one.
        corvanta::resources::setLanguageDirectory(m_dir.path().toStdString());

        CKivaroApp& app = CKivaroApp::instance();
        // The kind table lives in the application singleton and outlives each test, so it is
        // emptied and refilled with the built-in kinds to give every test the same set.
        app.moduleKinds().clear();
        addBuiltInModuleKinds(app.moduleKinds());
        app.setUi(&ui);
        app.setMessageSink(&sink, kMainWindow, kStatusPage);
    }

    void TearDown() override {
        std::vector<CSizingControlBar*> bars;
        // Devices are removed first, while the profile and bus are still current, because removing
        // a device writes its settings to the profile (as the second test checks).
        RemoveAllDevice(bars);
        CKivaroApp::instance().setUi(nullptr);
        CKivaroApp::instance().setMessageSink(nullptr, {}, {});
        corvanta::resources::setLanguageDirectory({});
        corvanta::ModuleHost::setMessageSink(nullptr, corvanta::MessageTarget{});
        corvanta::Profile::setCurrent(nullptr);
        corvanta::usbsim::SimBus::setCurrent(nullptr);
    }

    std::shared_ptr<corvanta::usbsim::SimBus> bus;
    std::unique_ptr<corvanta::IniProfile> profile;
    corvanta::RecordingMessageSink sink;
    ErrorsUi ui;

private:
    // Holds the profile file and the bundle; QTemporaryDir deletes the directory when the fixture
    // is destroyed.
    QTemporaryDir m_dir;
};

} // namespace

// The other product is plugged first, so it takes index 0 and the oscilloscopes take 1 and 2. All
// three are listed as oscilloscope devices, but only the two oscilloscopes are connected.
TEST_F(DsoRegistryTest, EveryOscilloscopeBecomesADeviceAndAnotherProductBehindItsIdsOneThatIsNotOpened) {
    auto foreignIdentity = DsoInstrument::defaultIdentity(5);
    foreignIdentity.productString = "USB-OTHER-THING";
    auto foreign = std::make_shared<DsoInstrument>(foreignIdentity);
    ASSERT_TRUE(bus->plug(foreign)); // first on the bus
    auto a = std::make_shared<DsoInstrument>(DsoInstrument::defaultIdentity(1));
    auto b = std::make_shared<DsoInstrument>(DsoInstrument::defaultIdentity(2));
    ASSERT_TRUE(bus->plug(a));
    ASSERT_TRUE(bus->plug(b));

    std::vector<SharedMemControlHandle*> found;
    // The search returns 1 here although three devices get listed. After nothing new is plugged it
    // returns 0.
    ASSERT_EQ(FindAllDevice(found), 1);
    EXPECT_TRUE(ui.errors.empty());
    ASSERT_EQ(GetTotalDeviceSize(), 3);
    for (int i = 0; i < 3; ++i) {
        SharedMemControlHandle* h = GetDevicePtr(i);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->DeviceTypeCode, DEVICE_TYPE_DSO);
        EXPECT_EQ(h->strSketchName, "DSO" + std::to_string(i));
        EXPECT_EQ(h->strPrefixName, corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::DsoPrefix, i));
        EXPECT_EQ(h->strShowName.rfind(CDSO5300App::ShowNameWord, 0), 0u);
        auto* module = dynamic_cast<CDSO5300App*>(h->pDeviceApp);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(h->SignalLabelArray.size(), 18u);
        if (i == 0) {
            // The other product, listed by its ids alone: opening it could reach an oscilloscope.
            EXPECT_EQ(module->GetThisDeviceConnectStatus(), CONNECT_STATUS_NOT_FOUND);
            continue;
        }
        EXPECT_EQ(module->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
        const auto& serial = (i == 1 ? a : b)->identity().serial;
        // Only the first 8 bytes of the serial are compared with the instrument's identity.
        EXPECT_EQ(std::memcmp(h->USB_ALL_ID.SerialNumber, serial.data(), 8), 0);
    }
    auto* first = dynamic_cast<CDSO5300App*>(GetDevicePtr(1)->pDeviceApp);
    auto* second = dynamic_cast<CDSO5300App*>(GetDevicePtr(2)->pDeviceApp);
    // The two connected oscilloscopes must not share one bar state profile name.
    EXPECT_NE(first->BarStateProfileName(), second->BarStateProfileName());
    // The other product was never switched on or written to.
    for (const auto& entry : foreign->log())
        EXPECT_NE(entry.op, corvanta::usbsim::UsbOp::WriteRegister);
    EXPECT_FALSE(foreign->fpgaPowered());

    // A second search finds no oscilloscope that is listed already.
    bus->unplug(*foreign);
    ASSERT_EQ(FindAllDevice(found), 0);
    EXPECT_EQ(GetTotalDeviceSize(), 3);
}

// Runs with the installed bundles. A DEFAULT text sets CH1's probe value to 0, and removing the
// device writes that value back to the profile.
TEST_F(DsoRegistryTest, SettingsTextsTravelThroughTheFacadesAndRemovalCarriesTheSettingsOver) {
    // The bundles as installed beside the program (the build tree mirrors it).
    corvanta::resources::setLanguageDirectory({});
    ASSERT_TRUE(bus->plug(std::make_shared<DsoInstrument>(DsoInstrument::defaultIdentity(1))));
    std::vector<SharedMemControlHandle*> found;
    ASSERT_EQ(FindAllDevice(found), 1);

    std::string text = "kept";
    GetDeviceDefaultCustomerSet(0, text); // the getter starts afresh
    // The getter replaced the previous content of text, so it must now start with the DEFAULT
    // header rather than with kept.
    ASSERT_EQ(text.rfind("#DEFAULT\n10\n{\n", 0), 0u);
    EXPECT_NE(text.find("\nCH1 電壓/格,50 V,    \n"), std::string::npos);

    // One settings row in the text form the getter produces, used by both the check and the set
    // below.
    const std::string row = "#Item\n14,3\n{\n#SubItem\n0,0,CH1 探棒比例,16777215,0,0\n#SubItem\n1,5,x1,16777215,1,0\n"
                            "#SubItem\n2,-1,    ,16777215,0,0\n}\n";
    std::string answer;
    // Checking the row returns 0 and an UPDATE answer whose item 3 names the CH1 volts per
    // division setting with a 5 V value.
    ASSERT_EQ(CheckDeviceDefaultCustomerSet(0, "#CHECK\n1\n{\n" + row + "}\n", answer), 0);
    EXPECT_NE(answer.find("#UPDATE\n10\n{\n#Item\n3\n{\n#ItemName\nCH1 電壓/格,5 V,"), std::string::npos);

    ASSERT_EQ(SetDeviceDefaultCustomerSet(0, "#DEFAULT\n1\n{\n" + row + "}\n"), 0);
    auto* module = dynamic_cast<CDSO5300App*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->Setting().CH[0].nDSOCHnProbe_Mux, 0);
    // The section is dropped before removal, so the value read below (default -1) can only come
    // from the write that RemoveDevice makes.
    profile->removeSection(DSODefaultSet_Struct::Section);

    // Removing the device writes its current settings for the next one.
    RemoveDevice(0);
    EXPECT_EQ(profile->getInt(DSODefaultSet_Struct::Section, "nDSOCH1Probe_Mux", -1), 0);
}
