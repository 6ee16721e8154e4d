/*
 * Test doubles for the device manager, all driven by one shared bench of fake instruments that the
 * fake modules search, open and watch for unplugging. Each module object records every call it
 * gets on the bench, tagged with its object number, so tests can read back the order of calls per
 * module or overall. The instrument module walks a small connect-status state machine:
 * Initial_Device_Data sets it from bench presence, CheckThisDeviceChange and ReFindThisDevice move
 * it as instruments are unplugged or plugged, and run, suspend and resume act only in the matching
 * states. The file module turns each byte of an imported file into a one-character signal. A
 * recording user interface stores what it was asked, and a language folder builds a temporary
 * bundle directory that stays in use while the folder object lives.
 */
#include "FakeModule.h"

#include "io/ByteReader.h"
#include "io/ByteWriter.h"
#include "kit/SignalLabel.h"
#include "kit/SignalList.h"
#include "store/DeviceCodes.h"
#include "store/KernelObjectNames.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

namespace kivarotest {

namespace {

// Compares all eight serial bytes, including the trailing byte that fakeSerial varies.
bool sameSerial(const std::uint8_t (&a)[8], const std::uint8_t (&b)[8]) {
    return std::memcmp(a, b, 8) == 0;
}

// True only when every byte is zero, which marks a handle whose serial was never filled in.
bool emptySerial(const std::uint8_t (&s)[8]) {
    return std::all_of(std::begin(s), std::end(s), [](std::uint8_t b) { return b == 0; });
}

// An instrument counts as known when a non-null entry in the list has the same product id and
// serial, so null entries never match.
bool isKnown(std::uint16_t productId, const std::uint8_t (&serial)[8],
             const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    return std::any_of(known.begin(), known.end(), [&](const USB_DEVICE_ALL_ID* k) {
        return k && k->ProductId == productId && sameSerial(k->SerialNumber, serial);
    });
}

} // namespace

// Only the last byte is set by the caller; plug also overwrites byte 6 afterwards.
void fakeSerial(std::uint8_t last, std::uint8_t (&serial)[8]) {
    const std::uint8_t s[8] = {0x0A, 0x01, 0, 0, 0, 0, 0, last};
    std::memcpy(serial, s, 8);
}

// ---- Bench ------------------------------------------------------------------------------------------

FakeBench& bench() {
    // One bench for the whole test process, built on first use; tests reset it with clear(), which
    // leaves the object counter running.
    static FakeBench b;
    return b;
}

// The reference points into the instruments vector, so a later plug can move the element.
FakeInstrument& FakeBench::plug(std::uint16_t productId, std::uint8_t lastSerialByte) {
    FakeInstrument inst;
    inst.productId = productId;
    fakeSerial(lastSerialByte, inst.serial);
    // The shown part of the serial must differ between instruments: vary the seventh byte too.
    inst.serial[6] = lastSerialByte;
    instruments.push_back(inst);
    return instruments.back();
}

// Matches on the last serial byte only, so every plugged instrument with that product and last
// byte changes together.
void FakeBench::setPresent(std::uint16_t productId, std::uint8_t lastSerialByte, bool present) {
    for (FakeInstrument& inst : instruments)
        if (inst.productId == productId && inst.serial[7] == lastSerialByte)
            inst.present = present;
}

// Unplugged instruments are skipped, so a module checking presence sees nullptr for them.
const FakeInstrument* FakeBench::find(std::uint16_t productId, const std::uint8_t (&serial)[8]) const {
    for (const FakeInstrument& inst : instruments)
        if (inst.present && inst.productId == productId && sameSerial(inst.serial, serial))
            return &inst;
    return nullptr;
}

// Takes the object number from the last call that came from this address, then gathers every call
// with that number, including any made after the address was reused. With no call from the
// address, objectNo stays -1, which no module object has, and the result is empty.
std::vector<std::string> FakeBench::callsOf(const CDeviceModuleApp* module) const {
    int objectNo = -1;
    for (const Call& c : calls)
        if (c.module == module)
            objectNo = c.objectNo;
    std::vector<std::string> out;
    for (const Call& c : calls)
        if (c.objectNo == objectNo)
            out.push_back(c.what);
    return out;
}

std::vector<std::string> FakeBench::allCalls() const {
    std::vector<std::string> out;
    for (const Call& c : calls)
        out.push_back(c.what);
    return out;
}

// ---- Instrument module --------------------------------------------------------------------------------

FakeInstrumentModule::FakeInstrumentModule(std::uint16_t productId, bool scope, std::string namePrefix)
    : m_productId(productId), m_scope(scope), m_namePrefix(std::move(namePrefix)) {}

// Logged first, so "delete" is the last call recorded for this object.
FakeInstrumentModule::~FakeInstrumentModule() {
    log("delete");
    for (VoltageCursorData_Struct*& c : m_cursors)
        DeleteThisDeviceVoltageCursor(c);
}

// Lists every present, not yet known instrument of this product; a vendor other than kVendor finds
// nothing. Returns 1 when at least one was found, else 0.
int FakeInstrumentModule::Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                                           std::vector<USB_DEVICE_ALL_ID>& found,
                                           const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    log("Find");
    found.clear();
    // found was cleared above, so a repeat search does not keep entries from an earlier one.
    for (const FakeInstrument& inst : bench().instruments) {
        if (!inst.present || inst.productId != productId || vendorId != kVendor)
            continue;
        if (isKnown(productId, inst.serial, known))
            continue;
        USB_DEVICE_ALL_ID id{};
        id.VendorId = vendorId;
        id.ProductId = productId;
        std::memcpy(id.SerialNumber, inst.serial, 8);
        id.EepromIndex = eepromIndex;
        std::strcpy(id.ProductString, "FAKE");
        id.SerialValid = 1;
        found.push_back(id);
    }
    return found.empty() ? 0 : 1;
}

