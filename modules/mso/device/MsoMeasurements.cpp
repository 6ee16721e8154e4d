// The automatic measurements of the analog trace and the spectrum input block.
#include "MsoMeasurements.h"

#include "Vemora_MApp.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"

#include <cmath>

namespace {

// Compared with the programmed FrequencyIndex; at this index OSCO_Value_AutoCal invalidates the
// record and measures nothing.
constexpr int kIndex400MHz = 27;    // pod A only: no analog trace to measure
// Codes at or above this count as the top end, both in endsReached and in the maximum check of
// OSCO_Value_AutoCal.
constexpr unsigned kTopCode = 1023; // the 10-bit converter's highest code

// Which of the converter's ends n converter codes reach.
struct ConverterEnds {
    bool lowest = false;
    bool highest = false;
};

// Stops scanning as soon as both ends are found. For {5, 0, 1023} it stops after index 2. With n
// of zero or less, neither end is reported.
ConverterEnds endsReached(const unsigned* v, std::int64_t n) {
    ConverterEnds ends;
    for (std::int64_t i = 0; i < n && !(ends.lowest && ends.highest); ++i) {
        ends.lowest = ends.lowest || v[i] == 0;
        ends.highest = ends.highest || v[i] >= kTopCode;
    }
    return ends;
}

// Every measurement written through here becomes valid; the others are cleared one by one in
// OSCO_Value_AutoCal.
void setValue(AutoCalValue& pair, double value) {
    pair.Value = value;
    pair.Valid = 1;
}

} // namespace

// The levels of a capture are those of the setting it was taken with.
double MsoMeasurements::capturedLevel(double code) const {
    // Uses the setup recorded by the last successful Config_Device, not the current setting. With
    // an offset of 0, code 512 gives 0.0 and code 768 gives 0.25.
    return code / 1024.0 - 0.5 - m.Programmed().OffsetLevel;
}

double MsoMeasurements::capturedVolts(unsigned code) const {
    // Scales the level by ten times VoltsPerDiv. For code 768 with an offset of 0 and 0.5 V per
    // division: 0.25 * 5 = 1.25 V.
    return capturedLevel(static_cast<double>(code)) * m.Programmed().VoltsPerDiv * 10.0;
}

// clear() keeps the vector's capacity; freeSpectrum is the call that releases it.
void MsoMeasurements::InitialThisSpectrum() {
    pSpectrumData.clear();
    SpectrumLength = 0;
    pSpectrumSignal = nullptr;
    SpectrumShowWave = 0;
}

// Stores each sample's level in the spectrum block, then the mean and RMS of those levels in
// volts. Null or empty input leaves both the block and the record untouched.
void MsoMeasurements::Fouries_Process(const unsigned* raw, std::int64_t count) {
    if (!raw || count <= 0)
        return;
    // The block only grows, so it can be longer than SpectrumLength; spectrumData relies on this.
    if (pSpectrumData.size() < static_cast<std::size_t>(count))
        pSpectrumData.resize(static_cast<std::size_t>(count));
    double sum = 0.0;
    double squares = 0.0;
    for (std::int64_t i = 0; i < count; ++i) {
        const double level = capturedLevel(static_cast<double>(raw[i]));
        pSpectrumData[static_cast<std::size_t>(i)] = level;
        sum += level;
        squares += level * level;
    }
    // Set before the record check, so the block can be used even when there is no record.
    SpectrumLength = static_cast<int>(count);
    if (!pAutoCalResult)
        return;
    // Vrms includes the DC part. For levels 0.25 and -0.25 with a scale of 5, the mean is 0 and
    // the RMS is 1.25.
    const double scale = m.Programmed().VoltsPerDiv * 10.0;
    setValue(pAutoCalResult->Vmean, sum / static_cast<double>(count) * scale);
    setValue(pAutoCalResult->Vrms, std::sqrt(squares / static_cast<double>(count)) * scale);
}

