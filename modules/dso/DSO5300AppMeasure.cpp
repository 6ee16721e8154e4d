// Voltage scales, the soft amplifier, the automatic measurements and the spectrum input.
#include "DSO5300App.h"
#include "SamplePasses.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/ModuleScales.h"
#include "kit/VoltageCursorData.h"

#include <algorithm>
#include <cmath>

namespace {

// Converts between 8-bit converter codes, converter volts, 12-bit offset DAC codes and real volts,
// and keeps each channel's soft amplifier. OSCO_Value_AutoCal passes the channel's current scale
// to measure, which fills the channel's AutoCalResultStatus and feeds the spectrum block through
// spectrumInput or spectrumOf. When the block is the channel's own sample buffer, the block's
// conversion is only marked pending, to be done later by fillSpectrumBlock. CalRisingTime and
// CalFallingTime use the TopCode and BaseCode thresholds that measure leaves, so they must run
// after it.
void setValue(AutoCalValue& v, double value, int valid) {
    v.Value = value;
    v.Valid = valid;
}

} // namespace

namespace passes = corvanta::dsopasses;

// ---- Scales -----------------------------------------------------------------------------------------

double CDSO5300App::IntToAD_Voltage(unsigned code) {
    // Code 0 gives −0.5 V, 128 gives 0 and 255 gives about 0.496.
    return static_cast<double>(code) / 256.0 - 0.5;
}

int CDSO5300App::AD_VoltageToInt(double volts) {
    // The inverse of IntToAD_Voltage: 0.25 gives 128 − trunc(−64) = 192, and −0.25 gives 64.
    return 128 - static_cast<int>(std::trunc(-256.0 * volts));
}

int CDSO5300App::DSO_DCOffsetVoltageToInt(double volts) {
    // 4096 × 0.4 is 4096 / 2.5, so −1.25 gives code 0 and 0 V gives 2048.
    return static_cast<int>(std::trunc((volts + 1.25) * 4096.0 * 0.4));
}

double CDSO5300App::IntToDSO_DCOffsetVoltage(int code) {
    // The inverse: code 2048 gives 0 and code 0 gives −1.25.
    return static_cast<double>(code) / 4096.0 * 2.5 - 1.25;
}

double CDSO5300App::GetPerDIV_RealVoltage(int channel) const {
    if (channel != 0 && channel != 1)
        return 0.0;
    const DSO_CHn_Struct& ch = Setting.CH[channel];
    return ::GetPerDIV_RealVoltage(ch.nDSOCHnVoltage_Per_DIV, ch.nDSOCHnProbe_Mux);
}

double CDSO5300App::DCOffsetLevel(int channel) const {
    if (channel != 0 && channel != 1)
        return 0.0;
    const VoltageCursorData_Struct* c = Setting.CH[channel].pDCOffsetCursor;
    return c ? c->Voltage : 0.0;
}

double CDSO5300App::TriggerLevel(int channel) const {
    if (channel != 0 && channel != 1)
        return 0.0;
    const VoltageCursorData_Struct* c = Setting.CH[channel].pTriggerCursor;
    return c ? c->Voltage : 0.0;
}

double CDSO5300App::IntToRealSignal_Voltage(int channel, unsigned code) const {
    // Code 192, DC level 0 and 1 V/div give 0.25 × 10 = 2.5 V.
    return (IntToAD_Voltage(code) - DCOffsetLevel(channel)) * GetPerDIV_RealVoltage(channel) * 10.0;
}

int CDSO5300App::Get_DSO_CHn_TriggerVoltageInt(int channel) const {
    return DSO_DCOffsetVoltageToInt(TriggerLevel(channel));
}

int CDSO5300App::GetThisDeviceDCOffsetIntValue(int channel) {
    if (channel != 0 && channel != 1)
        return 0;
    // A DC level of 0.6 gives 128 + 153 = 281, which is clamped to 255.
    return std::clamp(AD_VoltageToInt(DCOffsetLevel(channel)), 0, 255);
}

unsigned CDSO5300App::GetThisDeviceDSOCHLastDCOffsetValue(int channel) {
    return channel == 0 || channel == 1 ? Setting.CH[channel].uLastDCOffsetCode : 0;
}

