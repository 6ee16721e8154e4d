/*
 * Builds and runs the logic analyzer's settings page. The constructor lays out groups of controls
 * on the frame and fills their texts. SetThisDeviceApp binds a page device; after that,
 * UpdateAllControls copies the stored settings into every control, and the handlers write user
 * changes back through m_dev, most of them ending in reprogram. During refreshes, lists are set
 * through setQuietly, and the preset handler skips while m_filling is set, so filling a control
 * does not write a setting back. The threshold has three editors (the preset list, the edit and
 * the knob), and each committing path stores one voltage and shows it in the others.
 */
#include "la/pages/CTikoLA_Normal_Page.h"

#include "la/pages/LaPageStrings.h"

#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "kit/LogicThreshold.h"
#include "kit/SettingsTextTables.h"
#include "kit/pages/BitmapSlider.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/DevicePageStrings.h"
#include "kit/pages/GradientButton.h"
#include "kit/pages/KnobCtrl.h"
#include "kit/pages/ProcedureTexts.h"
#include "kit/pages/RoundGroupBox.h"
#include "la/Tiko_LAApp.h"

#include <QPushButton>

using namespace corvanta;

namespace ids = LaPageStrings;
namespace threshold = corvanta::logicthreshold;

namespace {

constexpr QSize kFrameSize(676, 412);

// Fixed two decimals: 1.2 becomes "1.20" and 5 becomes "5.00".
QString volts(double v) {
    return QString::number(v, 'f', 2);
}

} // namespace

// Reflects the code about the lowest voltage's code. With L the code of 1.2 V, code L gives
// position 255 and code L - 10 gives 265, so each code step one way moves the knob one step the
// other way.
int CTikoLA_Normal_Page::ThresholdCodeToKnob(int code) {
    return threshold::VoltageToCode(static_cast<float>(threshold::LowestVolts)) - code + 255;
}

// The same formula as ThresholdCodeToKnob, which is its own inverse: position 265 gives L - 265 +
// 255 = L - 10, the code that produced it.
int CTikoLA_Normal_Page::KnobToThresholdCode(int position) {
    return threshold::VoltageToCode(static_cast<float>(threshold::LowestVolts)) - position + 255;
}

// ---- Construction --------------------------------------------------------------------------------

CTikoLA_Normal_Page::CTikoLA_Normal_Page() : CScopeNormalPage(QStringLiteral("CTikoLA_Normal_Page"), kFrameSize) {
    // Controls come first, because loadTexts writes to m_triggerOut and fills the lists that
    // buildControls creates.
    buildControls();
    connectSharedControls();
    loadTexts();
}

CTikoLA_Normal_Page::~CTikoLA_Normal_Page() = default;

