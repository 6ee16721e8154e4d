// Finding, binding, opening and watching the oscilloscope.
#include "DsoTestFixture.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"
#include "messages/Messages.h"
#include "usb/sim/FaultInjector.h"

#include <algorithm>

using corvanta::usbsim::DsoInstrument;
using corvanta::usbsim::UsbOp;

namespace {

constexpr std::uint16_t kVendor = corvanta::usbids::kVendorId;
constexpr std::uint16_t kProduct = corvanta::usbids::kProductDso;

// An instrument behind the oscilloscope's ids that is some other product.
std::shared_ptr<DsoInstrument> foreignDevice(int instance) {
    auto identity = DsoInstrument::defaultIdentity(instance);
    identity.productString = "USB-OTHER-THING";
    return std::make_shared<DsoInstrument>(identity);
}

} // namespace

TEST_F(DsoDeviceTest, FindListsEachNewOscilloscopeOnceAndAnotherProductBehindTheSameIdsByItsIds) {
    auto foreign = foreignDevice(7);
    bus->plug(foreign); // first on the bus
    auto a = plugDso(1);
    auto b = plugDso(2);

    CDSO5300App probe;
    std::vector<USB_DEVICE_ALL_ID> found;
    ASSERT_EQ(probe.Find_This_Device(kVendor, kProduct, 3, found, {}), 1);
    ASSERT_EQ(found.size(), 3u);
    // The other product: its ids, the oscilloscope's product string and a zero serial.
    const std::uint8_t zero[8] = {};
    EXPECT_EQ(std::memcmp(found[0].SerialNumber, zero, 8), 0);
    EXPECT_EQ(found[0].SerialValid, 0);
    EXPECT_EQ(found[0].VendorId, kVendor);
    EXPECT_EQ(found[0].ProductId, kProduct);
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_STREQ(found[i].ProductString, CDSO5300App::ProductString);
        EXPECT_EQ(found[i].EepromIndex, 3);
    }
    for (std::size_t i = 1; i < found.size(); ++i) {
        const auto& expected = (i == 1 ? a : b)->identity().serial;
        EXPECT_EQ(std::memcmp(found[i].SerialNumber, expected.data(), 8), 0);
    }
    // New instruments had their clock locked and were switched off again; the other product was
    // left alone.
    EXPECT_FALSE(a->fpgaPowered());
    const auto foreignLog = foreign->log();
    EXPECT_TRUE(std::none_of(foreignLog.begin(), foreignLog.end(),
                             [](const auto& e) { return e.op == UsbOp::FpgaPowerOn || e.op == UsbOp::WriteRegister; }));

    // Known instruments are not listed again; a record without a serial is never taken for a known
    // one, so the other product is listed again.
    std::vector<const USB_DEVICE_ALL_ID*> known = {&found[0], &found[1]};
    std::vector<USB_DEVICE_ALL_ID> again;
    ASSERT_EQ(probe.Find_This_Device(kVendor, kProduct, 0, again, known), 1);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].SerialValid, 0);
    EXPECT_EQ(std::memcmp(again[1].SerialNumber, b->identity().serial.data(), 8), 0);
    bus->unplug(*foreign);
    known.push_back(&found[2]);
    EXPECT_EQ(probe.Find_This_Device(kVendor, kProduct, 0, again, known), 0);
    EXPECT_TRUE(again.empty());
}

