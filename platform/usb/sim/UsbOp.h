#pragma once
#include <cstdint>

namespace corvanta::usbsim {

// The transport operations, as fault rules and the instruments' call logs name them.
enum class UsbOp : std::uint8_t {
    FindDevices,
    NextDeviceId,
    SerialNumber,
    CloseFind,
    Open,
    HandleStatus,
    Close,
    FpgaPowerOn,
    FpgaPowerOff,
    AnalogPowerOn,
    AnalogPowerOff,
    WriteRegister,
    ReadRegister,
    SelectAddress,
    ReadStream,
    BulkHeader,
    BulkRead,
    Ep6Length,
    SetRelay,
    GetRelay,
    SetConverter,
    ReadEeprom,
    WriteEeprom,
    Suspend,
    Resume,
};

const char* usbOpName(UsbOp op);

} // namespace corvanta::usbsim
