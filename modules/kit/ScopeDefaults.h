#pragma once
#include "text/ColorRef.h"

#include <cstdint>

namespace corvanta {

class Profile;

// The keys that the profile defaults of every oscilloscope model have alike: how the voltage cursors
// start, whether the settings of a device carry over to the next, and the acquisition, trigger and
// display settings a new device starts from. Each model's defaults record derives from it and adds
// its own keys; each model allows its own ranges of values, so each model sanitizes them.
struct ScopeDefaults {
    COLORREF Wave_BK_Color = 0;
    int bProbeName_Sketch = 1;
    int bExitApplytoDefault = 1;
    int bDCOffsetCatenaTriggerBar = 1;
    int bShowDCOffserBar = 1;
    int bShowTriggerVoltageBar = 1;
    int bShowVoltageBar1 = 1;
    int bShowVoltageBar2 = 1;
    int bTime_FrequenceModeSel = 1;
    int nTime_Per_DIV_Index = 27;           // 0 (5 s) .. 27 (5 ns)
    std::uint16_t usMemory_Size_Number = 0; // the model's memory depths
    float fTriggerBar_Percent = 50.0f;      // 0-100
    std::uint8_t ucOSCO_Trigger_Set = 0;    // the model's trigger conditions
    std::uint8_t ucEXT_Trigger_Set = 3;
    std::uint16_t usTrigger_Count = 1; // 1-65535
    int nDSORunType = 0;               // 0 auto, 1 normal, 2 single
    int nDSOPersistModeShowWave = 1;   // 0-2
    int bDSONyquist = 0;
    int nDSODrawLineMode = 0; // 0-1
    int bEnable_TriggerOut = 0;
    int nTriggerOutSignalSEL = 0; // 0-1
    int nExt_ButtonFunSEL = 1;    // 0 none, 1 run/stop, 2 force trigger

    // Reads every key of the section with def's value as its default.
    void readScopeKeys(const Profile* profile, const char* section, const ScopeDefaults& def);
    // Writes the display keys (cursors, carry-over) and the acquisition keys; false when a write
    // failed or there is no profile.
    bool writeScopeDisplayKeys(Profile* profile, const char* section) const;
    bool writeScopeAcquisitionKeys(Profile* profile, const char* section) const;
    // Replaces each value outside the range every model takes by def's; true when none had to be.
    // The model-dependent ones (memory depth, trigger conditions) are the model's to check.
    bool sanitizeScopeKeys(const ScopeDefaults& def);

    bool operator==(const ScopeDefaults&) const = default;
};

} // namespace corvanta
