/*
 * Tests the device registry of the process-wide CKivaroApp through its free functions, against the
 * fixture's fake bench, recording user interface and message sink. Each test plugs fake
 * instruments on the bench or adds devices directly, then checks three things: the listed
 * SharedMemControlHandle blocks, the calls each fake module recorded, and what the user interface
 * and sink received. Objects named after a device's prefix are checked too, to see whether removal
 * released them or a held device kept them. The registry is shared state across tests. SetUp
 * registers the fake kinds and English (index 1) before any device is made, and TearDown empties
 * the list with RemoveAllDevice.
 */
#include "RegistryFixture.h"

#include "core/KivaroStrings.h"

#include "io/ByteReader.h"
#include "kernel/KernelObjects.h"
#include "kit/SignalLabel.h"
#include "messages/Messages.h"
#include "resources/LanguageBundle.h"
#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"

#include <gmock/gmock.h>

#include <set>

using namespace kivarotest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// True while any one of the device's four named objects built from the prefix (free, exec, done,
// shared memory) still exists. False only when all four are gone, so a partly released device
// still counts as alive.
bool objectsAlive(const std::string& prefix) {
    using namespace corvanta;
    for (const char* s :
         {DeviceNames::FreeSuffix, DeviceNames::ExecSuffix, DeviceNames::DoneSuffix, DeviceNames::SharedMemSuffix})
        if (KernelObjects::exists(DeviceNames::objectName(prefix, s)))
            return true;
    return false;
}

// Builds the mixed-signal prefix for device number n with the same DeviceNames call the registry
// uses, so expectations follow the naming rule rather than a written-out string.
std::string msoPrefix(int n) {
    return corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::MsoPrefix, n);
}

} // namespace

// ---- Finding and adding -----------------------------------------------------------------------------

TEST_F(RegistryTest, FindAddsEachConnectedInstrumentWithItsOwnNamesObjectsAndStore) {
    // The analyzer is plugged before findMso plugs the two mixed-signal instruments, yet it ends
    // up at index 2: search order, not plug order, decides the list position.
    bench().plug(kLaProduct, 0x21);
    std::vector<SharedMemControlHandle*> found = findMso(2);

    // The returned handles and the list agree on three devices.
    ASSERT_EQ(found.size(), 3u);
    ASSERT_EQ(GetTotalDeviceSize(), 3);
    // Mixed-signal instruments are searched first.
    EXPECT_EQ(found[0], GetDevicePtr(0));
    EXPECT_EQ(GetDevicePtr(0)->DeviceTypeCode, DEVICE_TYPE_MSO);
    EXPECT_EQ(GetDevicePtr(2)->DeviceTypeCode, DEVICE_TYPE_LA);

    // Sets drop duplicates, so a size of 3 below proves that no two devices share a prefix or a
    // store.
    std::set<std::string> prefixes;
    std::set<const void*> stores;
    for (int i = 0; i < 3; ++i) {
        SharedMemControlHandle* h = GetDevicePtr(i);
        EXPECT_EQ(h->DeviceIndex, i);
        ASSERT_NE(h->pSharedMem, nullptr);
        ASSERT_NE(h->hinstHardWareLibrary, nullptr);
        prefixes.insert(h->strPrefixName);
        stores.insert(h->pSharedMem);
        // Every signal label carries its owning device's list index.
        for (const SignalLabel* label : h->SignalLabelArray)
            EXPECT_EQ(label->DeviceIndex, i);
    }
    EXPECT_EQ(prefixes.size(), 3u);
    EXPECT_EQ(stores.size(), 3u);
    EXPECT_EQ(GetDevicePtr(0)->strPrefixName, msoPrefix(0));
    EXPECT_EQ(GetDevicePtr(1)->strPrefixName, msoPrefix(1));

    // Short names are counted per kind: two mixed-signal devices take 0 and 1, and the first
    // analyzer starts again at 0.
    EXPECT_EQ(GetDeviceSketchName(0), "MSO0");
    EXPECT_EQ(GetDeviceSketchName(1), "MSO1");
    EXPECT_EQ(GetDeviceSketchName(2), "LA0");
    EXPECT_EQ(GetDeviceShowStr(0), "MSO-3700-SN:A1000010"); // serial 0A 01 00 00 00 00 10 (10)
    EXPECT_EQ(GetDeviceShowStr(2), "Tiko LA-SN:A1000021");
    // findMso gives instrument i the serial ending 0x10 + i, so the second one ends in 0x11.
    EXPECT_EQ(GetDevicePtr(1)->USB_ALL_ID.SerialNumber[7], 0x11);

    // The user interface list receives the show names in list order.
    EXPECT_THAT(ui.listNames, ElementsAre(GetDeviceShowStr(0), GetDeviceShowStr(1), GetDeviceShowStr(2)));
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 8); // four per mixed-signal device, none for the analyzer
}