// Reattaches a handle whose device was lost: only when the status is NOT_FOUND and a handle is
// set. It takes the first present instrument of the same product that is either this handle's own
// serial, or an unknown instrument when the handle's serial is still all zero.
int FakeInstrumentModule::ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    log("ReFind");
    if (m_status != CONNECT_STATUS_NOT_FOUND || !m_handle)
        return 0;
    USB_DEVICE_ALL_ID& own = m_handle->USB_ALL_ID;
    for (const FakeInstrument& inst : bench().instruments) {
        if (!inst.present || inst.productId != own.ProductId)
            continue;
        // An instrument already known to another handle is taken only when it carries this
        // handle's own serial.
        if (isKnown(inst.productId, inst.serial, known)) {
            if (!sameSerial(inst.serial, own.SerialNumber))
                continue;
        } else if (!emptySerial(own.SerialNumber) && !sameSerial(inst.serial, own.SerialNumber)) {
            continue;
        }
        // An all-zero serial is replaced by the adopted instrument's, and the show name is rebuilt
        // from it with the module's prefix and seven %X fields.
        std::memcpy(own.SerialNumber, inst.serial, 8);
        m_handle->strShowName = corvanta::formatSerialName(m_namePrefix + "%X%X%X%X%X%X%X", own.SerialNumber);
        // INACTIVE rather than CONNECTED, so a later CheckThisDeviceChange is what reports the
        // device as connected.
        m_status = CONNECT_STATUS_INACTIVE;
        return 1;
    }
    return 0;
}

