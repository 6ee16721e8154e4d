#pragma once
#include "ProcedureDevice.h"

#include "usb/Clock.h"

#include <mutex>

namespace corvanta {

// The register steps of a ProcedureDevice (or an interface built on it) over an instrument module:
// its opening, its register protocol and its Config_Device. Device is the module's class (its
// InstrumentModule members, Config_Device(phase) and Start_Device()).
template <class Interface, class Device> class InstrumentProcedureDevice : public Interface {
public:
    explicit InstrumentProcedureDevice(Device& device) : m(device) {}

    bool open() override { return m.GetDevice() != 0; }
    void close() override {
        m.Stop_Device();
        m.Close_Device();
        m.CloseUSB();
    }
    bool program(int phase) override {
        std::lock_guard settings(m.SettingsMutex());
        return m.Reset_Device() && m.Config_Device(phase) && m.Initial_Device();
    }
    bool start() override { return m.Start_Device() != 0; }
    int status() override { return m.Get_Device_Status(0) ? m.Registers().StatusReg : -1; }
    bool forceTrigger() override { return m.Set_Force_Trigger(1) != 0; }
    void sleepMs(int ms) override { deviceSleepMs(ms); }

protected:
    Device& m;
};

} // namespace corvanta
