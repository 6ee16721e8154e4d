#pragma once
#include "usb/Clock.h"
#include "usb/sim/UsbOp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct USB_DEVICE_ALL_ID;

namespace corvanta::usbsim {

// One call as an instrument saw it.
struct LogEntry {
    std::int64_t timeNs = 0;
    UsbOp op{};
    bool ok = false;
    int reg = -1;              // register, EEPROM block or converter mask; -1 when none
    std::array<int, 4> args{}; // value(s) written or read
};

// A simulated instrument on the bus: identity, supplies, EEPROM, Run key and the port that
// the transport drives. A model (mixed-signal oscilloscope, oscilloscope, ...) derives from it
// and implements the hooks: its registers, capture memory, relays and converters.
//
// Every port call checks that the instrument is attached, not suspended and, where the hooks
// need it, powered; a call that fails changes nothing. All state is guarded by one lock.
class Instrument {
public:
    struct Identity {
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 0;
        std::uint16_t identityWord = 0x0100;
        std::array<std::uint8_t, 8> serial{};
        bool hasSerial = true;
        std::string productString;
    };

    static constexpr int kEepromBlockBytes = 256;
    static constexpr int kEepromPageBytes = 16;

    explicit Instrument(Identity identity, int eepromBlocks);
    virtual ~Instrument();
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    virtual std::string modelName() const = 0;
    const Identity& identity() const { return m_identity; }
    // The identity as enumeration reports it (serial only when the device has one).
    USB_DEVICE_ALL_ID usbId() const;

    bool isPlugged() const;
    bool isSuspended() const;
    bool fpgaPowered() const;
    bool analogPowered() const;
    // Changes with every attach, so a handle opened before an unplug stays dead after a
    // re-plug.
    std::uint64_t plugGeneration() const;

    // The hardware Run key: latched until the status register is read.
    void pressRunKey();

    // EEPROM contents (blocks 1..eepromBlockCount(), 256 bytes; erased bytes are 0xFF).
    int eepromBlockCount() const { return m_eepromBlocks; }
    std::vector<std::uint8_t> eepromBlock(int block) const;
    bool setEepromBlock(int block, const std::vector<std::uint8_t>& bytes);

    // The calls this instrument answered, oldest first (the last logCapacity() of them).
    std::vector<LogEntry> log() const;
    void clearLog();
    void setLogCapacity(std::size_t entries);
    std::size_t logCapacity() const;

    // --- The port, driven by the transport ------------------------------------------------
    bool portPower(UsbOp op);
    bool portWriteRegister(std::uint8_t reg, std::uint8_t value);
    bool portReadRegister(std::uint8_t reg, std::uint8_t& value);
    bool portSelectAddress(std::uint8_t reg);
    bool portReadStream(std::uint8_t& value);
    bool portBulkHeader(std::uint32_t length);
    // Moves min(length, limit) bytes of an announced transfer; returns the count moved, or
    // -1 when the read is refused (nothing announced, longer than announced, not attached...).
    std::int64_t portBulkRead(std::uint8_t* buffer, std::uint32_t length, std::uint32_t limit);
    bool portEp6Length(std::uint32_t& announced, std::uint32_t& available);
    bool portSetRelays(const std::uint8_t* bytes, int count);
    bool portGetRelay(std::uint8_t& value);
    bool portSetConverter(int mask, bool sleep, bool reset, bool load, int value);
    bool portEeprom(bool write, int block, int address, std::uint8_t* page);
    bool portSuspend();
    bool portResume();

protected:
    // Hooks, called with the lock held while attached and not suspended; the register,
    // stream and bulk hooks only while the FPGA is powered, the relay and converter hooks
    // only while frontEndPowered().
    virtual void onFpgaPower(bool on) = 0;
    virtual void onAnalogPower(bool on) {}
    virtual bool frontEndPowered() const;
    virtual bool writeRegister(std::uint8_t reg, std::uint8_t value) = 0;
    virtual bool readRegister(std::uint8_t reg, std::uint8_t& value) = 0;
    // Whether reg may be selected for streaming or bulk reads.
    virtual bool canSelect(std::uint8_t reg) const = 0;
    // The next byte of a stream from a selected register that holds no capture memory.
    virtual bool readStreamByte(std::uint8_t reg, std::uint8_t& value) { return readRegister(reg, value); }
    // Bytes of capture memory behind reg (0: not a memory register).
    virtual std::uint64_t bulkBytes(std::uint8_t reg) = 0;
    virtual void readBulk(std::uint8_t reg, std::uint64_t offset, std::uint8_t* buffer, std::uint32_t length) = 0;
    virtual bool setRelays(const std::uint8_t* bytes, int count) = 0;
    virtual bool getRelay(std::uint8_t& value) = 0;
    virtual bool setConverter(int mask, bool sleep, bool reset, bool load, int value) = 0;
    virtual void onReadPointerReset() {}
    virtual void onSuspend() {}
    virtual void onResume() {}
    virtual void onUnplugged() {}

    // For the models.
    std::int64_t nowNs() const;
    // The next bulk or stream read starts at the beginning again.
    void resetReadPointer();
    // True (and cleared) when the Run key was pressed since the last call.
    bool takeRunKey();
    bool runKeyLatched() const { return m_runKey; }
    void logCall(UsbOp op, bool ok, int reg, std::initializer_list<int> args = {});

    mutable std::recursive_mutex m_mutex;

private:
    friend class SimBus;
    void attach(std::shared_ptr<Clock> clock);
    void detach();
    bool usable() const { return m_plugged && !m_suspended; }

    Identity m_identity;
    int m_eepromBlocks;
    std::vector<std::uint8_t> m_eeprom;
    std::shared_ptr<Clock> m_clock;
    bool m_plugged = false;
    bool m_suspended = false;
    bool m_fpga = false;
    bool m_analog = false;
    bool m_runKey = false;
    std::uint64_t m_generation = 0;
    int m_selected = -1;
    std::uint64_t m_readOffset = 0; // into the selected memory register
    std::uint64_t m_announced = 0;  // bytes of the announced bulk transfer still to come
    std::deque<LogEntry> m_log;
    std::size_t m_logCapacity = 100000;
};

} // namespace corvanta::usbsim