// A record without a serial opens whichever device with its ids comes first: it is opened only
// while that can be no other instrument, and the user hears once why it is not.
TEST_F(DsoDeviceTest, ARecordWithoutSerialOpensOnlyWhenItCanReachNoOtherInstrument) {
    std::vector<std::string> notices;
    corvanta::ModuleHost::setNoticeHandler([&](const std::string& text) { notices.push_back(text); });
    auto foreign = foreignDevice(7);
    bus->plug(foreign);
    auto dso = plugDso(1);
    CDSO5300App probe;
    std::vector<USB_DEVICE_ALL_ID> found;
    ASSERT_EQ(probe.Find_This_Device(kVendor, kProduct, 0, found, {}), 1);
    ASSERT_EQ(found.size(), 2u);

    int result = -1;
    Device& bare = addDevice(found[0], &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bare.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_NOT_FOUND);
    EXPECT_FALSE(foreign->fpgaPowered());
    EXPECT_FALSE(dso->fpgaPowered());
    EXPECT_EQ(bare.app->GetDevice(), 0);
    ASSERT_EQ(notices.size(), 1u); // told once
    EXPECT_EQ(notices[0], CDSO5300App::BareIdentityRefusedText);

    // With the other product alone behind the ids the record reaches it and nothing else.
    bus->unplug(*dso);
    EXPECT_EQ(bare.app->GetDevice(), 1);
    EXPECT_TRUE(foreign->fpgaPowered());
    EXPECT_EQ(bare.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    bare.app->CloseUSB();
    corvanta::ModuleHost::setNoticeHandler(nullptr);
}

TEST_F(DsoDeviceTest, FindEndsWithNothingWhenASerialCannotBeRead) {
    plugDso(1);
    plugDso(2);
    bus->faults().failNext(UsbOp::SerialNumber, -1, 1);
    CDSO5300App probe;
    std::vector<USB_DEVICE_ALL_ID> found(1);
    EXPECT_EQ(probe.Find_This_Device(kVendor, kProduct, 0, found, {}), 0);
    EXPECT_TRUE(found.empty());
}

TEST_F(DsoDeviceTest, AnIdentityWithoutSerialIsNeverOpened) {
    // A device bound to the ids alone (as a foreign product's record would be) stays unopened
    // even though a real oscilloscope is attached.
    auto dso = plugDso(1);
    USB_DEVICE_ALL_ID bare{};
    bare.VendorId = kVendor;
    bare.ProductId = kProduct;
    int result = -1;
    Device& d = addDevice(bare, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_NOT_FOUND);
    EXPECT_FALSE(dso->fpgaPowered());
    EXPECT_EQ(d.app->CheckThisDeviceChange(), 0);

    // The search for a lost instrument identifies it properly, serial and all eight digits.
    ASSERT_EQ(d.app->ReFindThisDevice({}), 1);
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_INACTIVE);
    EXPECT_EQ(std::memcmp(d.block->USB_ALL_ID.SerialNumber, dso->identity().serial.data(), 8), 0);
    EXPECT_EQ(d.block->strShowName, CDSO5300App::MakeShowName(d.block->USB_ALL_ID.SerialNumber));
    // Only a device that was never found searches.
    EXPECT_EQ(d.app->ReFindThisDevice({}), 0);
    // From -1 the hot-plug poll opens it, loads the calibration and begins the work.
    EXPECT_EQ(d.app->CheckThisDeviceChange(), 1);
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    EXPECT_EQ(d.app->GetThisDeviceReadExtKeyRunStatus(), 1);
    d.app->Stop_Thread_ReadExtKey();
}

TEST_F(DsoDeviceTest, ReFindSkipsKnownInstrumentsAndOtherProducts) {
    bus->plug(foreignDevice(9));
    auto first = plugDso(1);
    auto second = plugDso(2);
    USB_DEVICE_ALL_ID bare{};
    bare.VendorId = kVendor;
    bare.ProductId = kProduct;
    Device& d = addDevice(bare);
    USB_DEVICE_ALL_ID taken = identityOf(*first);
    ASSERT_EQ(d.app->ReFindThisDevice({&taken}), 1);
    EXPECT_EQ(std::memcmp(d.block->USB_ALL_ID.SerialNumber, second->identity().serial.data(), 8), 0);
}

TEST_F(DsoDeviceTest, DisplayNameShowsAllEightSerialBytesWithoutLeadingZeros) {
    const std::uint8_t serial[8] = {0x0A, 0x10, 0x00, 0xFF, 0x01, 0x2B, 0x0C, 0x07};
    EXPECT_EQ(CDSO5300App::MakeShowName(serial), "DSO-5300-SN:A100FF12BC7");
}