// Trace of module calls for a complete add. Compare the delayed add below, which stops after the
// cursors.
TEST_F(RegistryTest, AddingCallsTheModuleInTheCreationOrder) {
    findMso(1);
    bench().plug(kLaProduct, 0x21);
    std::vector<SharedMemControlHandle*> found;
    FindAllDevice(found);

    // The analyzer's list lacks the auto-calibration and cursor calls that only the mixed-signal
    // kind receives.
    EXPECT_THAT(bench().callsOf(GetDevicePtr(0)->pDeviceApp),
                ElementsAre("Initial_Device_Data", "InitialThisDeviceAutoCalResult", "AddThisDeviceAllVoltageCursor",
                            "InitialThisDeviceSignalAndWave", "ThisDeviceIsBeginWork"));
    // Not a scope: no measurement records, no cursors.
    EXPECT_THAT(bench().callsOf(GetDevicePtr(1)->pDeviceApp),
                ElementsAre("Initial_Device_Data", "InitialThisDeviceSignalAndWave", "ThisDeviceIsBeginWork"));
    // The store was handed to the readers by the module.
    EXPECT_TRUE(GetDevicePtr(0)->hExecEvent->wait(0));
}

// A second search adds only an instrument that is not in the list yet.
TEST_F(RegistryTest, FindAddsOnlyInstrumentsNotYetListed) {
    findMso(1);
    bench().plug(kMsoProduct, 0x11);
    std::vector<SharedMemControlHandle*> found;
    EXPECT_EQ(FindAllDevice(found), 1);
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(GetTotalDeviceSize(), 2);

    // found is refilled, not appended to. It held one handle before this call and is empty after
    // it, because nothing new was present.
    EXPECT_EQ(FindAllDevice(found), 0);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(GetTotalDeviceSize(), 2);
}

// A delayed add runs only the first three module calls. It gets its four cursors, but no signal
// labels and no start.
TEST_F(RegistryTest, DelayedDeviceGetsCursorsButNoSignalsAndDoesNotStart) {
    USB_DEVICE_ALL_ID id{};
    id.VendorId = kVendor;
    id.ProductId = kMsoProduct;
    // With no instrument read, the user interface lists the show name the caller passed.
    SharedMemControlHandle* h = AddDeviceDelayInitialData(DEVICE_TYPE_MSO, msoPrefix(0), "Saved", "MSO0", &id);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->SignalLabelArray.empty());
    EXPECT_THAT(bench().callsOf(h->pDeviceApp),
                ElementsAre("Initial_Device_Data", "InitialThisDeviceAutoCalResult", "AddThisDeviceAllVoltageCursor"));
    EXPECT_EQ(ui.listNames, std::vector<std::string>{"Saved"});
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 4);
}

// Each of these type codes is refused with nullptr and without any error shown to the user, as the
// checks after the loop confirm.
TEST_F(RegistryTest, AddDeviceRefusesTypesThatAreNoInstrument) {
    for (int type : {0, int(DEVICE_TYPE_FILE), int(DEVICE_TYPE_DSO), 99}) {
        EXPECT_EQ(AddDevice(type, "P0", "x", "x0", nullptr), nullptr) << type;
    }
    EXPECT_EQ(GetTotalDeviceSize(), 0);
    EXPECT_TRUE(ui.errors.empty());
}

// ---- Prefixes --------------------------------------------------------------------------------------

TEST_F(RegistryTest, RemovingTheFirstRenumbersTheOthersAndTheirLabels) {
    // Three devices: removing index 0 must shift the other two down by one.
    findMso(3);
    SharedMemControlHandle* second = GetDevicePtr(1);
    SharedMemControlHandle* third = GetDevicePtr(2);
    const std::string removedPrefix = GetDevicePtr(0)->strPrefixName;

    // Indices close up and labels follow, but prefixes are kept. The old second device still
    // carries prefix number 1.
    RemoveDevice(0);

    ASSERT_EQ(GetTotalDeviceSize(), 2);
    EXPECT_EQ(GetDevicePtr(0), second);
    EXPECT_EQ(GetDevicePtr(1), third);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GetDevicePtr(i)->DeviceIndex, i);
        ASSERT_FALSE(GetDevicePtr(i)->SignalLabelArray.empty());
        for (const SignalLabel* label : GetDevicePtr(i)->SignalLabelArray)
            EXPECT_EQ(label->DeviceIndex, i);
    }
    // The removed device's objects and store are gone; the others keep theirs.
    EXPECT_FALSE(objectsAlive(removedPrefix));
    // Only list positions are renumbered; a device's prefix and named objects never change while
    // it is listed.
    EXPECT_EQ(second->strPrefixName, msoPrefix(1));
    // The user interface is told which row went away and the selection moves to the new first row.
    EXPECT_EQ(ui.removed, std::vector<int>{0});
    EXPECT_EQ(ui.selected.back(), 0);
    // Two mixed-signal devices are left at four cursors each.
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 8);
}

