#pragma once

#include <cstdint>
#include <memory>

// The USB transport through which a device module reaches its instrument. One object reaches
// one device at a time. Every operation returns nonzero on success and 0 on failure; a failed
// call changes nothing the caller can rely on.
//
// The object is safe to use from several threads (a module's acquisition thread and its user
// interface thread share one); calls are serialised.
struct USB_DEVICE_ALL_ID;

class CCablor {
public:
    virtual ~CCablor();

    // --- Enumeration ---------------------------------------------------------------------
    // Starts an enumeration of the attached devices; deviceCount receives their number.
    // Returns an enumeration handle, null on failure. While an enumeration is open, the
    // device last read with GetNextUSBDeviceID is the one that power and register calls
    // address when no device is open.
    virtual void* CreateFindUSBDevice(int* deviceCount) = 0;
    // cursor starts at -1 and is advanced by each call. Fills vendor id, product id, the
    // identity word, the product string and the has-serial flag of the next device.
    virtual int GetNextUSBDeviceID(void* findHandle, int* cursor, USB_DEVICE_ALL_ID* id) = 0;
    // Fills the 8 serial bytes of the device last read on this handle (fails for a device
    // without serial support).
    virtual int GetFindUSBDeviceSerialNumber(void* findHandle, USB_DEVICE_ALL_ID* id) = 0;
    virtual int CloseFindUSBDevice(void* findHandle) = 0;

    // --- Open and close --------------------------------------------------------------------
    // Opens the device with the identity's vendor id, product id and serial (an all-zero
    // serial takes the first device with those ids). Closes a device opened before.
    virtual int GetUSBDevice(const USB_DEVICE_ALL_ID* id) = 0;
    // Nonzero while a device is open and still attached.
    virtual int GetUSBHandleStatus() = 0;
    virtual int CloseUSBDevice() = 0;

    // --- Supplies --------------------------------------------------------------------------
    virtual int Set_FPGA_Power_On() = 0;
    virtual int Set_FPGA_Power_Off() = 0;
    virtual int Set_Analog_Power_On() = 0;
    virtual int Set_Analog_Power_Off() = 0;

    // --- Registers -------------------------------------------------------------------------
    virtual int WriteEPPByte(unsigned char reg, unsigned char value) = 0;
    virtual int ReadEPPByte(unsigned char reg, unsigned char* value) = 0;
    // Selects a register; the reads without a register number then stream from it.
    virtual int WriteEPPAddress(unsigned char reg) = 0;
    virtual int ReadEPPByte(unsigned char* value) = 0;

    // --- Bulk read of the selected register ------------------------------------------------
    // Announces a transfer of length bytes; fails when the selected register cannot deliver
    // that many.
    virtual int BulkReadEPPHeader(std::uint32_t length) = 0;
    // Reads length bytes of the announced transfer. Nonzero only when all of them arrived;
    // transferred (when given) receives the number that did.
    virtual int BulkReadEPP(unsigned char* buffer, std::uint32_t length, std::uint32_t* transferred) = 0;
    int BulkReadEPP(unsigned char* buffer, std::uint32_t length) { return BulkReadEPP(buffer, length, nullptr); }
    // Bytes still announced (first) and the bytes the selected register holds (second), each
    // as a 32-bit little-endian number in a buffer of at least 4 bytes.
    virtual int ReadBulkEP6Length(unsigned char* first, unsigned char* second) = 0;

    // --- Relays and converters -------------------------------------------------------------
    // A one-byte relay bank (the mixed-signal instrument) ...
    virtual int Set_OSCO_Relay(unsigned char relays) = 0;
    // ... or a chain of three bytes (the oscilloscope: 0, mode byte, input byte).
    virtual int Set_OSCO_Relay(unsigned char first, unsigned char second, unsigned char third) = 0;
    // The last byte of the relay chain as it was set.
    virtual int Get_OSCO_Relay(unsigned char* relays) = 0;
    // One converter: mask 1, 2, 4 or 8; with sleep the converter powers down, with reset it
    // goes to code 0, with load every converter's written value reaches its output. value is
    // the 12-bit word (codes outside 0..4095 are limited to it).
    virtual int Set_DA_I2C_Data(unsigned char mask, int sleep, int reset, int load, int value) = 0;

    // --- EEPROM: one 16-byte page of a 256-byte block (address 0..240, step 16) -------------
    virtual int Read_USB_EEPROM_Data(int deviceIndex, int block, int address, unsigned char* page) = 0;
    virtual int Write_USB_EEPROM_Data(int deviceIndex, int block, int address, const unsigned char* page) = 0;

    // --- System suspend and resume of the open device ---------------------------------------
    virtual int USBDeviceSuspend() = 0;
    virtual int USBDeviceResume() = 0;
};

namespace corvanta {

// A transport bound to the process's device bus (see usb/sim/SimBus.h): it looks up the bus
// that is current when it enumerates or opens a device.
std::unique_ptr<CCablor> makeTransport();

} // namespace corvanta
