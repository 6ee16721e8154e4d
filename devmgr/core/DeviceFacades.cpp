/*
 * Reaches a device's module by the device's index in CKivaroApp's list and forwards each call to
 * it. When the device, its module or the capability a call needs is missing, it answers with a
 * neutral value instead (0, 1.0, null or an empty string). Most per-device calls pass through
 * target(), which resolves the handle, looks up the device's kind and checks the kind's instrument
 * or scope flag for the call's Reach. The store and lookup helpers work on the handles'
 * SignalLabelArray directly and compare names without regard to case.
 */
#include "DeviceFacades.h"

#include "KivaroApp.h"

#include "kit/DeviceModuleApp.h"
#include "kit/SignalLabel.h"
#include "kit/StoreWriter.h"
#include "store/SharedMemControlHandle.h"
#include "text/AsciiText.h"

using corvanta::ascii::equalsNoCase;

namespace {

// Every asks only for a module, Instrument for the kind's instrument flag, and Scope for its scope
// flag. The flags are checked independently, so Scope does not also require instrument.
enum class Reach { Every, Instrument, Scope };

// A Target counts as found only through module, which target() sets last, once every check has
// passed; otherwise an empty Target is returned.
struct Target {
    SharedMemControlHandle* handle = nullptr;
    CDeviceModuleApp* module = nullptr;
    const DeviceModuleKind* kind = nullptr;
    explicit operator bool() const { return module != nullptr; }
};

// The module of the device at index when its type offers calls of that reach; empty otherwise.
Target target(int index, Reach reach) {
    CKivaroApp& app = CKivaroApp::instance();
    Target t;
    t.handle = app.device(index);
    if (!t.handle || !t.handle->pDeviceApp)
        return {};
    // kindOf may give no kind: Every still lets such a device through, while the other reaches
    // refuse it.
    t.kind = app.kindOf(t.handle);
    switch (reach) {
    case Reach::Every:
        break;
    case Reach::Instrument:
        if (!t.kind || !t.kind->instrument)
            return {};
        break;
    case Reach::Scope:
        if (!t.kind || !t.kind->scope)
            return {};
        break;
    }
    t.module = t.handle->pDeviceApp;
    return t;
}

} // namespace

// ---- Per device ---------------------------------------------------------------------------------

double GetDeviceSampleRate(int index) {
    Target t = target(index, Reach::Instrument);
    return t ? t.module->GetThisDeviceSampleRate() : 0.0;
}

int GetDeviceIsConnected(int index) {
    Target t = target(index, Reach::Instrument);
    return t ? t.module->ThisDeviceIsConnected() : 0;
}

int GetDevice_DSO_Class_Size(int index) {
    Target t = target(index, Reach::Instrument);
    return t ? t.module->GetThisDevice_DSO_Class_Size() : 0;
}

double GetDeviceSoftAmplifier(int index, int channel) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->GetThisDeviceSoftAmplifier(channel) : 1.0;
}

int GetDeviceDCOffsetValue(int index, int channel) {
    Target t = target(index, Reach::Scope);
    if (!t)
        return 0;
    // A kind with singleAnalogChannel is always asked for channel 0: channel 2 of the MSO kind
    // reads channel 0's offset.
    return t.module->GetThisDeviceDCOffsetIntValue(t.kind->singleAnalogChannel ? 0 : channel);
}

unsigned GetDeviceLastDCOffsetValue(int index, int channel) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->GetThisDeviceDSOCHLastDCOffsetValue(channel) : 0u;
}

int GetDevicePersistMode(int index) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->GetThisDevicePersistMode() : 0;
}

int GetDeviceDrawLineMode(int index) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->GetThisDeviceDrawLineMode() : 0;
}

double DeviceADRealVoltageToRealVoltage(int index, int channel, double value) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->ADRealVoltageToRealVoltage(channel, value) : 0.0;
}

double DeviceAD_DifVoltageToRealDifVoltage(int index, int channel, double value) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->AD_DifVoltageToRealDifVoltage(channel, value) : 0.0;
}

double DeviceRealDifVoltageToAD_DifVoltage(int index, int channel, double value) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->RealDifVoltageToAD_DifVoltage(channel, value) : 0.0;
}

int GetDeviceSpectrumSize(int index) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->GetThisDeviceSpectrumSize() : 0;
}