void CTikoLA_Normal_Page::buildControls() {
    // Run control.
    addRunControlRow();

    // Sampling.
    auto* sampling = group(IDC_RATE_FRAME, ids::IdsSampling, m_frame, {8, 64, 326, 62});
    auto* faster = add<CFlatButton>(IDC_RATE_FORWARD, sampling, {8, 26, 28, 26});
    m_sampleRate = add<CImageComboBox>(IDC_SAMPLE_RATE, sampling, {40, 26, 246, 24});
    auto* slower = add<CFlatButton>(IDC_RATE_BACK, sampling, {290, 26, 28, 26});
    faster->setText(QStringLiteral("+"));
    slower->setText(QStringLiteral("-"));
    styleTextCombo(m_sampleRate);

    // Memory.
    auto* memory = group(1059, ids::IdsMemory, m_frame, {8, 132, 326, 62});
    label(ids::IdsSamplesPerChannel, memory, {8, 28, 120, 24}, 1052);
    m_memory = add<CImageComboBox>(IDC_MEMORY, memory, {130, 28, 80, 24});
    addMemorySpin(memory, {212, 28, 18, 24});
    styleTextCombo(m_memory);

    // Trigger position.
    auto* position = group(1055, ids::IdsTriggerPosition, m_frame, {8, 200, 326, 66});
    m_triggerPosition = add<CBitmapSlider>(IDC_TRIGGER_POSITION, position, {8, 28, 310, 30});

    // Threshold.
    auto* level = group(1063, ids::IdsThreshold, m_frame, {8, 272, 326, 132});
    m_thresholdPreset = add<CImageComboBox>(IDC_THRESHOLD_PRESET, level, {8, 28, 160, 24});
    m_thresholdEdit = add<CColorEdit>(IDC_THRESHOLD_EDIT, level, {8, 64, 96, 24});
    m_thresholdKnob = add<CKnobCtrl>(IDC_THRESHOLD_KNOB, level, {220, 22, 100, 100});
    styleTextCombo(m_thresholdPreset);
    // activated fires only on a user's choice, not on programmatic index changes, so refills and
    // quiet settings do not reach the handler.
    connect(m_thresholdPreset, qOverload<int>(&QComboBox::activated), this, &CTikoLA_Normal_Page::onThresholdPreset);
    // The threshold edit is committed when it loses focus, not on each keystroke.
    connect(m_thresholdEdit, &CColorEdit::killFocus, this, &CTikoLA_Normal_Page::onThresholdEdited);

    // Trigger.
    auto* trigger = group(1053, ids::IdsTrigger, m_frame, {342, 64, 326, 162});
    m_triggerSource = add<CImageComboBox>(IDC_TRIGGER_SOURCE, trigger, {8, 28, 92, 24});
    add<CFlatButton>(IDC_TRIGGER_SOURCE_NEXT, trigger, {106, 24, 100, 34});
    add<CFlatButton>(IDC_RUN_TYPE, trigger, {214, 24, 104, 34});
    label(ids::IdsIgnoredTriggers, trigger, {8, 76, 110, 24}, 1060);
    m_triggerCount = add<CColorEdit>(IDC_TRIGGER_COUNT, trigger, {120, 76, 86, 24});
    label(ids::IdsExtTriggerInput, trigger, {8, 118, 110, 24}, 1067);
    m_extTrigger = add<CImageComboBox>(IDC_EXT_TRIGGER, trigger, {120, 116, 56, 28});
    styleTextCombo(m_triggerSource);
    connectPictureSetting(m_extTrigger, LaPageDevice::ExtTriggerSet);

    // External settings: the trigger output, the button and the clock.
    auto* external = group(1068, ids::IdsExternal, m_frame, {342, 232, 326, 172});
    m_triggerOut = add<CGradientButton>(IDC_TRIGGER_OUT, external, {8, 26, 128, 24});
    m_triggerOut->SetButtonKind(CGradientButton::KindCheckBox);
    m_triggerOut->SetTextStyle(CGradientButton::TextLeft);
    m_triggerOut->SetFocusStyle(CGradientButton::FocusRect);
    m_triggerOutSignal = add<CImageComboBox>(IDC_TRIGGER_OUT_SIGNAL, external, {142, 26, 176, 24});
    label(ids::IdsButtonFunction, external, {8, 60, 128, 24}, 1082);
    m_keyFunction = add<CImageComboBox>(IDC_KEY_FUNCTION, external, {142, 60, 176, 24});
    label(ids::IdsExtClockInput, external, {8, 96, 128, 24}, 1085);
    m_clockEdge = add<CImageComboBox>(IDC_CLOCK_EDGE, external, {142, 94, 56, 28});
    label(ids::IdsExtClockPeriod, external, {8, 134, 128, 24}, 1087);
    m_clockPeriod = add<CColorEdit>(IDC_CLOCK_PERIOD, external, {142, 134, 176, 24});
    styleTextCombo(m_triggerOutSignal);
    styleTextCombo(m_keyFunction);
    connectPictureSetting(m_clockEdge, LaPageDevice::ExtClockEdge);
    connect(m_clockPeriod, &CColorEdit::killFocus, this, &CTikoLA_Normal_Page::onClockPeriodEdited);

    // Number edits: green on black.
    for (CColorEdit* e : {m_thresholdEdit, m_triggerCount, m_clockPeriod}) {
        e->SetTextColor(EditTextColor);
        e->SetBkColor(EditBackColor);
    }

    // The knob: 1.2 V to 5.0 V.
    styleKnob(m_thresholdKnob);
    // Both ends come from the same mapping, and the lowest voltage always lands at 255, so the
    // knob's range covers exactly the codes between the lowest and highest voltages.
    m_thresholdKnob->SetRange(
        ThresholdCodeToKnob(threshold::VoltageToCode(static_cast<float>(threshold::HighestVolts))),
        ThresholdCodeToKnob(threshold::VoltageToCode(static_cast<float>(threshold::LowestVolts))));
    // scrolled reports a scroll code and the position; released commits the turn.
    connect(m_thresholdKnob, &CKnobCtrl::scrolled, this, &CTikoLA_Normal_Page::onKnobScrolled);
    connect(m_thresholdKnob, &CKnobCtrl::released, this, &CTikoLA_Normal_Page::onKnobReleased);
}

