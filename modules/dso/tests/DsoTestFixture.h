#pragma once
// A simulated bus on a virtual clock, a profile in a temporary folder and a recording message sink,
// made the process's own for one test; oscilloscope devices set up as the device manager sets them
// up (control block, kernel objects, store, module object); and a reader of the store.
#include "dso/DSO5300App.h"

#include "kit/ModuleHost.h"
#include "kit/SignalList.h"
#include "messages/RecordingMessageSink.h"
#include "profile/IniProfile.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "usb/Cablor.h"
#include "usb/Clock.h"
#include "usb/UsbDeviceId.h"
#include "usb/sim/DsoInstrument.h"
#include "usb/sim/SimBus.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A transport that passes every call on and writes down each call that changes the instrument
// (register, relay and converter writes) as one line, in order.
class DsoRecordingCablor : public CCablor {
public:
    explicit DsoRecordingCablor(std::unique_ptr<CCablor> inner) : m_inner(std::move(inner)) {}

    std::vector<std::string> writes() const {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    void clearWrites() {
        std::lock_guard lock(m_mutex);
        m_writes.clear();
    }
    // The writes of one register, in order.
    std::vector<int> writesOf(int reg) const {
        std::vector<int> values;
        for (const std::string& line : writes()) {
            unsigned r = 0, v = 0;
            if (std::sscanf(line.c_str(), "write %u 0x%x", &r, &v) == 2 && static_cast<int>(r) == reg)
                values.push_back(static_cast<int>(v));
        }
        return values;
    }

    void* CreateFindUSBDevice(int* n) override { return m_inner->CreateFindUSBDevice(n); }
    int GetNextUSBDeviceID(void* h, int* c, USB_DEVICE_ALL_ID* id) override {
        return m_inner->GetNextUSBDeviceID(h, c, id);
    }
    int GetFindUSBDeviceSerialNumber(void* h, USB_DEVICE_ALL_ID* id) override {
        return m_inner->GetFindUSBDeviceSerialNumber(h, id);
    }
    int CloseFindUSBDevice(void* h) override { return m_inner->CloseFindUSBDevice(h); }
    int GetUSBDevice(const USB_DEVICE_ALL_ID* id) override { return m_inner->GetUSBDevice(id); }
    int GetUSBHandleStatus() override { return m_inner->GetUSBHandleStatus(); }
    int CloseUSBDevice() override { return m_inner->CloseUSBDevice(); }
    int Set_FPGA_Power_On() override { return m_inner->Set_FPGA_Power_On(); }
    int Set_FPGA_Power_Off() override { return m_inner->Set_FPGA_Power_Off(); }
    int Set_Analog_Power_On() override { return m_inner->Set_Analog_Power_On(); }
    int Set_Analog_Power_Off() override { return m_inner->Set_Analog_Power_Off(); }
    int WriteEPPByte(unsigned char reg, unsigned char value) override {
        char line[32];
        std::snprintf(line, sizeof line, "write %u 0x%02x", reg, value);
        record(line);
        return m_inner->WriteEPPByte(reg, value);
    }
    int ReadEPPByte(unsigned char reg, unsigned char* value) override { return m_inner->ReadEPPByte(reg, value); }
    int WriteEPPAddress(unsigned char reg) override { return m_inner->WriteEPPAddress(reg); }
    int ReadEPPByte(unsigned char* value) override { return m_inner->ReadEPPByte(value); }
    int BulkReadEPPHeader(std::uint32_t n) override { return m_inner->BulkReadEPPHeader(n); }
    int BulkReadEPP(unsigned char* b, std::uint32_t n, std::uint32_t* t) override {
        return m_inner->BulkReadEPP(b, n, t);
    }
    int ReadBulkEP6Length(unsigned char* a, unsigned char* b) override { return m_inner->ReadBulkEP6Length(a, b); }
    int Set_OSCO_Relay(unsigned char relays) override { return m_inner->Set_OSCO_Relay(relays); }
    int Set_OSCO_Relay(unsigned char a, unsigned char b, unsigned char c) override {
        char line[48];
        std::snprintf(line, sizeof line, "relay 0x%02x 0x%02x 0x%02x", a, b, c);
        record(line);
        return m_inner->Set_OSCO_Relay(a, b, c);
    }
    int Get_OSCO_Relay(unsigned char* relays) override { return m_inner->Get_OSCO_Relay(relays); }
    int Set_DA_I2C_Data(unsigned char mask, int sleep, int reset, int load, int value) override {
        char line[96];
        std::snprintf(line, sizeof line, "converter %u sleep %d reset %d load %d value %d", mask, sleep, reset, load,
                      value);
        record(line);
        return m_inner->Set_DA_I2C_Data(mask, sleep, reset, load, value);
    }
    int Read_USB_EEPROM_Data(int i, int block, int address, unsigned char* page) override {
        return m_inner->Read_USB_EEPROM_Data(i, block, address, page);
    }
    int Write_USB_EEPROM_Data(int i, int block, int address, const unsigned char* page) override {
        return m_inner->Write_USB_EEPROM_Data(i, block, address, page);
    }
    int USBDeviceSuspend() override { return m_inner->USBDeviceSuspend(); }
    int USBDeviceResume() override { return m_inner->USBDeviceResume(); }

private:
    void record(const std::string& line) {
        std::lock_guard lock(m_mutex);
        m_writes.push_back(line);
    }

    std::unique_ptr<CCablor> m_inner;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_writes;
};

// One instant of a capture as the store holds it: the two channel bytes from that time on.
struct StoreInstant {
    std::int64_t time = 0;
    int ch1 = -1; // -1 until the channel's eight bits all had a level
    int ch2 = -1;
};

// Replays the store's bit changes into channel values; one entry per time record.
inline std::vector<StoreInstant> decodeStore(const ValueChangeStore& s) {
    std::vector<StoreInstant> out;
    int value[2] = {0, 0};
    int known[2] = {0, 0};
    const std::int64_t n = s.readableTimeCount();
    for (std::int64_t m = 0; m < n; ++m) {
        for (std::int64_t v = s.FirstValueIndex[m]; v < s.FirstValueIndex[m + 1]; ++v) {
            const int id = s.ValueSourceId[v];
            if (id < 0 || id > 15)
                continue;
            const int c = id / 8, bit = id % 8;
            known[c] |= 1 << bit;
            if (s.ValueLevel[v] == '1')
                value[c] |= 1 << bit;
            else
                value[c] &= ~(1 << bit);
        }
        out.push_back({s.ChangeTime[m], known[0] == 0xFF ? value[0] : -1, known[1] == 0xFF ? value[1] : -1});
    }
    return out;
}

class DsoDeviceTest : public ::testing::Test {
protected:
    static inline const corvanta::MessageTarget kMainWindow{reinterpret_cast<const void*>(0x1000)};
    static inline const corvanta::MessageTarget kKivaroPage{reinterpret_cast<const void*>(0x2000)};
    static inline const corvanta::MessageTarget kNormalPage{reinterpret_cast<const void*>(0x3000)};