// raw holds the samples and values the trace to measure (they may be the same array). Returns 1
// when it measured and 0 when there is no record or the record was invalidated.
int MsoMeasurements::OSCO_Value_AutoCal(const unsigned* raw, std::int64_t rawCount, const unsigned* values,
                                        std::int64_t count, double period) {
    if (!pAutoCalResult)
        return 0;
    AutoCalResultStatus& r = *pAutoCalResult;
    const MsoProgrammedSetup& setup = m.Programmed();
    if (setup.SampleMode != 0 || setup.FrequencyIndex == kIndex400MHz || !values || count <= 0) {
        InvalidateAutoCalMeasurements(r);
        return 0;
    }

    // Vmean and Vrms come from raw, while every measurement below comes from values.
    Fouries_Process(raw, rawCount);

    unsigned maxCode = 0;
    unsigned minCode = 1023;
    for (std::int64_t i = 0; i < count; ++i) {
        maxCode = std::max(maxCode, values[i]);
        minCode = std::min(minCode, values[i]);
    }
    if (minCode > maxCode)
        minCode = maxCode;
    r.MaxCode = maxCode;
    r.MinCode = minCode;
    setValue(r.Vmax, capturedVolts(maxCode));
    setValue(r.Vmin, capturedVolts(minCode));
    setValue(r.Vpp, r.Vmax.Value - r.Vmin.Value);

    // Samples above and below the middle; complete runs between the first and the last crossing
    // (the first run and the one in progress at the end are not counted). Samples at the middle
    // belong to no side and continue the run they are in.
    const unsigned mid = minCode + (maxCode - minCode) / 2;
    double highSum = 0.0, lowSum = 0.0;
    std::int64_t highCount = 0, lowCount = 0;
    std::int64_t highRuns = 0, lowRuns = 0, highTotal = 0, lowTotal = 0;
    int side = 0; // 1 high, -1 low, 0 not yet known
    bool counting = false;
    std::int64_t runStart = 0;
    // Example with min 0, max 100 and mid 50, on 10,10,90,90,90,10,10,90. The opening low run is
    // skipped; the high run 2..4 adds 3 to highTotal and the low run 5..6 adds 2 to lowTotal. The
    // final high run stays open, which gives one run on each side.
    for (std::int64_t i = 0; i < count; ++i) {
        const unsigned v = values[i];
        int now;
        if (v > mid) {
            highSum += v;
            ++highCount;
            now = 1;
        } else if (v < mid) {
            lowSum += v;
            ++lowCount;
            now = -1;
        } else {
            // A sample equal to mid enters neither sum and does not end a run.
            continue;
        }
        if (now == side)
            continue;
        if (counting) {
            if (side == 1) {
                highTotal += i - runStart;
                ++highRuns;
            } else {
                lowTotal += i - runStart;
                ++lowRuns;
            }
        }
        // counting turns true only after the first change of side, so the opening run, whose start
        // was never seen, is not counted.
        counting = side != 0;
        side = now;
        runStart = i;
    }

    // Cleared on each call, so values from an earlier capture do not survive.
    r.Vtop.Valid = 0;
    r.Vbase.Valid = 0;
    if (highSum != 0.0 && highCount != 0) {
        r.TopCode = static_cast<unsigned>(highSum / static_cast<double>(highCount));
        setValue(r.Vtop, capturedVolts(r.TopCode));
    }
    if (lowSum != 0.0 && lowCount != 0) {
        r.BaseCode = static_cast<unsigned>(lowSum / static_cast<double>(lowCount));
        setValue(r.Vbase, capturedVolts(r.BaseCode));
    }
    if (r.Vtop.Valid && r.Vbase.Valid) {
        r.Vamp = r.Vtop.Value - r.Vbase.Value;
        // Vamp is computed from the unadjusted codes. The codes are then pulled in by a tenth of
        // their difference to give the thresholds that CalRisingTime and CalFallingTime use: top
        // 900 and base 100 become 820 and 180.
        const unsigned adjust = (r.TopCode - r.BaseCode) / 10;
        r.TopCode -= adjust;
        r.BaseCode += adjust;
        r.VampValid = 1;
    } else {
        r.Vamp = 0.0;
        r.VampValid = 0;
    }

    // The mean length of the complete runs, in samples; 0 when a side has no complete run.
    const double meanHigh = highRuns ? static_cast<double>(highTotal) / static_cast<double>(highRuns) : 0.0;
    const double meanLow = lowRuns ? static_cast<double>(lowTotal) / static_cast<double>(lowRuns) : 0.0;
    r.Period.Valid = 0;
    if (meanHigh != 0.0 && meanLow != 0.0)
        setValue(r.Period, (meanHigh + meanLow) * period);
    // A Frequency already valid in the record wins, and Period becomes its reciprocal. Otherwise
    // the frequency follows from the runs: run means of 3 and 2 with a period of 1e-8 give 5e-8 s
    // and 2e7 Hz.
    if (r.Frequency.Valid) { // the hardware counter's frequency
        if (r.Frequency.Value > 0.0)
            setValue(r.Period, 1.0 / r.Frequency.Value);
        else
            r.Period.Valid = 0;
    } else if (r.Period.Valid && r.Period.Value != 0.0) {
        setValue(r.Frequency, 1.0 / r.Period.Value);
    }

    // Both widths are always marked valid, even when they are zero.
    setValue(r.PositiveWidth, meanHigh * period);
    setValue(r.NegativeWidth, meanLow * period);
    const double widths = r.PositiveWidth.Value + r.NegativeWidth.Value;
    r.Duty.Valid = 0;
    // With widths of 3 and 2 samples, the duty is 60.
    if (r.PositiveWidth.Value != 0.0 && r.NegativeWidth.Value != 0.0)
        setValue(r.Duty, r.PositiveWidth.Value / widths * 100.0);
    // Counts complete runs of both sides and halves them with integer division: 3 runs give 1.
    setValue(r.PulseCount, static_cast<double>((highRuns + lowRuns) / 2));

    r.Overshoot.Valid = 0;
    r.Preshoot.Valid = 0;
    // Expressed as a percentage of Vamp. Vmax 1.2, Vtop 1.0 and Vamp 2.0 give 10.
    if (r.VampValid && r.Vamp != 0.0) {
        if (r.Vtop.Valid)
            setValue(r.Overshoot, (r.Vmax.Value - r.Vtop.Value) / r.Vamp * 100.0);
        if (r.Vbase.Valid)
            setValue(r.Preshoot, (r.Vbase.Value - r.Vmin.Value) / r.Vamp * 100.0);
    }
    // Cleared here and set afterwards by CalRisingTime and CalFallingTime, which also need the
    // adjusted codes. They must therefore be called after this function.
    r.RiseTime.Valid = 0;
    r.FallTime.Valid = 0;
    // A trace whose samples reached the converter's end codes was cut there (the values may be the
    // samples' interpolation; the samples decide).
    ConverterEnds ends{minCode == 0, maxCode >= kTopCode};
    // When the trace differs from the samples, the ends are taken from raw instead; a null raw
    // reports neither end.
    if (raw != values || rawCount != count)
        ends = raw ? endsReached(raw, rawCount) : ConverterEnds{};
    InvalidateCutMeasurements(r, ends.lowest, ends.highest);
    return 1;
}