double CDSO5300App::GetThisDeviceSoftAmplifier(int channel) {
    return channel == 0 || channel == 1 ? Setting.CH[channel].dSoftAmplifier : 1.0;
}

double CDSO5300App::ADRealVoltageToRealVoltage(int channel, double value) {
    return value * GetPerDIV_RealVoltage(channel) * 10.0;
}

double CDSO5300App::AD_DifVoltageToRealDifVoltage(int channel, double value) {
    return ADRealVoltageToRealVoltage(channel, value);
}

double CDSO5300App::RealDifVoltageToAD_DifVoltage(int channel, double value) {
    const double span = GetPerDIV_RealVoltage(channel) * 10.0;
    return span != 0.0 ? value / span : 0.0;
}

void CDSO5300App::UpdateThisDeviceSoftAmplifier() {
    const bool running = Status().runStatus() == 1;
    for (int c = 0; c < 2; ++c) {
        DSO_CHn_Struct& ch = Setting.CH[c];
        const double now = GetPerDIV_RealVoltage(c);
        // While running, the current volts/div and offset code are recorded and the gain stays 1.
        // Once stopped, the gain is the recorded scale over the current one: captured at 1 V/div
        // and now at 0.5 V/div, it is 2.0.
        if (running) {
            ch.dLastVoltPerDiv = now;
            ch.uLastDCOffsetCode = static_cast<unsigned>(GetThisDeviceDCOffsetIntValue(c));
            ch.dSoftAmplifier = 1.0;
        } else if (now != 0.0 && ch.dLastVoltPerDiv != 0.0) {
            ch.dSoftAmplifier = ch.dLastVoltPerDiv / now;
        } else {
            ch.dSoftAmplifier = 1.0; // nothing captured yet to rescale
        }
    }
}

// ---- Measurements -------------------------------------------------------------------------------------

int CDSO5300App::DSOAutoCalIsActive(int channel) const {
    // Mode 0 measures both channels, mode 3 only channel 0, and any other mode neither.
    if (nSampleMode == 0)
        return 1;
    return nSampleMode == 3 && channel == 0 ? 1 : 0;
}

void CDSO5300App::Clear_All_AutoCal_Value() {
    for (int c = 0; c < 2; ++c)
        if (AutoCalResultStatus* r = Setting.CH[c].pAutoCalResult) {
            setValue(r->TriggerLevel, 0.0, 0);
            // The same field list is reset in measure's inactive branch; a field added in one
            // place needs adding in the other.
            for (AutoCalValue* v : {&r->Vpp, &r->Vmax, &r->Vmin, &r->Vmean, &r->Vrms, &r->Vtop, &r->Vbase,
                                    &r->Overshoot, &r->Preshoot, &r->RiseTime, &r->FallTime, &r->Period, &r->Frequency,
                                    &r->PositiveWidth, &r->NegativeWidth, &r->Duty, &r->PulseCount})
                setValue(*v, 0.0, 0);
            r->Vamp = 0.0;
            r->VampValid = 0;
            r->TopCode = r->BaseCode = 0;
            r->MaxCode = r->MinCode = 0;
        }
}

CDSO5300App::ChannelScale CDSO5300App::currentScale(int channel) const {
    return {DCOffsetLevel(channel), GetPerDIV_RealVoltage(channel)};
}

int CDSO5300App::Fouries_Process(int channel, const std::uint32_t* v, int n) {
    if (channel != 0 && channel != 1)
        return 0;
    spectrumOf(channel, v, n, currentScale(channel));
    return 1;
}

void CDSO5300App::spectrumOf(int channel, const std::uint32_t* v, int n, const ChannelScale& scale) {
    // A null block counts as empty; a length above the spectrum buffer's size is cut down to it.
    n = v ? std::clamp(n, 0, static_cast<int>(Setting.CH[channel].pSpectrum.size())) : 0;
    const passes::CodeSums sums = passes::codeSums(v, n);
    spectrumInput(channel, v, n, sums.codes, sums.squares, scale);
}

