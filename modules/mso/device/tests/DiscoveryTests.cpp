// Finding instruments, telling them apart, opening, naming and programming them; losing and
// finding them again.
#include "MsoTestFixture.h"

#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "usb/UsbDeviceId.h"

using corvanta::usbsim::MsoInstrument;
using corvanta::usbsim::UsbOp;
namespace ids = corvanta::usbids;

namespace {

std::vector<const USB_DEVICE_ALL_ID*> knownOf(const std::vector<USB_DEVICE_ALL_ID>& ids) {
    std::vector<const USB_DEVICE_ALL_ID*> known;
    for (const auto& id : ids)
        known.push_back(&id);
    return known;
}

int findAll(std::vector<USB_DEVICE_ALL_ID>& found, const std::vector<const USB_DEVICE_ALL_ID*>& known = {}) {
    CVemora_MApp finder; // the short-lived search object
    return finder.Find_This_Device(ids::kVendorId, ids::kProductMso, 0, found, known);
}

TEST_F(MsoDeviceTest, TwoInstrumentsAreFoundOpenedNamedAndProgrammed) {
    auto first = plugMso(1);
    auto second = plugMso(2);

    std::vector<USB_DEVICE_ALL_ID> found;
    ASSERT_TRUE(findAll(found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(std::memcmp(found[0].SerialNumber, found[1].SerialNumber, 8), 0);
    for (const auto& id : found) {
        EXPECT_STREQ(id.ProductString, "USB-MSO-3700-128");
        EXPECT_EQ(id.SerialValid, 1);
        EXPECT_EQ(id.EepromIndex, 0);
    }

    const MsoInstrument* instruments[2] = {first.get(), second.get()};
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
        int opened = 0;
        Device& d = addDevice(found[i], &opened);
        EXPECT_TRUE(opened);
        EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_INACTIVE);
        EXPECT_FALSE(d.app->ThisDeviceIsConnected());
        EXPECT_EQ(d.block->strShowName, CVemora_MApp::MakeShowName(found[i].SerialNumber));
        EXPECT_EQ(d.block->strShowName.rfind("MSO-3700-SN:", 0), 0u);
        names.push_back(d.block->strShowName);

        d.usb->clearWrites();
        ASSERT_TRUE(d.app->Device_BeginCapture());
        EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
        EXPECT_TRUE(d.app->ThisDeviceIsConnected());
        // Each device programmed its own instrument, and only that one.
        const auto* mso = instruments[i];
        EXPECT_EQ(mso->registerValue(52), 0x80);
        EXPECT_EQ(mso->registerValue(138), 0x14);
        EXPECT_EQ(mso->relays(), 0x02);
        EXPECT_EQ(mso->registerValue(32) & 0x06, 0x06); // enabled and running
        EXPECT_FALSE(d.usb->writes().empty());
    }
    EXPECT_NE(names[0], names[1]);
}

TEST_F(MsoDeviceTest, KnownInstrumentsAreNotFoundAgain) {
    plugMso(1);
    plugMso(2);
    std::vector<USB_DEVICE_ALL_ID> all;
    ASSERT_TRUE(findAll(all));
    ASSERT_EQ(all.size(), 2u);

    std::vector<USB_DEVICE_ALL_ID> listed = {all[0]};
    std::vector<USB_DEVICE_ALL_ID> found;
    ASSERT_TRUE(findAll(found, knownOf(listed)));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(std::memcmp(found[0].SerialNumber, all[1].SerialNumber, 8), 0);

    listed.push_back(all[1]);
    EXPECT_FALSE(findAll(found, knownOf(listed)));
    EXPECT_TRUE(found.empty());
}

TEST_F(MsoDeviceTest, SameSerialTwiceIsOneDeviceOnceListed) {
    plugMso(1);
    plugMso(1); // a second instrument with the same serial
    std::vector<USB_DEVICE_ALL_ID> found;
    ASSERT_TRUE(findAll(found));
    ASSERT_EQ(found.size(), 2u); // nothing is listed yet
    std::vector<USB_DEVICE_ALL_ID> listed = {found[0]};
    EXPECT_FALSE(findAll(found, knownOf(listed)));
}

TEST_F(MsoDeviceTest, InstrumentWithoutSerialIsReportedOnEverySearch) {
    auto identity = MsoInstrument::defaultIdentity(3);
    identity.hasSerial = false;
    bus->plug(std::make_shared<MsoInstrument>(identity));
    std::vector<USB_DEVICE_ALL_ID> found;
    ASSERT_TRUE(findAll(found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].SerialValid, 0);
    EXPECT_TRUE(CVemora_MApp::CheckSerialNumberIsEmpty(found[0]));
    std::vector<USB_DEVICE_ALL_ID> listed = found;
    EXPECT_TRUE(findAll(found, knownOf(listed)));
}

TEST_F(MsoDeviceTest, OtherModelsAndFailedSerialReads) {
    plugMso(1);
    std::vector<USB_DEVICE_ALL_ID> found;
    CVemora_MApp finder;
    EXPECT_FALSE(finder.Find_This_Device(ids::kVendorId, ids::kProductDso, 0, found, {}));
    EXPECT_FALSE(finder.Find_This_Device(ids::kVendorId + 1, ids::kProductMso, 0, found, {}));
    // A serial that cannot be read ends the whole search with nothing.
    plugMso(2);
    bus->faults().failNext(UsbOp::SerialNumber, -1, 1);
    EXPECT_FALSE(finder.Find_This_Device(ids::kVendorId, ids::kProductMso, 7, found, {}));
    EXPECT_TRUE(found.empty());
    ASSERT_TRUE(finder.Find_This_Device(ids::kVendorId, ids::kProductMso, 7, found, {}));
    EXPECT_EQ(found[0].EepromIndex, 7);
}

TEST_F(MsoDeviceTest, UnpluggedBeforeSetUpStaysNotFound) {
    auto mso = plugMso(1);
    const USB_DEVICE_ALL_ID id = identityOf(*mso);
    bus->unplug(*mso);
    int opened = 1;
    Device& d = addDevice(id, &opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_NOT_FOUND);
    // The set-up itself was done: the defaults, the cursors and the reconfigure event exist.
    EXPECT_NE(d.app->GetThisDeviceVoltageCursorSptr(0), nullptr);
    EXPECT_NE(d.app->ReConfigEvent(), nullptr);
    // Nothing can be programmed, and the device stays one that is still to be found.
    EXPECT_FALSE(d.app->Device_BeginCapture());
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_NOT_FOUND);
}

