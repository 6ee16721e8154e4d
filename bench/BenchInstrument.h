#pragma once
// A device of an instrument module over a simulated instrument on a virtual bus, as the benchmarks
// of the modules' conversions use it: made as the device manager makes one, then one capture taken
// into the module's buffers with the device's own calls, the status polled until the instrument is
// done. The device's transport is bound to the instrument's bus; its own calls here run with that
// bus the process's (its clock is the one the device sleeps on), and a caller that makes further
// calls of the device holds onItsBus() meanwhile.
#include "ProcessBusScope.h"

#include "kit/SignalList.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"
#include "usb/sim/Instrument.h"
#include "usb/sim/SimBus.h"
#include "usb/sim/SimTransport.h"

#include <cstring>
#include <memory>
#include <string>

template <class App> class BenchInstrument {
public:
    // instrument: plugged into bus; filePrefix and sketchName as the device manager names them.
    BenchInstrument(std::shared_ptr<corvanta::usbsim::SimBus> bus, const corvanta::usbsim::Instrument& instrument,
                    const std::string& filePrefix, const std::string& sketchName)
        : m_bus(std::move(bus)), m_block(std::make_unique<SharedMemControlHandle>()) {
        const corvanta::bench::ProcessBusScope onBus(m_bus);
        USB_DEVICE_ALL_ID id = instrument.usbId();
        std::strncpy(id.ProductString, App::ProductString, sizeof id.ProductString - 1);
        InitialSharedMemCtrlHandle(m_block.get(), filePrefix, App::MakeShowName(id.SerialNumber), sketchName, 0);
        Set_USB_ALL_ID(m_block.get(), &id);
        CreateDeviceFileMapping(m_block.get());
        m_app = std::make_unique<App>(std::make_unique<corvanta::usbsim::SimTransport>(m_bus));
        m_block->pDeviceApp = m_app.get();
        m_app->Initial_Device_Data(m_block.get());
    }

    ~BenchInstrument() {
        const corvanta::bench::ProcessBusScope onBus(m_bus);
        m_app.reset();
        RemoveAllSignalProbe(m_block.get());
        CloseSharedMemCtrlHandle(m_block.get());
    }

    // The instrument's bus the process's until the scope ends.
    [[nodiscard]] corvanta::bench::ProcessBusScope onItsBus() const { return corvanta::bench::ProcessBusScope(m_bus); }

    // Opens, programs and starts the instrument, waits until it is done and reads the capture with
    // Read_RAM_Data(readMode). False when a call failed or the instrument never got done. With
    // program false the instrument keeps its programming, as the acquisition's next capture does.
    bool captureOnce(int readMode, bool program = true) {
        const corvanta::bench::ProcessBusScope onBus(m_bus);
        App& app = *m_app;
        bool ok = app.GetDevice() && app.Reset_Device() && (!program || configure(app)) && app.Initial_Device() &&
                  app.Start_Device();
        bool complete = false;
        for (int poll = 0; ok && poll < 100000 && !complete; ++poll) {
            ok = app.Get_Device_Status(0) != 0;
            complete = !app.Registers().Check_Device_Busy_Status();
            if (!complete)
                corvanta::deviceSleepMs(1);
        }
        return ok && complete && app.Read_RAM_Data(readMode) == 1;
    }

    App& app() { return *m_app; }
    SharedMemControlHandle* block() { return m_block.get(); }

    // Programs the instrument with the device's settings (Config_Device, whichever form the model
    // has).
    static int configure(App& app) {
        if constexpr (requires { app.Config_Device(0); })
            return app.Config_Device(0);
        else
            return app.Config_Device();
    }

private:
    std::shared_ptr<corvanta::usbsim::SimBus> m_bus;
    std::unique_ptr<SharedMemControlHandle> m_block;
    std::unique_ptr<App> m_app;
};