// After removing device 0 of two, the survivor holds prefix number 1 while the list size is also
// 1.
TEST_F(RegistryTest, AddingAfterARemovalNeverReusesAListedDevicesObjects) {
    findMso(2);
    RemoveDevice(0);
    SharedMemControlHandle* survivor = GetDevicePtr(0);
    ASSERT_EQ(survivor->strPrefixName, msoPrefix(1));

    // The count-based number would be 1, the survivor's: the lowest free one is taken instead.
    bench().setPresent(kMsoProduct, 0x10, false);
    bench().plug(kMsoProduct, 0x30);
    std::vector<SharedMemControlHandle*> found;
    FindAllDevice(found);
    ASSERT_EQ(found.size(), 1u);
    // Number 0 is the lowest free one once the first device is gone.
    EXPECT_EQ(found[0]->strPrefixName, msoPrefix(0));

    // A caller that asks for a listed prefix gets a free one.
    USB_DEVICE_ALL_ID id{};
    id.VendorId = kVendor;
    id.ProductId = kMsoProduct;
    // Prefix number 1 is taken by the survivor and 0 by the device just found, so the lowest free
    // number is 2.
    SharedMemControlHandle* h = AddDevice(DEVICE_TYPE_MSO, msoPrefix(1), "Other", "MSO9", &id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->strPrefixName, msoPrefix(2));

    // Three listed devices must hold three distinct stores and three distinct Free mutexes.
    std::set<const void*> stores;
    std::set<const void*> mutexes;
    for (int i = 0; i < GetTotalDeviceSize(); ++i) {
        stores.insert(GetDevicePtr(i)->pSharedMem);
        mutexes.insert(GetDevicePtr(i)->hFreeMutex.get());
    }
    EXPECT_EQ(stores.size(), 3u);
    EXPECT_EQ(mutexes.size(), 3u);
}

// A generator kind is built from the analyzer kind with its own type and prefix word.
TEST_F(RegistryTest, ATakenPrefixGivesWayToTheLowestFreeNumberOfTheKindsOwnWord) {
    // The generator's word ends in digits of its own: only the device number may change.
    DeviceModuleKind generator = fakeLaKind();
    generator.type = DEVICE_TYPE_FG;
    generator.prefixWord = corvanta::DeviceNames::FgPrefix;
    CKivaroApp::instance().moduleKinds().registerKind(generator);
    const std::string fg0 = corvanta::DeviceNames::makePrefix(corvanta::DeviceNames::FgPrefix, 0);
    USB_DEVICE_ALL_ID id{};
    id.VendorId = kVendor;
    id.ProductId = kLaProduct;

    // The cases run in order and every add stays listed, so each row sees the prefixes of the rows
    // before it as taken. The trailing device number rises 0, 1, 2, 3 while the kind's word stays
    // the same. Row four asks for a free mixed-signal prefix and keeps it. Row five asks for that
    // same prefix again and falls back to the generator's lowest free number, 3.
    const struct {
        std::string asked;
        std::string expected;
    } cases[] = {
        {fg0, "TervalonAppSpecificFG60400"}, // free: used as asked
        {fg0, "TervalonAppSpecificFG60401"}, // taken by the first
        {"", "TervalonAppSpecificFG60402"},  // none asked
        {msoPrefix(5), msoPrefix(5)},        // a free prefix of another word is the caller's choice
        {msoPrefix(5), "TervalonAppSpecificFG60403"},
    };
    for (const auto& c : cases) {
        SharedMemControlHandle* h = AddDevice(DEVICE_TYPE_FG, c.asked, "FG6040-SN:1", "FG0", &id);
        ASSERT_NE(h, nullptr) << c.asked;
        EXPECT_EQ(h->strPrefixName, c.expected) << c.asked;
    }
}

// Index lookup is bounds checked on both sides: -1 and the list size both give null.
TEST_F(RegistryTest, GetDevicePtrByIndexAndByPrefix) {
    findMso(2);
    EXPECT_EQ(GetDevicePtr(-1), nullptr);
    EXPECT_EQ(GetDevicePtr(2), nullptr);
    EXPECT_EQ(GetDevicePtr(msoPrefix(1)), GetDevicePtr(1));
    std::string lower = msoPrefix(1);
    // Changing only the case of the first character must fail the prefix lookup.
    lower[0] = 't';
    EXPECT_EQ(GetDevicePtr(lower), nullptr); // prefixes compare exactly
}

// ---- Removing ---------------------------------------------------------------------------------------

TEST_F(RegistryTest, RemovalSavesClosesFreesThenDeletesInThatOrder) {
    findMso(1);
    FakeInstrumentModule* module = fake(0);
    // With a bar, CloseThisDeviceBar yields one, which RemoveDevice returns and the user interface
    // closes.
    module->hasBar = true;
    // The module is deleted by the removal, so its pointer is kept only as a key for the bench's
    // call record.
    const CDeviceModuleApp* id = module;

    CSizingControlBar* bar = RemoveDevice(0);

    EXPECT_NE(bar, nullptr);
    EXPECT_EQ(ui.closedBars, std::vector<CSizingControlBar*>{bar});
    std::vector<std::string> calls = bench().callsOf(id);
    // The last five recorded calls are the removal sequence. Earlier entries come from adding the
    // device.
    std::vector<std::string> removal(calls.end() - 5, calls.end());
    EXPECT_THAT(removal, ElementsAre("WriteCurrentSetToProfile", "CloseThisDeviceBar",
                                     "RemoveThisDeviceAllVoltageCursor", "RemoveThisDeviceAutoCalResult", "delete"));
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 0);
    EXPECT_EQ(GetTotalDeviceSize(), 0);
}