// Each value of the block is code / 256 - (0.5 + DC level); Vmean and Vrms follow from the sums of
// the codes, so they never wait for the block.
void CDSO5300App::spectrumInput(int channel, const std::uint32_t* v, int n, std::uint64_t codes, std::uint64_t squares,
                                const ChannelScale& scale) {
    DSO_CHn_Struct& ch = Setting.CH[channel];
    // Subtracting 0.5 + the DC level from code / 256 gives the converter voltage measured from the
    // DC offset.
    const double k = 0.5 + scale.offsetLevel;
    ch.dSpectrumLevel = k;
    ch.nSpectrumLength = n;
    // For the channel's own sample buffer only the pending flag is set; fillSpectrumBlock must run
    // later to fill the block and clear the flag.
    if (v && v == ch.pSamples.data()) {
        ch.bSpectrumPending = true;
    } else {
        fillSpectrumBlock(ch, v, n);
    }
    if (AutoCalResultStatus* r = ch.pAutoCalResult) {
        const double span = scale.voltPerDiv * 10.0;
        const double count = n;
        // With x = code / 256, Σ(x − k) = codes / 256 − n·k and Σ(x − k)² = squares / 65536 −
        // 2k·codes / 256 + n·k². For codes 128 and 128 with k = 0.5, the sum is 1 − 1 = 0.
        const double sum = static_cast<double>(codes) / 256.0 - count * k;
        const double sumSquares =
            static_cast<double>(squares) / 65536.0 - 2.0 * k * static_cast<double>(codes) / 256.0 + count * k * k;
        setValue(r->Vmean, n > 0 ? span * (sum / count) : 0.0, 1);
        // max(0) keeps rounding from taking the square root of a small negative. Both values are
        // marked valid even when n is 0.
        setValue(r->Vrms, n > 0 ? span * std::sqrt(std::max(0.0, sumSquares) / count) : 0.0, 1);
    }
}

void CDSO5300App::fillSpectrumBlock(DSO_CHn_Struct& ch, const std::uint32_t* v, int n) {
    n = v ? std::clamp(n, 0, static_cast<int>(ch.pSpectrum.size())) : 0;
    const double k = ch.dSpectrumLevel;
    double* out = ch.pSpectrum.data();
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<double>(static_cast<std::int32_t>(v[i])) * (1.0 / 256.0) - k;
    ch.nSpectrumLength = n;
    ch.bSpectrumPending = false;
}

int CDSO5300App::OSCO_Value_AutoCal(int channel, const std::uint32_t* samples, int count, const std::uint32_t* values,
                                    int valueCount, double period) {
    if (channel != 0 && channel != 1)
        return 0;
    return measure(channel, samples, count, values, valueCount, period, nullptr, currentScale(channel));
}

