/*
 * Implements the mixed-signal page device over a CVemora_MApp. Integer settings go through
 * visitSetting to the matching field of the device's setting block. The thresholds, clock period,
 * logic trigger codes, voltage cursors and signal enables are read and written directly, most of
 * them under the device's settings mutex. The static conversions forward to CVemora_MApp's own
 * static functions and need no device. Members that use the device check for one first; without it
 * they return a neutral value (0, 512, false or an empty string) and change nothing. The refresh
 * calls post messages rather than acting at once.
 */
#include "pages/MsoPageDevice.h"

#include "device/Vemora_MApp.h"
#include "kit/ModuleHost.h"
#include "kit/ModuleScales.h"
#include "kit/SignalLabel.h"
#include "kit/VoltageCursorData.h"
#include "messages/Messages.h"
#include "pages/CMSO_NORMAL.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"

#include <mutex>
#include <type_traits>

using corvanta::ModuleHost::postTo;
using corvanta::ModuleHost::postToMainWindow;

namespace {

// Calls visit with the device's field of a setting.
template <class Visit> void visitSetting(CVemora_MApp& a, int which, Visit&& visit) {
    // The visitor gets a reference to the field itself, so a write through it changes the device's
    // setting block directly.
    MsoDeviceSetting& s = a.Setting();
    switch (which) {
    case MsoPageDevice::TimeFrequencyMode:
        return visit(s.TimeBaseMode);
    case MsoPageDevice::TimePerDivIndex:
        return visit(s.TimePerDivIndex);
    case MsoPageDevice::SampleRateIndex:
        return visit(s.LASampleRateIndex);
    case MsoPageDevice::MemorySizeNumber:
        return visit(s.MemoryNumber);
    case MsoPageDevice::VoltagePerDiv:
        return visit(s.VoltPerDivIndex);
    case MsoPageDevice::ProbeMux:
        return visit(s.ProbeIndex);
    case MsoPageDevice::InputMode:
        return visit(s.InputMode);
    case MsoPageDevice::RunType:
        return visit(s.RunType);
    case MsoPageDevice::PersistMode:
        return visit(s.PersistMode);
    case MsoPageDevice::Nyquist:
        return visit(s.InterpolationOn);
    case MsoPageDevice::DrawLineMode:
        return visit(s.DrawLineMode);
    case MsoPageDevice::TriggerSource:
        return visit(s.TriggerSource);
    case MsoPageDevice::AnalogTriggerSet:
        return visit(s.DSOTriggerCondition);
    case MsoPageDevice::ExtTriggerSet:
        return visit(s.ExtTriggerCondition);
    case MsoPageDevice::TriggerCount:
        return visit(s.TriggerCount);
    case MsoPageDevice::TriggerOutEnable:
        return visit(s.TriggerOutEnable);
    case MsoPageDevice::TriggerOutSignal:
        return visit(s.TriggerOutSignal);
    case MsoPageDevice::KeyFunction:
        return visit(s.ExtButtonFunction);
    case MsoPageDevice::ExtClockEdgeSet:
        return visit(s.ExtClockEdge);
    case MsoPageDevice::OffsetDragsTrigger:
        return visit(s.OffsetMovesTrigger);
    case MsoPageDevice::TriggerPosition:
        return visit(s.TriggerBarPos);
    case MsoPageDevice::ForcedTrigger:
        return visit(s.ForcedTrigger);
    default:
        // An id matching none of the cases never calls visit, so neither read nor write is
        // touched.
        break;
    }
}

} // namespace

MsoPageDevice::MsoPageDevice(CVemora_MApp* app) : InstrumentPageDevice(app), m_app(app) {}

void MsoPageDevice::accessSetting(int which, int* read, const int* write) const {
    // The lambda is generic, so access receives each field with its own type rather than one
    // common type.
    if (m_app)
        visitSetting(*m_app, which, [read, write](auto& field) { access(field, read, write); });
}

