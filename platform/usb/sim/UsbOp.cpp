/*
 * Gives each transport operation the name of the CCablor method it stands for, which fault rules
 * and call logs print. The stream read shares its method name with the register read, so it
 * carries a suffix that tells the two apart.
 */
#include "usb/sim/UsbOp.h"

namespace corvanta::usbsim {

const char* usbOpName(UsbOp op) {
    switch (op) {
    case UsbOp::FindDevices:
        return "CreateFindUSBDevice";
    case UsbOp::NextDeviceId:
        return "GetNextUSBDeviceID";
    case UsbOp::SerialNumber:
        return "GetFindUSBDeviceSerialNumber";
    case UsbOp::CloseFind:
        return "CloseFindUSBDevice";
    case UsbOp::Open:
        return "GetUSBDevice";
    case UsbOp::HandleStatus:
        return "GetUSBHandleStatus";
    case UsbOp::Close:
        return "CloseUSBDevice";
    case UsbOp::FpgaPowerOn:
        return "Set_FPGA_Power_On";
    case UsbOp::FpgaPowerOff:
        return "Set_FPGA_Power_Off";
    case UsbOp::AnalogPowerOn:
        return "Set_Analog_Power_On";
    case UsbOp::AnalogPowerOff:
        return "Set_Analog_Power_Off";
    case UsbOp::WriteRegister:
        return "WriteEPPByte";
    case UsbOp::ReadRegister:
        return "ReadEPPByte";
    case UsbOp::SelectAddress:
        return "WriteEPPAddress";
    case UsbOp::ReadStream:
        return "ReadEPPByte(stream)";
    case UsbOp::BulkHeader:
        return "BulkReadEPPHeader";
    case UsbOp::BulkRead:
        return "BulkReadEPP";
    case UsbOp::Ep6Length:
        return "ReadBulkEP6Length";
    case UsbOp::SetRelay:
        return "Set_OSCO_Relay";
    case UsbOp::GetRelay:
        return "Get_OSCO_Relay";
    case UsbOp::SetConverter:
        return "Set_DA_I2C_Data";
    case UsbOp::ReadEeprom:
        return "Read_USB_EEPROM_Data";
    case UsbOp::WriteEeprom:
        return "Write_USB_EEPROM_Data";
    case UsbOp::Suspend:
        return "USBDeviceSuspend";
    case UsbOp::Resume:
        return "USBDeviceResume";
    }
    // Reached only for a value outside the listed enumerators, because each listed one returns
    // inside the switch.
    return "?";
}

} // namespace corvanta::usbsim
