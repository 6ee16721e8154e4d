/*
 * Appends bus labels and their bit labels to a control handle's signal list through AddBus and
 * AddSignalUnderBus. Each bit is named from its base name, an infix and its number. Each bus is
 * added before its bits, and bits go from the highest number down. If any label cannot be made,
 * the build stops with null, and labels already added are not removed.
 */
#include "MixedSignalSet.h"

#include "SignalList.h"

#include <charconv>

namespace corvanta {
namespace {

std::string bitName(const std::string& base, const char* infix, int n) {
    char digits[12];
    // Twelve chars hold any 32-bit int with its sign. If the conversion fails, the number part
    // stays empty, so ("LA", "_A", 8) gives "LA_A8".
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    return base + infix + std::string(digits, ec == std::errc() ? end : digits);
}

} // namespace

SignalLabel* addMixedSignalSet(SharedMemControlHandle* handle, const SignalLabelDefaults& d, const std::string& laName,
                               const std::string& dsoName) {
    SignalLabel* podA = AddBus(handle, 1, 0, d.nLABusImageIndex, laName + "POD A", d);
    // Each bus is only tried when the one before it was made, so a failure at any bus reaches the
    // null return below.
    SignalLabel* podB = podA ? AddBus(handle, 1, 0, d.nLABusImageIndex, laName + "POD B", d) : nullptr;
    SignalLabel* analog = podB ? AddBus(handle, 2, 1, d.nDSOImageIndex, dsoName, d) : nullptr;
    if (!analog)
        return nullptr;
    analog->BusColor = d.rDSOWave_Line_Color;
    analog->BusPenWidth = d.nDSOWave_Pixel;
    ReSetAllSignalLabelPen_Brush(analog);
    analog->ClassIndex = 0;

    for (int n = 8; n >= 0; --n)
        if (!AddSignalUnderBus(handle, 1, 0, d.nLAChannelImageIndex, podA, n, bitName(laName, "_A", n), n, d))
            return nullptr;
    for (int n = 8; n >= 0; --n)
        if (!AddSignalUnderBus(handle, 1, 0, d.nLAChannelImageIndex, podB, n, bitName(laName, "_B", n), 9 + n, d))
            return nullptr;
    // The analog bus's bits take sources 18..27, after pod A's 0..8 and pod B's 9..17.
    for (int n = 9; n >= 0; --n)
        if (!AddSignalUnderBus(handle, 1, 1, 1, analog, n, bitName(dsoName, "_Bit", n), 18 + n, d))
            return nullptr;
    return analog;
}

SignalLabel* addLogicPodSet(SharedMemControlHandle* handle, const SignalLabelDefaults& d, const std::string& laName,
                            int channels) {
    SignalLabel* pod = AddBus(handle, 1, 0, d.nLABusImageIndex, laName + "POD A", d);
    if (!pod)
        return nullptr;
    // A channel count of zero or less adds no bits and still returns the bus.
    for (int n = channels - 1; n >= 0; --n)
        if (!AddSignalUnderBus(handle, 1, 0, d.nLAChannelImageIndex, pod, n, bitName(laName, "_A", n), n, d))
            return nullptr;
    return pod;
}

} // namespace corvanta
