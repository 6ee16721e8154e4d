#pragma once
#include "ProcedureDevice.h"
#include "WaitDispatch.h"

#include <mutex>

namespace corvanta {

// The register steps of a ProcedureDevice (or an interface built on it) over an instrument module:
// its opening, its register protocol and its Config_Device. Device is the module's class (its
// InstrumentModule members, Config_Device(phase) and Start_Device()).
//
// One lives for one procedure, on the window's thread. Meanwhile the thread's sleeps (the
// procedure's polls and those of opening the instrument) let the window paint but run no timers:
// the page's timers would drive the instrument in the middle of the procedure. The user's input
// waits.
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
    void sleepMs(int ms) override { sleepDispatching(ms); }

protected:
    Device& m;

private:
    SleepFlowScope m_sleeps{WaitFlow::NoTimers};
};

} // namespace corvanta