TEST_F(MsoDeviceTest, UnpluggedDuringConfigurationFailsAtOnceAsDisconnected) {
    struct Case {
        UsbOp op;
        int reg;
        const char* call; // how the transport's log begins the line of the call that found it gone
    };
    // Unplugged at the relays, at a converter, at the sample rate, in the trigger registers.
    const Case cases[] = {{UsbOp::SetRelay, -1, "relay "},
                          {UsbOp::SetConverter, 4, "converter 4 "},
                          {UsbOp::WriteRegister, 52, "write 52 "},
                          {UsbOp::WriteRegister, 99, "write 99 "},
                          {UsbOp::WriteRegister, 138, "write 138 "}};
    int instance = 1;
    for (const Case& c : cases) {
        auto mso = plugMso(instance++);
        Device& d = addDevice(identityOf(*mso));
        d.block->DeviceIndex = 4;
        d.app->Status().setKivaroPage(kKivaroPage);
        sink.clear();
        bus->faults().clear();
        bus->faults().unplugOn(c.op, c.reg);

        d.usb->clearWrites();
        EXPECT_FALSE(d.app->Device_BeginCapture());
        // At once: the call that found the instrument gone is the last one that tried to program it.
        const auto writes = d.usb->writes();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back().rfind(c.call, 0), 0u) << writes.back();
        EXPECT_FALSE(mso->isPlugged());
        EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
        // The device manager's page heard it, with the device's control block.
        const auto reports = sink.messages(corvanta::WMU_DEVICE_CONNECT_STATUS);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().lParam, CONNECT_STATUS_DISCONNECT);
        EXPECT_EQ(reports.back().wParam, reinterpret_cast<corvanta::WParam>(d.block.get()));
        // And the device object can tell it is gone.
        EXPECT_FALSE(d.app->CheckThisDeviceChange());
        EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    }
}

TEST_F(MsoDeviceTest, UnplugAndReplugAreSeenByTheChangeCheck) {
    auto mso = plugMso(1);
    Device& d = addDevice(identityOf(*mso));
    ASSERT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_INACTIVE);
    // Identified, not open: the first check opens it and it is connected.
    EXPECT_TRUE(d.app->CheckThisDeviceChange());
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
    // Connected, the device began its work: the Run-key watch runs. Without it (here) the
    // change check is what notices the loss.
    EXPECT_TRUE(d.app->RunKeyThreadAlive());
    d.app->Stop_Thread_ReadExtKey();

    bus->unplug(*mso);
    EXPECT_TRUE(d.app->CheckThisDeviceChange());
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    EXPECT_FALSE(d.app->CheckThisDeviceChange()); // still gone: no change

    bus->plug(mso);
    EXPECT_TRUE(d.app->CheckThisDeviceChange());
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
}

