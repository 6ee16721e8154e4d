/*
 * Tests the device control block against named kernel objects. Initialising creates the Free mutex
 * and the Exec and Done events under the device prefix. Mapping either creates a new empty store
 * or reuses an existing one with its counters cleared. Closing releases the handles so that the
 * names disappear once no holder remains. Device pairs initialising and mapping with closing in
 * its destructor. Further tests cover prefix naming, the USB identity record's byte layout and
 * compare modes, and the status texts, both built in and supplied by a loader.
 */
#include "StoreChecks.h"

#include "kernel/KernelObjects.h"
#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"

#include <gtest/gtest.h>

#include <cstring>

namespace KernelObjects = corvanta::KernelObjects;
namespace Names = corvanta::DeviceNames;
using corvanta::testing::storeInvariantsHold;

namespace {

// A listed device: control block initialised and mapped, closed again at the end.
struct Device {
    SharedMemControlHandle h;
    // Failures are reported with EXPECT, not ASSERT, so construction always finishes and the
    // destructor still closes whatever was opened.
    explicit Device(const std::string& prefix, int count = 0) {
        EXPECT_EQ(InitialSharedMemCtrlHandle(&h, prefix, "Show " + prefix, "MSO0", count), 1);
        EXPECT_EQ(CreateDeviceFileMapping(&h), 1);
    }
    ~Device() { CloseSharedMemCtrlHandle(&h); }
};

} // namespace

TEST(ControlHandle, InitialisingNamesTheObjectsAndKeepsWhatItDoesNotOwn) {
    SharedMemControlHandle h;
    // Fields are set before initialising to show which ones it resets (device type, pane flags)
    // and which it leaves alone (time bar position, USB identity).
    h.FirstTimeBarPos = 77;
    h.DeviceTypeCode = DEVICE_TYPE_DSO;
    h.USB_ALL_ID.VendorId = 0x1234;
    h.PaneFlag[2] = 1;
    ASSERT_EQ(InitialSharedMemCtrlHandle(&h, "TervalonAppSpecificMSO0", "MSO-3700-SN:1", "MSO0", 3), 1);
    EXPECT_EQ(h.strPrefixName, "TervalonAppSpecificMSO0");
    EXPECT_EQ(h.strShowName, "MSO-3700-SN:1");
    EXPECT_EQ(h.strSketchName, "MSO0");
    EXPECT_EQ(h.DeviceIndex, 3);
    EXPECT_EQ(h.DeviceTypeCode, 0);
    EXPECT_EQ(h.PaneFlag[2], 0);
    EXPECT_EQ(h.pSharedMem, nullptr);
    EXPECT_EQ(h.FirstTimeBarPos, 77);         // not touched
    EXPECT_EQ(h.USB_ALL_ID.VendorId, 0x1234); // not touched
    // Opening each name returns the object the block holds, so the names are the prefix followed
    // by Free, Exec and Done.
    EXPECT_EQ(KernelObjects::openMutex("TervalonAppSpecificMSO0Free"), h.hFreeMutex);
    EXPECT_EQ(KernelObjects::openEvent("TervalonAppSpecificMSO0Exec"), h.hExecEvent);
    EXPECT_EQ(KernelObjects::openEvent("TervalonAppSpecificMSO0Done"), h.hDoneEvent);
    EXPECT_FALSE(h.hExecEvent->wait(0)); // created non-signalled
    EXPECT_FALSE(h.hDoneEvent->wait(0));
    h.hExecEvent->set();
    EXPECT_TRUE(h.hExecEvent->wait(0));
    EXPECT_FALSE(h.hExecEvent->wait(0)); // auto reset

    // This block was the only holder, so after closing, the Free and Exec names no longer exist.
    CloseSharedMemCtrlHandle(&h);
    EXPECT_FALSE(KernelObjects::exists("TervalonAppSpecificMSO0Free"));
    EXPECT_FALSE(KernelObjects::exists("TervalonAppSpecificMSO0Exec"));
}

TEST(ControlHandle, ANameHeldByAnotherKindOfObjectFails) {
    // A mapping already holds the Exec name, so creating an event under that name must fail.
    auto squatter = KernelObjects::createMapping("TervalonAppSpecificFG60409Exec", 16);
    SharedMemControlHandle h;
    // Initialising returns 0 and leaves both the Exec event and the Free mutex null.
    EXPECT_EQ(InitialSharedMemCtrlHandle(&h, "TervalonAppSpecificFG60409", "FG", "FG0", 0), 0);
    EXPECT_EQ(h.hExecEvent, nullptr);
    EXPECT_EQ(h.hFreeMutex, nullptr);
}

