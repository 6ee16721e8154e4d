/*
 * Stands in for the device manager for the settings-text pages: each getter answers from a public
 * field the test fills, and each setter or check records its device and text, then returns a
 * result the test has set.
 */
#pragma once
// Devices as the device manager shows them to the "Property Setup" page: a settings text each, and
// a record of every text given back.
#include "shell/SettingsTextDevices.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class TextDevices : public corvanta::shell::SettingsTextDevices {
public:
    // The count follows the size of selected, not defaults.
    int deviceCount() const override { return static_cast<int>(selected.size()); }
    // Using operator[] adds an empty text for a device the test never filled.
    std::string defaultSet(int device) override { return defaults[device]; }
    int applyDefaultSet(int device, const std::string& text) override {
        applied.push_back({device, text});
        return applyResult;
    }
    int checkDefaultSet(int device, const std::string& text, std::string& answer) override {
        checked.push_back({device, text});
        answer = checkAnswer;
        return checkResult;
    }
    std::string selectedSet(int pane, int device) override {
        // Each get and each apply of a selected set appends its pane, so panes keeps the order of
        // the calls.
        panes.push_back(pane);
        return selected[device];
    }
    int applySelectedSet(int pane, int device, const std::string& text) override {
        panes.push_back(pane);
        // applied is shared with applyDefaultSet, so both kinds of apply show up in one list in
        // the order they came.
        applied.push_back({device, text});
        // A device past the end of selectedResults gets 0.
        return device < static_cast<int>(selectedResults.size()) ? selectedResults[device] : 0;
    }

    std::map<int, std::string> defaults;
    std::vector<std::string> selected;
    std::vector<int> selectedResults;
    int applyResult = 0;
    int checkResult = 0;
    std::string checkAnswer;
    std::vector<std::pair<int, std::string>> applied;
    std::vector<std::pair<int, std::string>> checked;
    std::vector<int> panes;
};