// ---- Texts and pictures --------------------------------------------------------------------------

void CTikoLA_Normal_Page::loadTexts() {
    setCaption(text(ids::IdsNormalCaption));
    loadCaptions();
    const auto setText = [this](int id, unsigned int textId) {
        // The cast is unchecked, so each id passed here must name a QPushButton.
        static_cast<QPushButton*>(GetDlgItem(id))->setText(text(textId));
    };
    setText(IDC_FORCE_TRIGGER, ids::IdsForceTrigger);
    setText(IDC_AUTO_SET, ids::IdsAutoSet);
    setText(IDC_CALIBRATION, ids::IdsCalibrate);
    setText(IDC_SAVE_SNAPSHOT, ids::IdsSaveSnapshot);
    setSnapshotTexts();
    m_triggerOut->setText(text(ids::IdsTriggerOutOn));
    const auto fill = [this](CImageComboBox* combo, unsigned int id) {
        // A list text holds its entries separated by '|', so "A|B|C" becomes three entries in that
        // order.
        refill(combo, text(id).split(QLatin1Char('|')));
    };
    fill(m_sampleRate, ids::IdsSamplingList);
    QStringList depths; // every depth the analyzer has, also those only Property Setup offers
    for (const std::string& depth : corvanta::settingstables::logicMemoryDepthTexts())
        depths << QString::fromStdString(depth);
    refill(m_memory, depths);
    fill(m_triggerSource, ids::IdsTriggerSourceList);
    fill(m_thresholdPreset, ids::IdsThresholdList);
    fill(m_triggerOutSignal, ids::IdsTriggerOutList);
    fill(m_keyFunction, ids::IdsButtonFunctionList);
}

void CTikoLA_Normal_Page::loadPictures() {
    // The pictures are taken from the page device's control block, so they follow whichever device
    // is bound when this runs.
    m_images = devicepage::statePictures(m_dev.block());
    styleImageCombo(m_extTrigger, &m_images);
    styleImageCombo(m_clockEdge, &m_images);
    // As picture numbers (state + 1): the external input's don't care and edges, the clock's edges.
    fillPictures(m_extTrigger, {1, 4, 5, 6});
    fillPictures(m_clockEdge, {4, 5});
    loadSliderPictures();
}

void CTikoLA_Normal_Page::SetThisDeviceApp(CTiko_LAApp* device) {
    // m_dev is a member, so the address given to bindDevice stays valid for the page's life; a
    // later call overwrites the same object.
    m_dev = LaPageDevice(device);
    bindDevice(&m_dev, ids::IdsCalibrated);
}

// ---- Filling the controls ------------------------------------------------------------------------

void CTikoLA_Normal_Page::ApplyMemoryNumber(int number) {
    // The stored trigger position, kept within the new depth.
    SetMemoryNumber(1, number);
}

