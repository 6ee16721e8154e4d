#pragma once
#include <string>

namespace corvanta::io {
class ByteReader;
}

using BOOL = int;

// VCD files open as file devices: the device manager imports the file into a new file device's
// store, beside the devices already listed.

// Whether the name (the file's name without its folder) names a VCD file: longer than three
// characters and ending in ".vcd" in any letter case.
bool IsVcdFileName(const std::string& name);

// Adds a file device for the open VCD file named name (without its folder): its short name the
// first free "FILE<n>", its display name the file's name, its kernel-object prefix
// "TervalonAppSpecificVCD<device count>" (the device manager moves a prefix that is taken to the
// lowest free number), the file read from its current position. FALSE for a name that is not a
// VCD file's (nothing happens) and for a device that could not be made (the device manager has
// told the user).
BOOL OpenVcdAsFileDevice(const std::string& name, corvanta::io::ByteReader& file);
