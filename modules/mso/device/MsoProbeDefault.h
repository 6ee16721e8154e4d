#pragma once
#include "kit/LogicDisplayDefaults.h"
#include "kit/ScopeDefaults.h"
#include "kit/SignalLabel.h"
#include "text/ColorRef.h"

#include <cstdint>
#include <string>

namespace corvanta {
class Profile;
}

// The mixed-signal model's defaults: how its signals are drawn, which voltage bars are shown and
// the acquisition settings a new device starts from (the keys every oscilloscope model has are the
// kit's ScopeDefaults; memory numbers 0-10, trigger conditions 0-5 or 0xFF off). Every device of the model reads them
// from the same profile section, so they carry over from one run (and one device) to the next. Each field is stored
// under the profile key of its own name.
struct MsoProbeDefault : corvanta::ScopeDefaults, corvanta::LogicDisplayDefaults {
    static constexpr const char* Section = "MSO3700PROBEDEFAULT";

    // ---- display (the logic keys are the kit's LogicDisplayDefaults) ----
    int nDSOWaveTreeItemHeight = 220;
    corvanta::COLORREF rDSOWave_Line_Color = 0x0080FF;
    int nDSOWave_Pixel = 1;
    int nDSOImageIndex = 6;
    std::string sDSOName = "DSO ";
    double dDSOCH1_DCOffsetCursorRealVoltage = 0.0;
    double dDSOCH1_TriggerCursorRealVoltage = 0.0;
    double dDSOCH1_VolCursor1RealVoltage = 0.0;
    double dDSOCH1_VolCursor2RealVoltage = 0.0;

    // ---- acquisition ----
    int nSel_Trigger_Source = 1; // 0 logic pattern, 1 analog, 2 external
    int nDSOInputMode = 0;       // 0-2
    int nDSOProbe_Mux = 1;       // 0 x1 .. 3 x1000
    std::uint8_t ucEXT_ClockEdge_Set = 4;
    std::string sEXT_ClockPeriod = "10ns"; // a time text from 5 ns to 1 s
    int nLASampleRate = 25;                // 0-27
    int nVoltage_Per_DIV = 0;              // 0-10
    float fUserDefineVoltage_PODA = 1.5f;  // -6..6 V
    float fUserDefineVoltage_PODB = 1.5f;
    float fLATrigger_Voltage_Level_PODA = 1.5f; // -6..6 V
    float fLATrigger_Voltage_Level_PODB = 1.5f;

    // The record with every default (HeightWave_Pixel from the desktop pixel size the program
    // reported, ModuleHost::desktopPixelHimetric()).
    static MsoProbeDefault modelDefaults();

    // InitialThisDeviceSignalAndWave's reading (InitialDefaultSignalStruct): every key read with
    // its default. A value the model cannot use (an index outside its list, a real that is not a
    // finite number in its range, a clock period that is no time from 5 ns to 1 s, a row height
    // below 1, a negative width or image index) gives that key's default: the record always holds
    // values every table and division can take. Narrow fields take the low bits of the integer
    // read (65536 reads as 0), reals are read as atof reads them (letters read as 0). A null
    // profile gives the model defaults.
    static MsoProbeDefault read(const corvanta::Profile* profile);

    // WriteDefaultSetToProfile: every field under its key, the reals as "%f" texts. False when a
    // write failed or there is no profile.
    bool write(corvanta::Profile* profile) const;

    // Only the acquisition keys (the settings of a capture, the four cursor voltages and the
    // thresholds), for carrying a device's current settings over; the display keys stay.
    bool writeAcquisition(corvanta::Profile* profile) const;

    // The values new signal labels take from the record.
    SignalLabelDefaults signalLabelDefaults() const;

    // Replaces each value the model cannot use by its default (see read); true when none had to be.
    bool sanitize();

    bool operator==(const MsoProbeDefault&) const = default;
};