TEST(ControlHandle, ANewMappingIsCreatedEmpty) {
    Device d("TervalonAppSpecificMSO1");
    EXPECT_EQ(d.h.IsMappingCreator, 1);
    ASSERT_NE(d.h.pSharedMem, nullptr);
    EXPECT_EQ(d.h.hSharedMem->size(), ValueChangeStore::Bytes);
    // The size is also checked against the literal, so any change to the constant is noticed here.
    EXPECT_EQ(d.h.hSharedMem->size(), 17301592u);
    EXPECT_EQ(d.h.pSharedMem->TimeBase, 0.0);
    // The empty store must already satisfy the append invariants, closing index included.
    EXPECT_TRUE(storeInvariantsHold(*d.h.pSharedMem));
}

TEST(ControlHandle, AnExistingMappingIsReusedWithItsCountersCleared) {
    Device first("TervalonAppSpecificVCD0");
    ValueChangeStore* s = first.h.pSharedMem;
    // The first holder's store is filled and both events are signalled, so the reuse below has
    // real state to clear.
    ASSERT_EQ(AddDeviceValueChangTime(&first.h, 10), 1);
    ASSERT_EQ(corvanta::storeAppendValue(&first.h, 4, '1'), 1);
    s->ReadTimeIndex = 1;
    s->TimeBase = 8.0;
    first.h.hExecEvent->set();
    first.h.hDoneEvent->set();

    SharedMemControlHandle second;
    // A second block with the same prefix opens the existing mapping instead of creating a new
    // one.
    ASSERT_EQ(InitialSharedMemCtrlHandle(&second, "TervalonAppSpecificVCD0", "again", "File1", 1), 1);
    ASSERT_EQ(CreateDeviceFileMapping(&second), 1);
    EXPECT_EQ(second.IsMappingCreator, 0);
    EXPECT_EQ(second.pSharedMem, s); // the same memory
    // The counters, ReadTimeIndex, EndTime and TimeBase are read through the first holder's
    // pointer, so they were cleared in the shared memory itself.
    EXPECT_EQ(s->TimeWriteCount, 0);
    EXPECT_EQ(s->ValueWriteCount, 0);
    EXPECT_EQ(s->TimeCount, 0);
    EXPECT_EQ(s->ValueCount, 0);
    EXPECT_EQ(s->ReadTimeIndex, 0);
    EXPECT_EQ(s->EndTime, 0);
    EXPECT_EQ(s->TimeBase, 0.0);
    EXPECT_TRUE(storeInvariantsHold(*s));
    EXPECT_FALSE(second.hExecEvent->wait(0)); // both events reset
    EXPECT_FALSE(second.hDoneEvent->wait(0));

    // Closing one holder leaves the mapping to the other; closing both frees the name.
    CloseSharedMemCtrlHandle(&second);
    // Closing also clears the block's own pointer to the store.
    EXPECT_EQ(second.pSharedMem, nullptr);
    EXPECT_TRUE(KernelObjects::exists("TervalonAppSpecificVCD0SharedMem"));
}

TEST(ControlHandle, AnEmptiedStoreEndsWhereItsEndTimeSays) {
    // The end entry after the last record is what a document saves as the capture's end: a store
    // made over the memory of one that went before, or emptied for a new capture, must not keep the
    // end of the capture before there.
    {
        Device gone("TervalonAppSpecificVCD5");
        // The earlier device ends a capture at 1234 and is closed when its scope ends, before the
        // next device is made.
        corvanta::beginStoreCapture(&gone.h, 1.0, true);
        ASSERT_EQ(corvanta::storeAppendTime(&gone.h, 700), 1);
        corvanta::endStoreCapture(&gone.h, 1234);
    }
    Device fresh("TervalonAppSpecificVCD6");
    ValueChangeStore* s = fresh.h.pSharedMem;
    EXPECT_EQ(s->TimeCount, 0);
    // With no records, the end entry at index 0 must equal EndTime and not keep an older end.
    EXPECT_EQ(s->ChangeTime[0], s->EndTime);

    ASSERT_EQ(corvanta::storeAppendTime(&fresh.h, 55), 1);
    corvanta::endStoreCapture(&fresh.h, 60);
    // After a capture that ended at 60, beginning a new one empties the store, and the end entry
    // must again match EndTime.
    corvanta::beginStoreCapture(&fresh.h, 1.0, true);
    EXPECT_EQ(s->TimeCount, 0);
    EXPECT_EQ(s->ChangeTime[0], s->EndTime);
}

