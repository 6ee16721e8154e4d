/*
 * Keeps a measurement record and a spectrum input block for each of the two channels and fills
 * both from 8-bit converter codes. OSCO_Value_AutoCal calls measure with the current cursor scale.
 * measure gathers code statistics, passes the samples to spectrumInput for Vmean, Vrms and the
 * block, then derives levels, period, widths, duty and shoot. It leaves rise and fall time invalid
 * and narrows TopCode and BaseCode into the thresholds that CalRisingTime and CalFallingTime then
 * use. When the samples are the capture's own buffer, GetThisDeviceSpectrumDataPtr fills the block
 * later, under the settings mutex.
 */
#include "DsoMeasurements.h"

#include "DSO5300App.h"

#include "kit/AutoCalResultStatus.h"
#include "kit/SignalLabel.h"
#include "store/SharedMemControlHandle.h"

#include <algorithm>
#include <cmath>

namespace {

// A sample at this code or above, or at 0, means the trace left the converter's range; measure
// passes both flags to InvalidateCutMeasurements.
constexpr unsigned kTopCode = 255; // the 8-bit converter's highest code

void setValue(AutoCalValue& v, double value, int valid) {
    v.Value = value;
    v.Valid = valid;
}

} // namespace

namespace passes = corvanta::dsopasses;

DsoMeasurements::~DsoMeasurements() {
    for (Channel& ch : m_ch) {
        delete ch.pAutoCalResult;
        ch.pAutoCalResult = nullptr;
    }
}

AutoCalResultStatus* DsoMeasurements::record(int channel) const {
    return channel == 0 || channel == 1 ? m_ch[channel].pAutoCalResult : nullptr;
}

void DsoMeasurements::attachSignal(int channel, SignalLabel* bus) {
    // channel & 1 maps any value onto a channel, so 2 acts as CH1 and 3 as CH2. The label is also
    // kept, so that records made later can pick it up.
    Channel& ch = m_ch[channel & 1];
    if (ch.pAutoCalResult)
        ch.pAutoCalResult->pSignal = bus;
    ch.pChannelLabel = bus;
}

void DsoMeasurements::sizeSpectrum(int channel, std::size_t values) {
    Channel& ch = m_ch[channel & 1];
    // Reallocates only when the size changes, swapping in a zero-filled vector so the old storage
    // is released. The length is then capped, e.g. 4096 becomes 2048 when the block shrinks to
    // 2048.
    if (ch.pSpectrum.size() != values) {
        std::vector<double> fresh(values);
        ch.pSpectrum.swap(fresh);
    }
    ch.nSpectrumLength = std::min<int>(ch.nSpectrumLength, static_cast<int>(ch.pSpectrum.size()));
}

void DsoMeasurements::freeSpectrum() {
    for (Channel& ch : m_ch) {
        std::vector<double>().swap(ch.pSpectrum);
        ch.nSpectrumLength = 0;
    }
}

void DsoMeasurements::startAfresh() {
    for (Channel& ch : m_ch) {
        // Unlike freeSpectrum, this keeps the storage's capacity and leaves the records untouched.
        ch.pSpectrum.clear();
        ch.nSpectrumLength = 0;
        ch.bSpectrumPending = false;
        ch.bSpectrumShow = 0;
        ch.pChannelLabel = nullptr;
    }
}

void DsoMeasurements::InitialThisDeviceAutoCalResult() {
    for (Channel& ch : m_ch) {
        if (!ch.pAutoCalResult)
            ch.pAutoCalResult = new AutoCalResultStatus;
        // The whole record is reset to its defaults except the ID array, which is moved out and
        // back. Then the serial bytes are appended, or eight zeros when there is no shared-memory
        // control, followed by a closing 0.
        AutoCalResultStatus& r = *ch.pAutoCalResult;
        std::vector<unsigned> ids = std::move(r.IDArray); // each call appends again
        r = AutoCalResultStatus{};
        r.IDArray = std::move(ids);
        if (m.GetSharedMemCtrl()) {
            for (std::uint8_t b : m.GetSharedMemCtrl()->USB_ALL_ID.SerialNumber)
                r.IDArray.push_back(b);
        } else {
            r.IDArray.insert(r.IDArray.end(), 8, 0u);
        }
        r.IDArray.push_back(0);
        r.pSignal = ch.pChannelLabel;
    }
}

void DsoMeasurements::RemoveThisDeviceAutoCalResult() {
    for (Channel& ch : m_ch) {
        delete ch.pAutoCalResult;
        ch.pAutoCalResult = nullptr;
    }
}

// ---- Spectrum input -------------------------------------------------------------------------------