TEST_F(RegistryTest, RemoveWithAnIndexOutsideTheListChangesNothing) {
    findMso(2);
    // Clearing the record means any call made by an out-of-range removal would show up below.
    bench().calls.clear();
    EXPECT_EQ(RemoveDevice(2), nullptr);
    EXPECT_EQ(RemoveDevice(-1), nullptr);
    EXPECT_EQ(GetTotalDeviceSize(), 2);
    EXPECT_TRUE(bench().calls.empty());
    EXPECT_TRUE(ui.removed.empty());
}

// Only the first and last devices have bars.
TEST_F(RegistryTest, RemoveAllRemovesLastFirstAndCollectsTheBars) {
    findMso(3);
    fake(0)->hasBar = true;
    fake(2)->hasBar = true;
    const CDeviceModuleApp* first = fake(0);
    const CDeviceModuleApp* last = fake(2);
    // A bogus entry is put in first. Afterwards only the two real bars remain, so the function
    // replaces the vector's contents rather than appending to them.
    std::vector<CSizingControlBar*> bars{reinterpret_cast<CSizingControlBar*>(&bars)};
    bench().calls.clear();

    RemoveAllDevice(bars);

    EXPECT_EQ(GetTotalDeviceSize(), 0);
    EXPECT_EQ(bars.size(), 2u); // the stale entry was dropped; the middle device had no bar
    // One remove-all notice reaches the user interface, not one per device.
    EXPECT_EQ(ui.removeAllCount, 1);
    std::vector<const CDeviceModuleApp*> deleted;
    for (const FakeBench::Call& c : bench().calls)
        if (c.what == "delete")
            deleted.push_back(c.module);
    // Deletes are collected in call order: the last device goes first and the first device last.
    ASSERT_EQ(deleted.size(), 3u);
    EXPECT_EQ(deleted.front(), last);
    EXPECT_EQ(deleted.back(), first);
}

// ---- A device that cannot be completed -------------------------------------------------------------

TEST_F(RegistryTest, RemovingADeviceWhoseSignalsAreStillReadKeepsThemUntilTheReaderLetsGo) {
    // The app and the bench both wait only 20 ms for a Free mutex, so a removal gives up quickly
    // when a reader holds it.
    CKivaroApp::instance().setFreeMutexWaitMs(20);
    bench().freeWaitMs = 20;
    findMso(2);
    SharedMemControlHandle* held = GetDevicePtr(0);
    const std::string prefix = held->strPrefixName;
    const std::string name = held->strShowName;
    // The holder's constructor returns only after its thread owns device 0's Free mutex.
    auto reader = std::make_unique<FreeMutexHolder>(held->hFreeMutex);

    // The Free mutex can't be taken within 20 ms, so the block is taken out of the list but not
    // freed.
    RemoveDevice(0);

    // The device leaves the list and the user is told ...
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    EXPECT_EQ(GetDevicePtr(0)->DeviceIndex, 0);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_THAT(ui.errors[0], HasSubstr(name));
    // ... but what the reader holds stays: the block, its labels, its objects and its store.
    ASSERT_TRUE(objectsAlive(prefix));
    ASSERT_EQ(held->SignalLabelArray.size(), 4u);
    // The held block's labels are still readable after the removal.
    EXPECT_EQ(held->SignalLabelArray[1]->Name, "MSO-3700-SN:A1");
    EXPECT_NE(held->pSharedMem, nullptr);

    // A device added meanwhile never shares those objects.
    bench().setPresent(kMsoProduct, 0x10, false);
    bench().plug(kMsoProduct, 0x30);
    std::vector<SharedMemControlHandle*> found;
    FindAllDevice(found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0]->strPrefixName, prefix);

    // Once the reader is done, the next removal releases them.
    reader.reset();
    std::vector<CSizingControlBar*> bars;
    RemoveAllDevice(bars);
    EXPECT_FALSE(objectsAlive(prefix));
    // The retry succeeds quietly and adds no second error.
    EXPECT_EQ(ui.errors.size(), 1u);
}

// Registering the mixed-signal kind again with a missing bundle base makes that kind's add fail,
// as the checks below show.
TEST_F(RegistryTest, DeviceWithoutItsLanguageBundleIsTakenOutAndTheUserIsTold) {
    DeviceModuleKind kind = fakeMsoKind();
    kind.bundleBase = "NoSuchBundle";
    CKivaroApp::instance().moduleKinds().registerKind(kind);
    bench().plug(kMsoProduct, 0x10);
    bench().plug(kLaProduct, 0x21);

    std::vector<SharedMemControlHandle*> found;
    // The return value counts only devices actually added. found still gets one entry per
    // instrument, with null for the failed one.
    EXPECT_EQ(FindAllDevice(found), 1);

    // The analyzer was added; the mixed-signal device left nothing behind.
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    EXPECT_EQ(GetDevicePtr(0)->DeviceTypeCode, DEVICE_TYPE_LA);
    EXPECT_EQ(GetDevicePtr(0)->DeviceIndex, 0);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], nullptr);
    EXPECT_FALSE(objectsAlive(msoPrefix(0)));
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 0);
    // Its module object was made and deleted without being initialised.
    std::vector<std::string> calls = bench().allCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Initial_Device_Data"), 1); // the analyzer's only
    EXPECT_EQ(ui.listNames.size(), 1u);

    ASSERT_EQ(ui.errors.size(), 1u);
    // The missing file's name carries the suffix of the current language, English at index 1.
    EXPECT_THAT(ui.errors[0], HasSubstr("NoSuchBundle_ENU"));
    EXPECT_THAT(ui.errors[0], HasSubstr("MSO-3700-SN:"));
    // The app keeps the last error text equal to what the user was shown.
    EXPECT_EQ(CKivaroApp::instance().lastError(), ui.errors[0]);
}

