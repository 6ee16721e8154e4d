// Finding, opening and watching the instrument.
#include "DSO5300App.h"

#include "kit/DeviceDiscovery.h"
#include "kit/ModuleHost.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/UsbDeviceId.h"

#include <cstring>

namespace Discovery = corvanta::DeviceDiscovery;

namespace {

// A device that reports the oscilloscope's product string is read for its serial; another product
// behind the same ids is listed by its ids alone (with a zero serial). A lost device takes the first
// oscilloscope that is not listed.
const Discovery::ModelRules kDsoModel{CDSO5300App::ProductString, Discovery::ModelRules::OtherProducts::ListBare,
                                      Discovery::ModelRules::ReFind::FirstUnknown};

} // namespace

std::string CDSO5300App::MakeShowName(const std::uint8_t (&serial)[8]) {
    return Discovery::MakeShowName(ShowNameWord, serial, 8);
}

int CDSO5300App::Find_This_Device(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                                  std::vector<USB_DEVICE_ALL_ID>& found,
                                  const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    // A new instrument gets its sample clock locked once, then goes back to sleep.
    return Discovery::FindDevices(Transport(), vendorId, productId, eepromIndex, kDsoModel, found, known,
                                  [this](const USB_DEVICE_ALL_ID&) {
                                      Transport().Set_FPGA_Power_On();
                                      deviceSleepMs(200);
                                      Reset_PLL();
                                      Transport().Set_FPGA_Power_Off();
                                      deviceSleepMs(200);
                                  });
}

int CDSO5300App::ReFindThisDevice(const std::vector<const USB_DEVICE_ALL_ID*>& known) {
    // The instrument found gets its FPGA supply at once, and its time to settle.
    return reFindBlockIdentity(known, kDsoModel, &CDSO5300App::MakeShowName, [](corvanta::InstrumentModule& m) {
        m.Transport().Set_FPGA_Power_On();
        deviceSleepMs(200);
    });
}

int CDSO5300App::openUsbOnly() {
    return openBlockIdentity(kDsoModel, BareIdentityRefusedText);
}

int CDSO5300App::GetDevice() {
    if (openUsbOnly()) {
        // Power and clock are part of opening: an instrument that takes neither is not usable.
        const bool powered = Transport().Set_FPGA_Power_On() != 0;
        deviceSleepMs(200);
        if (powered && Reset_PLL()) {
            SetThisDeviceConnectStatus(CONNECT_STATUS_CONNECTED);
            return 1;
        }
        CloseUSB();
    }
    Status().setOpenFailed();
    return 0;
}

int CDSO5300App::CheckThisDeviceChange() {
    const int status = Status().connectStatus();
    if (status == CONNECT_STATUS_SUSPEND)
        return 0;
    if (ThreadHoldsDevice())
        return 0;

    if (!GetDevice()) {
        if (status < 0)
            return 0;
        SetThisDeviceConnectStatus(CONNECT_STATUS_DISCONNECT);
        Status().setRunStatus(0);
        Threads().setRunKeyStatus(0);
        return status != CONNECT_STATUS_DISCONNECT ? 1 : 0;
    }
    CloseUSB();
    if (status == CONNECT_STATUS_DISCONNECT) {
        SetThisDeviceConnectStatus(CONNECT_STATUS_CONNECTED);
    } else if (status == CONNECT_STATUS_INACTIVE) {
        loadCalibration();
    } else {
        return 0;
    }
    ThisDeviceIsBeginWork();
    return 1;
}