const double* GetDeviceSpectrumDataPtr(int index, int channel) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->GetThisDeviceSpectrumDataPtr(channel) : nullptr;
}

int GetDeviceSpectrumDataLength(int index, int channel) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->GetThisDeviceSpectrumDataLength(channel) : 0;
}

corvanta::COLORREF GetDeviceSpectrumWaveColor(int index, int channel) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->GetThisDeviceSpectrumWaveColor(channel) : 0;
}

void SetDeviceSpectrumShowWave(int index, int channel, int show) {
    if (Target t = target(index, Reach::Scope))
        t.module->SetThisDeviceSpectrumShowWave(channel, show);
}

int GetDeviceSpectrumShowWave(int index, int channel) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->GetThisDeviceSpectrumShowWave(channel) : 0;
}

std::string GetDeviceSpectrumChannelName(int index, int channel) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->GetThisDeviceSpectrumChannelName(channel) : std::string();
}

// out is emptied first. It then gets every scope device's results in device index order and,
// within a device, in result order; devices that fail the Scope check add nothing.
void GetAllDeviceAutoCalResultSPtr(std::vector<AutoCalResultStatus*>& out) {
    out.clear();
    const int count = CKivaroApp::instance().deviceCount();
    for (int index = 0; index < count; ++index) {
        Target t = target(index, Reach::Scope);
        if (!t)
            continue;
        const int size = t.module->GetThisDeviceAutoCalResultSize();
        for (int i = 0; i < size; ++i)
            out.push_back(t.module->GetThisDeviceAutoCalResultSPtr(i));
    }
}

int GetDeviceAutoCalResultSize(int index) {
    Target t = target(index, Reach::Instrument);
    return t ? t.module->GetThisDeviceAutoCalResultSize() : 0;
}

AutoCalResultStatus* GetDeviceAutoCalResultSPtr(int index, int i) {
    Target t = target(index, Reach::Scope);
    // An out-of-range i gives null without reaching the module: with 3 results, an i of 3 or -1
    // yields nullptr.
    if (!t || i < 0 || i >= t.module->GetThisDeviceAutoCalResultSize())
        return nullptr;
    return t.module->GetThisDeviceAutoCalResultSPtr(i);
}

std::string GetDeviceShowStr(int index) {
    // The names come from the handle alone, so they are given even for a device with no module.
    SharedMemControlHandle* handle = CKivaroApp::instance().device(index);
    return handle ? handle->strShowName : std::string();
}

std::string GetDeviceSketchName(int index) {
    SharedMemControlHandle* handle = CKivaroApp::instance().device(index);
    return handle ? handle->strSketchName : std::string();
}

void GetDeviceDefaultCustomerSet(int index, std::string& out) {
    // out is cleared before the module writes to it, so a missing device leaves it empty rather
    // than holding the caller's old text.
    out.clear();
    if (Target t = target(index, Reach::Instrument))
        t.module->GetThisDeviceDefaultCustomerSet(out);
}

int SetDeviceDefaultCustomerSet(int index, const std::string& text) {
    Target t = target(index, Reach::Instrument);
    return t ? t.module->SetThisDeviceDefaultCustomerSet(0, 1, text) : 0;
}

int CheckDeviceDefaultCustomerSet(int index, const std::string& text, std::string& corrected) {
    Target t = target(index, Reach::Scope);
    return t ? t.module->CheckThisDeviceDefaultCustomerSet(text, corrected) : 0;
}

void GetDeviceSelectedSignalLabelSet(int pane, int index, std::string& out) {
    out.clear();
    if (Target t = target(index, Reach::Every))
        t.module->GetThisDeviceSelectedSignalLabelSet(pane, out);
}

int SetDeviceSelectedSignalLabelSet(int pane, int index, const std::string& text) {
    Target t = target(index, Reach::Every);
    // This uses the same module setter as SetDeviceDefaultCustomerSet, but passes pane and 0 where
    // that one passes 0 and 1.
    return t ? t.module->SetThisDeviceDefaultCustomerSet(pane, 0, text) : 0;
}

SignalLabel* AddBus(int index, int type, int defaultsClass, int imageIndex, const std::string& name) {
    Target t = target(index, Reach::Every);
    // The handle goes along so the module adds the bus to this device's own store; the result is
    // null when the device has no module.
    return t ? t.module->AddBus(t.handle, type, defaultsClass, imageIndex, name) : nullptr;
}

