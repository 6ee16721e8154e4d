#pragma once
// One oscilloscope model on a bus of its own with a virtual clock, reached through a transport
// and opened by the model's host.
#include "usb/Cablor.h"
#include "usb/sim/Signal.h"
#include "usb/sim/SimBus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

template <class Model, class Host> class ScopeTestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        bus = corvanta::usbsim::SimBus::makeVirtual();
        corvanta::usbsim::SimBus::setCurrent(bus);
        instrument = Model::create(*bus);
        bus->plug(instrument);
        usb = corvanta::makeTransport();
        host = std::make_unique<Host>(*usb);
        ASSERT_TRUE(host->open(instrument->usbId()));
    }
    void TearDown() override { corvanta::usbsim::SimBus::setCurrent(nullptr); }

    // One capture: arm, wait until it is done, read `words` words of memory.
    template <class Settings> std::vector<std::uint8_t> capture(const Settings& s, std::int64_t words) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(host->arm(s));
        EXPECT_GT(host->waitDone(), 0) << "the capture did not finish";
        EXPECT_TRUE(host->readOut(bytes, words));
        return bytes;
    }

    // A burst of five pulses (1 V, -1 V between them) 10, 20, 30, 40 and 50 samples of `step`
    // seconds wide, 100 samples apart, beginning 50 ms from now: well after a capture armed now.
    corvanta::usbsim::Signal pulseBurst(double step) const {
        const double burst = static_cast<double>(bus->clock().nowNs()) * 1e-9 + 0.05;
        return corvanta::usbsim::Signal::custom([=](double t) {
            double x = (t - burst) / step;
            for (int i = 0; i < 5; ++i)
                if (x >= 100.0 * i + 0.5 && x < 100.0 * i + 0.5 + 10.0 * (i + 1))
                    return 1.0;
            return -1.0;
        });
    }

    // The hardware trigger time as the host reads it: the taps of the thermometer code in 35-37
    // and the count of 10 ns periods in 39-41.
    struct TriggerTime {
        int taps = 0;
        std::uint32_t coarse = 0;
    };
    // A failed read is fatal: call it inside ASSERT_NO_FATAL_FAILURE.
    void readTriggerTime(TriggerTime& out) {
        unsigned char r[6];
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(usb->ReadEPPByte(static_cast<unsigned char>(35 + i), &r[i]));
            ASSERT_TRUE(usb->ReadEPPByte(static_cast<unsigned char>(39 + i), &r[3 + i]));
        }
        std::uint32_t fine = r[0] | r[1] << 8 | r[2] << 16;
        out.taps = 0;
        while (out.taps < 24 && (fine >> out.taps & 1))
            ++out.taps;
        out.coarse = r[3] | r[4] << 8 | r[5] << 16;
    }

    // The frequency counter's reading in Hz (registers 48-50, the value times its range); state
    // gets register 48.
    int counterHz(int* state = nullptr) {
        unsigned char r48 = 0, lo = 0, hi = 0;
        EXPECT_TRUE(usb->ReadEPPByte(48, &r48) && usb->ReadEPPByte(49, &lo) && usb->ReadEPPByte(50, &hi));
        if (state)
            *state = r48;
        static const int scale[4] = {1, 10, 100, 1000};
        return (hi * 256 + lo) * scale[(r48 >> 2) & 3];
    }

    // The slope of the least-squares line through the values of samples first .. last.
    template <class Value> static double slopeOver(std::int64_t first, std::int64_t last, Value&& value) {
        double n = 0, sk = 0, sv = 0, skk = 0, skv = 0;
        for (std::int64_t k = first; k <= last; ++k) {
            const double v = value(k);
            n += 1;
            sk += k;
            sv += v;
            skk += static_cast<double>(k) * k;
            skv += k * v;
        }
        return (n * skv - sk * sv) / (n * skk - sk * sk);
    }

    std::shared_ptr<corvanta::usbsim::SimBus> bus;
    std::shared_ptr<Model> instrument;
    std::unique_ptr<CCablor> usb;
    std::unique_ptr<Host> host;
};