// Walks from index back to the last sample at or below BaseCode, or forward to the first sample at
// or above it. It then counts samples until TopCode is reached. For base 180, top 820, values
// 100,200,500,830 and index 2, the result is 3 periods. Without such samples, RiseTime stays
// invalid.
void MsoMeasurements::CalRisingTime(std::int64_t index, const unsigned* values, std::int64_t count, double period) {
    if (!pAutoCalResult)
        return;
    AutoCalValue& rise = pAutoCalResult->RiseTime;
    rise.Valid = 0;
    if (!values || index < 0 || index >= count)
        return;
    const unsigned base = pAutoCalResult->BaseCode;
    const unsigned top = pAutoCalResult->TopCode;
    std::int64_t i = index;
    if (values[i] > base) {
        while (i >= 0 && values[i] > base)
            --i;
        if (i < 0)
            return;
    } else if (values[i] < base) {
        while (i < count && values[i] < base)
            ++i;
        if (i >= count)
            return;
    }
    for (std::int64_t j = i; j < count; ++j) {
        if (values[j] >= top) {
            setValue(rise, static_cast<double>(j - i) * period);
            return;
        }
    }
}

// Mirrors CalRisingTime: it starts at the last sample at or above TopCode before index, or the
// first sample at or below it after index, and counts samples until BaseCode is reached.
void MsoMeasurements::CalFallingTime(std::int64_t index, const unsigned* values, std::int64_t count, double period) {
    if (!pAutoCalResult)
        return;
    AutoCalValue& fall = pAutoCalResult->FallTime;
    fall.Valid = 0;
    if (!values || index < 0 || index >= count)
        return;
    const unsigned base = pAutoCalResult->BaseCode;
    const unsigned top = pAutoCalResult->TopCode;
    std::int64_t i = index;
    if (values[i] < top) {
        while (i >= 0 && values[i] < top)
            --i;
        if (i < 0)
            return;
    } else if (values[i] > top) {
        while (i < count && values[i] > top)
            ++i;
        if (i >= count)
            return;
    }
    for (std::int64_t j = i; j < count; ++j) {
        if (values[j] <= base) {
            setValue(fall, static_cast<double>(j - i) * period);
            return;
        }
    }
}