const double* DsoMeasurements::GetThisDeviceSpectrumDataPtr(int channel) {
    if (channel != 0 && channel != 1)
        return nullptr;
    // The lock is taken before a pending block is filled from the capture's samples, and the
    // length is capped by the capture's capacity.
    std::lock_guard settings(m.SettingsMutex());
    Channel& ch = m_ch[channel];
    if (ch.bSpectrumPending)
        fillSpectrumBlock(ch, m.Capture().sampleData(channel),
                          std::min(ch.nSpectrumLength, m.Capture().sampleCapacity(channel)));
    return ch.pSpectrum.empty() ? nullptr : ch.pSpectrum.data();
}

int DsoMeasurements::GetThisDeviceSpectrumDataLength(int channel) const {
    if (channel != 0 && channel != 1)
        return 0;
    const Channel& ch = m_ch[channel];
    return std::min<int>(ch.nSpectrumLength, static_cast<int>(ch.pSpectrum.size()));
}

corvanta::COLORREF DsoMeasurements::GetThisDeviceSpectrumWaveColor(int channel) const {
    if (channel != 0 && channel != 1)
        return 0;
    const SignalLabel* label = m_ch[channel].pChannelLabel;
    return label ? label->BusColor : 0;
}

void DsoMeasurements::SetThisDeviceSpectrumShowWave(int channel, int show) {
    if (channel == 0 || channel == 1)
        m_ch[channel].bSpectrumShow = show;
}

int DsoMeasurements::GetThisDeviceSpectrumShowWave(int channel) const {
    return channel == 0 || channel == 1 ? m_ch[channel].bSpectrumShow : 0;
}

std::string DsoMeasurements::GetThisDeviceSpectrumChannelName(int channel) const {
    if (channel != 0 && channel != 1)
        return {};
    const SignalLabel* label = m_ch[channel].pChannelLabel;
    return label ? label->Name : std::string();
}

// ---- Measurements -------------------------------------------------------------------------------------

int DsoMeasurements::DSOAutoCalIsActive(int channel) const {
    // Sample mode 0 measures both channels and mode 3 measures only channel 0; any other mode
    // measures neither.
    if (m.Settings().sampleMode() == 0)
        return 1;
    return m.Settings().sampleMode() == 3 && channel == 0 ? 1 : 0;
}