int CDSO5300App::measure(int channel, const std::uint32_t* samples, int count, const std::uint32_t* values,
                         int valueCount, double period, const passes::SampleStats* known, const ChannelScale& scale) {
    if (channel != 0 && channel != 1)
        return 0;
    AutoCalResultStatus* r = Setting.CH[channel].pAutoCalResult;
    if (!r)
        return 0;
    if (!DSOAutoCalIsActive(channel) || !samples || !values) {
        setValue(r->TriggerLevel, 0.0, 0);
        for (AutoCalValue* v : {&r->Vpp, &r->Vmax, &r->Vmin, &r->Vmean, &r->Vrms, &r->Vtop, &r->Vbase, &r->Overshoot,
                                &r->Preshoot, &r->RiseTime, &r->FallTime, &r->Period, &r->Frequency, &r->PositiveWidth,
                                &r->NegativeWidth, &r->Duty, &r->PulseCount})
            setValue(*v, 0.0, 0);
        r->Vamp = 0.0;
        r->VampValid = 0;
        r->TopCode = r->BaseCode = r->MaxCode = r->MinCode = 0;
        return 0;
    }
    // The statistics of the values: known from the copy when the values are the samples, else one
    // pass for the extremes and sums, then one each for the sides of the middle code and the runs.
    const bool same = samples == values && count == valueCount;
    passes::SampleStats stats;
    if (same && known) {
        stats = *known;
    } else {
        stats.sums = passes::codeSums(values, valueCount);
        stats.sides = passes::sideSums(values, valueCount, passes::middleCode(stats.sums));
        stats.runs = passes::runs(values, valueCount, passes::middleCode(stats.sums));
    }
    // The sums go straight to spectrumInput only when count fits the spectrum buffer; known->sums
    // describe the samples, and otherwise spectrumOf sums the samples again.
    if (count >= 0 && count <= static_cast<int>(Setting.CH[channel].pSpectrum.size()) && (same || known)) {
        const passes::CodeSums& s = same ? stats.sums : known->sums;
        spectrumInput(channel, samples, count, s.codes, s.squares, scale);
    } else {
        spectrumOf(channel, samples, count, scale);
    }
    const unsigned maxCode = stats.sums.maxCode, minCode = stats.sums.minCode;
    r->MaxCode = maxCode;
    r->MinCode = minCode;
    auto volts = [&scale](unsigned code) {
        return (IntToAD_Voltage(code) - scale.offsetLevel) * scale.voltPerDiv * 10.0;
    };
    const double vmax = volts(maxCode);
    const double vmin = volts(minCode);
    setValue(r->Vmax, vmax, 1);
    setValue(r->Vmin, vmin, 1);
    setValue(r->Vpp, vmax - vmin, 1);

    // Levels around the middle code: the sums and counts of the values above and below it.
    const passes::SideSums& sides = stats.sides;
    const std::uint64_t highSum = sides.highSum, highCount = sides.highCount;
    const std::uint64_t lowSum = sides.lowSum, lowCount = sides.lowCount;
    const passes::Runs& runs = stats.runs;
    const std::int64_t highRuns = runs.highRuns, lowRuns = runs.lowRuns;
    const std::int64_t highLength = runs.highLength, lowLength = runs.lowLength;

    // A side needs a nonzero sum and count, so a side whose values are all code 0 is invalid too.
    const bool highValid = highSum != 0 && highCount != 0;
    const bool lowValid = lowSum != 0 && lowCount != 0;
    r->TopCode = highValid ? static_cast<unsigned>(highSum / highCount) : 0;
    r->BaseCode = lowValid ? static_cast<unsigned>(lowSum / lowCount) : 0;
    setValue(r->Vtop, highValid ? volts(r->TopCode) : 0.0, highValid);
    setValue(r->Vbase, lowValid ? volts(r->BaseCode) : 0.0, lowValid);
    if (highValid && lowValid) {
        r->Vamp = r->Vtop.Value - r->Vbase.Value;
        r->VampValid = 1;
        // Each threshold is moved a tenth of the gap toward the other: top 200 and base 50 give d
        // = 15, so 185 and 65. These are the thresholds the rise and fall searches use.
        const int d = (static_cast<int>(r->TopCode) - static_cast<int>(r->BaseCode)) / 10;
        r->TopCode = static_cast<unsigned>(static_cast<int>(r->TopCode) - d);
        r->BaseCode = static_cast<unsigned>(static_cast<int>(r->BaseCode) + d);
    } else {
        r->Vamp = 0.0;
        r->VampValid = 0;
    }

    // h and l are mean high and low run lengths in samples. With h = 10, l = 30 and a 1 ns sample
    // period, the period is 40 ns.
    const double h = highRuns ? static_cast<double>(highLength) / static_cast<double>(highRuns) : 0.0;
    const double l = lowRuns ? static_cast<double>(lowLength) / static_cast<double>(lowRuns) : 0.0;
    if (h > 0.0 && l > 0.0)
        setValue(r->Period, (h + l) * period, 1);
    else
        setValue(r->Period, 0.0, 0);
    // A Frequency still marked valid from before this call takes precedence and sets the period to
    // its reciprocal; only when it is invalid is the frequency derived from the run-based period.
    if (r->Frequency.Valid) {
        if (r->Frequency.Value > 0.0)
            setValue(r->Period, 1.0 / r->Frequency.Value, 1);
        else
            setValue(r->Period, 0.0, 0);
    } else if (r->Period.Valid && r->Period.Value != 0.0) {
        setValue(r->Frequency, 1.0 / r->Period.Value, 1);
    } else {
        setValue(r->Frequency, 0.0, 0);
    }
    // The widths are marked valid even when they are zero.
    setValue(r->PositiveWidth, h * period, 1);
    setValue(r->NegativeWidth, l * period, 1);
    const double pw = r->PositiveWidth.Value, nw = r->NegativeWidth.Value;
    if (pw != 0.0 && nw != 0.0)
        setValue(r->Duty, pw / (pw + nw) * 100.0, 1);
    else
        setValue(r->Duty, 0.0, 0);
    // Integer division: 5 runs give 2 pulses.
    setValue(r->PulseCount, static_cast<double>((highRuns + lowRuns) / 2), 1);
    // With vmax 1.2 V, Vtop 1.0 V and Vamp 2.0 V, the overshoot is 10%.
    if (r->Vtop.Valid && r->VampValid && r->Vamp != 0.0)
        setValue(r->Overshoot, (vmax - r->Vtop.Value) / r->Vamp * 100.0, 1);
    else
        setValue(r->Overshoot, 0.0, 0);
    if (r->Vbase.Valid && r->VampValid && r->Vamp != 0.0)
        setValue(r->Preshoot, (r->Vbase.Value - vmin) / r->Vamp * 100.0, 1);
    else
        setValue(r->Preshoot, 0.0, 0);
    // Both are cleared here; CalRisingTime and CalFallingTime fill them in afterwards.
    setValue(r->RiseTime, 0.0, 0);
    setValue(r->FallTime, 0.0, 0);
    return 1;
}