// The bench hook runs when a device is opened, before its signals are set up. The !reader test
// makes only the first mixed-signal device get held.
TEST_F(RegistryTest, DeviceWhoseSignalsCannotBeSetUpIsTakenOutAndTheUserIsTold) {
    // A reader takes the new mixed-signal device's Free mutex while the device is being opened and
    // hangs on to it.
    CKivaroApp::instance().setFreeMutexWaitMs(20);
    bench().freeWaitMs = 20;
    std::unique_ptr<FreeMutexHolder> reader;
    bench().onOpened = [&](SharedMemControlHandle* h) {
        if (h->DeviceTypeCode == DEVICE_TYPE_MSO && !reader)
            reader = std::make_unique<FreeMutexHolder>(h->hFreeMutex);
    };
    bench().plug(kMsoProduct, 0x10);
    bench().plug(kLaProduct, 0x21);

    std::vector<SharedMemControlHandle*> found;
    EXPECT_EQ(FindAllDevice(found), 1);

    // The analyzer was added; the half-built mixed-signal device is not listed and never started.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], nullptr);
    ASSERT_EQ(GetTotalDeviceSize(), 1);
    EXPECT_EQ(GetDevicePtr(0)->DeviceTypeCode, DEVICE_TYPE_LA);
    EXPECT_EQ(GetDevicePtr(0)->DeviceIndex, 0);
    EXPECT_EQ(ui.listNames.size(), 1u);
    EXPECT_EQ(GetVoltageCursorBarArraySize(), 0);
    std::vector<std::string> calls = bench().allCalls();
    // Only the analyzer was started; the half-built device never received ThisDeviceIsBeginWork.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ThisDeviceIsBeginWork"), 1); // the analyzer's only
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_THAT(ui.errors[0], HasSubstr("MSO-3700-SN:A10"));

    // Its objects go once the reader lets go of them.
    EXPECT_TRUE(objectsAlive(msoPrefix(0)));
    reader.reset();
    std::vector<CSizingControlBar*> bars;
    RemoveAllDevice(bars);
    EXPECT_FALSE(objectsAlive(msoPrefix(0)));
}

// Index 0 selects the other language, so the error uses that language's suffix and wording.
TEST_F(RegistryTest, MissingBundleMessageComesInTheUsersLanguage) {
    SetKivaroLanguageIndex(0);
    // This file device is added before the broken kind is registered, so the first add succeeds.
    EXPECT_EQ(AddNormalFile("TervalonAppSpecificFile0", "rec.ywv", "File0")->DeviceTypeCode, DEVICE_TYPE_FILE);
    DeviceModuleKind kind = fakeFileKind();
    kind.bundleBase = "Gone";
    CKivaroApp::instance().moduleKinds().registerKind(kind);

    EXPECT_EQ(AddNormalFile("TervalonAppSpecificFile1", "other.ywv", "File1"), nullptr);
    EXPECT_EQ(GetTotalDeviceSize(), 1);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_THAT(ui.errors[0], HasSubstr("Gone_CHT"));
    EXPECT_THAT(ui.errors[0], HasSubstr("other.ywv"));
    EXPECT_THAT(ui.errors[0], HasSubstr("語言檔"));
}

// The kind's factory returns an empty pointer, so no module exists: nothing is listed, no named
// objects are left, and one error is shown.
TEST_F(RegistryTest, KindWhoseModuleCannotBeMadeAddsNothing) {
    DeviceModuleKind kind = fakeLaKind();
    kind.create = [] { return std::unique_ptr<CDeviceModuleApp>(); };
    CKivaroApp::instance().moduleKinds().registerKind(kind);
    USB_DEVICE_ALL_ID id{};
    EXPECT_EQ(AddDevice(DEVICE_TYPE_LA, "TervalonAppSpecificTikoLA0", "LA", "LA0", &id), nullptr);
    EXPECT_EQ(GetTotalDeviceSize(), 0);
    EXPECT_FALSE(objectsAlive("TervalonAppSpecificTikoLA0"));
    EXPECT_EQ(ui.errors.size(), 1u);
}

// ---- File devices --------------------------------------------------------------------------------

