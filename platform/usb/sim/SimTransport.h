#pragma once
#include "usb/Cablor.h"
#include "usb/sim/UsbOp.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace corvanta::usbsim {

class Instrument;
class SimBus;

// The transport over the simulated bus. Each call costs its transfer time on the bus's clock,
// passes the bus's fault rules, and then reaches the instrument's port.
class SimTransport final : public CCablor {
public:
    // bus null: the process's current bus, looked up at each enumeration and open.
    explicit SimTransport(std::shared_ptr<SimBus> bus = nullptr);
    ~SimTransport() override;

    using CCablor::BulkReadEPP;
    using CCablor::ReadEPPByte;
    using CCablor::Set_OSCO_Relay;

    void* CreateFindUSBDevice(int* deviceCount) override;
    int GetNextUSBDeviceID(void* findHandle, int* cursor, USB_DEVICE_ALL_ID* id) override;
    int GetFindUSBDeviceSerialNumber(void* findHandle, USB_DEVICE_ALL_ID* id) override;
    int CloseFindUSBDevice(void* findHandle) override;
    int GetUSBDevice(const USB_DEVICE_ALL_ID* id) override;
    int GetUSBHandleStatus() override;
    int CloseUSBDevice() override;
    int Set_FPGA_Power_On() override;
    int Set_FPGA_Power_Off() override;
    int Set_Analog_Power_On() override;
    int Set_Analog_Power_Off() override;
    int WriteEPPByte(unsigned char reg, unsigned char value) override;
    int ReadEPPByte(unsigned char reg, unsigned char* value) override;
    int WriteEPPAddress(unsigned char reg) override;
    int ReadEPPByte(unsigned char* value) override;
    int BulkReadEPPHeader(std::uint32_t length) override;
    int BulkReadEPP(unsigned char* buffer, std::uint32_t length, std::uint32_t* transferred) override;
    int ReadBulkEP6Length(unsigned char* first, unsigned char* second) override;
    int Set_OSCO_Relay(unsigned char relays) override;
    int Set_OSCO_Relay(unsigned char first, unsigned char second, unsigned char third) override;
    int Get_OSCO_Relay(unsigned char* relays) override;
    int Set_DA_I2C_Data(unsigned char mask, int sleep, int reset, int load, int value) override;
    int Read_USB_EEPROM_Data(int deviceIndex, int block, int address, unsigned char* page) override;
    int Write_USB_EEPROM_Data(int deviceIndex, int block, int address, const unsigned char* page) override;
    int USBDeviceSuspend() override;
    int USBDeviceResume() override;

private:
    struct Find {
        std::shared_ptr<SimBus> bus;
        std::vector<std::shared_ptr<Instrument>> devices;
        std::shared_ptr<Instrument> last;
    };
    struct Target {
        std::shared_ptr<SimBus> bus;
        std::shared_ptr<Instrument> instrument;
    };

    std::shared_ptr<SimBus> bus() const;
    // The device that device calls address: the open one, else the one an open enumeration
    // read last. Empty when there is none or its handle died with an unplug.
    Target target();
    // Charges the call's cost and applies the fault rules; false when the call must fail.
    bool admit(const Target& t, UsbOp op, int reg, std::uint32_t bytes = 0, std::uint32_t* shortBytes = nullptr);
    template <typename F> int deviceCall(UsbOp op, int reg, F&& f);

    std::recursive_mutex m_mutex;
    std::shared_ptr<SimBus> m_fixedBus;
    Target m_open;
    std::uint64_t m_openGeneration = 0;
    std::map<void*, std::unique_ptr<Find>> m_finds;
    Target m_enumerated;
    std::uint64_t m_enumeratedGeneration = 0;
    int m_selected = -1; // the register last selected, for the fault rules of stream and bulk reads
};

} // namespace corvanta::usbsim
