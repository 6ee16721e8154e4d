#pragma once
#include "kit/ScopeDefaults.h"
#include "kit/SignalLabel.h"
#include "text/ColorRef.h"

#include <cstdint>
#include <string>

namespace corvanta {
class Profile;
}

// One channel's group of the oscilloscope defaults (the profile keys carry "CH1" or "CH2").
struct DSOChannelDefault {
    std::string sDSOCHnName;
    int nDSOCHnWaveTreeItemHeight = 220;
    corvanta::COLORREF rDSOCHnWave_Line_Color = 0;
    int nDSOCHnWave_Pixel = 1;
    int nDSOCHnImageIndex = 6;
    int nDSOCHnInputMode = 0;       // 0 GND, 1 DC, 2 AC
    int nDSOCHnProbe_Mux = 1;       // 0 x1 .. 3 x1000
    int nDSOCHnVoltage_Per_DIV = 0; // 0 (5 V) .. 10 (2 mV)
    double dDSOCHn_DCOffsetCursorRealVoltage = 0.0;
    double dDSOCHn_TriggerCursorRealVoltage = 0.0;
    double dDSOCHn_VolCursor1RealVoltage = 0.0;
    double dDSOCHn_VolCursor2RealVoltage = 0.0;

    bool operator==(const DSOChannelDefault&) const = default;
};

// The oscilloscope model's defaults: how its two channels look, how its voltage cursors start and
// the acquisition, trigger and display settings a new device starts from (the keys every
// oscilloscope model has are the kit's ScopeDefaults; memory depth 0 (2K) .. 6 (128K)). All oscilloscopes share
// the one profile section; each device object holds its own copy.
struct DSODefaultSet_Struct : corvanta::ScopeDefaults {
    static constexpr const char* Section = "DSO5300PROBEDEFAULT";

    corvanta::COLORREF Wave_SEL_Color = 3289650;
    int nSel_Trigger_Source = 0; // 0 CH1, 1 CH2, 2 external input
    DSOChannelDefault CH[2];     // CH1, CH2
    int nSampleRate = 24;
    int nDSO_BW_Limit = 0;
    int nPulseWidthCompareType = 0;
    std::string sPulseWidthTimeValue1 = "10ns";
    std::string sPulseWidthTimeValue2 = "10ns";

    // The record with every default.
    static DSODefaultSet_Struct modelDefaults();

    // InitialDefaultSignalStruct's reading: every key with its default. A value the device cannot
    // use (an index outside its list, a percentage outside 0..100, a level that is no finite number,
    // a row height outside 1..MaxRowHeight, a width outside 0..MaxPenWidth or an image index outside
    // 0..MaxImageIndex, a pulse time that is no time text) is
    // replaced by that key's default, so every table lookup and division stays in range. A null
    // profile gives the model defaults.
    static DSODefaultSet_Struct read(const corvanta::Profile* profile);

    // WriteDefaultSetToProfile: all 53 keys, the reals as "%f" texts. False when a write failed or
    // there is no profile.
    bool write(corvanta::Profile* profile) const;
    // The 44 keys a removed device carries over (all but the colours, the name and exit flags, the
    // offset link and the four show flags, which change only through an edited default set).
    bool writeAcquisition(corvanta::Profile* profile) const;

    // Replaces each unusable value by its default; true when none had to be.
    bool sanitize();

    // What new signal labels of a channel take from the record.
    SignalLabelDefaults signalLabelDefaults(int channel) const;

    bool operator==(const DSODefaultSet_Struct&) const = default;
};
