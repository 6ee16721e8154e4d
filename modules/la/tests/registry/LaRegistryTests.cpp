// The logic analyzer as the device manager finds, lists, saves and re-creates it, on the simulated bus
// beside the other instruments.
#include "core/DeviceFacades.h"
#include "core/DeviceSetSection.h"
#include "core/Kivaro.h"
#include "core/KivaroApp.h"
#include "core/KivaroUi.h"
#include "core/ModuleKindTable.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/ModuleHost.h"
#include "la/Tiko_LAApp.h"
#include "messages/RecordingMessageSink.h"
#include "profile/IniProfile.h"
#include "resources/Resources.h"
#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"
#include "usb/sim/LaInstrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimSetup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using corvanta::usbsim::LaInstrument;

namespace {

// These targets are fixed, distinct addresses used only as identities for the message sink;
// nothing is read through them.
const corvanta::MessageTarget kMainWindow{reinterpret_cast<const void*>(0x1000)};
const corvanta::MessageTarget kStatusPage{reinterpret_cast<const void*>(0x2000)};

// Records every reported error so a test can check that discovery reported none.
struct ErrorsUi : KivaroUi {
    std::vector<std::string> errors;
    void reportError(const std::string& text) override { errors.push_back(text); }
};

class LaRegistryTest : public ::testing::Test {
protected:
    // The bus and profile are made current before the app is configured, so later discovery probes
    // this fixture's bus. Module kinds are cleared and rebuilt because the app is a shared
    // instance that outlives each test.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        bus = corvanta::usbsim::SimBus::makeVirtual();
        corvanta::usbsim::SimBus::setCurrent(bus);
        // The ini profile lives in the temporary directory, so settings written in one test are
        // not seen by the next.
        profile = std::make_unique<corvanta::IniProfile>((m_dir.path() + "/Y_MSO.ini").toStdString());
        corvanta::Profile::setCurrent(profile.get());
        corvanta::ModuleHost::setMessageSink(&sink, kMainWindow);
        CKivaroApp& app = CKivaroApp::instance();
        app.moduleKinds().clear();
        addBuiltInModuleKinds(app.moduleKinds());
        app.setUi(&ui);
        app.setMessageSink(&sink, kMainWindow, kStatusPage);
    }

    // Devices are removed first, while the bus, profile and sinks are still current. Then every
    // global hook is reset to null, so no later test sees pointers into this destroyed fixture.
    void TearDown() override {
        std::vector<CSizingControlBar*> bars;
        RemoveAllDevice(bars);
        CKivaroApp::instance().setUi(nullptr);
        CKivaroApp::instance().setMessageSink(nullptr, {}, {});
        corvanta::ModuleHost::setMessageSink(nullptr, corvanta::MessageTarget{});
        corvanta::Profile::setCurrent(nullptr);
        corvanta::usbsim::SimBus::setCurrent(nullptr);
    }

    std::shared_ptr<corvanta::usbsim::SimBus> bus;
    std::unique_ptr<corvanta::IniProfile> profile;
    corvanta::RecordingMessageSink sink;
    ErrorsUi ui;

private:
    QTemporaryDir m_dir;
};

} // namespace

// The default instruments on one bus: the analyzer is found beside the other two and gets its names,
// kernel objects, signals and its own texts.
TEST_F(LaRegistryTest, TheAnalyzerIsListedBesideTheOtherInstruments) {
    // An empty setting string attaches the default instruments, and an empty result means no
    // attach errors.
    ASSERT_TRUE(corvanta::usbsim::attachInstruments(*bus, corvanta::usbsim::parseInstrumentSetting("")).empty());
    std::vector<SharedMemControlHandle*> found;
    ASSERT_EQ(FindAllDevice(found), 1);
    EXPECT_TRUE(ui.errors.empty());
    SharedMemControlHandle* la = nullptr;
    int index = -1;
    // The loop does not break, so if several analyzers were listed, the last one would be kept;
    // index records its position for the customer-set query below.
    for (int i = 0; i < GetTotalDeviceSize(); ++i)
        if (GetDevicePtr(i)->DeviceTypeCode == DEVICE_TYPE_LA) {
            la = GetDevicePtr(i);
            index = i;
        }
    ASSERT_NE(la, nullptr);
    EXPECT_EQ(la->strSketchName, "LA0");
    // The prefix for analyzer number 0 pairs with the sketch name LA0.
    EXPECT_EQ(la->strPrefixName, corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::LaPrefix, 0));
    // rfind with start position 0 only matches at the front, so this checks that the show name
    // begins with ShowNameWord.
    EXPECT_EQ(la->strShowName.rfind(CTiko_LAApp::ShowNameWord, 0), 0u);
    EXPECT_EQ(la->SignalLabelArray.size(), 10u);
    auto* module = dynamic_cast<CTiko_LAApp*>(la->pDeviceApp);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);

    std::string text;
    GetDeviceDefaultCustomerSet(index, text);
    // The search includes both newlines and the trailing spaces, so it needs that exact line,
    // whitespace included.
    EXPECT_NE(text.find("\nLA POD A 的臨界電壓,TTL(5V),    \n"), std::string::npos);
}

// A document's device set and the analyzer's section: the analyzer is re-created from them with its
// settings and capture.
TEST_F(LaRegistryTest, ADocumentRecreatesTheAnalyzerWithItsSettings) {
    ASSERT_TRUE(bus->plug(LaInstrument::create(*bus)));
    std::vector<SharedMemControlHandle*> found;
    ASSERT_EQ(FindAllDevice(found), 1);
    auto* module = dynamic_cast<CTiko_LAApp*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_NE(module, nullptr);
    // Two settings are moved away from their defaults, so a round trip that only re-created a
    // default analyzer would fail these checks.
    module->Setting().nSampleRateIndex = 19;
    module->Setting().pTriggerStatus[4] = 4;

    auto w = corvanta::io::ByteWriter::toMemory();
    ASSERT_EQ(SaveAllDeviceToFile(w), 1);
    std::vector<CSizingControlBar*> bars;
    // Removing every device before reading means the device found afterwards can only have come
    // from the saved bytes.
    RemoveAllDevice(bars);
    ASSERT_EQ(GetTotalDeviceSize(), 0);

    auto bytes = w.bytes();
    // The written bytes are copied into a vector that the reader owns.
    auto r = corvanta::io::ByteReader::fromBuffer(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ReadAllDeviceFromFile(r);
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    auto* again = dynamic_cast<CTiko_LAApp*>(GetDevicePtr(0)->pDeviceApp);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Setting().nSampleRateIndex, 19);
    EXPECT_EQ(again->Setting().pTriggerStatus[4], 4);
    EXPECT_EQ(GetDevicePtr(0)->SignalLabelArray.size(), 10u);
    // The instrument stays plugged on the bus, so the re-created module is expected to reconnect
    // to it.
    EXPECT_EQ(again->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
}