float MsoPageDevice::threshold(int pod) const {
    // Only pods 0 (A) and 1 (B) exist; any other index reads 0 and writes nothing.
    if (!m_app || pod < 0 || pod > 1)
        return 0.0f;
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->Setting().Threshold[pod];
}

float MsoPageDevice::userThreshold(int pod) const {
    if (!m_app || pod < 0 || pod > 1)
        return 0.0f;
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->Setting().UserThreshold[pod];
}

void MsoPageDevice::setThreshold(int pod, float volts) {
    if (!m_app || pod < 0 || pod > 1)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    m_app->Setting().Threshold[pod] = volts;
}

void MsoPageDevice::setUserThreshold(int pod, float volts) {
    if (!m_app || pod < 0 || pod > 1)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    m_app->Setting().UserThreshold[pod] = volts;
}

std::string MsoPageDevice::clockPeriodText() const {
    if (!m_app)
        return {};
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->Setting().ExtClockPeriodText;
}

bool MsoPageDevice::setClockPeriodText(const std::string& text) {
    if (!m_app)
        return false;
    std::lock_guard lock(m_app->SettingsMutex());
    // The device's setting block decides whether the text is taken, and its answer is returned;
    // the text and the values derived from it change under one lock.
    return m_app->Setting().setExtClockPeriod(text);
}

int MsoPageDevice::logicTriggerCode(int channel) const {
    if (!m_app || channel < 0)
        return 0;
    std::lock_guard lock(m_app->SettingsMutex());
    const auto& codes = m_app->Setting().pTriggerConditions;
    // Channels past the stored list read 0 instead of failing: channel 20 with 18 stored codes
    // gives 0.
    return channel < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(channel)] : 0;
}

