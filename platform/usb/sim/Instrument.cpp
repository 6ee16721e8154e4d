/*
 * Implements the shared part of a simulated USB instrument: identity, supply and plug state, an
 * EEPROM image, a bounded call log and the port entry points the transport drives. Each port
 * method takes the recursive mutex and checks usable() plus FPGA or front-end power where needed.
 * It then delegates to a model's virtual hook and records the outcome with logCall before
 * returning. Selecting an address or powering the FPGA on rewinds the read pointer. portBulkHeader
 * announces a byte count that portBulkRead then consumes.
 */
#include "usb/sim/Instrument.h"

#include "usb/UsbDeviceId.h"

#include <algorithm>
#include <cstring>

namespace corvanta::usbsim {

// A negative block count is clamped to zero, and the image starts erased to 0xFF; two blocks give
// 512 bytes.
Instrument::Instrument(Identity identity, int eepromBlocks)
    : m_identity(std::move(identity)), m_eepromBlocks(std::max(0, eepromBlocks)),
      m_eeprom(static_cast<std::size_t>(m_eepromBlocks) * kEepromBlockBytes, 0xFF) {}

Instrument::~Instrument() = default;

USB_DEVICE_ALL_ID Instrument::usbId() const {
    USB_DEVICE_ALL_ID id{};
    id.VendorId = m_identity.vendorId;
    id.ProductId = m_identity.productId;
    id.IdentityWord = m_identity.identityWord;
    // The serial is copied only when the device has one; otherwise it stays zeroed from the
    // value-initialised struct.
    if (m_identity.hasSerial)
        std::memcpy(id.SerialNumber, m_identity.serial.data(), 8);
    // One byte is kept back so the zeroed struct leaves the product string NUL-terminated even
    // when it is truncated.
    std::size_t n = std::min(m_identity.productString.size(), sizeof(id.ProductString) - 1);
    std::memcpy(id.ProductString, m_identity.productString.data(), n);
    id.SerialValid = m_identity.hasSerial ? 1 : 0;
    return id;
}

bool Instrument::isPlugged() const {
    std::lock_guard lock(m_mutex);
    return m_plugged;
}

bool Instrument::isSuspended() const {
    std::lock_guard lock(m_mutex);
    return m_suspended;
}

bool Instrument::fpgaPowered() const {
    std::lock_guard lock(m_mutex);
    return m_fpga;
}

bool Instrument::analogPowered() const {
    std::lock_guard lock(m_mutex);
    return m_analog;
}

std::uint64_t Instrument::plugGeneration() const {
    std::lock_guard lock(m_mutex);
    return m_generation;
}

void Instrument::pressRunKey() {
    std::lock_guard lock(m_mutex);
    m_runKey = true;
}

std::vector<std::uint8_t> Instrument::eepromBlock(int block) const {
    std::lock_guard lock(m_mutex);
    // Blocks are numbered from 1; an out-of-range block yields an empty vector rather than
    // failing.
    if (block < 1 || block > m_eepromBlocks)
        return {};
    // Block 2 starts at byte 256.
    auto first = m_eeprom.begin() + static_cast<std::ptrdiff_t>(block - 1) * kEepromBlockBytes;
    return {first, first + kEepromBlockBytes};
}

bool Instrument::setEepromBlock(int block, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(m_mutex);
    if (block < 1 || block > m_eepromBlocks || bytes.size() > static_cast<std::size_t>(kEepromBlockBytes))
        return false;
    auto first = m_eeprom.begin() + static_cast<std::ptrdiff_t>(block - 1) * kEepromBlockBytes;
    // The whole block is erased before copying, so a shorter input leaves the tail at 0xFF:
    // writing 10 bytes leaves bytes 10..255 erased.
    std::fill(first, first + kEepromBlockBytes, 0xFF);
    std::copy(bytes.begin(), bytes.end(), first);
    return true;
}

std::vector<LogEntry> Instrument::log() const {
    std::lock_guard lock(m_mutex);
    return {m_log.begin(), m_log.end()};
}

void Instrument::clearLog() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

void Instrument::setLogCapacity(std::size_t entries) {
    std::lock_guard lock(m_mutex);
    m_logCapacity = entries;
    // Shrinking drops the oldest entries first.
    while (m_log.size() > m_logCapacity)
        m_log.pop_front();
}

std::size_t Instrument::logCapacity() const {
    std::lock_guard lock(m_mutex);
    return m_logCapacity;
}

// Takes no lock itself, so callers must already hold m_mutex. A capacity of zero disables logging,
// and only as many args as the entry's array holds are kept.
void Instrument::logCall(UsbOp op, bool ok, int reg, std::initializer_list<int> args) {
    if (m_logCapacity == 0)
        return;
    LogEntry e;
    e.timeNs = nowNs();
    e.op = op;
    e.ok = ok;
    e.reg = reg;
    std::size_t i = 0;
    for (int a : args)
        if (i < e.args.size())
            e.args[i++] = a;
    // Once full, the oldest entry is evicted to make room.
    if (m_log.size() >= m_logCapacity)
        m_log.pop_front();
    m_log.push_back(e);
}

// With no clock attached, a process-wide RealClock is used.
std::int64_t Instrument::nowNs() const {
    if (m_clock)
        return m_clock->nowNs();
    static RealClock real;
    return real.nowNs();
}

// Also clears the announced count, so any bulk transfer in progress is abandoned.
void Instrument::resetReadPointer() {
    m_readOffset = 0;
    m_announced = 0;
    onReadPointerReset();
}

// Read-and-clear: a second call without a new press returns false.
bool Instrument::takeRunKey() {
    bool pressed = m_runKey;
    m_runKey = false;
    return pressed;
}

bool Instrument::frontEndPowered() const {
    return m_fpga;
}

// Every plug starts unpowered with nothing selected, and the generation bump marks handles from
// the previous plug as stale.
void Instrument::attach(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
    m_plugged = true;
    m_suspended = false;
    m_fpga = false;
    m_analog = false;
    m_runKey = false;
    m_selected = -1;
    m_readOffset = 0;
    m_announced = 0;
    ++m_generation;
}

void Instrument::detach() {
    std::lock_guard lock(m_mutex);
    // Detaching twice is harmless; the second call returns at once.
    if (!m_plugged)
        return;
    // The hooks run before the flags are cleared, FPGA before analog, so models still see the
    // powered state while shutting down.
    onUnplugged();
    if (m_fpga)
        onFpgaPower(false);
    if (m_analog)
        onAnalogPower(false);
    m_plugged = false;
    m_suspended = false;
    m_fpga = false;
    m_analog = false;
    m_selected = -1;
}

bool Instrument::portPower(UsbOp op) {
    std::lock_guard lock(m_mutex);
    bool ok = usable();
    if (ok) {
        switch (op) {
        // On power-on the flag is set before the hook runs; on power-off the hook runs while still
        // powered.
        case UsbOp::FpgaPowerOn:
            if (!m_fpga) {
                m_fpga = true;
                // Any power transition of the FPGA drops the selected register.
                m_selected = -1;
                resetReadPointer();
                onFpgaPower(true);
            }
            break;
        case UsbOp::FpgaPowerOff:
            if (m_fpga) {
                onFpgaPower(false);
                m_fpga = false;
                m_selected = -1;
            }
            break;
        case UsbOp::AnalogPowerOn:
            if (!m_analog) {
                m_analog = true;
                onAnalogPower(true);
            }
            break;
        case UsbOp::AnalogPowerOff:
            if (m_analog) {
                onAnalogPower(false);
                m_analog = false;
            }
            break;
        // Ops other than the four supply switches are refused but still logged.
        default:
            ok = false;
        }
    }
    logCall(op, ok, -1);
    return ok;
}

bool Instrument::portWriteRegister(std::uint8_t reg, std::uint8_t value) {
    std::lock_guard lock(m_mutex);
    // Short-circuiting keeps the hook from running unless attached, awake and FPGA-powered.
    bool ok = usable() && m_fpga && writeRegister(reg, value);
    logCall(UsbOp::WriteRegister, ok, reg, {value});
    return ok;
}

bool Instrument::portReadRegister(std::uint8_t reg, std::uint8_t& value) {
    std::lock_guard lock(m_mutex);
    std::uint8_t v = 0;
    bool ok = usable() && m_fpga && readRegister(reg, v);
    if (ok)
        value = v;
    // On failure the logged value is 0 and the caller's value is left untouched.
    logCall(UsbOp::ReadRegister, ok, reg, {v});
    return ok;
}

bool Instrument::portSelectAddress(std::uint8_t reg) {
    std::lock_guard lock(m_mutex);
    bool ok = usable() && m_fpga && canSelect(reg);
    if (ok) {
        m_selected = reg;
        resetReadPointer();
    }
    logCall(UsbOp::SelectAddress, ok, reg);
    return ok;
}

bool Instrument::portReadStream(std::uint8_t& value) {
    std::lock_guard lock(m_mutex);
    std::uint8_t v = 0;
    bool ok = usable() && m_fpga && m_selected >= 0;
    if (ok) {
        auto reg = static_cast<std::uint8_t>(m_selected);
        // Memory registers are read at the running offset and stop at their size; for 4 bytes, the
        // fifth read fails. Other registers delegate to readStreamByte.
        std::uint64_t memory = bulkBytes(reg);
        if (memory > 0) {
            ok = m_readOffset < memory;
            if (ok)
                readBulk(reg, m_readOffset++, &v, 1);
        } else {
            ok = readStreamByte(reg, v);
        }
    }
    if (ok)
        value = v;
    logCall(UsbOp::ReadStream, ok, m_selected, {v});
    return ok;
}

bool Instrument::portBulkHeader(std::uint32_t length) {
    std::lock_guard lock(m_mutex);
    bool ok = usable() && m_fpga && m_selected >= 0 && length > 0;
    if (ok) {
        std::uint64_t memory = bulkBytes(static_cast<std::uint8_t>(m_selected));
        // Checking offset <= memory first keeps the unsigned subtraction from wrapping. With 1000
        // bytes and offset 900, length 100 passes and 101 is refused.
        ok = memory > 0 && m_readOffset <= memory && length <= memory - m_readOffset;
    }
    if (ok)
        m_announced = length;
    logCall(UsbOp::BulkHeader, ok, m_selected, {static_cast<int>(length)});
    return ok;
}

std::int64_t Instrument::portBulkRead(std::uint8_t* buffer, std::uint32_t length, std::uint32_t limit) {
    std::lock_guard lock(m_mutex);
    // A read may not exceed what the header announced. With 512 announced, length 512 and limit
    // 200, it moves 200 and clears the rest. The next read is then refused until a new header, and
    // the log marks it failed.
    bool ok = usable() && m_fpga && m_selected >= 0 && buffer && length > 0 && length <= m_announced;
    std::uint32_t moved = 0;
    if (ok) {
        moved = std::min(length, limit);
        if (moved > 0)
            readBulk(static_cast<std::uint8_t>(m_selected), m_readOffset, buffer, moved);
        m_readOffset += moved;
        m_announced -= moved;
        if (moved < length)
            m_announced = 0; // a broken transfer is over
    }
    logCall(UsbOp::BulkRead, ok && moved == length, m_selected, {static_cast<int>(length), static_cast<int>(moved)});
    return ok ? static_cast<std::int64_t>(moved) : -1;
}

bool Instrument::portEp6Length(std::uint32_t& announced, std::uint32_t& available) {
    std::lock_guard lock(m_mutex);
    bool ok = usable() && m_fpga;
    if (ok) {
        announced = static_cast<std::uint32_t>(m_announced);
        std::uint64_t memory = m_selected >= 0 ? bulkBytes(static_cast<std::uint8_t>(m_selected)) : 0;
        // Memory larger than 32 bits is reported as 0xFFFFFFFF.
        available = static_cast<std::uint32_t>(std::min<std::uint64_t>(memory, 0xFFFFFFFFu));
    }
    logCall(UsbOp::Ep6Length, ok, m_selected);
    return ok;
}

bool Instrument::portSetRelays(const std::uint8_t* bytes, int count) {
    std::lock_guard lock(m_mutex);
    bool ok = usable() && frontEndPowered() && bytes && count > 0 && setRelays(bytes, count);
    // The first three bytes are logged, with -1 for each one not supplied.
    int a = count > 0 ? bytes[0] : -1, b = count > 1 ? bytes[1] : -1, c = count > 2 ? bytes[2] : -1;
    logCall(UsbOp::SetRelay, ok, -1, {a, b, c});
    return ok;
}

bool Instrument::portGetRelay(std::uint8_t& value) {
    std::lock_guard lock(m_mutex);
    std::uint8_t v = 0;
    bool ok = usable() && frontEndPowered() && getRelay(v);
    if (ok)
        value = v;
    logCall(UsbOp::GetRelay, ok, -1, {v});
    return ok;
}

bool Instrument::portSetConverter(int mask, bool sleep, bool reset, bool load, int value) {
    std::lock_guard lock(m_mutex);
    // The mask must be exactly one of the four single bits. The value is clamped to 0..4095 for
    // the hook, but the log keeps the value as given.
    bool ok = usable() && frontEndPowered() && (mask == 1 || mask == 2 || mask == 4 || mask == 8) &&
              setConverter(mask, sleep, reset, load, std::clamp(value, 0, 4095));
    logCall(UsbOp::SetConverter, ok, mask, {value, sleep ? 1 : 0, reset ? 1 : 0, load ? 1 : 0});
    return ok;
}

bool Instrument::portEeprom(bool write, int block, int address, std::uint8_t* page) {
    std::lock_guard lock(m_mutex);
    // Addresses must be page-aligned inside the block, so 0, 16 and so on up to 240; 248 is
    // refused.
    bool ok = usable() && page && block >= 1 && block <= m_eepromBlocks && address >= 0 &&
              address <= kEepromBlockBytes - kEepromPageBytes && address % kEepromPageBytes == 0;
    if (ok) {
        // Block 2, address 32 maps to byte 288 of the image.
        std::uint8_t* cell = m_eeprom.data() + static_cast<std::size_t>(block - 1) * kEepromBlockBytes + address;
        if (write)
            std::memcpy(cell, page, kEepromPageBytes);
        else
            std::memcpy(page, cell, kEepromPageBytes);
    }
    logCall(write ? UsbOp::WriteEeprom : UsbOp::ReadEeprom, ok, block, {address});
    return ok;
}

bool Instrument::portSuspend() {
    std::lock_guard lock(m_mutex);
    // Suspending an already suspended device fails, since usable() is then false.
    bool ok = usable();
    if (ok) {
        onSuspend();
        m_suspended = true;
    }
    logCall(UsbOp::Suspend, ok, -1);
    return ok;
}

bool Instrument::portResume() {
    std::lock_guard lock(m_mutex);
    // Resume cannot use usable(), which is false while suspended. The flag is cleared before
    // onResume runs.
    bool ok = m_plugged && m_suspended;
    if (ok) {
        m_suspended = false;
        onResume();
    }
    logCall(UsbOp::Resume, ok, -1);
    return ok;
}

} // namespace corvanta::usbsim