TEST(ControlHandle, ClosingReleasesTheSnapshotAndTheBundle) {
    SharedMemControlHandle h;
    {
        Device d("TervalonAppSpecificDSO4");
        // A second owner of every handle the device holds (a block is never copied whole).
        h.hExecEvent = d.h.hExecEvent;
        h.hDoneEvent = d.h.hDoneEvent;
        h.hFreeMutex = d.h.hFreeMutex;
        h.hSharedMem = d.h.hSharedMem;
        h.pSharedMem = d.h.pSharedMem;
        h.hinstHardWareLibrary = d.h.hinstHardWareLibrary;
        // The save mapping is attached only to d's block, so d's destructor has to release it too.
        d.h.hSharedSaveMem =
            KernelObjects::createMapping("TervalonAppSpecificDSO4SharedSaveMem", ValueChangeStore::Bytes);
        CloseSharedMemCtrlHandle(&h); // h's copy of the handles
    }
    // Only the share is under test: an owner standing in for a loaded bundle.
    auto owner = std::make_shared<int>(5);
    std::weak_ptr<int> watch = owner;
    // The aliasing shared_ptr constructor shares owner's control block while pointing at null, so
    // watch expires only when every copy of the bundle is gone.
    std::shared_ptr<const corvanta::LanguageBundle> bundle(std::move(owner), nullptr);
    SharedMemControlHandle b;
    ASSERT_EQ(InitialSharedMemCtrlHandle(&b, "TervalonAppSpecificDSO4", "x", "DSO0", 0), 1);
    b.hinstHardWareLibrary = std::move(bundle);
    ASSERT_EQ(CreateDeviceFileMapping(&b), 1);
    EXPECT_EQ(b.IsMappingCreator, 1); // the earlier device let go of everything
    b.hSharedSaveMem = KernelObjects::createMapping("TervalonAppSpecificDSO4SharedSaveMem", ValueChangeStore::Bytes);
    b.pSharedSaveMem = static_cast<ValueChangeStore*>(b.hSharedSaveMem->data());
    // Closing b drops the last share of the bundle and resets the save-store pointer.
    CloseSharedMemCtrlHandle(&b);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(b.pSharedSaveMem, nullptr);
    // After the last close, every object named with this prefix is gone, the save mapping
    // included.
    for (const char* suffix : {"Free", "Exec", "Done", "SharedMem", "SharedSaveMem"})
        EXPECT_FALSE(KernelObjects::exists(std::string("TervalonAppSpecificDSO4") + suffix)) << suffix;
}

TEST(DeviceNames, UniquePrefixTakesTheLowestNumberNoDeviceUses) {
    Device mso0("TervalonAppSpecificMSO0");
    Device mso2("TervalonAppSpecificMSO2");
    Device la0("TervalonAppSpecificTikoLA0");
    // The list may contain null entries beside the real devices.
    std::vector<SharedMemControlHandle*> list{&mso0.h, nullptr, &mso2.h, &la0.h};
    // MSO0 and MSO2 are taken, so 1 is the lowest free MSO number. The LA family is numbered
    // separately, and no File device exists, which gives File0.
    EXPECT_EQ(Names::uniquePrefix(Names::MsoPrefix, list), "TervalonAppSpecificMSO1");
    EXPECT_EQ(Names::uniquePrefix(Names::LaPrefix, list), "TervalonAppSpecificTikoLA1");
    EXPECT_EQ(Names::uniquePrefix(Names::FilePrefix, list), "TervalonAppSpecificFile0");

    // MSO0 is removed from the list: while its objects are still held elsewhere its number stays
    // taken; once they are released it is the lowest free one again (the device count, 2, would
    // have named a second "MSO2" beside the listed one).
    list = {&mso2.h, &la0.h};
    EXPECT_EQ(Names::uniquePrefix(Names::MsoPrefix, list), "TervalonAppSpecificMSO1");
    // Closing releases MSO0's objects, so its number counts as free again even though MSO2 is
    // still listed.
    CloseSharedMemCtrlHandle(&mso0.h);
    EXPECT_EQ(Names::uniquePrefix(Names::MsoPrefix, list), "TervalonAppSpecificMSO0");
}

