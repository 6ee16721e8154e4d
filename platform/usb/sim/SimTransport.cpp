/*
 * Implements a C-style USB device API over a simulated bus: enumeration through find handles,
 * opening one instrument, and register, bulk, relay, converter, EEPROM and suspend calls forwarded
 * to the instrument's port methods. Most calls go through admit(), which first advances the bus's
 * virtual clock by the call's cost and then applies the bus's fault rules, which may fail the
 * call, unplug the instrument or shorten a bulk read. Calls address the opened instrument, or
 * without one the last instrument enumerated, and stop reaching it once its plug generation
 * changes. Integer results are 1 for success and 0 for failure.
 */
#include "usb/sim/SimTransport.h"

#include "usb/UsbDeviceId.h"

#include "usb/sim/Instrument.h"
#include "usb/sim/SimBus.h"

#include <algorithm>
#include <cstring>

namespace corvanta::usbsim {

namespace {

// Little-endian: 0x01020304 is written as 04 03 02 01; out needs four bytes.
void putLe32(unsigned char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

// An all-zero serial in an open request lets any serial match (see instrumentFor).
bool serialIsEmpty(const USB_DEVICE_ALL_ID& id) {
    return std::all_of(std::begin(id.SerialNumber), std::end(id.SerialNumber), [](std::uint8_t b) { return b == 0; });
}

} // namespace

SimTransport::SimTransport(std::shared_ptr<SimBus> bus) : m_fixedBus(std::move(bus)) {}

SimTransport::~SimTransport() = default;

std::shared_ptr<SimBus> SimTransport::bus() const {
    // Without a fixed bus the current bus is fetched on every call, so the transport follows
    // setCurrent(); the result may be null.
    return m_fixedBus ? m_fixedBus : SimBus::current();
}

SimTransport::Target SimTransport::target() {
    // An opened instrument takes precedence; once it is unplugged or replugged (its generation
    // differs from the one recorded at open), the target keeps the bus but has no instrument and
    // does not fall back to the enumerated one.
    if (m_open.instrument) {
        if (m_open.instrument->isPlugged() && m_open.instrument->plugGeneration() == m_openGeneration)
            return m_open;
        return {m_open.bus, nullptr};
    }
    // Without an open, calls address the instrument last returned by GetNextUSBDeviceID, under the
    // same generation check.
    if (m_enumerated.instrument && m_enumerated.instrument->isPlugged() &&
        m_enumerated.instrument->plugGeneration() == m_enumeratedGeneration)
        return m_enumerated;
    return {m_enumerated.bus, nullptr};
}

bool SimTransport::admit(const Target& t, UsbOp op, int reg, std::uint32_t bytes, std::uint32_t* shortBytes) {
    if (!t.bus)
        return false;
    // Time advances before the fault check, so a call that a rule fails or that finds no
    // instrument still costs its virtual time.
    if (VirtualClock* clock = t.bus->virtualClock())
        clock->advanceNs(t.bus->callCostNs(op, bytes));
    auto fault = t.bus->faults().check(op, reg, t.instrument.get());
    if (!fault)
        return true;
    switch (fault->kind) {
    // The instrument is unplugged inside the call, so this call and every later one on it fail.
    case FaultKind::Unplug:
        if (t.instrument)
            t.bus->unplug(*t.instrument);
        return false;
    case FaultKind::ShortBulk:
        // A short-bulk rule only shortens calls that offer shortBytes (the bulk read) and fails
        // any other call. Example: a rule of 100 bytes on a 64-byte request gives 64.
        if (shortBytes) {
            *shortBytes = std::min(fault->shortBytes, bytes);
            return true;
        }
        return false;
    case FaultKind::Fail:
        break;
    }
    return false;
}

template <typename F> int SimTransport::deviceCall(UsbOp op, int reg, F&& f) {
    std::lock_guard lock(m_mutex);
    Target t = target();
    // With no instrument, admit still runs so the clock advances and the rules see the call, but
    // the result is 0 whatever admit returns.
    if (!t.instrument) {
        admit(t, op, reg); // the time passes and the rules count the call all the same
        return 0;
    }
    if (!admit(t, op, reg))
        return 0;
    return f(*t.instrument) ? 1 : 0;
}

// --- Enumeration ---------------------------------------------------------------------------

void* SimTransport::CreateFindUSBDevice(int* deviceCount) {
    std::lock_guard lock(m_mutex);
    // deviceCount reads 0 on every failure.
    if (deviceCount)
        *deviceCount = 0;
    auto b = bus();
    if (!admit({b, nullptr}, UsbOp::FindDevices, -1))
        return nullptr;
    // The find holds a snapshot of the instruments at this moment: later plugs are not listed, and
    // ones pulled since fail when reached. The handle is the Find's address, owned by m_finds
    // until CloseFindUSBDevice.
    auto find = std::make_unique<Find>();
    find->bus = b;
    find->devices = b->instruments();
    if (deviceCount)
        *deviceCount = static_cast<int>(find->devices.size());
    void* handle = find.get();
    m_finds.emplace(handle, std::move(find));
    return handle;
}

int SimTransport::GetNextUSBDeviceID(void* findHandle, int* cursor, USB_DEVICE_ALL_ID* id) {
    std::lock_guard lock(m_mutex);
    auto it = m_finds.find(findHandle);
    if (it == m_finds.end() || !cursor || !id)
        return 0;
    Find& find = *it->second;
    // The cursor advances before any check, so a failed step still uses up its index; -1 moves to
    // 0, 0 to 1, and any value below -1 restarts at 0.
    int next = *cursor < -1 ? 0 : *cursor + 1;
    *cursor = next;
    // Cleared first, so a serial-number query after a failed step fails rather than naming the
    // previous device.
    find.last = nullptr;
    if (next >= static_cast<int>(find.devices.size()))
        return 0;
    const auto& device = find.devices[static_cast<std::size_t>(next)];
    if (!admit({find.bus, device}, UsbOp::NextDeviceId, -1) || !device->isPlugged())
        return 0;
    // Every field except SerialNumber is copied; the serial comes only from
    // GetFindUSBDeviceSerialNumber.
    USB_DEVICE_ALL_ID reported = device->usbId();
    id->VendorId = reported.VendorId;
    id->ProductId = reported.ProductId;
    id->IdentityWord = reported.IdentityWord;
    std::memcpy(id->ProductString, reported.ProductString, sizeof(id->ProductString));
    id->SerialValid = reported.SerialValid;
    find.last = device;
    // Records the enumerated instrument and its generation, so later calls without an open address
    // it.
    m_enumerated = {find.bus, device};
    m_enumeratedGeneration = device->plugGeneration();
    return 1;
}

int SimTransport::GetFindUSBDeviceSerialNumber(void* findHandle, USB_DEVICE_ALL_ID* id) {
    std::lock_guard lock(m_mutex);
    auto it = m_finds.find(findHandle);
    if (it == m_finds.end() || !id || !it->second->last)
        return 0;
    Find& find = *it->second;
    // Admit runs before the plugged check, so the query costs time and meets fault rules even for
    // a device pulled since.
    if (!admit({find.bus, find.last}, UsbOp::SerialNumber, -1))
        return 0;
    if (!find.last->isPlugged() || !find.last->identity().hasSerial)
        return 0;
    // Copies eight bytes of the instrument's serial into id->SerialNumber; the other fields of id
    // are left as they were.
    std::memcpy(id->SerialNumber, find.last->identity().serial.data(), 8);
    return 1;
}

int SimTransport::CloseFindUSBDevice(void* findHandle) {
    std::lock_guard lock(m_mutex);
    auto it = m_finds.find(findHandle);
    if (it == m_finds.end())
        return 0;
    // The fault result is ignored: the handle is freed even when a rule fails the close.
    admit({it->second->bus, nullptr}, UsbOp::CloseFind, -1);
    m_finds.erase(it);
    // Once no find is open the enumerated target is forgotten, so calls without an open then have
    // no instrument.
    if (m_finds.empty())
        m_enumerated = {};
    return 1;
}

// --- Open and close ------------------------------------------------------------------------

namespace {

// The plugged instrument of the bus that an open with this identity takes: the first one of its
// vendor and product whose serial equals the identity's (any serial when the identity has none).
std::shared_ptr<Instrument> instrumentFor(const SimBus& bus, const USB_DEVICE_ALL_ID& id) {
    const bool anySerial = serialIsEmpty(id);
    // instruments() returns a copy, so the search runs without holding the bus's mutex.
    for (const auto& device : bus.instruments()) {
        const Instrument::Identity& ident = device->identity();
        if (ident.vendorId != id.VendorId || ident.productId != id.ProductId)
            continue;
        // A serial in the request needs the instrument to have a serial with the same eight bytes.
        if (!anySerial && (!ident.hasSerial || std::memcmp(ident.serial.data(), id.SerialNumber, 8) != 0))
            continue;
        if (device->isPlugged())
            return device;
    }
    return nullptr;
}

} // namespace

int SimTransport::GetUSBDevice(const USB_DEVICE_ALL_ID* id) {
    // The bus hears of the open before this transport's lock is taken, so that an observer that
    // holds the opening thread does not hold every other call of the transport with it.
    if (auto b = bus(); b && id)
        if (std::shared_ptr<Instrument> device = instrumentFor(*b, *id))
            b->notifyOpening(*device);
    // The instrument is looked up again under the lock, because the observer may have plugged or
    // pulled instruments meanwhile.
    std::lock_guard lock(m_mutex);
    // Any earlier open and selected address are dropped first, so a failed open leaves nothing
    // open.
    m_open = {};
    m_selected = -1;
    auto b = bus();
    // id and admit are tested before *b is used; admit fails for a null bus, so b is non-null
    // below.
    if (!id || !admit({b, nullptr}, UsbOp::Open, -1))
        return 0;
    std::shared_ptr<Instrument> device = instrumentFor(*b, *id);
    if (!device)
        return 0;
    m_open = {b, device};
    m_openGeneration = device->plugGeneration();
    return 1;
}

int SimTransport::GetUSBHandleStatus() {
    std::lock_guard lock(m_mutex);
    // 0 when nothing was opened; when the opened instrument is gone, admit still runs and the
    // status is 0.
    if (!m_open.instrument)
        return 0;
    Target t = target();
    if (!admit(t, UsbOp::HandleStatus, -1))
        return 0;
    return t.instrument ? 1 : 0;
}

int SimTransport::CloseUSBDevice() {
    // Closing costs no time and meets no fault rules; it returns 1 only when something was open
    // and leaves finds and the enumerated target alone.
    std::lock_guard lock(m_mutex);
    bool wasOpen = m_open.instrument != nullptr;
    m_open = {};
    return wasOpen ? 1 : 0;
}

// --- Supplies ------------------------------------------------------------------------------

int SimTransport::Set_FPGA_Power_On() {
    return deviceCall(UsbOp::FpgaPowerOn, -1, [](Instrument& i) { return i.portPower(UsbOp::FpgaPowerOn); });
}

int SimTransport::Set_FPGA_Power_Off() {
    return deviceCall(UsbOp::FpgaPowerOff, -1, [](Instrument& i) { return i.portPower(UsbOp::FpgaPowerOff); });
}

int SimTransport::Set_Analog_Power_On() {
    return deviceCall(UsbOp::AnalogPowerOn, -1, [](Instrument& i) { return i.portPower(UsbOp::AnalogPowerOn); });
}

int SimTransport::Set_Analog_Power_Off() {
    return deviceCall(UsbOp::AnalogPowerOff, -1, [](Instrument& i) { return i.portPower(UsbOp::AnalogPowerOff); });
}

// --- Registers -----------------------------------------------------------------------------

int SimTransport::WriteEPPByte(unsigned char reg, unsigned char value) {
    return deviceCall(UsbOp::WriteRegister, reg, [&](Instrument& i) { return i.portWriteRegister(reg, value); });
}

int SimTransport::ReadEPPByte(unsigned char reg, unsigned char* value) {
    if (!value)
        return 0;
    return deviceCall(UsbOp::ReadRegister, reg, [&](Instrument& i) { return i.portReadRegister(reg, *value); });
}

int SimTransport::WriteEPPAddress(unsigned char reg) {
    std::lock_guard lock(m_mutex);
    int ok = deviceCall(UsbOp::SelectAddress, reg, [&](Instrument& i) { return i.portSelectAddress(reg); });
    // The address is remembered only when the instrument accepts it; the stream read and the bulk
    // calls pass it to the fault rules as their register, and it is -1 after each open.
    if (ok)
        m_selected = reg;
    return ok;
}

int SimTransport::ReadEPPByte(unsigned char* value) {
    if (!value)
        return 0;
    std::lock_guard lock(m_mutex);
    return deviceCall(UsbOp::ReadStream, m_selected, [&](Instrument& i) { return i.portReadStream(*value); });
}

// --- Bulk ----------------------------------------------------------------------------------

int SimTransport::BulkReadEPPHeader(std::uint32_t length) {
    std::lock_guard lock(m_mutex);
    return deviceCall(UsbOp::BulkHeader, m_selected, [&](Instrument& i) { return i.portBulkHeader(length); });
}

int SimTransport::BulkReadEPP(unsigned char* buffer, std::uint32_t length, std::uint32_t* transferred) {
    std::lock_guard lock(m_mutex);
    if (transferred)
        *transferred = 0;
    Target t = target();
    // Starting at length means that without a fault the whole request is allowed; a ShortBulk rule
    // lowers it.
    std::uint32_t shortBytes = length;
    if (!admit(t, UsbOp::BulkRead, m_selected, length, &shortBytes) || !t.instrument || !buffer)
        return 0;
    std::int64_t moved = t.instrument->portBulkRead(buffer, length, shortBytes);
    if (transferred && moved > 0)
        *transferred = static_cast<std::uint32_t>(moved);
    // Success needs all length bytes moved; a partial transfer reports its count in transferred
    // but returns 0. Example: 100 of 512 bytes gives transferred 100 and result 0.
    return moved == static_cast<std::int64_t>(length) ? 1 : 0;
}

int SimTransport::ReadBulkEP6Length(unsigned char* first, unsigned char* second) {
    if (!first || !second)
        return 0;
    return deviceCall(UsbOp::Ep6Length, -1, [&](Instrument& i) {
        std::uint32_t announced = 0, available = 0;
        if (!i.portEp6Length(announced, available))
            return false;
        // first and second each receive four little-endian bytes: the announced count and the
        // available count.
        putLe32(first, announced);
        putLe32(second, available);
        return true;
    });
}

// --- Relays and converters -----------------------------------------------------------------

int SimTransport::Set_OSCO_Relay(unsigned char relays) {
    return deviceCall(UsbOp::SetRelay, -1, [&](Instrument& i) { return i.portSetRelays(&relays, 1); });
}

int SimTransport::Set_OSCO_Relay(unsigned char first, unsigned char second, unsigned char third) {
    const std::uint8_t chain[3] = {first, second, third};
    // The three relay bytes go to the instrument in order as one chain.
    return deviceCall(UsbOp::SetRelay, -1, [&](Instrument& i) { return i.portSetRelays(chain, 3); });
}

int SimTransport::Get_OSCO_Relay(unsigned char* relays) {
    if (!relays)
        return 0;
    return deviceCall(UsbOp::GetRelay, -1, [&](Instrument& i) { return i.portGetRelay(*relays); });
}

int SimTransport::Set_DA_I2C_Data(unsigned char mask, int sleep, int reset, int load, int value) {
    // mask is the register the fault rules see; the int flags become bools, any non-zero value
    // meaning true.
    return deviceCall(UsbOp::SetConverter, mask, [&](Instrument& i) {
        return i.portSetConverter(mask, sleep != 0, reset != 0, load != 0, value);
    });
}

// --- EEPROM --------------------------------------------------------------------------------

int SimTransport::Read_USB_EEPROM_Data(int, int block, int address, unsigned char* page) {
    if (!page)
        return 0;
    // The unnamed first argument is unused; block is the register the fault rules match, and page
    // receives the page read.
    return deviceCall(UsbOp::ReadEeprom, block,
                      [&](Instrument& i) { return i.portEeprom(false, block, address, page); });
}

int SimTransport::Write_USB_EEPROM_Data(int, int block, int address, const unsigned char* page) {
    if (!page)
        return 0;
    // Exactly kEepromPageBytes are copied from page, so it must hold that many; the instrument is
    // given the local copy.
    std::uint8_t copy[Instrument::kEepromPageBytes];
    std::memcpy(copy, page, sizeof copy);
    return deviceCall(UsbOp::WriteEeprom, block,
                      [&](Instrument& i) { return i.portEeprom(true, block, address, copy); });
}

// --- Suspend and resume --------------------------------------------------------------------

int SimTransport::USBDeviceSuspend() {
    // Suspends or resumes the one opened or enumerated device, apart from the bus's system-wide
    // notifySystemSuspend and notifySystemResume.
    return deviceCall(UsbOp::Suspend, -1, [](Instrument& i) { return i.portSuspend(); });
}

int SimTransport::USBDeviceResume() {
    return deviceCall(UsbOp::Resume, -1, [](Instrument& i) { return i.portResume(); });
}

} // namespace corvanta::usbsim
