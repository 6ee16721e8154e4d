#pragma once
#include "text/ColorRef.h"

#include <cstdint>
#include <string>
#include <vector>

class CVemora_MApp;
struct AutoCalResultStatus;
struct SignalLabel;

// The mixed-signal device's measurements: the measurement record of its analog trace and the
// spectrum input block, both written with each capture while the acquisition thread holds the
// store's Exec token (and the settings lock). A capture is measured by the scale it was programmed
// with.
class MsoMeasurements {
public:
    explicit MsoMeasurements(CVemora_MApp& device) : m(device) {}
    ~MsoMeasurements();
    MsoMeasurements(const MsoMeasurements&) = delete;
    MsoMeasurements& operator=(const MsoMeasurements&) = delete;

    // Creates (once) and resets the record; the cursors' volts go into it.
    void InitialThisDeviceAutoCalResult();
    void RemoveThisDeviceAutoCalResult();
    AutoCalResultStatus* record() const { return pAutoCalResult; }

    // The spectrum block and the analog bus it belongs to.
    void InitialThisSpectrum();
    const double* spectrumData() const;
    int spectrumLength() const;
    void setSpectrumSignal(SignalLabel* analog);
    SignalLabel* spectrumSignal() const { return pSpectrumSignal; }
    corvanta::COLORREF spectrumColor() const;
    std::string spectrumName() const;
    void setSpectrumShown(int show) { SpectrumShowWave = show; }
    int spectrumShown() const { return SpectrumShowWave; }
    // The block's room for a capture (swapped in with the capture buffers), and freeing it.
    void swapSpectrumBuffer(std::vector<double>& buffer);
    void freeSpectrum();

    int OSCO_Value_AutoCal(const unsigned* raw, std::int64_t rawCount, const unsigned* values, std::int64_t count,
                           double period);
    void Fouries_Process(const unsigned* raw, std::int64_t count);
    void CalRisingTime(std::int64_t index, const unsigned* values, std::int64_t count, double period);
    void CalFallingTime(std::int64_t index, const unsigned* values, std::int64_t count, double period);

private:
    // Volts and AD-relative levels of a converter code of the programmed capture.
    double capturedVolts(unsigned code) const;
    double capturedLevel(double code) const;

    CVemora_MApp& m;
    AutoCalResultStatus* pAutoCalResult = nullptr;
    std::vector<double> pSpectrumData;
    int SpectrumLength = 0;
    SignalLabel* pSpectrumSignal = nullptr;
    int SpectrumShowWave = 0;
};