void AddSignal(int index, int type, int defaultsClass, int imageIndex, const std::string& name, int source) {
    if (Target t = target(index, Reach::Every))
        t.module->AddSignal(t.handle, type, defaultsClass, imageIndex, name, source);
}

void AddSignalUnderBus(int index, int type, int defaultsClass, int imageIndex, SignalLabel* bus, int bitIndex,
                       const std::string& name, int source) {
    if (Target t = target(index, Reach::Every))
        t.module->AddSignalUnderBus(t.handle, type, defaultsClass, imageIndex, bus, bitIndex, name, source);
}

// ---- Store and bus helpers ------------------------------------------------------------------------

int AddDeviceWaveChangeValue(SharedMemControlHandle* handle, std::int32_t source, std::uint8_t level) {
    return handle ? AddWaveChangeValue(handle, source, level) : 0;
}

int GetBusBitsSize(const SharedMemControlHandle* handle, const SignalLabel* bus) {
    if (!handle || !bus)
        return 0;
    int count = 0;
    // A bus's bits are the labels marked IsBusMember whose pBus is this bus; null entries are
    // skipped.
    for (const SignalLabel* label : handle->SignalLabelArray)
        if (label && label->IsBusMember && label->pBus == bus)
            ++count;
    return count;
}

int GetBusBitsSize(int index, const SignalLabel* bus) {
    return GetBusBitsSize(CKivaroApp::instance().device(index), bus);
}

int GetUnderBusChildAmount(const SharedMemControlHandle* handle, const SignalLabel* bus) {
    return GetBusBitsSize(handle, bus);
}

// ---- Lookups ----------------------------------------------------------------------------------------

SignalLabel* ChannelNameToChannelStructPtr(int index, const std::string& name) {
    SharedMemControlHandle* handle = CKivaroApp::instance().device(index);
    if (!handle)
        return nullptr;
    // Returns the first label in the array whose name matches without regard to case, bus or
    // signal alike: "clk" finds a label named "CLK".
    for (SignalLabel* label : handle->SignalLabelArray)
        if (label && equalsNoCase(label->Name, name))
            return label;
    return nullptr;
}

// Returns the position in devices() of the first case-insensitive match, or -1 when no device
// bears the name.
int DeviceShowNameToSharedMemIndex(const std::string& name) {
    const std::vector<SharedMemControlHandle*>& devices = CKivaroApp::instance().devices();
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i] && equalsNoCase(devices[i]->strShowName, name))
            return static_cast<int>(i);
    return -1;
}

// label itself is left out of the comparison, so a label checked against its own name is not
// counted as a clash. An index of -1 searches every device, any other index searches only that
// one, and an index with no device gives 0.
int AnyDeviceIsSameChannelName(const std::string& name, int index, const SignalLabel* label) {
    auto bears = [&](const SharedMemControlHandle* handle) {
        if (!handle)
            return false;
        for (const SignalLabel* other : handle->SignalLabelArray)
            if (other && other != label && equalsNoCase(other->Name, name))
                return true;
        return false;
    };
    if (index == -1) {
        for (const SharedMemControlHandle* handle : CKivaroApp::instance().devices())
            if (bears(handle))
                return 1;
        return 0;
    }
    return bears(CKivaroApp::instance().device(index)) ? 1 : 0;
}

// Only non-bus labels whose Source equals source are counted.
int Get_Same_Refence_Source_Size(const std::vector<SignalLabel*>& labels, int source) {
    int count = 0;
    for (const SignalLabel* label : labels)
        if (label && !label->IsBus && label->Source == source)
            ++count;
    return count;
}

// position is both read and written. The scan starts at *position itself and, on a hit, leaves the
// hit's index there, so the caller must step past it. With labels [bus, A, B] and A and B of
// source 2, a position of 0 skips the bus and returns A with position set to 1; calling again with
// 1 returns A again, and with 2 returns B. No match leaves position unchanged and returns null.
SignalLabel* GetNextPtr_From_Same_Refence(const std::vector<SignalLabel*>& labels, int* position, int source) {
    if (!position || *position < 0)
        return nullptr;
    for (std::size_t i = static_cast<std::size_t>(*position); i < labels.size(); ++i) {
        SignalLabel* label = labels[i];
        if (label && !label->IsBus && label->Source == source) {
            *position = static_cast<int>(i);
            return label;
        }
    }
    return nullptr;
}
