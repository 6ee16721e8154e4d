#pragma once
#include "text/ColorRef.h"

#include <functional>
#include <string>

class CViewSettings;
class QDialog;
struct AutoCalResultStatus;

namespace corvanta {

// What the analysis bar needs of the program around it: the devices' spectrum inputs and their
// conversions (the device manager's facades), the measurement records, the view settings, the
// error box and the modal runner. The main frame implements it; tests bring their own devices.
//
// A device's acquisition thread rewrites its spectrum input and its measurement records with
// every capture, while it holds the device's store. The read calls below run the reader only while
// the device cannot do that, and report false (reader not run) while it is writing: the bar then
// keeps what it showed.
//
// User-interface thread only.
class AnalysisHost {
public:
    virtual ~AnalysisHost() = default;

    virtual int deviceCount() const = 0;
    virtual std::string deviceSketchName(int device) const = 0;
    virtual double deviceSampleRate(int device) const = 0;
    virtual int spectrumChannelCount(int device) const = 0;
    virtual int spectrumShown(int device, int channel) const = 0;
    virtual void setSpectrumShown(int device, int channel, int show) = 0;
    virtual COLORREF spectrumColor(int device, int channel) const = 0;
    virtual std::string spectrumChannelName(int device, int channel) const = 0;
    // An AD-relative level (1.0 = ten divisions) of a channel in volts at the probe, and the same
    // for a difference of levels.
    virtual double levelToVolts(int device, int channel, double level) const = 0;
    virtual double differenceToVolts(int device, int channel, double level) const = 0;

    // Runs read(block, length) on the channel's time-domain block (its length may be 0 and the
    // block null when there is none).
    virtual bool readSpectrumInput(int device, int channel,
                                   const std::function<void(const double* block, int length)>& read) = 0;
    // Runs read() while the record's values cannot change.
    virtual bool readMeasurement(const AutoCalResultStatus* record, const std::function<void()>& read) = 0;

    virtual CViewSettings& viewSettings() = 0;
    // The error box of a failed wait: string 61447 followed by the place's tag.
    virtual void showWaitError(const std::string& tag) = 0;
    // Runs a dialog modally and returns its end code.
    virtual int runAnalysisDialog(QDialog& dialog) = 0;
    // The automatic-measurement list is saved with the document: a change to it modifies it.
    virtual void setDocumentModified() {}
};

} // namespace corvanta