TEST_F(RegistryTest, VcdFileBecomesAFileDeviceWithItsSignals) {
    // A two-byte file in memory. In this setup it yields two signal labels, the second named "b".
    const char bytes[] = "ab";
    corvanta::io::ByteReader file = corvanta::io::ByteReader::fromMemory(bytes, 2);
    // No short name starting with FILE exists yet, so nomination gives FILE0.
    SharedMemControlHandle* h = AddVCDFile("TervalonAppSpecificVCD0", "trace.vcd", NominateDeviceSketch("FILE"), file);

    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ui.focusCount, 1);
    EXPECT_EQ(h->DeviceTypeCode, DEVICE_TYPE_FILE);
    EXPECT_EQ(h->strSketchName, "FILE0");
    EXPECT_EQ(h->strPrefixName, "TervalonAppSpecificVCD0");
    EXPECT_EQ(h->USB_ALL_ID.ProductId, 0);
    ASSERT_EQ(h->SignalLabelArray.size(), 2u);
    EXPECT_EQ(h->SignalLabelArray[1]->Name, "b");
    EXPECT_EQ(ui.listNames, std::vector<std::string>{"trace.vcd"});

    // A document's file device shares the short-name counter space (FILE0 blocks File0).
    EXPECT_EQ(NominateDeviceSketch("File"), "File1");
    // File devices take part in no run, stop or connection call.
    Run_All_Device();
    DeviceChange();
    EXPECT_EQ(Get_All_Device_Run_Status(), 0);
    EXPECT_TRUE(sink.messages(corvanta::WMU_DEVICE_WORK_STATUS).empty());

    const CDeviceModuleApp* module = h->pDeviceApp;
    // A file device has no bar, so removal returns null, yet its module is still deleted.
    EXPECT_EQ(RemoveDevice(0), nullptr);
    EXPECT_EQ(bench().callsOf(module).back(), "delete");
}

// An empty reader cannot be read. Nothing is added, no objects remain, and the error names the
// file.
TEST_F(RegistryTest, UnreadableVcdFileLeavesNoDevice) {
    corvanta::io::ByteReader empty = corvanta::io::ByteReader::fromMemory("", 0);
    EXPECT_EQ(AddVCDFile("TervalonAppSpecificVCD0", "empty.vcd", "FILE0", empty), nullptr);
    EXPECT_EQ(GetTotalDeviceSize(), 0);
    EXPECT_FALSE(objectsAlive("TervalonAppSpecificVCD0"));
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_THAT(ui.errors[0], HasSubstr("empty.vcd"));
    EXPECT_TRUE(ui.listNames.empty());
}

// With the file kind unregistered, AddNormalFile has no module to make and reports one error.
TEST_F(RegistryTest, WithoutAFileModuleNoFileDeviceIsMade) {
    CKivaroApp::instance().moduleKinds().unregisterKind(DEVICE_TYPE_FILE);
    EXPECT_EQ(AddNormalFile("TervalonAppSpecificFile0", "rec", "File0"), nullptr);
    EXPECT_EQ(GetTotalDeviceSize(), 0);
    EXPECT_EQ(ui.errors.size(), 1u);
}

// ---- Short names ---------------------------------------------------------------------------------

TEST_F(RegistryTest, NominateDeviceSketchTakesTheFirstFreeNameIgnoringCase) {
    // The third argument is the short name. mso0 blocks MSO0 because case is ignored, and MSO1 is
    // taken. MSO2 is the first gap even though MSO3 exists, and LA0 is free.
    AddNormalFile("TervalonAppSpecificFile0", "a", "mso0");
    AddNormalFile("TervalonAppSpecificFile1", "b", "MSO1");
    AddNormalFile("TervalonAppSpecificFile2", "c", "MSO3");
    EXPECT_EQ(NominateDeviceSketch("MSO"), "MSO2");
    EXPECT_EQ(NominateDeviceSketch("LA"), "LA0");
}

// ---- Connection ------------------------------------------------------------------------------------

TEST_F(RegistryTest, UnplugMarksTheDeviceDisconnectedAndReplugFindsItWithItsSettings) {
    // Unplug and replug must keep the same block and module.
    findMso(2);
    SharedMemControlHandle* h = GetDevicePtr(0);
    FakeInstrumentModule* module = fake(0);
    // A value set on the module shows below whether the same module object survives the replug.
    module->setting = 42;
    ASSERT_EQ(GetDeviceIsConnected(0), 1);

    // The device change marks device 0 disconnected but keeps it listed; the other device stays
    // connected.
    bench().setPresent(kMsoProduct, 0x10, false);
    DeviceChange();
    EXPECT_EQ(GetDeviceIsConnected(0), 0);
    EXPECT_EQ(module->GetThisDeviceConnectStatus(), CONNECT_STATUS_DISCONNECT);
    EXPECT_EQ(GetDeviceIsConnected(1), 1);

    bench().setPresent(kMsoProduct, 0x10, true);
    DeviceChange();
    EXPECT_EQ(GetDeviceIsConnected(0), 1);
    // On replug the old handle, module and setting are reused, and no third entry is added.
    EXPECT_EQ(GetDevicePtr(0), h);
    EXPECT_EQ(fake(0), module);
    EXPECT_EQ(module->setting, 42);
    EXPECT_EQ(GetTotalDeviceSize(), 2);
}

// The id holds only vendor and product, so the device starts as not found.
TEST_F(RegistryTest, DeviceChangeRefindsADeviceThatWasNeverFoundAndRenamesIt) {
    // A device re-created from a document before its instrument was plugged in.
    USB_DEVICE_ALL_ID id{};
    id.VendorId = kVendor;
    id.ProductId = kMsoProduct;
    SharedMemControlHandle* h = AddDevice(DEVICE_TYPE_MSO, msoPrefix(0), "Saved name", "MSO0", &id);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(fake(0)->GetThisDeviceConnectStatus(), CONNECT_STATUS_NOT_FOUND);

    // The device change matches the plugged instrument to the waiting entry and takes its serial,
    // which renames the show name.
    bench().plug(kMsoProduct, 0x44);
    DeviceChange();

    EXPECT_EQ(GetDeviceIsConnected(0), 1);
    EXPECT_EQ(h->strShowName, "MSO-3700-SN:A1000044");
    EXPECT_EQ(ui.listNames[0], h->strShowName);
    EXPECT_THAT(bench().callsOf(h->pDeviceApp), ::testing::Contains("UpdateWindowText"));
    // The rename is posted, not sent, to the main window, exactly once.
    auto named = sink.messages(corvanta::WMU_DEVICE_NAME_CHANGED);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].target, mainWindow);
    EXPECT_FALSE(named[0].sent);
}