// RemoveThisDeviceAutoCalResult nulls the pointer after deleting it, so the record is never
// deleted twice.
MsoMeasurements::~MsoMeasurements() {
    delete pAutoCalResult;
}

// Runs under the settings lock, which the acquisition thread also holds while measuring.
void MsoMeasurements::InitialThisDeviceAutoCalResult() {
    std::lock_guard settings(m.SettingsMutex());
    if (!pAutoCalResult)
        pAutoCalResult = new AutoCalResultStatus;
    AutoCalResultStatus& r = *pAutoCalResult;
    // The reset also clears Frequency.Valid, so OSCO_Value_AutoCal derives the frequency again.
    r = AutoCalResultStatus{};
    r.pSignal = pSpectrumSignal;
    if (const SharedMemControlHandle* block = m.GetSharedMemCtrl()) {
        for (std::uint8_t b : block->USB_ALL_ID.SerialNumber)
            r.IDArray.push_back(b);
    } else {
        r.IDArray.assign(8, 0);
    }
    // The terminating zero follows either the serial bytes or the eight zeros.
    r.IDArray.push_back(0);
    m.UpdateThisDeviceAllVoltageCursorRealVol();
}

void MsoMeasurements::RemoveThisDeviceAutoCalResult() {
    std::lock_guard settings(m.SettingsMutex());
    delete pAutoCalResult;
    pAutoCalResult = nullptr;
}

// Returns null when the length is 0 or larger than the buffer, which can happen after a swap with
// a shorter buffer.
const double* MsoMeasurements::spectrumData() const {
    return SpectrumLength > 0 && static_cast<std::size_t>(SpectrumLength) <= pSpectrumData.size() ? pSpectrumData.data()
                                                                                                  : nullptr;
}

int MsoMeasurements::spectrumLength() const {
    // Agrees with spectrumData, so a caller never gets a length for a null block.
    return spectrumData() ? SpectrumLength : 0;
}

void MsoMeasurements::setSpectrumSignal(SignalLabel* analog) {
    // Also written into the record so that its pSignal stays in step.
    pSpectrumSignal = analog;
    if (pAutoCalResult)
        pAutoCalResult->pSignal = analog;
}

corvanta::COLORREF MsoMeasurements::spectrumColor() const {
    return pSpectrumSignal ? pSpectrumSignal->BusColor : 0;
}

std::string MsoMeasurements::spectrumName() const {
    return pSpectrumSignal ? pSpectrumSignal->Name : std::string();
}

void MsoMeasurements::swapSpectrumBuffer(std::vector<double>& buffer) {
    // SpectrumLength is left as it is; spectrumData reports nothing if the new buffer is shorter.
    pSpectrumData.swap(buffer);
}

void MsoMeasurements::freeSpectrum() {
    // Swapping with a temporary releases the capacity, which clear() would keep.
    std::vector<double>().swap(pSpectrumData);
    SpectrumLength = 0;
}