TEST_F(DsoDeviceTest, TwoOscilloscopesKeepTheirBarLayoutsApart) {
    auto a = plugDso(1);
    auto b = plugDso(2);
    Device& da = addDevice(identityOf(*a));
    Device& db = addDevice(identityOf(*b));
    const std::string ka = da.app->BarStateProfileName(), kb = db.app->BarStateProfileName();
    EXPECT_NE(ka, kb);
    EXPECT_EQ(ka.rfind(CDSO5300App::BarStateKey, 0), 0u);
    std::string hex;
    for (std::uint8_t byte : a->identity().serial) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", byte);
        hex += two;
    }
    EXPECT_EQ(ka, std::string(CDSO5300App::BarStateKey) + "_" + hex);
    // The key belongs to the instrument, not to its place in the list.
    Device& again = addDevice(identityOf(*a));
    EXPECT_EQ(again.app->BarStateProfileName(), ka);
}

TEST_F(DsoDeviceTest, ConnectedMeansEveryStatusButLostAndInactive) {
    CDSO5300App app;
    const std::pair<int, int> table[] = {{-2, 1}, {-1, 0}, {0, 0}, {1, 1}, {2, 1}};
    for (auto [status, connected] : table) {
        app.Status().storeConnectStatus(status);
        EXPECT_EQ(app.ThisDeviceIsConnected(), connected) << status;
    }
}

TEST_F(DsoDeviceTest, BindingStartsFromTheProfileDefaultsAndOpensTheInstrument) {
    auto dso = plugDso(1);
    int result = 0;
    Device& d = addDevice(identityOf(*dso), &result);
    CDSO5300App& app = *d.app;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    EXPECT_EQ(dso->registerValue(32) & 0x02, 0); // left closed
    const auto& s = app.Setting();
    EXPECT_EQ(s.nTime_Per_DIV_Index, 27);
    EXPECT_EQ(s.nFrequence, 24);
    EXPECT_EQ(s.usMemory_Size_Number, 0);
    EXPECT_EQ(s.llTriggerBarPos, 1023);
    EXPECT_EQ(s.llTriggerDelay, 1024);
    EXPECT_EQ(s.nExt_ButtonFunSEL, 1);
    for (int c = 0; c < 2; ++c) {
        const DSO_CHn_Struct& ch = s.CH[c];
        EXPECT_EQ(ch.nDSOCHnProbe_Mux, 1);
        EXPECT_EQ(ch.nDSOCHnInputMode, 0);
        const VoltageCursorData_Struct* offsetCursor = app.GetThisDeviceVoltageCursorSptr(4 * c);
        ASSERT_NE(offsetCursor, nullptr);
        EXPECT_EQ(offsetCursor->Name, "DC Offset");
        EXPECT_EQ(app.GetThisDeviceVoltageCursorSptr(4 * c + 1)->Color, 255u);
        EXPECT_FLOAT_EQ(app.Calibration().corrections(c).fOffsetPoint[8], 0.4f);
        EXPECT_EQ(app.Calibration().corrections(c).nTriggerAdjust, 0);
    }
    ASSERT_TRUE(app.ReConfigEvent());
    EXPECT_FALSE(app.ReConfigEvent()->wait(0));

    // The rest of adding: eight cursors in index order, both buses and their sixteen bits.
    std::vector<VoltageCursorData_Struct*> cursors;
    finishAdding(d, cursors);
    ASSERT_EQ(cursors.size(), 8u);
    EXPECT_EQ(cursors[4], app.GetThisDeviceVoltageCursorSptr(4));
    const auto& labels = d.block->SignalLabelArray;
    ASSERT_EQ(labels.size(), 18u);
    EXPECT_EQ(labels[0]->Name, "DSO CH1");
    EXPECT_EQ(labels[1]->Name, "DSO CH2");
    EXPECT_EQ(labels[1]->BusColor, 65280u);
    EXPECT_EQ(labels[2]->Name, "DSO CH1_Bit7");
    EXPECT_EQ(labels[2]->Source, 7);
    EXPECT_EQ(labels[17]->Name, "DSO CH2_Bit0");
    EXPECT_EQ(labels[17]->Source, 8);
    EXPECT_EQ(cursors[5]->pSignal, labels[1]);
    EXPECT_EQ(app.GetThisDeviceAutoCalResultSPtr(1)->pSignal, labels[1]);
    // The store is free for the first capture.
    EXPECT_TRUE(d.block->hExecEvent->wait(0));
    d.block->hExecEvent->set();

    app.RemoveThisDeviceAllVoltageCursor(cursors);
    EXPECT_TRUE(cursors.empty());
}