void CTikoLA_Normal_Page::SetTriggerSource(int source) {
    m_dev.set(LaPageDevice::TriggerSource, source);
    setQuietly(m_triggerSource, source);
    // The next-source button is captioned with the chosen entry's text plus the trigger word, so
    // the source list must already be filled. For an index outside the list, itemText gives an
    // empty string and only the word remains.
    GetDlgItem(IDC_TRIGGER_SOURCE_NEXT)
        ->setProperty("text", m_triggerSource->itemText(source) + text(proceduretexts::TriggerWord));
    m_triggerCount->setEnabled(true);
    // Source 1 is the external input, and only it uses the external condition.
    m_extTrigger->setEnabled(source == 1);
    // Runs last, so the trigger output's state follows the source just stored.
    refreshTriggerOutput();
}

void CTikoLA_Normal_Page::refreshThreshold() {
    const float v = m_dev.triggerVoltage();
    // The preset entry is derived from the voltage, not stored. The edit accepts typing only on
    // the user-define entry.
    const int preset = threshold::PresetOf(v);
    setQuietly(m_thresholdPreset, preset);
    showThreshold(v);
    m_thresholdEdit->setEnabled(preset == threshold::UserDefinePreset);
}

void CTikoLA_Normal_Page::showThreshold(float v) {
    // The voltage goes to a converter code and then to a knob position; the text shows the voltage
    // as given, at two decimals.
    ShowKnobValue(*m_thresholdKnob, *m_thresholdEdit, ThresholdCodeToKnob(threshold::VoltageToCode(v)), volts(v));
}

void CTikoLA_Normal_Page::refreshExternal() {
    // The picture list's entries are picture numbers as text, one more than the stored state, so
    // state 3 is found as "4". findText gives -1 when the state has no entry.
    setQuietly(m_extTrigger, m_extTrigger->findText(QString::number(m_dev.get(LaPageDevice::ExtTriggerSet) + 1)));
    m_extTrigger->setEnabled(m_dev.get(LaPageDevice::TriggerSource) == 1);
    setQuietly(m_keyFunction, m_dev.get(LaPageDevice::KeyFunction));
}

void CTikoLA_Normal_Page::refreshClock() {
    // Edge and period take effect only with the external clock, so both are disabled otherwise but
    // still show their stored values.
    const bool external = m_dev.extClockMode();
    setQuietly(m_clockEdge, m_clockEdge->findText(QString::number(m_dev.get(LaPageDevice::ExtClockEdge) + 1)));
    m_clockEdge->setEnabled(external);
    m_clockPeriod->setText(QString::fromStdString(m_dev.clockPeriodText()));
    m_clockPeriod->setEnabled(external);
}

void CTikoLA_Normal_Page::UpdateAllControls(int flag) {
    // The rate list is set only in time mode 0; otherwise its current entry is left as it is.
    if (m_dev.get(LaPageDevice::TimeFrequencyMode) == 0)
        setQuietly(m_sampleRate, m_dev.get(LaPageDevice::SampleRateIndex));
    // Flag 1 reapplies the stored depth. Flag 0 reads the number back from the memory list's shown
    // text, so a depth that is shown but not yet stored gets applied.
    ApplyMemoryNumber(flag ? m_dev.get(LaPageDevice::MemorySizeNumber) : MemoryNumberOfText(m_memory->currentText()));
    refreshThreshold();
    refreshCaptions();
    // Goes through SetTriggerSource so the source's dependent controls are enabled along with the
    // list.
    SetTriggerSource(m_dev.get(LaPageDevice::TriggerSource));
    refreshTriggerCount();
    refreshTriggerOutput();
    refreshExternal();
    refreshClock();
    refreshSnapshotButton();
    // The status is refreshed now rather than at the timer's next tick.
    OnStatusTimer();
}

// ---- Handlers ------------------------------------------------------------------------------------

