#pragma once
#include "SamplePasses.h"

#include "text/ColorRef.h"

#include <cstdint>
#include <string>
#include <vector>

class CDSO5300App;
struct AutoCalResultStatus;
struct SignalLabel;

// The oscilloscope's measurements: each channel's measurement record and spectrum input block, both
// written with each capture while the acquisition thread holds the store's Exec token and the
// settings lock, and the channel bus they belong to. A capture is measured by the scale it was
// programmed with.
class DsoMeasurements {
public:
    // The scale of a channel's codes: the DC offset (AD-relative) and the volts per division.
    struct ChannelScale {
        double offsetLevel = 0.0;
        double voltPerDiv = 0.0;
    };

    explicit DsoMeasurements(CDSO5300App& device) : m(device) {}
    ~DsoMeasurements();
    DsoMeasurements(const DsoMeasurements&) = delete;
    DsoMeasurements& operator=(const DsoMeasurements&) = delete;

    // Creates (once) and resets the records, each with the instrument's serial.
    void InitialThisDeviceAutoCalResult();
    // Frees the records (the acquisition thread, which writes into them, is gone by then).
    void RemoveThisDeviceAutoCalResult();
    AutoCalResultStatus* record(int channel) const;
    // The channel's bus (null: the labels are gone); the record points at it too.
    void attachSignal(int channel, SignalLabel* bus);
    SignalLabel* channelLabel(int channel) const { return m_ch[channel == 1 ? 1 : 0].pChannelLabel; }

    // The spectrum input: sized with the capture buffers, emptied with them.
    void sizeSpectrum(int channel, std::size_t values);
    void freeSpectrum();
    // No spectrum, shown or pending, and no bus (a device set up afresh).
    void startAfresh();
    const double* GetThisDeviceSpectrumDataPtr(int channel);
    int GetThisDeviceSpectrumDataLength(int channel) const;
    corvanta::COLORREF GetThisDeviceSpectrumWaveColor(int channel) const;
    void SetThisDeviceSpectrumShowWave(int channel, int show);
    int GetThisDeviceSpectrumShowWave(int channel) const;
    std::string GetThisDeviceSpectrumChannelName(int channel) const;

    int DSOAutoCalIsActive(int channel) const;
    void Clear_All_AutoCal_Value();
    int OSCO_Value_AutoCal(int channel, const std::uint32_t* samples, int count, const std::uint32_t* values,
                           int valueCount, double period);
    void CalRisingTime(int channel, std::int64_t start, const std::uint32_t* v, int n, double period);
    void CalFallingTime(int channel, std::int64_t start, const std::uint32_t* v, int n, double period);
    int Fouries_Process(int channel, const std::uint32_t* v, int n);

    // The scale of the channel at the current settings.
    ChannelScale currentScale(int channel) const;
    // OSCO_Value_AutoCal with the statistics of `samples` when they are known already (nullptr
    // otherwise), at the given scale.
    int measure(int channel, const std::uint32_t* samples, int count, const std::uint32_t* values, int valueCount,
                double period, const corvanta::dsopasses::SampleStats* known, const ChannelScale& scale);

private:
    struct Channel {
        AutoCalResultStatus* pAutoCalResult = nullptr;
        std::vector<double> pSpectrum; // time-domain block for the main program's spectrum
        int nSpectrumLength = 0;
        // The block is worked out from the channel's samples when it is asked for, not with every
        // capture: most captures are never looked at in the spectrum. Pending until then, with the
        // DC level to take off.
        bool bSpectrumPending = false;
        double dSpectrumLevel = 0.0;
        SignalLabel* pChannelLabel = nullptr;
        int bSpectrumShow = 0;
    };

    // The spectrum input's sums (codes and their squares over n values) turned into Vmean and Vrms,
    // and the block itself, now or when it is asked for (see bSpectrumPending).
    void spectrumInput(int channel, const std::uint32_t* v, int n, std::uint64_t codes, std::uint64_t squares,
                       const ChannelScale& scale);
    // Fouries_Process at the given scale.
    void spectrumOf(int channel, const std::uint32_t* v, int n, const ChannelScale& scale);
    static void fillSpectrumBlock(Channel& ch, const std::uint32_t* v, int n);

    CDSO5300App& m;
    Channel m_ch[2];
};