// The rise (or fall) time around an edge found by the trigger search: settle on the low (high)
// threshold from the edge's sample, then count the samples until the other threshold is reached.
void CDSO5300App::CalRisingTime(int channel, std::int64_t start, const std::uint32_t* v, int n, double period) {
    if (channel != 0 && channel != 1)
        return;
    AutoCalResultStatus* r = Setting.CH[channel].pAutoCalResult;
    // Runs only at sample periods of 10 ns or less (a NaN period fails the test too), with both
    // levels valid and start inside the block.
    if (!r || !(period <= 1e-8) || !r->Vtop.Valid || !r->Vbase.Valid || !v || start < 0 || start >= n)
        return;
    const unsigned lo = r->BaseCode, hi = r->TopCode;
    std::int64_t i = start;
    // From above the low threshold, walk back to the last sample at or below it; from below it,
    // walk forward to the first sample at or above it. Then count to the first sample at or above
    // the high threshold. With low 65 and high 185, settling at 10 and reaching 185 at 14 gives 4
    // × period.
    if (v[i] > lo) {
        while (i >= 0 && v[i] > lo)
            --i;
        if (i < 0) {
            setValue(r->RiseTime, 0.0, 0);
            return;
        }
    } else if (v[i] < lo) {
        while (i < n && v[i] < lo)
            ++i;
        if (i >= n) {
            setValue(r->RiseTime, 0.0, 0);
            return;
        }
    }
    for (std::int64_t j = i; j < n; ++j)
        if (v[j] >= hi) {
            setValue(r->RiseTime, static_cast<double>(j - i) * period, 1);
            return;
        }
    setValue(r->RiseTime, 0.0, 0);
}

void CDSO5300App::CalFallingTime(int channel, std::int64_t start, const std::uint32_t* v, int n, double period) {
    if (channel != 0 && channel != 1)
        return;
    AutoCalResultStatus* r = Setting.CH[channel].pAutoCalResult;
    if (!r || !(period <= 1e-8) || !r->Vtop.Valid || !r->Vbase.Valid || !v || start < 0 || start >= n)
        return;
    const unsigned lo = r->BaseCode, hi = r->TopCode;
    std::int64_t i = start;
    // The mirror of CalRisingTime: settle on the high threshold, then count to the first sample at
    // or below the low threshold.
    if (v[i] < hi) {
        while (i >= 0 && v[i] < hi)
            --i;
        if (i < 0) {
            setValue(r->FallTime, 0.0, 0);
            return;
        }
    } else if (v[i] > hi) {
        while (i < n && v[i] > hi)
            ++i;
        if (i >= n) {
            setValue(r->FallTime, 0.0, 0);
            return;
        }
    }
    for (std::int64_t j = i; j < n; ++j)
        if (v[j] <= lo) {
            setValue(r->FallTime, static_cast<double>(j - i) * period, 1);
            return;
        }
    setValue(r->FallTime, 0.0, 0);
}