// With only the device's own instrument present, nothing can be offered. The message comes from
// the English bundle, and a change check still runs.
TEST_F(RegistryTest, ReconnectWithoutACompatibleInstrumentSaysSoAndStillChecksDevices) {
    findMso(1);
    bench().calls.clear();
    AssignDevice_ReConnect(0);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Message: No Compatible Device"});
    EXPECT_THAT(bench().allCalls(), ::testing::Contains("CheckChange"));
}

// Two other mixed-signal instruments are offered and the analyzer is not; choice 1 picks serial
// ending 0x56.
TEST_F(RegistryTest, ReconnectGivesTheEntryTheChosenInstrument) {
    findMso(1);
    bench().plug(kLaProduct, 0x21); // another model: never offered for this entry
    bench().plug(kMsoProduct, 0x55);
    bench().plug(kMsoProduct, 0x56);
    ui.choice = 1;
    AssignDevice_ReConnect(0);

    ASSERT_EQ(ui.offeredNames.size(), 2u);
    SharedMemControlHandle* h = GetDevicePtr(0);
    EXPECT_EQ(h->USB_ALL_ID.SerialNumber[7], 0x56);
    EXPECT_EQ(h->strShowName, ui.offeredNames[1]);
    EXPECT_EQ(ui.listNames[0], ui.offeredNames[1]);
    // Every device was made inactive, then the device change opened the new instrument.
    EXPECT_EQ(GetDeviceIsConnected(0), 1);

    // A choice of -1 cancels and leaves the serial as it was.
    ui.choice = -1; // Cancel keeps the entry
    AssignDevice_ReConnect(0);
    EXPECT_EQ(h->USB_ALL_ID.SerialNumber[7], 0x56);
}

// ---- All devices ---------------------------------------------------------------------------------------

TEST_F(RegistryTest, RunStopSuspendResumeReachEveryInstrumentAndReportEachWorkStatus) {
    // A file device is listed as well, but it takes no part, so each report list below has two
    // entries.
    findMso(2);
    AddNormalFile("TervalonAppSpecificFile0", "rec", "File0");
    CKivaroApp& app = CKivaroApp::instance();

    // Reduces reports to their work-status codes for list matching.
    auto codesOf = [](const std::vector<DeviceWorkReport>& reports) {
        std::vector<int> codes;
        for (const DeviceWorkReport& r : reports)
            codes.push_back(r.WorkStatus);
        return codes;
    };

    EXPECT_THAT(codesOf(app.runAllDevice()), ElementsAre(WORK_STATUS_RUNNING, WORK_STATUS_RUNNING));
    EXPECT_EQ(Get_All_Device_Run_Status(), 1);
    auto posted = sink.messages(corvanta::WMU_DEVICE_WORK_STATUS);
    ASSERT_EQ(posted.size(), 2u);
    // Reports are posted, not sent, to the status page, with the device's handle as wParam and its
    // status as lParam.
    EXPECT_EQ(posted[1].target, statusPage);
    EXPECT_EQ(posted[1].wParam, reinterpret_cast<corvanta::WParam>(GetDevicePtr(1)));
    EXPECT_EQ(posted[1].lParam, WORK_STATUS_RUNNING);
    EXPECT_FALSE(posted[1].sent);

    // Suspended devices keep their run flag for the resume, but are reported disabled.
    std::vector<DeviceWorkReport> suspended = app.suspendAllDevice();
    EXPECT_THAT(codesOf(suspended), ElementsAre(WORK_STATUS_DISABLE, WORK_STATUS_DISABLE));
    EXPECT_EQ(suspended[0].ConnectStatus, CONNECT_STATUS_SUSPEND);
    // The thread suspend and resume reach each instrument once: two SuspendThreads and two
    // ResumeThreads calls in all.
    Suspend_All_Device_Thread();
    Resume_All_Device_Thread();

    // Resume restarts what ran before.
    EXPECT_THAT(codesOf(app.resumeAllDevice()), ElementsAre(WORK_STATUS_RUNNING, WORK_STATUS_RUNNING));

    EXPECT_THAT(codesOf(app.stopAllDevice()), ElementsAre(WORK_STATUS_STOP, WORK_STATUS_STOP));
    EXPECT_EQ(Get_All_Device_Run_Status(), 0);

    // An unplugged instrument does not run and says so.
    bench().setPresent(kMsoProduct, 0x11, false);
    DeviceChange();
    std::vector<DeviceWorkReport> run = app.runAllDevice();
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[1].Result, 0);
    EXPECT_EQ(run[1].WorkStatus, WORK_STATUS_DISABLE);
    EXPECT_EQ(run[0].WorkStatus, WORK_STATUS_RUNNING);

    std::vector<std::string> calls = bench().allCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SuspendThreads"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ResumeThreads"), 2);
}