// Returns 1 only on a real change: a present instrument moves DISCONNECT or INACTIVE to CONNECTED.
// A missing instrument in a non-negative state stops the run and becomes DISCONNECT, returning
// whether the old status was nonzero.
int FakeInstrumentModule::CheckThisDeviceChange() {
    log("CheckChange");
    if (!m_handle)
        return 0;
    if (bench().find(m_handle->USB_ALL_ID.ProductId, m_handle->USB_ALL_ID.SerialNumber)) {
        if (m_status != CONNECT_STATUS_DISCONNECT && m_status != CONNECT_STATUS_INACTIVE)
            return 0;
        m_status = CONNECT_STATUS_CONNECTED;
        return 1;
    }
    // Negative statuses, such as the initial -2, stay as they are while the instrument is missing.
    if (m_status < 0)
        return 0;
    const int old = m_status;
    m_run = 0;
    m_status = CONNECT_STATUS_DISCONNECT;
    return old != 0;
}

int FakeInstrumentModule::Initial_Device_Data(SharedMemControlHandle* handle) {
    log("Initial_Device_Data");
    m_handle = handle;
    // A handle whose instrument is absent opens as NOT_FOUND, which ReFindThisDevice can later
    // recover.
    m_status = bench().find(handle->USB_ALL_ID.ProductId, handle->USB_ALL_ID.SerialNumber) ? CONNECT_STATUS_CONNECTED
                                                                                           : CONNECT_STATUS_NOT_FOUND;
    // The hook runs whether or not the device was found.
    if (bench().onOpened)
        bench().onOpened(handle);
    return m_status == CONNECT_STATUS_CONNECTED ? 1 : 0;
}

void FakeInstrumentModule::InitialThisDeviceSignalAndWave(SharedMemControlHandle* handle) {
    log("InitialThisDeviceSignalAndWave");
    SignalLabelDefaults defaults;
    {
        // Waits at most bench().freeWaitMs for the Free mutex; on timeout no signals are added and
        // the store is not handed over.
        corvanta::MutexLocker lock(*handle->hFreeMutex, bench().freeWaitMs);
        if (!lock.locked())
            return;
        // Builds a four-wide bus with two signals under it, and for scope modules one analog
        // signal; names carry the module prefix.
        SignalLabel* bus = ::AddBus(handle, 1, 0, 4, m_namePrefix + "POD A", defaults);
        ::AddSignalUnderBus(handle, 1, 0, 1, bus, 0, m_namePrefix + "A1", 1, defaults);
        ::AddSignalUnderBus(handle, 1, 0, 1, bus, 1, m_namePrefix + "A0", 0, defaults);
        if (m_scope)
            ::AddSignal(handle, 2, 1, 6, m_namePrefix + "Analog", 18, defaults);
    }
    // Runs after the inner block ends, so the Free mutex is already released when the store is
    // handed over.
    corvanta::StoreHandOver::makeFree(handle);
}

void FakeInstrumentModule::ThisDeviceIsBeginWork() {
    log("ThisDeviceIsBeginWork");
}

int FakeInstrumentModule::Run_Thread_Device() {
    log("Run");
    // Running needs CONNECTED; a suspended or disconnected device refuses.
    if (m_status != CONNECT_STATUS_CONNECTED)
        return 0;
    m_run = 1;
    return 1;
}

void FakeInstrumentModule::StopThisDevice() {
    log("Stop");
    // Resetting the counter lets a test see how many status reads a caller made while waiting for
    // this stop.
    runStatusLooksSinceStop = 0;
    if (!stopLeavesRunning)
        m_run = 0;
}

int FakeInstrumentModule::Suspend_Device() {
    log("Suspend");
    if (m_status != CONNECT_STATUS_CONNECTED)
        return 0;
    // As the instrument modules do: the run flag stays set, to restart the acquisition on resume.
    m_runBeforeSuspend = m_run;
    // The saved flag is restored by Resume_Device, which accepts only the SUSPEND state this sets.
    m_status = CONNECT_STATUS_SUSPEND;
    return 1;
}

int FakeInstrumentModule::Resume_Device() {
    log("Resume");
    if (m_status != CONNECT_STATUS_SUSPEND)
        return 0;
    m_status = CONNECT_STATUS_CONNECTED;
    m_run = m_runBeforeSuspend;
    return 1;
}