TEST(DeviceNames, PrefixesAndObjectNames) {
    // The index is appended as decimal text with no separator, so the prefix's own digits and the
    // index 12 run together.
    EXPECT_EQ(Names::makePrefix(Names::FgPrefix, 12), "TervalonAppSpecificFG604012");
    EXPECT_EQ(Names::makePrefix(Names::VcdPrefix, 0), "TervalonAppSpecificVCD0");
    // An object name is the prefix followed directly by the suffix.
    EXPECT_EQ(Names::objectName("P3", Names::SharedSaveMemSuffix), "P3SharedSaveMem");
}

TEST(UsbIdentity, LayoutIsTheTransportsRecord) {
    USB_DEVICE_ALL_ID id;
    // Filling with 0xFF first means every zero byte found afterwards was written by
    // InitialUSB_ALL_ID.
    std::memset(&id, 0xFF, sizeof id);
    InitialUSB_ALL_ID(&id);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&id);
    for (std::size_t i = 0; i < sizeof id; ++i)
        ASSERT_EQ(bytes[i], 0) << i;

    unsigned char raw[56] = {};
    // The bytes sit at the asserted offsets, low byte first: 0x34 then 0x12 must read back as
    // VendorId 0x1234.
    raw[0] = 0x34, raw[1] = 0x12;  // vendor id
    raw[2] = 0x78, raw[3] = 0x56;  // product id
    raw[6] = 0xA0, raw[13] = 0xA7; // serial bytes
    raw[24] = 2;                   // EEPROM word
    // Seventeen bytes copy the 16-character string together with its terminating zero.
    std::memcpy(raw + 28, "USB-MSO-3700-128", 17);
    raw[52] = 1;
    std::memcpy(&id, raw, sizeof raw);
    EXPECT_EQ(id.VendorId, 0x1234);
    EXPECT_EQ(id.ProductId, 0x5678);
    EXPECT_EQ(id.SerialNumber[0], 0xA0);
    EXPECT_EQ(id.SerialNumber[7], 0xA7);
    EXPECT_EQ(id.EepromIndex, 2);
    EXPECT_STREQ(id.ProductString, "USB-MSO-3700-128");
    EXPECT_EQ(id.SerialValid, 1);
}