    struct Device {
        std::unique_ptr<SharedMemControlHandle> block;
        std::unique_ptr<CDSO5300App> app;
        DsoRecordingCablor* usb = nullptr; // owned by app
    };

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        bus = corvanta::usbsim::SimBus::makeVirtual();
        corvanta::usbsim::SimBus::setCurrent(bus);
        profile = std::make_unique<corvanta::IniProfile>((m_dir.path() + "/Y_MSO.ini").toStdString());
        corvanta::Profile::setCurrent(profile.get());
        corvanta::ModuleHost::setMessageSink(&sink, kMainWindow);
    }

    void TearDown() override {
        for (Device& d : m_devices)
            release(d);
        m_devices.clear();
        corvanta::ModuleHost::setMessageSink(nullptr, corvanta::MessageTarget{});
        corvanta::Profile::setCurrent(nullptr);
        corvanta::usbsim::SimBus::setCurrent(nullptr);
    }

    // A new oscilloscope (instance n gives its own serial), without noise or front-end errors
    // unless asked, plugged in. A fresh instrument has no calibration blocks.
    std::shared_ptr<corvanta::usbsim::DsoInstrument> plugDso(int instance, bool ideal = true) {
        auto dso = std::make_shared<corvanta::usbsim::DsoInstrument>(
            corvanta::usbsim::DsoInstrument::defaultIdentity(instance));
        if (ideal) {
            dso->setNoise(0.0);
            corvanta::usbsim::DsoInstrument::Errors none;
            none.offsetBeforeAmplifier = {0.0, 0.0};
            none.offsetAfterAmplifier = {0.0, 0.0};
            none.offsetConverterGain = {0.0, 0.0};
            none.triggerComparatorOffset = {0.0, 0.0};
            none.laneOffset = 0.0;
            dso->setErrors(none);
        }
        bus->plug(dso);
        return dso;
    }