// Clears the run flag, then removes the probes only if the Free mutex is taken within the wait.
// The returned bar, when hasBar is set, is the address of m_barToken, which is unique per module
// object.
CSizingControlBar* FakeInstrumentModule::CloseThisDeviceBar() {
    log("CloseThisDeviceBar");
    m_run = 0;
    if (m_handle) {
        corvanta::MutexLocker lock(*m_handle->hFreeMutex, bench().freeWaitMs);
        if (lock.locked())
            RemoveAllSignalProbe(m_handle);
    }
    return hasBar ? reinterpret_cast<CSizingControlBar*>(&m_barToken) : nullptr;
}

int FakeInstrumentModule::SaveThisDeviceToFile(corvanta::io::ByteWriter& file, SharedMemControlHandle* handle,
                                               int index) {
    // Without kept sections the base class decides what to write.
    if (!bench().modulesKeepSections)
        return CDeviceModuleApp::SaveThisDeviceToFile(file, handle, index);
    // Returns 0 without writing anything for the device named in sectionFailsFor.
    if (handle && handle->strShowName == bench().sectionFailsFor)
        return 0;
    file.writeText("#DEVICE\n");
    file.writeI32(index);
    file.writeText("{\n#TDEVICE\n{\n}\n}\n");
    return 1;
}

int FakeInstrumentModule::SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) {
    log("SetDefault " + std::to_string(pane) + " " + std::to_string(defaultsFlag) + " " + text);
    // Return values differ from the file module's, so a test can tell which module answered.
    return 5;
}

int FakeInstrumentModule::CheckThisDeviceDefaultCustomerSet(const std::string& text, std::string& out) {
    out = "#UPDATE " + text;
    return 3;
}

void FakeInstrumentModule::GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) {
    out += "#SEL " + std::to_string(pane);
}

void FakeInstrumentModule::InitialThisDeviceAutoCalResult() {
    log("InitialThisDeviceAutoCalResult");
    // Created once; a second call keeps the existing record.
    if (!m_result)
        m_result = std::make_unique<AutoCalResultStatus>();
}

void FakeInstrumentModule::RemoveThisDeviceAutoCalResult() {
    log("RemoveThisDeviceAutoCalResult");
    m_result.reset();
}

AutoCalResultStatus* FakeInstrumentModule::GetThisDeviceAutoCalResultSPtr(int channel) {
    // Only channel 0 has a record; any other channel, or a removed record, gives nullptr.
    return channel == 0 ? m_result.get() : nullptr;
}

void FakeInstrumentModule::AddThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) {
    log("AddThisDeviceAllVoltageCursor");
    // The four cursors are made on first use and reused later; each call appends the same pointers
    // again, so two calls put each one in the list twice.
    if (m_cursors.empty()) {
        const char* names[] = {"DC Offset", "Trigger Vol", "Bar 1 ", "Bar 2"};
        const corvanta::COLORREF colours[] = {0xFF0000, 0x0000FF, 0xFFFF00, 0x00FF00};
        for (int i = 0; i < 4; ++i)
            m_cursors.push_back(NewThisDeviceVoltageCursor(nullptr, names[i], colours[i], i, 0.0, 1));
    }
    list.insert(list.end(), m_cursors.begin(), m_cursors.end());
}

void FakeInstrumentModule::RemoveThisDeviceAllVoltageCursor(std::vector<VoltageCursorData_Struct*>& list) {
    log("RemoveThisDeviceAllVoltageCursor");
    // Removes every copy of this module's cursors from the list before deleting them, so the list
    // holds no freed pointers.
    list.erase(std::remove_if(list.begin(), list.end(), [&](VoltageCursorData_Struct* c) { return owns(c); }),
               list.end());
    for (VoltageCursorData_Struct*& c : m_cursors)
        DeleteThisDeviceVoltageCursor(c);
    m_cursors.clear();
}