void DsoMeasurements::Clear_All_AutoCal_Value() {
    for (int c = 0; c < 2; ++c)
        if (AutoCalResultStatus* r = m_ch[c].pAutoCalResult) {
            setValue(r->TriggerLevel, 0.0, 0);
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

DsoMeasurements::ChannelScale DsoMeasurements::currentScale(int channel) const {
    return {m.Cursors().DCOffsetLevel(channel), m.Cursors().GetPerDIV_RealVoltage(channel)};
}

int DsoMeasurements::Fouries_Process(int channel, const std::uint32_t* v, int n) {
    if (channel != 0 && channel != 1)
        return 0;
    spectrumOf(channel, v, n, currentScale(channel));
    return 1;
}

void DsoMeasurements::spectrumOf(int channel, const std::uint32_t* v, int n, const ChannelScale& scale) {
    // A null buffer counts as empty, and n is capped at the block's size. For example, 5000
    // samples into a 4096 block measure only the first 4096, and the sums cover the same count.
    n = v ? std::clamp(n, 0, static_cast<int>(m_ch[channel].pSpectrum.size())) : 0;
    const passes::CodeSums sums = passes::codeSums(v, n);
    spectrumInput(channel, v, n, sums.codes, sums.squares, scale);
}

// Each value of the block is code / 256 - (0.5 + DC level); Vmean and Vrms follow from the sums of
// the codes, so they never wait for the block.
void DsoMeasurements::spectrumInput(int channel, const std::uint32_t* v, int n, std::uint64_t codes,
                                    std::uint64_t squares, const ChannelScale& scale) {
    Channel& ch = m_ch[channel];
    // k is the level subtracted from each scaled code. With no offset, k is 0.5, so code 192 gives
    // 192/256 - 0.5 = 0.25. At 1 V per division, the ten-division span makes that 2.5 V.
    const double k = 0.5 + scale.offsetLevel;
    ch.dSpectrumLevel = k;
    ch.nSpectrumLength = n;
    // When the values are the capture's own buffer, the copy is deferred until
    // GetThisDeviceSpectrumDataPtr asks for it. Any other buffer is copied at once.
    if (v && v == m.Capture().sampleData(channel)) {
        ch.bSpectrumPending = true;
    } else {
        fillSpectrumBlock(ch, v, n);
    }
    if (AutoCalResultStatus* r = ch.pAutoCalResult) {
        const double span = scale.voltPerDiv * 10.0;
        const double count = n;
        // Expanding the sum of (c/256 - k) and of its square lets both come from the raw code
        // sums: Σc/256 - nk and Σc²/65536 - 2kΣc/256 + nk².
        const double sum = static_cast<double>(codes) / 256.0 - count * k;
        const double sumSquares =
            static_cast<double>(squares) / 65536.0 - 2.0 * k * static_cast<double>(codes) / 256.0 + count * k * k;
        // An empty block gives 0 for both but still marks them valid. A slightly negative sum of
        // squares from rounding is clamped to 0 before the root.
        setValue(r->Vmean, n > 0 ? span * (sum / count) : 0.0, 1);
        setValue(r->Vrms, n > 0 ? span * std::sqrt(std::max(0.0, sumSquares) / count) : 0.0, 1);
    }
}

void DsoMeasurements::fillSpectrumBlock(Channel& ch, const std::uint32_t* v, int n) {
    n = v ? std::clamp(n, 0, static_cast<int>(ch.pSpectrum.size())) : 0;
    const double k = ch.dSpectrumLevel;
    double* out = ch.pSpectrum.data();
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<double>(static_cast<std::int32_t>(v[i])) * (1.0 / 256.0) - k;
    ch.nSpectrumLength = n;
    ch.bSpectrumPending = false;
}

int DsoMeasurements::OSCO_Value_AutoCal(int channel, const std::uint32_t* samples, int count,
                                        const std::uint32_t* values, int valueCount, double period) {
    if (channel != 0 && channel != 1)
        return 0;
    return measure(channel, samples, count, values, valueCount, period, nullptr, currentScale(channel));
}

int DsoMeasurements::measure(int channel, const std::uint32_t* samples, int count, const std::uint32_t* values,
                             int valueCount, double period, const passes::SampleStats* known,
                             const ChannelScale& scale) {
    if (channel != 0 && channel != 1)
        return 0;
    AutoCalResultStatus* r = m_ch[channel].pAutoCalResult;
    if (!r)
        return 0;
    // An inactive channel or a missing buffer leaves every value zeroed and invalid, and measure
    // returns 0.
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
    // The converter's samples (the values may be their interpolation): their sums make Vmean and
    // Vrms, their extremes tell whether the trace ran off the converter's range.
    passes::CodeSums sampleSums;
    if (same)
        sampleSums = stats.sums;
    else if (known)
        sampleSums = known->sums;
    else if (count > 0)
        sampleSums = passes::codeSums(samples, count);
    // When count fits the block, the sums already at hand feed spectrumInput. A larger count goes
    // through spectrumOf, which caps it and sums only the samples that fit.
    if (count >= 0 && count <= static_cast<int>(m_ch[channel].pSpectrum.size()))
        spectrumInput(channel, samples, count, sampleSums.codes, sampleSums.squares, scale);
    else
        spectrumOf(channel, samples, count, scale);
    const bool reachedLowest = count > 0 && sampleSums.minCode == 0;
    const bool reachedHighest = count > 0 && sampleSums.maxCode >= kTopCode;
    const unsigned maxCode = stats.sums.maxCode, minCode = stats.sums.minCode;
    r->MaxCode = maxCode;
    r->MinCode = minCode;
    // Code to volts: the AD voltage minus the offset level, times ten divisions of volts per
    // division.
    auto volts = [&scale](unsigned code) {
        return (DsoCursors::IntToAD_Voltage(code) - scale.offsetLevel) * scale.voltPerDiv * 10.0;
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

    // A side counts only when both its sum and its count are nonzero. Vtop and Vbase are the mean
    // codes above and below the middle code.
    const bool highValid = highSum != 0 && highCount != 0;
    const bool lowValid = lowSum != 0 && lowCount != 0;
    r->TopCode = highValid ? static_cast<unsigned>(highSum / highCount) : 0;
    r->BaseCode = lowValid ? static_cast<unsigned>(lowSum / lowCount) : 0;
    setValue(r->Vtop, highValid ? volts(r->TopCode) : 0.0, highValid);
    setValue(r->Vbase, lowValid ? volts(r->BaseCode) : 0.0, lowValid);
    if (highValid && lowValid) {
        r->Vamp = r->Vtop.Value - r->Vbase.Value;
        r->VampValid = 1;
        // After Vamp is set, each threshold moves inward by a tenth of the gap, using integer
        // division. For example, top 200 and base 50 give d 15, so the thresholds become 185 and
        // 65.
        const int d = (static_cast<int>(r->TopCode) - static_cast<int>(r->BaseCode)) / 10;
        r->TopCode = static_cast<unsigned>(static_cast<int>(r->TopCode) - d);
        r->BaseCode = static_cast<unsigned>(static_cast<int>(r->BaseCode) + d);
    } else {
        r->Vamp = 0.0;
        r->VampValid = 0;
    }

    // These are mean run lengths in samples. With high runs of 40 and low runs of 60 samples at
    // 1e-8 s each, Period is 1e-6 s.
    const double h = highRuns ? static_cast<double>(highLength) / static_cast<double>(highRuns) : 0.0;
    const double l = lowRuns ? static_cast<double>(lowLength) / static_cast<double>(lowRuns) : 0.0;
    if (h > 0.0 && l > 0.0)
        setValue(r->Period, (h + l) * period, 1);
    else
        setValue(r->Period, 0.0, 0);
    // A Frequency that is already valid in the record on entry takes precedence, and Period
    // becomes its reciprocal. Only otherwise is Frequency derived from the run-based Period.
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
    setValue(r->PositiveWidth, h * period, 1);
    setValue(r->NegativeWidth, l * period, 1);
    const double pw = r->PositiveWidth.Value, nw = r->NegativeWidth.Value;
    if (pw != 0.0 && nw != 0.0)
        setValue(r->Duty, pw / (pw + nw) * 100.0, 1);
    else
        setValue(r->Duty, 0.0, 0);
    // Integer division: 7 high runs and 6 low runs count as 6 pulses.
    setValue(r->PulseCount, static_cast<double>((highRuns + lowRuns) / 2), 1);
    // Shoots are percentages of the amplitude. For example, vmax 2.2 V over a 2 V top with Vamp 2
    // V gives 10 %.
    if (r->Vtop.Valid && r->VampValid && r->Vamp != 0.0)
        setValue(r->Overshoot, (vmax - r->Vtop.Value) / r->Vamp * 100.0, 1);
    else
        setValue(r->Overshoot, 0.0, 0);
    if (r->Vbase.Valid && r->VampValid && r->Vamp != 0.0)
        setValue(r->Preshoot, (r->Vbase.Value - vmin) / r->Vamp * 100.0, 1);
    else
        setValue(r->Preshoot, 0.0, 0);
    // Left invalid here; CalRisingTime and CalFallingTime set them afterwards from the narrowed
    // codes.
    setValue(r->RiseTime, 0.0, 0);
    setValue(r->FallTime, 0.0, 0);
    InvalidateCutMeasurements(*r, reachedLowest, reachedHighest);
    return 1;
}

// The rise (or fall) time around an edge found by the trigger search: settle on the low (high)
// threshold from the edge's sample, then count the samples until the other threshold is reached.
void DsoMeasurements::CalRisingTime(int channel, std::int64_t start, const std::uint32_t* v, int n, double period) {
    if (channel != 0 && channel != 1)
        return;
    AutoCalResultStatus* r = m_ch[channel].pAutoCalResult;
    // Nothing changes unless the sample period is at most 1e-8 s, both levels are valid and start
    // lies within the buffer. A NaN period also fails this test.
    if (!r || !(period <= 1e-8) || !r->Vtop.Valid || !r->Vbase.Valid || !v || start < 0 || start >= n)
        return;
    const unsigned lo = r->BaseCode, hi = r->TopCode;
    std::int64_t i = start;
    // If the edge's sample is above the low threshold, the search walks back to the last sample at
    // or below it. If it is below, it walks forward to the first sample at or above it. A sample
    // exactly on the threshold is used as it is.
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
    // For example, with lo 65 last met at sample 10 and hi 185 first reached at sample 25, 15
    // samples at 1e-8 s give 1.5e-7 s. If no sample reaches hi before the end, RiseTime is
    // invalid.
    for (std::int64_t j = i; j < n; ++j)
        if (v[j] >= hi) {
            setValue(r->RiseTime, static_cast<double>(j - i) * period, 1);
            return;
        }
    setValue(r->RiseTime, 0.0, 0);
}

// Mirrors CalRisingTime: it settles on the top threshold and counts forward to the first sample at
// or below the base one.
void DsoMeasurements::CalFallingTime(int channel, std::int64_t start, const std::uint32_t* v, int n, double period) {
    if (channel != 0 && channel != 1)
        return;
    AutoCalResultStatus* r = m_ch[channel].pAutoCalResult;
    if (!r || !(period <= 1e-8) || !r->Vtop.Valid || !r->Vbase.Valid || !v || start < 0 || start >= n)
        return;
    const unsigned lo = r->BaseCode, hi = r->TopCode;
    std::int64_t i = start;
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
