#pragma once
#include "usb/UsbDeviceId.h"
#include "usb/sim/Instrument.h"

#include <cstdint>
#include <string>

// A device on the simulated bus that the tray monitor must pass over: the suite's logic analyzer
// or generator (the maker's vendor id) or another maker's device. It only needs an identity.
class OtherInstrument : public corvanta::usbsim::Instrument {
public:
    OtherInstrument(std::uint16_t vendorId, std::uint16_t productId, std::uint8_t serialLast = 1)
        : Instrument(identity(vendorId, productId, serialLast), 1) {}
    std::string modelName() const override { return "other"; }

protected:
    static Identity identity(std::uint16_t vendorId, std::uint16_t productId, std::uint8_t serialLast) {
        Identity id;
        id.vendorId = vendorId;
        id.productId = productId;
        id.serial = {9, 9, 9, 9, 9, 9, 9, serialLast};
        id.productString = "OTHER";
        return id;
    }
    void onFpgaPower(bool) override {}
    bool writeRegister(std::uint8_t, std::uint8_t) override { return false; }
    bool readRegister(std::uint8_t, std::uint8_t&) override { return false; }
    bool canSelect(std::uint8_t) const override { return false; }
    std::uint64_t bulkBytes(std::uint8_t) override { return 0; }
    void readBulk(std::uint8_t, std::uint64_t, std::uint8_t*, std::uint32_t) override {}
    bool setRelays(const std::uint8_t*, int) override { return false; }
    bool getRelay(std::uint8_t&) override { return false; }
    bool setConverter(int, bool, bool, bool, int) override { return false; }
};
