#pragma once
#include "store/UsbDeviceAllId.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDeviceModuleApp;

// One kind of device module as the device manager sees it: the device type it serves, the words
// and formats of a new device's names, its language bundle, the USB ids it is searched by and how
// its module object is made. The device manager reaches every module only through this record and
// the module interface CDeviceModuleApp, so a module plugs in by registering its kind
// (ModuleKindTable) without a change to the device manager.
struct DeviceModuleKind {
    int type = 0; // a DeviceType code; one kind per type

    // An instrument on the bus (found, re-found, run, stopped, suspended, given a control bar and
    // a connect status). The file device is not one.
    bool instrument = false;
    // A scope: voltage cursors, measurement results, spectrum input, analog conversions, the
    // settings check and the current settings saved to the profile on removal.
    bool scope = false;
    // A scope with a single analog channel: asked about channel 0 whatever channel the caller names.
    bool singleAnalogChannel = false;

    std::string sketchWord;        // short names: the word and a number ("MSO" -> MSO0)
    std::string showNameFormat;    // display name of an instrument: "%X" takes the next serial byte
    std::string prefixWord;        // kernel-object prefix without its number
    std::string bundleBase;        // language bundle: base name ("MSO37128")
    bool bundlePerLanguage = true; // "<base>_CHT/_CHS/_ENU"; false: "<base>" in every language

    std::uint16_t vendorId = 0; // the ids the instruments of this kind are searched by
    std::uint16_t productId = 0;

    // Makes a new module object; null when it cannot.
    std::function<std::unique_ptr<CDeviceModuleApp>()> create;

    // The search for new instruments. Empty: a temporary module object's Find_This_Device.
    using Finder =
        std::function<int(std::uint16_t vendorId, std::uint16_t productId, int eepromIndex,
                          std::vector<USB_DEVICE_ALL_ID>& found, const std::vector<const USB_DEVICE_ALL_ID*>& known)>;
    Finder find;

    // The bundle's name in a language (index 0 Traditional Chinese, 2 Simplified Chinese, any other
    // English).
    std::string bundleName(int languageIndex) const;
};

namespace corvanta {

// The display name of an instrument: the format with each "%X" replaced by the next of the first
// seven serial bytes as upper-case hexadecimal without leading zeros ("%%" gives "%"). Only these
// two are read; any other '%' is copied as it stands, so a format can never read past the serial.
std::string formatSerialName(const std::string& format, const std::uint8_t (&serial)[8]);

} // namespace corvanta
