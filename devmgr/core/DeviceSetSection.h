#pragma once
#include "kit/SectionLosses.h"
#include "store/UsbDeviceAllId.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvanta::io {
class ByteReader;
class ByteWriter;
} // namespace corvanta::io

// The device-set section of a project document and the devices' own sections after it: which
// devices were listed when the document was saved, and each device's settings and capture.
//
//     "#HDEVICE" LF, int32 count, "{" LF, per device in list order: "{" LF, "#NAME" LF the display
//     name and a zero byte, "#SID" LF int32 type, "#IID" LF int32 list index, "#U_VID" LF and
//     "#U_PID" LF uint16 each, "#U_SID" LF 8 serial bytes, "#U_EEP" LF int32 EEPROM index, "}" LF;
//     then "}" LF; then one section per device, in list order, written by its module.
//
// The sections are paired with the devices by their order alone. Opening reads the whole
// device-set section first (ReadDeviceSetSection) without touching the device list, so a
// document whose section is damaged changes nothing; only then are the devices re-created and
// each fills itself from its own section.

// One device as the section records it.
struct DeviceSetEntry {
    std::string name; // display name
    int type = 0;     // DeviceType code
    int index = 0;    // list index when saved (not used when reading)
    USB_DEVICE_ALL_ID id{};
    bool nameLost = false; // the name's bytes were damaged and none could be read
    bool identityLost = false; // its serial number or EEPROM index was damaged and not read (kept 0)
};

struct DeviceSetSection {
    bool complete = false; // "#HDEVICE" and the section's closing line were read
    std::vector<DeviceSetEntry> entries;
};

// What became of one device of a document.
struct DeviceLoadOutcome {
    enum Status {
        Loaded,      // re-created and filled from its section
        NothingRead, // re-created; nothing of its section could be loaded (defaults shown)
        Partial,     // re-created; its section ended early: what was read is shown
        OtherType,   // re-created empty: its section belongs to another device type
        NotCreated,  // not re-created (a type unknown to this build, or it could not be built)
        Missing,     // re-created empty: the document ends before its section
        Empty,       // re-created with its defaults: its section holds nothing, though its module
                     // always writes one (a file saved while the device's store could not be had)
        Damaged,     // re-created; its section is damaged (bytes changed, lost or added): what was
                     // read before the damage is shown, and the next device's section was found
    };
    std::string name;
    int type = 0;
    Status status = Loaded;
    std::int64_t rejectedValues = 0; // values of its section that failed their checks (not taken)
    bool captureCut = false;         // its capture held more than the store: kept up to what fits
    std::int64_t skippedLabels = 0;  // signals beyond what a device carries: not read
    std::int64_t sharedSources = 0;  // signals on a source another of its signals has
    std::int64_t disorderedRecords = 0; // capture records with a source id out of order or unknown
    bool cutByDamage = false;        // its capture ends early, at cutAfter: a time ran backwards there
    std::int64_t cutAfter = 0;
    std::int64_t lostRecords = 0;    // with cutByDamage: the records lost after cutAfter

    // What damage cost, record by record and label by label.
    corvanta::SectionLosses losses;

    // Its entry in the device-set section was damaged, and its other fields decided: damagedType is
    // the type the entry gave (the device's type was taken from its ids and section; 0 when not);
    // with idsTaken its vendor or product id was taken from its type.
    int damagedType = 0;
    bool typeTaken = false; // its type was lost or named another kind: it was taken from its ids and section
    bool idsTaken = false;
    // Its name in the device-set section was damaged and could not be read: the device is named by
    // its kind and its place in the list.
    bool nameLost = false;
    // Its serial number or EEPROM index in the device-set section was damaged and could not be read:
    // it is 0, and saved so.
    bool identityLost = false;

    // Whether the user must hear of this device.
    bool hasProblems() const {
        return status != Loaded || rejectedValues > 0 || captureCut || skippedLabels > 0 || sharedSources > 0 ||
               disorderedRecords > 0 || cutByDamage || losses.any() || typeTaken || idsTaken || nameLost ||
               identityLost;
    }
};

struct DeviceSectionsReport {
    std::vector<DeviceLoadOutcome> devices; // one per entry of the device-set section, in order
    bool truncated = false;                 // the document ended inside or before a device's section
};

// SaveAllDeviceToFile: the device-set section of the listed devices, then each device's own
// section. A device whose module keeps no section gets an empty one, so the sections stay paired.
// 1 when everything was written. 0 when the file failed (the writer's error says why; no device
// is named), or when a module that keeps a section could not write it (its store could not be had
// in time): then unsavedDevice (when given) names that device. Either way the document must not
// be kept.
int SaveAllDeviceToFile(corvanta::io::ByteWriter& file, std::string* unsavedDevice = nullptr);

// Reads the device-set section from the file's position into out; nothing is created. Each entry
// starts from nothing (type 0, "not read", a cleared identity): a field its bytes do not give is
// never taken from the entry before. A name is cut at a line feed. A tag line with a damaged byte
// is told by its place in the entry's layout, or by the entry's later tag its bytes ran into, and
// costs its own value alone: a name is the text before the next tag, up to its zero byte or the
// damaged byte in its place. True when the section was read to its end.
bool ReadDeviceSetSection(corvanta::io::ByteReader& file, DeviceSetSection& out);

// Re-creates one recorded device and appends it to the list (ReadFileToAddDevice); always 1.
int ReadFileToAddDevice(const std::string& showName, int type, const USB_DEVICE_ALL_ID& id);

// Re-creates the devices of the section (appended to the list in order) and lets each read its
// own section from the file's position. An entry whose type and ids disagree, or whose type names
// no kind, is settled by its other fields and its section first (a damaged byte of its type or ids
// costs no more than itself), and the outcome tells what was taken. A device that cannot be re-created, or whose section
// belongs to another type, has its section read over, so every later device still meets its own.
// Each section ends where the next one begins (found by its first bytes, findDeviceSectionStarts;
// a head damaged past finding is looked for where the section before stopped): a section that is
// damaged inside, or read to another place, is reported Damaged and the next device still reads its
// own section whole. "Missing" (the file ends before the section) only where too few bytes are left.
DeviceSectionsReport ReadDevicesFromFile(corvanta::io::ByteReader& file, const DeviceSetSection& section);

// ReadAllDeviceHeader: the device-set section and the devices re-created, their sections not read
// (a damaged entry is settled as ReadDevicesFromFile settles it, its section looked at, not loaded).
int ReadAllDeviceHeader(corvanta::io::ByteReader& file);
// ReadAllDeviceFromFile: ReadDeviceSetSection, then ReadDevicesFromFile.
DeviceSectionsReport ReadAllDeviceFromFile(corvanta::io::ByteReader& file);
