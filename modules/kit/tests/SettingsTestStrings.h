/*
 * A lookup table of language strings for the settings tests, built as a SettingsStrings around a
 * lambda. The caller's extra entries are merged into a fixed base map, replacing base texts with
 * the same id. The lambda then answers each id from its own copy of that map, and returns false
 * for an id it does not hold.
 */
#pragma once
// A small string table standing in for a device's language strings in the kit's settings-text tests.
#include "kit/SettingsStrings.h"

#include <map>
#include <string>

inline corvanta::SettingsStrings testSettingsStrings(std::map<unsigned int, std::string> extra = {}) {
    // The base entries give the choice words and the message prefixes the checks tests compare
    // against, such as 1186 "Number range: " and 1185 "Time range: ".
    std::map<unsigned int, std::string> table = {
        {1093, "Digital"},
        {1094, "Analog"},
        {1095, "Binary"},
        {1096, "Hex"},
        {1097, "Decimal"},
        {1098, "ASCII"},
        {1104, "Logic"},
        {1105, "Analog In"},
        {1106, "External"},
        {1157, "Yes"},
        {1158, "No"},
        {1160, "On"},
        {1161, "Off"},
        {1165, "GND"},
        {1166, "DC"},
        {1167, "AC"},
        {1169, "Auto"},
        {1170, "Normal"},
        {1171, "Single"},
        {1173, "Infinite"},
        {1175, "Lines"},
        {1176, "Dots"},
        {1178, "Trigger"},
        {1179, "1KHz"},
        {1181, "None"},
        {1182, "Run/Stop"},
        {1183, "Force"},
        {1185, "Time range: "},
        {1186, "Number range: "},
        {1187, "A name cannot hold \",\" or \"//\"."},
    };
    // Assigning through operator[] lets an extra id replace a base text, not only add a new one.
    for (auto& [id, text] : extra)
        table[id] = text;
    // The map is captured by value, so the returned lookup still works after this function's local
    // table is gone.
    return corvanta::SettingsStrings([table](unsigned int id, std::string& text) {
        const auto it = table.find(id);
        // An unknown id reports failure and leaves the caller's text as it was.
        if (it == table.end())
            return false;
        text = it->second;
        return true;
    });
}