void CTikoLA_Normal_Page::onThresholdPreset(int index) {
    // Skips while controls are being filled, when no entry is chosen (index -1), and when there is
    // no device.
    if (m_filling || index < 0 || !m_dev.valid())
        return;
    // The entry's voltage is computed from the index and the user's stored voltage.
    const auto v = static_cast<float>(threshold::PresetVoltage(index, m_dev.userVoltage()));
    m_dev.setTriggerVoltage(v);
    m_thresholdEdit->setEnabled(index == threshold::UserDefinePreset);
    showThreshold(v);
    m_dev.reprogram();
}

void CTikoLA_Normal_Page::onThresholdEdited() {
    if (!m_dev.valid())
        return;
    // Escape discards the typed text and shows the stored threshold again.
    if (m_thresholdEdit->IsEditCancelled()) {
        refreshThreshold();
        return;
    }
    double value = 0.0;
    // If the text is not a number or lies outside 1.2..5.0 V, the edit refuses it and keeps the
    // focus, and nothing is stored.
    if (!Check_FLOATStringValue_InRange(m_thresholdEdit->text(), threshold::LowestVolts, threshold::HighestVolts,
                                        &value)) {
        corvanta::focusRefusedText(m_thresholdEdit);
        return;
    }
    const auto v = static_cast<float>(value);
    // Shown before the comparison, so even an unchanged value is rewritten in two decimals: "2.5"
    // becomes "2.50".
    showThreshold(v); // the level as taken
    // If the level equals the stored one, nothing is stored and there is no reprogram.
    if (v == m_dev.triggerVoltage())
        return;
    // A typed level becomes the user's own voltage as well as the level in use; the preset list
    // then shows whichever entry that voltage maps to.
    m_dev.setUserVoltage(v);
    m_dev.setTriggerVoltage(v);
    setQuietly(m_thresholdPreset, threshold::PresetOf(v));
    m_dev.reprogram();
}

void CTikoLA_Normal_Page::onKnobScrolled(int code, int position) {
    // The thumb's final position and the end of a scroll are committed like a release.
    if (code == CKnobCtrl::SB_THUMBPOSITION || code == CKnobCtrl::SB_ENDSCROLL) {
        onKnobReleased();
        return;
    }
    // While the knob turns only its texts follow.
    ShowKnobValue(*m_thresholdKnob, *m_thresholdEdit, position,
                  volts(threshold::CodeToVoltage(KnobToThresholdCode(position))));
}

void CTikoLA_Normal_Page::onKnobReleased() {
    if (!m_dev.valid())
        return;
    // The level is read back from the knob's position through the code, so it always lands on a
    // converter code's voltage.
    const auto v = static_cast<float>(threshold::CodeToVoltage(KnobToThresholdCode(m_thresholdKnob->GetPos())));
    m_dev.setTriggerVoltage(v);
    const int preset = threshold::PresetOf(v);
    setQuietly(m_thresholdPreset, preset);
    ShowKnobValue(*m_thresholdKnob, *m_thresholdEdit, m_thresholdKnob->GetPos(), volts(v));
    // Only when the level maps to the user-define entry does it replace the user's voltage and
    // unlock the edit; otherwise the user's voltage is kept.
    if (preset == threshold::UserDefinePreset) {
        m_dev.setUserVoltage(v);
        m_thresholdEdit->setEnabled(true);
    }
    m_dev.reprogram();
}

void CTikoLA_Normal_Page::onClockPeriodEdited() {
    if (!m_dev.valid())
        return;
    if (m_clockPeriod->IsEditCancelled()) {
        refreshClock();
        return;
    }
    std::string typed;
    // typedClockPeriod does the checking and refusal against the IdsTimeRange text; a refused
    // period changes nothing.
    if (!typedClockPeriod(m_clockPeriod, ids::IdsTimeRange, typed))
        return;
    m_dev.setClockPeriodText(typed);
    m_dev.reprogram();
}
