#pragma once
#include <string>
#include <vector>

struct SharedMemControlHandle;

// Names of a device's kernel objects: a prefix made of a type word and a number, followed by a
// suffix. Two listed devices must never share a prefix, or they would share their store.
namespace corvanta::DeviceNames {

// Type words of the prefixes ("TervalonAppSpecificMSO" + number, ...).
inline constexpr const char* MsoPrefix = "TervalonAppSpecificMSO";
inline constexpr const char* DsoPrefix = "TervalonAppSpecificDSO";
inline constexpr const char* LaPrefix = "TervalonAppSpecificTikoLA";
inline constexpr const char* FgPrefix = "TervalonAppSpecificFG6040";
inline constexpr const char* FilePrefix = "TervalonAppSpecificFile"; // file devices re-created from a document
inline constexpr const char* VcdPrefix = "TervalonAppSpecificVCD";   // VCD files opened by the main program

// Suffixes of the objects.
inline constexpr const char* FreeSuffix = "Free";                   // mutex over the signal labels
inline constexpr const char* ExecSuffix = "Exec";                   // auto-reset event: the store token
inline constexpr const char* DoneSuffix = "Done";                   // auto-reset event: reader finished
inline constexpr const char* SharedMemSuffix = "SharedMem";         // the store mapping
inline constexpr const char* SharedSaveMemSuffix = "SharedSaveMem"; // the snapshot mapping

// typeWord followed by the decimal number (what "%d" made of it).
std::string makePrefix(const std::string& typeWord, int number);

// The prefix with the lowest number >= 0 that no device of the list uses; a device's own prefix
// counts as used (null entries are skipped). The prefix is also skipped while kernel objects of
// its name are still alive elsewhere in the process, so a new device never opens objects that
// another holder still uses.
std::string uniquePrefix(const std::string& typeWord, const std::vector<SharedMemControlHandle*>& devices);

// prefix + suffix.
inline std::string objectName(const std::string& prefix, const char* suffix) {
    return prefix + suffix;
}

} // namespace corvanta::DeviceNames