    static USB_DEVICE_ALL_ID identityOf(const corvanta::usbsim::Instrument& instrument) {
        USB_DEVICE_ALL_ID id = instrument.usbId();
        std::memset(id.ProductString, 0, sizeof id.ProductString);
        std::strncpy(id.ProductString, CDSO5300App::ProductString, sizeof id.ProductString - 1);
        return id;
    }

    // What the device manager does to add a device, up to and including Initial_Device_Data.
    Device& addDevice(const USB_DEVICE_ALL_ID& id, int* result = nullptr) {
        Device d;
        d.block = std::make_unique<SharedMemControlHandle>();
        const int index = static_cast<int>(m_devices.size());
        const std::string name = CDSO5300App::MakeShowName(id.SerialNumber);
        EXPECT_TRUE(InitialSharedMemCtrlHandle(d.block.get(), "TestDSO" + std::to_string(index) + "_", name,
                                               "DSO" + std::to_string(index), index));
        Set_USB_ALL_ID(d.block.get(), &id);
        auto usb = std::make_unique<DsoRecordingCablor>(corvanta::makeTransport());
        d.usb = usb.get();
        d.app = std::make_unique<CDSO5300App>(std::move(usb));
        d.block->pDeviceApp = d.app.get();
        d.block->DeviceTypeCode = DEVICE_TYPE_DSO;
        EXPECT_TRUE(CreateDeviceFileMapping(d.block.get()));
        const int r = d.app->Initial_Device_Data(d.block.get());
        if (result)
            *result = r;
        m_devices.push_back(std::move(d));
        return m_devices.back();
    }

    // The rest of the device manager's adding: records, cursors and signals (the store is free).
    static void finishAdding(Device& d, std::vector<VoltageCursorData_Struct*>& cursors) {
        d.app->InitialThisDeviceAutoCalResult();
        d.app->AddThisDeviceAllVoltageCursor(cursors);
        d.app->InitialThisDeviceSignalAndWave(d.block.get());
    }

    static void release(Device& d) {
        if (d.app)
            d.app->CloseThisDeviceBar();
        if (d.block) {
            RemoveAllSignalProbe(d.block.get());
            CloseSharedMemCtrlHandle(d.block.get());
        }
        d.app.reset();
        d.block.reset();
    }

    // One capture without the threads: open, reset, set up, start, wait until complete, read out.
    // False when a step failed or the capture never completed.
    static bool captureOnce(CDSO5300App& app) {
        if (!app.GetDevice() || !app.Reset_Device() || !app.Config_Device(0) || !app.Initial_Device())
            return false;
        app.Clear_Device_Status();
        if (!app.Start_Device())
            return false;
        for (int poll = 0; poll < 100000; ++poll) {
            if (!app.Get_Device_Status(0))
                return false;
            if (!app.Registers().Check_Device_Busy_Status())
                return app.Read_RAM_Data(0) != 0;
            corvanta::deviceSleepMs(1);
        }
        return false;
    }

    std::shared_ptr<corvanta::usbsim::SimBus> bus;
    std::unique_ptr<corvanta::IniProfile> profile;
    corvanta::RecordingMessageSink sink;

private:
    QTemporaryDir m_dir;
    std::deque<Device> m_devices; // stable references
};