// A null cursor or one from another module is never owned.
bool FakeInstrumentModule::owns(const VoltageCursorData_Struct* cursor) const {
    return cursor && std::find(m_cursors.begin(), m_cursors.end(), cursor) != m_cursors.end();
}

int FakeInstrumentModule::SetThisDeviceVoltageCursorPixelToVoltage(int pane, VoltageCursorData_Struct* cursor, int y) {
    log("PixelToVoltage");
    if (!owns(cursor))
        return 0;
    // The pixel row is stored as the voltage unchanged, e.g. y = 120 gives Voltage 120.
    cursor->Voltage = y;
    return 1;
}

int FakeInstrumentModule::UpdateThisDeviceVoltageCursorY_OffsetPixel(VoltageCursorData_Struct* cursor) {
    log("UpdateCursor");
    return owns(cursor) ? 1 : 0;
}

// ---- File module ---------------------------------------------------------------------------------

FakeFileModule::FakeFileModule() = default;
FakeFileModule::~FakeFileModule() {
    log("delete");
}

int FakeFileModule::Initial_Device_Data(SharedMemControlHandle* handle, corvanta::io::ByteReader& file) {
    log("Import");
    std::uint8_t byte = 0;
    int source = 0;
    SignalLabelDefaults defaults;
    // Each byte becomes one signal named by that character, with sources counting up from 0; a
    // file "ab" gives signal "a" at source 0 and "b" at source 1.
    while (file.readU8(byte))
        ::AddSignal(handle, 1, 0, 1, std::string(1, static_cast<char>(byte)), source++, defaults);
    // An empty file yields no signals and returns 0 without handing the store over.
    if (source == 0)
        return 0;
    corvanta::StoreHandOver::makeFree(handle);
    return 1;
}

void FakeFileModule::GetThisDeviceSelectedSignalLabelSet(int pane, std::string& out) {
    out += "#FILESEL " + std::to_string(pane);
}

int FakeFileModule::SetThisDeviceDefaultCustomerSet(int pane, int defaultsFlag, const std::string& text) {
    log("SetSelected " + std::to_string(pane) + " " + std::to_string(defaultsFlag));
    return 9;
}

// Forwards to the free function with default label settings.
void FakeFileModule::AddSignal(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                               const std::string& name, int source) {
    ::AddSignal(handle, type, defaultsClass, imageIndex, name, source, SignalLabelDefaults{});
}

SignalLabel* FakeFileModule::AddBus(SharedMemControlHandle* handle, int type, int defaultsClass, int imageIndex,
                                    const std::string& name) {
    return ::AddBus(handle, type, defaultsClass, imageIndex, name, SignalLabelDefaults{});
}

// ---- Kinds ----------------------------------------------------------------------------------------

DeviceModuleKind fakeMsoKind() {
    // The scope kind with a single analog channel; its factory builds a scope module with the same
    // prefix as showNameFormat.
    DeviceModuleKind k;
    k.type = DEVICE_TYPE_MSO;
    k.instrument = true;
    k.scope = true;
    k.singleAnalogChannel = true;
    k.sketchWord = "MSO";
    k.showNameFormat = "MSO-3700-SN:%X%X%X%X%X%X%X";
    k.prefixWord = corvanta::DeviceNames::MsoPrefix;
    k.bundleBase = "FakeMso";
    k.vendorId = kVendor;
    k.productId = kMsoProduct;
    k.create = [] { return std::make_unique<FakeInstrumentModule>(kMsoProduct, true, "MSO-3700-SN:"); };
    return k;
}