TEST_F(RegistryTest, StopAllReturnsAtOnceWhenADeviceStaysBusyAfterItsInstrumentWentAway) {
    findMso(3);
    Run_All_Device();
    // The middle device's instrument is pulled mid-capture: its stop request only reaches a
    // capture that is stuck, so it still reports running afterwards.
    fake(1)->stopLeavesRunning = true;
    bench().setPresent(kMsoProduct, 0x11, false);

    // Stop-all must not wait on device 1.
    std::vector<DeviceWorkReport> reports = CKivaroApp::instance().stopAllDevice();

    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].WorkStatus, WORK_STATUS_STOP);
    EXPECT_EQ(reports[1].WorkStatus, WORK_STATUS_RUNNING);
    // At once: the busy device was looked at once more, for its report, and not waited for.
    EXPECT_LE(fake(1)->runStatusLooksSinceStop, 1);
    EXPECT_EQ(reports[2].WorkStatus, WORK_STATUS_STOP);
    // Every device still receives Stop, including the busy one.
    for (int i = 0; i < 3; ++i)
        EXPECT_THAT(bench().callsOf(fake(i)), ::testing::Contains("Stop")) << i;
}

// One mixed-signal device and one analyzer each receive UpdateProbeList.
TEST_F(RegistryTest, ProbeListsOfEveryInstrumentAreRefreshed) {
    findMso(1);
    bench().plug(kLaProduct, 0x21);
    std::vector<SharedMemControlHandle*> found;
    FindAllDevice(found);
    UpdateAllDeviceProbeListDlg();
    EXPECT_THAT(bench().callsOf(fake(0)), ::testing::Contains("UpdateProbeList"));
    EXPECT_THAT(bench().callsOf(fake(1)), ::testing::Contains("UpdateProbeList"));
}

// ---- Language bundles --------------------------------------------------------------------------------

TEST_F(RegistryTest, DeviceManagerBundleFollowsTheLanguageIndex) {
    // Index 0 and index 2 each load their own bundle. Index 7 has no bundle of its own and falls
    // back to English.
    const struct {
        int index;
        const char* name;
        const char* text16;
    } cases[] = {{0, "Kivaro_CHT", "找不到相容的裝置"},
                 {1, "Kivaro_ENU", "No Compatible Device"},
                 {2, "Kivaro_CHS", "找不到兼容的设备"},
                 {7, "Kivaro_ENU", "No Compatible Device"}};
    for (const auto& c : cases) {
        SetKivaroLanguageIndex(c.index);
        auto bundle = LoadKivaroLanguageInstResource();
        ASSERT_NE(bundle, nullptr) << c.index;
        EXPECT_EQ(bundle->name(), c.name);
        EXPECT_EQ(bundle->loadString(KivaroStrings::IdsNoCompatibleDevice), c.text16);
    }
}

// Reads the bundles from the source folder. They must have no problems and the same string count
// as English, the same presence for each string id in the first range, and every image id in the
// second range.
TEST(KivaroBundles, EveryLanguageHasEveryStringAndMarker) {
    const std::string dir = KIVARO_LANG_SOURCE_DIR;
    auto english = corvanta::LanguageBundle::loadFrom(dir, "Kivaro_ENU");
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->problemCount(), 0u);
    for (const char* name : {"Kivaro_CHT", "Kivaro_CHS"}) {
        auto bundle = corvanta::LanguageBundle::loadFrom(dir, name);
        ASSERT_NE(bundle, nullptr) << name;
        EXPECT_EQ(bundle->problemCount(), 0u) << name;
        EXPECT_EQ(bundle->stringCount(), english->stringCount()) << name;
        for (unsigned id = 1; id <= 26; ++id)
            EXPECT_EQ(bundle->hasString(id), english->hasString(id)) << name << " " << id;
        for (unsigned id = 2001; id <= 2004; ++id)
            EXPECT_TRUE(bundle->hasImage(id)) << name << " " << id;
    }
    // The messages take their arguments where the text places them.
    EXPECT_EQ(KivaroStrings::format(english->loadString(KivaroStrings::IdsBundleMissing), "B_ENU", "Dev"),
              "The language file \"B_ENU\" of the device \"Dev\" could not be loaded. The device was not added.");
}

// Each %X prints one byte in hex with no leading zero, so 0x01 prints 1 and 0x00 prints 0. Seven
// %X consume seven bytes, so the eighth is never shown.
TEST(KivaroNames, SerialNamesShowSevenBytesWithoutLeadingZeros) {
    const std::uint8_t serial[8] = {0x0A, 0x01, 0xFF, 0x00, 0x10, 0x0B, 0xC3, 0x77};
    EXPECT_EQ(corvanta::formatSerialName("MSO-3700-SN:%X%X%X%X%X%X%X", serial), "MSO-3700-SN:A1FF010BC3");
    // A format is never read as more than its %X and %%.
    EXPECT_EQ(corvanta::formatSerialName("100%% %s %X%X%X%X%X%X%X%X%X", serial), "100% %s A1FF010BC3");
}
