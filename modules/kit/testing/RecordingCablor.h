/*
 * Forwards every transport call unchanged to the inner transport and returns that transport's
 * result. Only register writes, relay settings and converter settings are turned into log lines,
 * and each is logged before it is passed on. A failed write is therefore still in the log. The log
 * is guarded by a mutex, so the device's threads can record while a test reads it. writes() hands
 * out a copy, and writesOf() parses those copied lines back into the values of one register.
 */
#pragma once
#include "usb/Cablor.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A transport that passes every call to another one and writes down each call that changes the
// instrument (register, relay and converter writes) as one text line, in order. The register
// logs of the device modules' tests are these lines.
class RecordingCablor : public CCablor {
public:
    // The inner transport is owned from here on, and every override calls through it, so it must
    // be set.
    explicit RecordingCablor(std::unique_ptr<CCablor> inner) : m_inner(std::move(inner)) {}

    // Returns a copy taken under the lock, so the caller can walk it while recording goes on.
    std::vector<std::string> writes() const {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    // Lets a test compare only the writes made after a given step.
    void clearWrites() {
        std::lock_guard lock(m_mutex);
        m_writes.clear();
    }
    // The writes of one register, in order.
    std::vector<int> writesOf(int reg) const {
        // Lines of other kinds start with another word and never match both fields. For example,
        // "write 12 0x3f" read for register 12 gives 63.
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
        // The register is printed in decimal and the value as two hex digits: register 5 with
        // value 10 gives "write 5 0x0a". writesOf() parses this form.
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
    // The mixed-signal instrument sets its relays with one byte, the oscilloscope with a chain of
    // three: each form has its own line.
    int Set_OSCO_Relay(unsigned char relays) override {
        char line[32];
        // The one-byte form and the three-byte form print different numbers of fields, so the logs
        // tell them apart.
        std::snprintf(line, sizeof line, "relay 0x%02x", relays);
        record(line);
        return m_inner->Set_OSCO_Relay(relays);
    }
    int Set_OSCO_Relay(unsigned char a, unsigned char b, unsigned char c) override {
        char line[48];
        std::snprintf(line, sizeof line, "relay 0x%02x 0x%02x 0x%02x", a, b, c);
        record(line);
        return m_inner->Set_OSCO_Relay(a, b, c);
    }
    int Get_OSCO_Relay(unsigned char* relays) override { return m_inner->Get_OSCO_Relay(relays); }
    int Set_DA_I2C_Data(unsigned char mask, int sleep, int reset, int load, int value) override {
        char line[96];
        // The mask is printed in decimal, and the four settings are printed in the order the call
        // receives them.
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
    // Together with clearWrites(), the only place the log changes, always under the lock.
    void record(const std::string& line) {
        std::lock_guard lock(m_mutex);
        m_writes.push_back(line);
    }

    std::unique_ptr<CCablor> m_inner;
    // Mutable so that the const writes() can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_writes;
};
