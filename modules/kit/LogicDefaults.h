#pragma once
#include "LogicDisplayDefaults.h"
#include "SignalLabel.h"
#include "text/ColorRef.h"

#include <cstdint>
#include <string>

namespace corvanta {

class Profile;

// The model defaults of the logic-analyzer family (the logic analyzer's "TIKOLAPROBEDEFAULT", the
// generator's "FG6040PROBEDEFAULT"): how the device's bus and channels are drawn (the display keys
// and the background) and the acquisition settings a new device starts from. Each field is kept under the profile key
// of its own name; the time/frequency mode's key is spelled by the model. Each model's defaults derive from it and add
// their own keys. Every device of a model reads them from the same section.
struct LogicDefaults : LogicDisplayDefaults {
    COLORREF Wave_BK_Color = 0;

    // ---- acquisition ----
    int bTime_FrequenceModeSel = 0;
    std::uint16_t usMemory_Size_Number = 0; // 0..10
    int nTriggerBar_Percent = 50;           // 0..100; more counts as 100
    int nSel_Trigger_Source = 0;            // 0 the channels, 1 the external input
    std::uint8_t ucEXT_Trigger_Set = 3;     // LATriggerState 0..5
    std::uint16_t usTrigger_Count = 1;      // 1..65535
    int nDSORunType = 0;                    // 0 auto, 1 normal, 2 single
    int bEnable_TriggerOut = 0;
    int nTriggerOutSignalSEL = 0;          // 0..1
    int nExt_ButtonFunSEL = 1;             // 0..2
    std::uint8_t ucEXT_ClockEdge_Set = 4;  // 3 rising, 4 falling
    std::string sEXT_ClockPeriod = "10ns"; // a time from 5 ns to 1 s
    float fUserDefineVoltage_PODA = 5.0f;  // 1.2..5.0 V
    float fLATrigger_Voltage_Level_PODA = 5.0f;

    // The record with every default (HeightWave_Pixel from the desktop pixel size the program
    // reported, ModuleHost::desktopPixelHimetric()).
    static LogicDefaults familyDefaults();

    // Reads every key of the family from the section (timeModeKey: the model's spelling of the
    // time/frequency mode's key), each with def's value when missing. The reals are read as atof
    // reads them (a text that is no number reads 0).
    void readLogicKeys(const Profile* profile, const char* section, const char* timeModeKey, const LogicDefaults& def);
    // Writes every key of the family, the reals as "%f" texts; false when a write failed or there is
    // no profile.
    bool writeLogicKeys(Profile* profile, const char* section, const char* timeModeKey) const;
    // Replaces each value the family cannot use by def's (the display keys', an index outside its
    // list, a switch neither 0 nor 1, a clock period that is no time from 5 ns to 1 s, a voltage that
    // is no number from 1.2 to 5.0, a trigger count 0, a negative percentage); true when none had to
    // be.
    bool sanitizeLogicKeys(const LogicDefaults& def);

    // The values new signal labels take from the record.
    SignalLabelDefaults signalLabelDefaults() const;

    bool operator==(const LogicDefaults&) const = default;
};

} // namespace corvanta