TEST_F(DsoDeviceTest, CalibrationComesFromTheCurrentBlockElseTheFactoryBlock) {
    auto block = [](int trigger, int phase1, int phase2, int lane) {
        std::vector<std::uint8_t> b(256, 0xFF);
        std::memcpy(b.data(), "ADJ001", 6);
        auto put = [&](int at, int v) {
            Int_to_TwoByte(v, b[static_cast<std::size_t>(at)], b[static_cast<std::size_t>(at + 1)]);
        };
        put(6, trigger);
        for (int i = 0; i < 99; ++i)
            put(8 + 2 * i, phase1);
        put(206, phase2);
        put(208, lane);
        return b;
    };
    auto dso = plugDso(1);
    ASSERT_TRUE(dso->setEepromBlock(1, block(11, 1, 2, 3)));   // CH1 factory
    ASSERT_TRUE(dso->setEepromBlock(3, block(-5, 300, 4, 6))); // CH1 current
    ASSERT_TRUE(dso->setEepromBlock(2, block(21, -7, 8, 9)));  // CH2 factory only
    EXPECT_EQ(dso->eepromBlock(3)[8], 0x01);                   // 300 = 0x01, 0x2C
    EXPECT_EQ(dso->eepromBlock(3)[9], 0x2C);
    EXPECT_EQ(dso->eepromBlock(3)[6], 0x80); // -5 = 0x80, 0x05
    EXPECT_EQ(dso->eepromBlock(3)[7], 0x05);

    Device& d = addDevice(identityOf(*dso));
    const DsoCalibration& s = d.app->Calibration();
    EXPECT_EQ(s.corrections(0).nTriggerAdjust, -5);
    EXPECT_EQ(s.corrections(0).nPhase1Table[10][8], 300);
    EXPECT_EQ(s.corrections(0).nPhase2Adjust, 4);
    EXPECT_EQ(s.corrections(1).nTriggerAdjust, 21);
    EXPECT_EQ(s.corrections(1).nPhase1Table[0][0], -7);
    EXPECT_EQ(s.corrections(1).nPhase2Adjust, 8);
    EXPECT_EQ(s.laneOffset(), 9); // the block read last
}

TEST_F(DsoDeviceTest, HotPlugPollNoticesLossAndReturn) {
    auto dso = plugDso(1);
    Device& d = addDevice(identityOf(*dso));
    CDSO5300App& app = *d.app;
    ASSERT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    std::vector<CSizingControlBar*> bars;
    EXPECT_EQ(d.app->CreateThisDeviceCtrlDialog(nullptr, kKivaroPage, bars, 0, 0), nullptr);
    sink.clear();

    bus->unplug(*dso);
    EXPECT_EQ(app.CheckThisDeviceChange(), 1);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    EXPECT_EQ(app.CheckThisDeviceChange(), 0); // already known lost
    ASSERT_GE(sink.count(corvanta::WMU_DEVICE_CONNECT_STATUS), 1u);
    EXPECT_EQ(sink.messages(corvanta::WMU_DEVICE_CONNECT_STATUS).back().lParam, CONNECT_STATUS_DISCONNECT);

    bus->plug(dso);
    EXPECT_EQ(app.CheckThisDeviceChange(), 1);
    EXPECT_EQ(app.GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    EXPECT_EQ(app.GetThisDeviceReadExtKeyRunStatus(), 1); // work began again: the Run key is watched
    // While a thread owns the connection the poll leaves the device alone.
    EXPECT_EQ(app.CheckThisDeviceChange(), 0);
    EXPECT_EQ(app.Stop_Thread_ReadExtKey(), 1);
}
