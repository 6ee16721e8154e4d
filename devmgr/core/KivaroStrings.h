#pragma once
#include <string>

// The device manager's own texts: the ids in its language bundle ("Kivaro_ENU", ...) and the
// English text used when the bundle or the id is missing.
namespace KivaroStrings {

inline constexpr const char* BundleBase = "Kivaro";

// Column titles of the status page.
inline constexpr unsigned int IdsColumnName = 1;
inline constexpr unsigned int IdsColumnSketch = 2;
inline constexpr unsigned int IdsColumnStatus = 3;
inline constexpr unsigned int IdsColumnWork = 4;
// Ids 5 to 15 and 19: the status texts (store/DeviceCodes.h).
inline constexpr unsigned int IdsNoCompatibleDevice = 16;
inline constexpr unsigned int IdsMessage = 17;
inline constexpr unsigned int IdsBarTitle = 18;
// Why a device could not be added or opened ("%1" the device or bundle, "%2" the device).
inline constexpr unsigned int IdsBundleMissing = 20;
inline constexpr unsigned int IdsStoreFailed = 21;
inline constexpr unsigned int IdsObjectsFailed = 22;
inline constexpr unsigned int IdsModuleMissing = 23;
inline constexpr unsigned int IdsFileUnreadable = 24;
// A device's signal list held by another part of the program ("%1" the device).
inline constexpr unsigned int IdsSignalsLocked = 25;
inline constexpr unsigned int IdsSignalsStillRead = 26;

inline constexpr const char* NoCompatibleDevice = "No Compatible Device";
inline constexpr const char* Message = "Message";
inline constexpr const char* BundleMissing =
    "The language file \"%1\" of the device \"%2\" could not be loaded. The device was not added.";
inline constexpr const char* StoreFailed =
    "The capture memory of the device \"%1\" could not be created. The device was not added.";
inline constexpr const char* ObjectsFailed =
    "The synchronisation objects of the device \"%1\" could not be created. The device was not added.";
inline constexpr const char* ModuleMissing =
    "The device \"%1\" is of a kind this program cannot show. The device was not added.";
inline constexpr const char* FileUnreadable = "The file \"%1\" could not be read. No device was added.";
inline constexpr const char* SignalsLocked = "The signals of the device \"%1\" could not be set up: another part of "
                                             "the program kept them locked. The device was not added.";
inline constexpr const char* SignalsStillRead =
    "The device \"%1\" was removed, but another part of the program still reads its signals. Its memory is "
    "released once that has finished.";

// The text with "%1" and "%2" replaced by the arguments (each taken as it stands, never read as a
// format); other '%' characters stay.
std::string format(const std::string& text, const std::string& arg1, const std::string& arg2 = {});

} // namespace KivaroStrings