DeviceModuleKind fakeLaKind() {
    DeviceModuleKind k;
    k.type = DEVICE_TYPE_LA;
    k.instrument = true;
    k.sketchWord = "LA";
    k.showNameFormat = "Tiko LA-SN:%X%X%X%X%X%X%X";
    k.prefixWord = corvanta::DeviceNames::LaPrefix;
    k.bundleBase = "FakeLa";
    // One bundle for all languages, matching the single "FakeLa" bundle the language folder
    // writes.
    k.bundlePerLanguage = false;
    k.vendorId = kVendor;
    k.productId = kLaProduct;
    k.create = [] { return std::make_unique<FakeInstrumentModule>(kLaProduct, false, "Tiko LA-SN:"); };
    return k;
}

DeviceModuleKind fakeFileKind() {
    // No vendor or product id: file devices are not searched for on the bus.
    DeviceModuleKind k;
    k.type = DEVICE_TYPE_FILE;
    k.sketchWord = "File";
    k.prefixWord = corvanta::DeviceNames::FilePrefix;
    k.bundleBase = "FakeFile";
    k.create = [] { return std::make_unique<FakeFileModule>(); };
    return k;
}

// ---- Recording user interface -------------------------------------------------------------------------

void RecordingUi::addDeviceToList(const std::string& showName, SharedMemControlHandle* handle) {
    listNames.push_back(showName);
}

void RecordingUi::setDeviceListItemString(int item, int column, const std::string& text) {
    // Only column 0 is kept, and out-of-range items are ignored.
    if (column == 0 && item >= 0 && item < static_cast<int>(listNames.size()))
        listNames[static_cast<std::size_t>(item)] = text;
}

// Records what was offered and answers with the preset choice, -1 unless a test sets it.
int RecordingUi::selectDevice(const std::vector<std::string>& names, const std::vector<USB_DEVICE_ALL_ID>& ids) {
    offeredNames = names;
    return choice;
}

void RecordingUi::messageBox(const std::string& text, const std::string& caption) {
    messages.push_back(caption + ": " + text);
}

// ---- Language folder ---------------------------------------------------------------------------------

LanguageFolder::LanguageFolder() {
    std::random_device rd;
    // A random suffix keeps folders of separate runs apart; the directory is created before
    // anything is copied into it.
    m_path = std::filesystem::temp_directory_path() / ("kivaro-lang-" + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
    // The device manager's own bundles as shipped.
    const std::filesystem::path shipped(KIVARO_LANG_SOURCE_DIR);
    for (const char* lang : {"ENU", "CHT", "CHS"}) {
        const std::string name = std::string("Kivaro_") + lang;
        // Each language has a text file and a folder of the same name; copy_file throws if the
        // source is missing or the target exists.
        std::filesystem::copy_file(shipped / (name + ".txt"), m_path / (name + ".txt"));
        std::filesystem::copy(shipped / name, m_path / name);
    }
    for (const char* lang : {"ENU", "CHT", "CHS"}) {
        writeBundle(std::string("FakeMso_") + lang, "1\tFake MSO\n");
        writeBundle(std::string("FakeFile_") + lang, "1\tFake file\n");
    }
    writeBundle("FakeLa", "1\tFake LA\n");
    // The resources read from this folder until the destructor clears the setting.
    corvanta::resources::setLanguageDirectory(m_path.string());
}

LanguageFolder::~LanguageFolder() {
    // The error_code overload keeps the destructor from throwing if removal fails.
    corvanta::resources::setLanguageDirectory({});
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void LanguageFolder::writeBundle(const std::string& name, const std::string& text,
                                 const std::vector<unsigned>& images) {
    // The text is written as is in binary mode, so line ends stay as given.
    std::ofstream(m_path / (name + ".txt"), std::ios::binary) << text;
    if (images.empty())
        return;
    std::filesystem::create_directories(m_path / name);
    for (unsigned id : images) {
        // Each image is 9 by 9, white with one red pixel at the centre, saved as <id>.png in a
        // folder named after the bundle.
        QImage image(9, 9, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(4, 4, qRgb(255, 0, 0));
        image.save(QString::fromStdString((m_path / name / (std::to_string(id) + ".png")).string()));
    }
}

} // namespace kivarotest