TEST(UsbIdentity, CompareLooksOnlyAtThePartTheModeChooses) {
    USB_DEVICE_ALL_ID base{};
    base.VendorId = 1;
    base.ProductId = 2;
    base.IdentityWord = 3;
    for (int i = 0; i < 8; ++i)
        base.SerialNumber[i] = std::uint8_t(i + 1);
    base.Reserved[0] = 5;
    base.Reserved[1] = 6;
    std::strcpy(base.ProductString, "USB-MSO-3700-128");

    struct Case {
        const char* change;
        void (*apply)(USB_DEVICE_ALL_ID&);
        // Expected result for each mode, 1 meaning equal.
        int equalInMode[5]; // modes 0..4
    };
    // Each case changes one field of a fresh copy. Fields that no mode reads leave all five modes
    // equal, and changing either the first or the last serial byte breaks only mode 4.
    const Case cases[] = {
        {"nothing", [](USB_DEVICE_ALL_ID&) {}, {1, 1, 1, 1, 1}},
        {"vendor", [](USB_DEVICE_ALL_ID& x) { x.VendorId = 9; }, {0, 1, 1, 1, 1}},
        {"product", [](USB_DEVICE_ALL_ID& x) { x.ProductId = 9; }, {1, 0, 1, 1, 1}},
        {"third word", [](USB_DEVICE_ALL_ID& x) { x.IdentityWord = 9; }, {1, 1, 0, 1, 1}},
        {"reserved high", [](USB_DEVICE_ALL_ID& x) { x.Reserved[1] = 9; }, {1, 1, 1, 0, 1}},
        {"last serial byte", [](USB_DEVICE_ALL_ID& x) { x.SerialNumber[7] = 9; }, {1, 1, 1, 1, 0}},
        {"first serial byte", [](USB_DEVICE_ALL_ID& x) { x.SerialNumber[0] = 9; }, {1, 1, 1, 1, 0}},
        {"product string", [](USB_DEVICE_ALL_ID& x) { std::strcpy(x.ProductString, "USB-DSO"); }, {1, 1, 1, 1, 1}},
        {"padding", [](USB_DEVICE_ALL_ID& x) { x.Padding = 7; }, {1, 1, 1, 1, 1}},
        {"EEPROM word", [](USB_DEVICE_ALL_ID& x) { x.EepromIndex = 7; }, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        USB_DEVICE_ALL_ID other;
        Copy_USB_ALL_ID(&other, &base);
        c.apply(other);
        for (int mode = 0; mode < 5; ++mode)
            EXPECT_EQ(Compare_USB_ALL_ID(&base, &other, mode), c.equalInMode[mode]) << c.change << ", mode " << mode;
    }
    // Modes outside 0..4 give 0 even when a record is compared with itself, and so does a null
    // record.
    EXPECT_EQ(Compare_USB_ALL_ID(&base, &base, 5), 0);
    EXPECT_EQ(Compare_USB_ALL_ID(&base, &base, -1), 0);
    EXPECT_EQ(Compare_USB_ALL_ID(&base, nullptr, 0), 0);
}

TEST(UsbIdentity, SetCopiesOrZeroesTheBlocksIdentity) {
    SharedMemControlHandle h;
    USB_DEVICE_ALL_ID id{};
    id.VendorId = 0xAAAA;
    id.SerialNumber[3] = 7;
    std::strcpy(id.ProductString, "USB-LA");
    Set_USB_ALL_ID(&h, &id);
    // Set_USB_ALL_ID copies the given record byte for byte into the block's identity.
    EXPECT_EQ(std::memcmp(&h.USB_ALL_ID, &id, sizeof id), 0);
    Set_USB_ALL_ID(&h, nullptr); // a file device
    USB_DEVICE_ALL_ID zero{};
    // A null identity zeroes the whole record.
    EXPECT_EQ(std::memcmp(&h.USB_ALL_ID, &zero, sizeof zero), 0);
}

TEST(DeviceStatusTexts, EveryCodeHasItsTexts) {
    // Resetting first means texts loaded by another test cannot change the expected built-in ones.
    corvanta::resetDeviceStatusTexts();
    struct Connect {
        int code;
        const char* status;
        const char* work;
    };
    // Codes with no text of their own, both below and above the known ones, give a single space
    // for both outputs.
    const Connect connect[] = {
        {1, "Connected", "Normal"},
        {0, "Disconnect", "Disable"},
        {-1, "Disconnect", "Disable"},
        {-2, "Disconnect", "Disable"},
        {2, "Suspend", "Disable"},
        {-4, "Power no good", "Disable"},
        {-3, " ", " "},
        {3, " ", " "},
        {1000, " ", " "},
    };
    for (const Connect& c : connect) {
        // Each output starts as "old" to prove the call overwrites both of them.
        std::string status = "old", work = "old";
        DeviceConnectStatusToString(c.code, &status, &work);
        EXPECT_EQ(status, c.status) << c.code;
        EXPECT_EQ(work, c.work) << c.code;
    }
    const std::pair<int, const char*> work[] = {
        {-1, "Disable"},       {0, "Stop"},         {1, "Running"}, {2, "Wait Trigger"}, {3, "Triggered"},
        {4, "Read&Show Wave"}, {5, "Show Wave OK"}, {6, " "},       {-2, " "},
    };
    for (auto [code, text] : work)
        EXPECT_EQ(DeviceWorkStatusToString(code), text) << code;
    DeviceConnectStatusToString(1, nullptr, nullptr); // outputs are optional
}

TEST(DeviceStatusTexts, TheLanguageLibraryReplacesThem) {
    // The loader maps each text id to a string. An empty result keeps the built-in text, as the
    // connected case's work text "Normal" shows.
    corvanta::loadDeviceStatusTexts([](int id) -> std::string {
        if (id == corvanta::IDS_STATUS_NORMAL)
            return ""; // missing: keeps the text
        return "#" + std::to_string(id);
    });
    std::string status, work;
    DeviceConnectStatusToString(CONNECT_STATUS_POWER_NO_GOOD, &status, &work);
    // Both outputs for power-no-good come from the loader, one id for the status and one for the
    // work text.
    EXPECT_EQ(status, "#19");
    EXPECT_EQ(work, "#8");
    DeviceConnectStatusToString(CONNECT_STATUS_CONNECTED, &status, &work);
    EXPECT_EQ(status, "#6");
    EXPECT_EQ(work, "Normal");
    EXPECT_EQ(DeviceWorkStatusToString(WORK_STATUS_SHOW_WAVE_OK), "#14");
    // Resetting brings back the built-in texts, so later tests see the defaults again.
    corvanta::resetDeviceStatusTexts();
    EXPECT_EQ(DeviceWorkStatusToString(WORK_STATUS_SHOW_WAVE_OK), "Show Wave OK");
}