TEST_F(MsoDeviceTest, LostDeviceIsFoundAgainAndRenamed) {
    auto mso = plugMso(5);
    const USB_DEVICE_ALL_ID id = identityOf(*mso);
    bus->unplug(*mso);
    Device& d = addDevice(id);
    ASSERT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_NOT_FOUND);
    d.block->strShowName = "renamed";
    EXPECT_FALSE(d.app->ReFindThisDevice({}));

    bus->plug(mso);
    ASSERT_TRUE(d.app->ReFindThisDevice({&d.block->USB_ALL_ID}));
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_INACTIVE);
    EXPECT_EQ(d.block->strShowName, CVemora_MApp::MakeShowName(id.SerialNumber));
    EXPECT_FALSE(d.app->ReFindThisDevice({})); // only while not found
    EXPECT_TRUE(d.app->CheckThisDeviceChange());
    EXPECT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_CONNECTED);
}

TEST_F(MsoDeviceTest, EmptySerialAdoptsTheFirstUnknownInstrument) {
    auto listedMso = plugMso(1);
    auto freeMso = plugMso(2);
    const USB_DEVICE_ALL_ID listedId = identityOf(*listedMso);
    USB_DEVICE_ALL_ID blank = identityOf(*freeMso);
    std::memset(blank.SerialNumber, 0, 8);
    bus->unplug(*listedMso);
    bus->unplug(*freeMso);
    Device& d = addDevice(blank);
    ASSERT_EQ(d.app->GetThisDeviceConnectStatus(), CONNECT_STATUS_NOT_FOUND);

    bus->plug(listedMso);
    bus->plug(freeMso);
    ASSERT_TRUE(d.app->ReFindThisDevice({&listedId, &d.block->USB_ALL_ID}));
    EXPECT_EQ(std::memcmp(d.block->USB_ALL_ID.SerialNumber, freeMso->usbId().SerialNumber, 8), 0);
}

} // namespace

namespace {

TEST_F(MsoDeviceTest, StatusPageHearsTheCurrentStatusAndEachChange) {
    auto mso = plugMso(1);
    Device& d = addDevice(identityOf(*mso));
    d.block->DeviceIndex = 2;
    std::vector<CSizingControlBar*> bars;
    EXPECT_EQ(d.app->CreateThisDeviceCtrlDialog(nullptr, kKivaroPage, bars, 0, 0), nullptr); // no bar yet
    ASSERT_TRUE(d.app->Device_BeginCapture());
    d.app->SetThisDeviceConnectStatus(CONNECT_STATUS_CONNECTED); // the same again: nothing
    const auto reports = sink.messages(corvanta::WMU_DEVICE_CONNECT_STATUS);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].target, kKivaroPage);
    EXPECT_EQ(reports[0].wParam, reinterpret_cast<corvanta::WParam>(d.block.get()));
    EXPECT_EQ(reports[0].lParam, CONNECT_STATUS_INACTIVE);
    EXPECT_EQ(reports[1].lParam, CONNECT_STATUS_CONNECTED);
}

TEST_F(MsoDeviceTest, ClosingSwitchesTheInstrumentOffAndFreesTheSignals) {
    auto mso = plugMso(1);
    Device& d = addDevice(identityOf(*mso));
    d.app->InitialThisDeviceSignalAndWave(d.block.get());
    ASSERT_TRUE(d.app->Device_BeginCapture());
    ASSERT_TRUE(mso->fpgaPowered());
    ASSERT_FALSE(d.block->SignalLabelArray.empty());

    EXPECT_EQ(d.app->CloseThisDeviceBar(), nullptr);
    EXPECT_FALSE(mso->fpgaPowered());
    EXPECT_FALSE(mso->analogPowered());
    EXPECT_EQ(d.app->RelayReg(), 0);
    EXPECT_TRUE(d.block->SignalLabelArray.empty());
    EXPECT_EQ(d.app->GetThisDeviceVoltageCursorSptr(0)->pSignal, nullptr);
    EXPECT_TRUE(d.app->Capture().captureBuffer().empty());
    EXPECT_EQ(d.app->GetThisDeviceRunStatus(), 0);
    EXPECT_EQ(d.app->CloseThisDeviceBar(), nullptr); // a second time: nothing left to close

    // A device object that was never set up has nothing to close.
    CVemora_MApp never(std::make_unique<RecordingCablor>(corvanta::makeTransport()));
    EXPECT_EQ(never.CloseThisDeviceBar(), nullptr);
}

// Closing again (a removal that is repeated) leaves the switched-off instrument alone: it is
// neither opened nor powered up for a moment.
TEST_F(MsoDeviceTest, ClosingAgainLeavesTheInstrumentOff) {
    auto mso = plugMso(1);
    Device& d = addDevice(identityOf(*mso));
    d.app->InitialThisDeviceSignalAndWave(d.block.get());
    d.app->CloseThisDeviceBar();
    ASSERT_FALSE(mso->fpgaPowered());
    const std::size_t traffic = mso->log().size();
    d.app->CloseThisDeviceBar();
    EXPECT_EQ(mso->log().size(), traffic);
    EXPECT_FALSE(mso->fpgaPowered());
}

} // namespace