void MsoPageDevice::setLogicTriggerCode(int channel, int code) {
    if (!m_app || channel < 0)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    auto& codes = m_app->Setting().pTriggerConditions;
    // Out-of-range channels are ignored, and the code is cut to a byte, so 0xFF is stored as
    // given.
    if (channel < static_cast<int>(codes.size()))
        codes[static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(code);
}

// ---- Cursors -------------------------------------------------------------------------------------

double MsoPageDevice::cursorLevel(int cursor) const {
    if (!m_app)
        return 0.0;
    std::lock_guard lock(m_app->SettingsMutex());
    const VoltageCursorData_Struct* c = m_app->GetThisDeviceVoltageCursorSptr(cursor);
    // When the device has no such cursor, the level reads 0.
    return c ? c->Voltage : 0.0;
}

double MsoPageDevice::cursorRealVoltage(int cursor) const {
    if (!m_app)
        return 0.0;
    std::lock_guard lock(m_app->SettingsMutex());
    // Only the DC-offset and trigger cursors have their real voltage recomputed before the read;
    // any other index returns the value already stored.
    if (cursor == DCOffsetCursor)
        m_app->UpdateDCOffsetRealVoltage();
    else if (cursor == TriggerCursor)
        m_app->UpdateTriggerRealVoltage();
    const VoltageCursorData_Struct* c = m_app->GetThisDeviceVoltageCursorSptr(cursor);
    return c ? c->RealVoltage : 0.0;
}

void MsoPageDevice::setCursorLevel(int cursor, double level) {
    if (!m_app)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    // The fourth argument is the OffsetMovesTrigger setting only for the DC-offset cursor and 0
    // for any other, so only the offset can carry the trigger along.
    m_app->SetThisDeviceVoltageCursorVoltage(cursor, level, 1,
                                             cursor == DCOffsetCursor ? m_app->Setting().OffsetMovesTrigger : 0);
}

void MsoPageDevice::updateBarVoltages() {
    if (!m_app)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    // Both bars are recomputed under the same lock.
    m_app->UpdateAVoltageCursorRealVoltage();
    m_app->UpdateBVoltageCursorRealVoltage();
}

int MsoPageDevice::offsetCode() const {
    // Without a device, both code getters return 512, half of the 10-bit code range.
    if (!m_app)
        return 512;
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->GetOSCO_OffsetInt();
}

int MsoPageDevice::triggerCode() const {
    if (!m_app)
        return 512;
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->OSCO_TriggerVoltageToInt();
}

double MsoPageDevice::offsetCodeToLevel(int code) {
    // Static: the conversion uses neither a device nor the lock.
    return CVemora_MApp::IntToOSCO_OffsetVoltage(code);
}

double MsoPageDevice::levelToVolts(double level) const {
    if (!m_app)
        return 0.0;
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->ADRealVoltageToRealVoltage(level);
}

double MsoPageDevice::voltsPerDivision(int index) {
    return CVemora_MApp::GetPerDIV_Voltage_Form_Index(index);
}

int MsoPageDevice::thresholdToCode(float volts) {
    return CVemora_MApp::LA_TriggerVoltageToInt(volts);
}

double MsoPageDevice::codeToThreshold(int code) {
    return CVemora_MApp::IntToLA_TriggerVoltage(code);
}

int MsoPageDevice::thresholdFamily(float volts) {
    return CVemora_MApp::LA_TriggerVoltageTo_CurSel_Int(volts);
}

double MsoPageDevice::familyThreshold(int family, double userVolts) {
    return CVemora_MApp::LA_TriggerVoltage_CurSel_IntToVoltage(family, userVolts);
}

// ---- Roads to the acquisition --------------------------------------------------------------------

int MsoPageDevice::timeToSampleRateIndex(int timePerDivIndex) const {
    // Reads nothing of m_app, so this answers even without a device, as memoryComboEntry does.
    return CVemora_MApp::DIV_TimeToSample_FrequencyIndex(timePerDivIndex);
}

bool MsoPageDevice::extClockMode() const {
    if (!m_app)
        return false;
    std::lock_guard lock(m_app->SettingsMutex());
    // A nonzero answer from the device means the sample rate comes from the external clock.
    return m_app->ThisDeviceSampleModeIsEXTClockMode() != 0;
}

int MsoPageDevice::memoryComboEntry(int memoryNumber) const {
    return CVemora_MApp::Convert_Memory_Number_To_ThisDevice_Set(memoryNumber);
}

// ---- Signals -------------------------------------------------------------------------------------

bool MsoPageDevice::signalAllowed(const SignalLabel* label) const {
    // The enable checks take no lock; without a device every signal and channel is refused.
    return m_app && m_app->GetSignal_Can_Enable(label) != 0;
}

bool MsoPageDevice::channelAllowed(int channel) const {
    return m_app && m_app->GetSignal_Can_Enable(channel) != 0;
}

bool MsoPageDevice::setSignalEnable(SignalLabel* label, bool on) {
    if (!m_app || !label)
        return false;
    std::lock_guard lock(m_app->SettingsMutex());
    // False when there is no device or label, and also when the device refuses the change.
    return m_app->SetSignalEnable(label, on ? 1 : 0) != 0;
}

void MsoPageDevice::setSignalChannel(SignalLabel* label, int channel) {
    if (!m_app || !label)
        return;
    std::lock_guard lock(m_app->SettingsMutex());
    // Only the label's Source is changed, and the write is made under the settings lock.
    label->Source = channel;
}

void MsoPageDevice::refreshNormalPage() {
    // Nothing is posted when there is no device or the device has no Normal page; the page
    // refreshes when its target handles WMU_PAGE_REFRESH.
    if (CCMSO_NORMAL* page = m_app ? m_app->NormalPage() : nullptr)
        postTo(page->target(), corvanta::WMU_PAGE_REFRESH, 0, 0);
}

void MsoPageDevice::refreshSignalTrees() {
    // Unlike refreshNormalPage, this posts even when no device is attached.
    postToMainWindow(corvanta::WMU_SIGNAL_TREES_REFRESH, 0, 0);
}
