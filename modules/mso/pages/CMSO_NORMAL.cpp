/*
 * Builds and drives the mixed-signal scope's normal-mode settings page: timebase, memory, trigger
 * position, analog channel, display, trigger, the two pods' thresholds, the external clock and the
 * trigger output. The constructor creates the controls and their texts, loadPictures adds the
 * pictures, and SetThisDeviceApp binds m_dev, through which every setting is read and written.
 * UpdateAllControls fills every control from m_dev, and each handler writes one setting, refreshes
 * the controls that depend on it, then calls reprogram or apply. m_filling makes the selection
 * handlers return while code refills or reselects a combo. Knob positions mirror device codes
 * about 1023: code 100 sits at position 923.
 */
#include "pages/CMSO_NORMAL.h"

#include "pages/MsoPageStrings.h"

#include "controls/FillGradientRect.h"
#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "controls/SystemColors.h"
#include "controls/TextNumber.h"
#include "device/Vemora_MApp.h"
#include "kit/PageCommand.h"
#include "kit/PatternText.h"
#include "kit/SettingsTextTables.h"
#include "kit/pages/BitmapSlider.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/GradientButton.h"
#include "kit/pages/KnobCtrl.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/RoundGroupBox.h"
#include "kit/pages/SnapshotButtons.h"
#include "kit/pages/TransparentStatic.h"
#include "messages/Messages.h"
#include "resources/Resources.h"
#include "store/DeviceCodes.h"
#include "text/UnitText.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace corvanta;

namespace ids = MsoPageStrings;

namespace {

// The page's frame size, handed to the base page constructor.
constexpr QSize kFrameSize(676, 566);
constexpr int kSliderLineSize = 1;
constexpr int kSliderPageSize = 10;

// Formats through FormatVoltsText; used for the read-only DC offset and trigger level edits.
QString volts(double v) {
    std::string text;
    FormatVoltsText(v, text);
    return QString::fromStdString(text);
}

// Always two decimals: 1.4 becomes "1.40", -0.125 becomes "-0.13" or "-0.12" by the rounding
// QString::number applies.
QString threshold(double v) {
    return QString::number(v, 'f', 2);
}

// The clock edge pictures as the instrument takes the codes: code 3 (picture 4) the falling edge,
// the others as the trigger codes (4, picture 5, rising).
ImageList clockEdgePictures(const ImageList& states) {
    ImageList list(states.imageSize());
    for (int i = 0; i < states.count(); ++i) {
        // Only indexes 4 and 5 swap sources (i = 4 takes picture 5, i = 5 takes picture 4); every
        // other index copies through, so the list keeps the source's count and image size.
        int from = i;
        if (i == 4)
            from = 5;
        else if (i == 5)
            from = 4;
        list.add(states.image(from));
    }
    return list;
}

} // namespace

// ---- Construction --------------------------------------------------------------------------------

CCMSO_NORMAL::CCMSO_NORMAL() : CScopeNormalPage(QStringLiteral("CCMSO_NORMAL"), kFrameSize) {
    // buildControls sets the member pointers that loadTexts dereferences (m_forceTrigger,
    // m_triggerOut, the combos it fills), so it must run first.
    buildControls();
    connectSharedControls();
    loadTexts();
}

CCMSO_NORMAL::~CCMSO_NORMAL() = default;

void CCMSO_NORMAL::buildControls() {
    // Run control.
    addRunControlRow();
    // addRunControlRow creates these buttons itself; they are only looked up here by id.
    m_runStop = static_cast<CFlatButton*>(GetDlgItem(IDC_RUN_STOP));
    m_forceTrigger = static_cast<CFlatButton*>(GetDlgItem(IDC_FORCE_TRIGGER));

    // Timebase.
    auto* timebase = group(1048, ids::IdsTimebase, m_frame, {8, 64, 326, 120});
    // The time and rate frames take the same rectangle inside the timebase group.
    auto* timeFrame = group(IDC_TIME_FRAME, ids::IdsTimePerDiv, timebase, {8, 24, 200, 54});
    auto* rateFrame = group(IDC_RATE_FRAME, ids::IdsSampleRate, timebase, {8, 24, 200, 54});
    auto* timeBack = add<CFlatButton>(IDC_TIME_BACK, timeFrame, {6, 24, 24, 24});
    m_timePerDiv = add<CImageComboBox>(IDC_TIME_PER_DIV, timeFrame, {32, 24, 136, 24});
    auto* timeForward = add<CFlatButton>(IDC_TIME_FORWARD, timeFrame, {170, 24, 24, 24});
    // The rate row is laid out reversed from the time row: its forward button (up arrow) is on the
    // left and its back button (down arrow) on the right.
    auto* rateForward = add<CFlatButton>(IDC_RATE_FORWARD, rateFrame, {6, 24, 24, 24});
    m_sampleRate = add<CImageComboBox>(IDC_SAMPLE_RATE, rateFrame, {32, 24, 136, 24});
    auto* rateBack = add<CFlatButton>(IDC_RATE_BACK, rateFrame, {170, 24, 24, 24});
    timeBack->setText(QStringLiteral("\u25C0"));
    timeForward->setText(QStringLiteral("\u25B6"));
    rateForward->setText(QStringLiteral("\u25B2"));
    rateBack->setText(QStringLiteral("\u25BC"));
    add<CFlatButton>(IDC_TIME_RATE_MODE, timebase, {214, 34, 104, 28});
    label(ids::IdsMemory, timebase, {8, 86, 60, 24}, 1052);
    m_memory = add<CImageComboBox>(IDC_MEMORY, timebase, {70, 86, 72, 24});
    addMemorySpin(timebase, {144, 86, 18, 24});
    add<CFlatButton>(IDC_INTERPOLATION, timebase, {170, 84, 148, 28});
    styleTextCombo(m_timePerDiv);
    styleTextCombo(m_sampleRate);
    styleTextCombo(m_memory);
    // Nine sizes from 2K to 2M; UpdateAllControls with flag 0 turns the current text back into a
    // memory number through MemoryNumberOfText.
    for (const char* memory : {"2K", "16K", "32K", "64K", "128K", "256K", "512K", "1M", "2M"})
        m_memory->addItem(QString::fromLatin1(memory));

    // Trigger position.
    auto* position = group(1053, ids::IdsTriggerPosition, m_frame, {8, 190, 326, 66});
    m_triggerPosition = add<CBitmapSlider>(IDC_TRIGGER_POSITION, position, {8, 28, 310, 30});

    // Analog channel.
    auto* analog = group(1055, ids::IdsAnalogChannel, m_frame, {8, 262, 326, 168});
    label(ids::IdsVoltsPerDiv, analog, {8, 28, 72, 24});
    auto* voltBack = add<CFlatButton>(IDC_VOLT_BACK, analog, {80, 28, 24, 24});
    m_voltPerDiv = add<CImageComboBox>(IDC_VOLT_PER_DIV, analog, {106, 28, 96, 24});
    auto* voltForward = add<CFlatButton>(IDC_VOLT_FORWARD, analog, {204, 28, 24, 24});
    voltBack->setText(QStringLiteral("\u25C0"));
    voltForward->setText(QStringLiteral("\u25B6"));
    label(ids::IdsProbe, analog, {8, 62, 72, 24});
    auto* probe = add<CFlatButton>(IDC_PROBE, analog, {80, 60, 72, 28});
    label(ids::IdsInput, analog, {8, 96, 72, 24});
    auto* input = add<CFlatButton>(IDC_INPUT_MODE, analog, {80, 94, 72, 28});
    m_offsetKnob = add<CKnobCtrl>(IDC_DC_OFFSET, analog, {236, 24, 82, 82});
    label(ids::IdsDCOffset, analog, {8, 134, 96, 24});
    m_offsetEdit = add<CColorEdit>(IDC_OFFSET_EDIT, analog, {110, 134, 92, 24});
    styleTextCombo(m_voltPerDiv);
    // Both arrow buttons step the combo by one and call the same handler, so a step and a
    // selection take one path to the device.
    connect(m_voltPerDiv, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onVoltPerDivSelected);
    connect(voltBack, &QPushButton::clicked, this,
            [this] { stepCombo(m_voltPerDiv, -1, [this](int i) { onVoltPerDivSelected(i); }); });
    connect(voltForward, &QPushButton::clicked, this,
            [this] { stepCombo(m_voltPerDiv, +1, [this](int i) { onVoltPerDivSelected(i); }); });
    connect(probe, &QPushButton::clicked, this, &CCMSO_NORMAL::onProbe);
    connect(input, &QPushButton::clicked, this, &CCMSO_NORMAL::onInputMode);

    // Display.
    auto* display = group(1068, ids::IdsDisplay, m_frame, {8, 436, 326, 62});
    add<CFlatButton>(IDC_PERSISTENCE, display, {8, 26, 150, 28});
    add<CFlatButton>(IDC_LINE_MODE, display, {168, 26, 150, 28});

    // Trigger.
    auto* trigger = group(1059, ids::IdsTrigger, m_frame, {342, 64, 326, 196});
    label(ids::IdsSource, trigger, {8, 28, 70, 24});
    m_triggerSource = add<CImageComboBox>(IDC_TRIGGER_SOURCE, trigger, {80, 28, 92, 24});
    add<CFlatButton>(IDC_TRIGGER_SOURCE_NEXT, trigger, {176, 26, 142, 28});
    label(ids::IdsKind, trigger, {8, 62, 70, 24});
    m_analogKind = add<CImageComboBox>(IDC_ANALOG_KIND, trigger, {80, 60, 56, 28});
    auto* kindNext = add<CFlatButton>(IDC_ANALOG_KIND_NEXT, trigger, {140, 60, 32, 28});
    label(ids::IdsExtTrigger, trigger, {8, 96, 70, 24}, 1067);
    m_extKind = add<CImageComboBox>(IDC_EXT_KIND, trigger, {80, 94, 56, 28});
    label(ids::IdsRunMode, trigger, {8, 130, 70, 24});
    add<CFlatButton>(IDC_RUN_TYPE, trigger, {80, 128, 92, 28});
    label(ids::IdsCount, trigger, {8, 164, 70, 24}, 1082);
    m_triggerCount = add<CColorEdit>(IDC_TRIGGER_COUNT, trigger, {80, 164, 92, 24});
    m_levelKnob = add<CKnobCtrl>(IDC_TRIGGER_LEVEL, trigger, {236, 60, 82, 82});
    label(ids::IdsLevel, trigger, {180, 164, 50, 24}, 1060);
    m_levelEdit = add<CColorEdit>(IDC_LEVEL_EDIT, trigger, {226, 164, 92, 24});
    styleTextCombo(m_triggerSource);
    connect(m_analogKind, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onAnalogKindSelected);
    connect(kindNext, &QPushButton::clicked, this, &CCMSO_NORMAL::onAnalogKindNext);
    // The external trigger kind combo is tied to ExtTriggerSet; refreshExternal selects it by
    // picture number.
    connectPictureSetting(m_extKind, MsoPageDevice::ExtTriggerSet);

    // The pods' thresholds.
    const int podIds[2][3] = {{IDC_POD_A_FAMILY, IDC_POD_A_KNOB, IDC_POD_A_EDIT},
                              {IDC_POD_B_FAMILY, IDC_POD_B_KNOB, IDC_POD_B_EDIT}};
    // Pod A's group sits at x 342 and pod B's at 342 + 166 = 508; group ids are 1061 and 1062.
    // Each lambda captures its pod index, so both pods share one set of handlers.
    for (int pod = 0; pod < 2; ++pod) {
        auto* podGroup = group(1061 + pod, pod == 0 ? ids::IdsPodAThreshold : ids::IdsPodBThreshold, m_frame,
                               {342 + pod * 166, 266, 160, 128});
        m_podFamily[pod] = add<CImageComboBox>(podIds[pod][0], podGroup, {8, 26, 144, 24});
        m_podKnob[pod] = add<CKnobCtrl>(podIds[pod][1], podGroup, {6, 54, 68, 68});
        m_podEdit[pod] = add<CColorEdit>(podIds[pod][2], podGroup, {80, 76, 72, 24});
        styleTextCombo(m_podFamily[pod]);
        connect(m_podFamily[pod], qOverload<int>(&QComboBox::activated), this,
                [this, pod](int index) { onPodFamily(pod, index); });
        connect(m_podEdit[pod], &CColorEdit::killFocus, this, [this, pod] { onPodThresholdEdited(pod); });
    }

    // The external clock.
    auto* clock = group(1063, ids::IdsExternalClock, m_frame, {342, 400, 326, 60});
    label(ids::IdsEdge, clock, {8, 28, 52, 24});
    m_clockEdge = add<CImageComboBox>(IDC_CLOCK_EDGE, clock, {62, 26, 56, 28});
    label(ids::IdsPeriod, clock, {126, 28, 56, 24}, 1085);
    m_clockPeriod = add<CColorEdit>(IDC_CLOCK_PERIOD, clock, {184, 28, 134, 24});
    connectPictureSetting(m_clockEdge, MsoPageDevice::ExtClockEdgeSet);
    connect(m_clockPeriod, &CColorEdit::killFocus, this, &CCMSO_NORMAL::onClockPeriodEdited);

    // Trigger output and the Run key.
    auto* output = group(1064, ids::IdsTriggerOutput, m_frame, {342, 466, 326, 92});
    m_triggerOut = add<CGradientButton>(IDC_TRIGGER_OUT, output, {8, 26, 128, 24});
    m_triggerOut->SetButtonKind(CGradientButton::KindCheckBox);
    m_triggerOut->SetTextStyle(CGradientButton::TextLeft);
    m_triggerOut->SetFocusStyle(CGradientButton::FocusRect);
    m_triggerOutSignal = add<CImageComboBox>(IDC_TRIGGER_OUT_SIGNAL, output, {142, 26, 176, 24});
    label(ids::IdsRunKey, output, {8, 60, 132, 24}, 1087);
    m_keyFunction = add<CImageComboBox>(IDC_KEY_FUNCTION, output, {142, 60, 176, 24});
    styleTextCombo(m_triggerOutSignal);
    styleTextCombo(m_keyFunction);

    // Value and number edits: green on black; the two voltages only show.
    for (CColorEdit* e : {m_offsetEdit, m_levelEdit, m_podEdit[0], m_podEdit[1], m_triggerCount, m_clockPeriod}) {
        e->SetTextColor(EditTextColor);
        e->SetBkColor(EditBackColor);
    }
    m_offsetEdit->setReadOnly(true);
    m_levelEdit->setReadOnly(true);

    for (CKnobCtrl* k : {m_offsetKnob, m_levelKnob, m_podKnob[0], m_podKnob[1]}) {
        styleKnob(k);
        // The knob's numeric id is read back from its object name from the eighth character on;
        // onKnobScrolled and onKnobReleased switch on that id, and a name that does not parse
        // gives 0, which falls to their default cases.
        const int id = k->objectName().mid(7).toInt();
        connect(k, &CKnobCtrl::scrolled, this, [this, id](int code, int pos) { onKnobScrolled(id, code, pos); });
        connect(k, &CKnobCtrl::released, this, [this, id] { onKnobReleased(id); });
    }
    // Offset and level knobs share one range; the pod knobs span the codes of -ThresholdLimit to
    // +ThresholdLimit.
    m_offsetKnob->SetRange(LevelKnobMin, LevelKnobMax);
    m_levelKnob->SetRange(LevelKnobMin, LevelKnobMax);
    for (CKnobCtrl* k : m_podKnob)
        k->SetRange(MsoPageDevice::thresholdToCode(static_cast<float>(-ThresholdLimit)),
                    MsoPageDevice::thresholdToCode(static_cast<float>(ThresholdLimit)));
}

// ---- Texts and pictures --------------------------------------------------------------------------

void CCMSO_NORMAL::loadTexts() {
    setCaption(text(ids::IdsNormalCaption));
    loadCaptions();
    m_forceTrigger->setText(text(ids::IdsForceTrigger));
    static_cast<QPushButton*>(GetDlgItem(IDC_AUTO_SET))->setText(text(ids::IdsAutoSet));
    static_cast<QPushButton*>(GetDlgItem(IDC_CALIBRATION))->setText(text(ids::IdsCalibrate));
    static_cast<QPushButton*>(GetDlgItem(IDC_SAVE_SNAPSHOT))->setText(text(ids::IdsSaveSnapshot));
    static_cast<QPushButton*>(GetDlgItem(IDC_SHOW_SNAPSHOT))->setText(text(ids::IdsShowSnapshot));
    setSnapshotTexts();
    m_triggerOut->setText(text(ids::IdsOutputOn));

    // Every list is taken from the device's text block, so the combos only get entries after the
    // block is available through m_dev.
    const auto fill = [](CImageComboBox* combo, const QStringList& entries) { refill(combo, entries); };
    fill(m_timePerDiv, ids::list(m_dev.block(), ids::IdsTimePerDivList));
    fill(m_sampleRate, ids::list(m_dev.block(), ids::IdsSampleRateList));
    fill(m_triggerSource, ids::list(m_dev.block(), ids::IdsTriggerSourceList));
    fill(m_triggerOutSignal, ids::list(m_dev.block(), ids::IdsTriggerOutList));
    fill(m_keyFunction, ids::list(m_dev.block(), ids::IdsKeyFunctionList));
    // Both pod family combos get the same list; its index is the family number used by
    // thresholdFamily and familyThreshold.
    for (CImageComboBox* family : m_podFamily)
        fill(family, ids::list(m_dev.block(), ids::IdsLogicFamilyList));
}

void CCMSO_NORMAL::loadPictures() {
    // The clock pictures are derived from the state pictures each time, so they follow the block's
    // pictures.
    m_images = ids::statePictures(m_dev.block());
    m_clockImages = clockEdgePictures(m_images);
    styleImageCombo(m_analogKind, &m_images);
    styleImageCombo(m_extKind, &m_images);
    styleImageCombo(m_clockEdge, &m_clockImages);
    // The kinds each input offers, as picture numbers (code + 1): the analog input takes no
    // levels, the external one the levels and edges, the clock its two edges.
    fillPictures(m_analogKind, {1, 4, 5, 6});
    fillPictures(m_extKind, {1, 2, 3, 4, 5, 6});
    fillPictures(m_clockEdge, {4, 5});
    // The next-kind button shows a picture from m_images rather than plain text.
    auto* kindNext = static_cast<CFlatButton*>(GetDlgItem(IDC_ANALOG_KIND_NEXT));
    kindNext->setFaceMode(CFlatButton::FaceImage);
    kindNext->setImageList(&m_images);
    loadSliderPictures();
}

void CCMSO_NORMAL::SetThisDeviceApp(CVemora_MApp* device) {
    // m_dev is rebuilt around the new device and then bound with the calibrated string id.
    m_dev = MsoPageDevice(device);
    bindDevice(&m_dev, ids::IdsCalibrated);
}

// ---- Messages ------------------------------------------------------------------------------------

void CCMSO_NORMAL::onDeviceMessage(uint message, qulonglong, qlonglong) {
    // A cursor moved elsewhere has already changed the level; the page only refreshes its knob and
    // edit and reprograms. Other messages are ignored.
    switch (message) {
    case WMU_LEVEL_CURSOR_MOVED:
        refreshTriggerLevelControls();
        m_dev.reprogram();
        break;
    case WMU_OFFSET_CURSOR_MOVED:
        refreshOffsetControls();
        m_dev.reprogram();
        break;
    default:
        break;
    }
}

// ---- Filling the controls ------------------------------------------------------------------------

void CCMSO_NORMAL::SetTriggerSource(int index) {
    // The source is written to the device before the combo and the button text are updated; the
    // button shows the item text followed by the trigger word.
    m_dev.set(MsoPageDevice::TriggerSource, index);
    setQuietly(m_triggerSource, index);
    GetDlgItem(IDC_TRIGGER_SOURCE_NEXT)
        ->setProperty("text", m_triggerSource->itemText(index) + text(ids::IdsTriggerWord));
    // Source 0 enables neither kind combo, 1 and 3 only the analog one, 2 only the external one, 4
    // and 5 both.
    const bool analogKind = index == 1 || index == 3 || index == 4 || index == 5;
    const bool externalKind = index == 2 || index == 4 || index == 5;
    m_analogKind->setEnabled(analogKind);
    GetDlgItem(IDC_ANALOG_KIND_NEXT)->setEnabled(analogKind);
    m_extKind->setEnabled(externalKind);
    refreshTriggerOutput();
}

void CCMSO_NORMAL::refreshCaptions() {
    CScopeNormalPage::refreshCaptions();
    // A probe setting outside 0..3 leaves the probe button blank rather than indexing the probe
    // table.
    const int probe = m_dev.get(MsoPageDevice::ProbeMux);
    static_cast<QPushButton*>(GetDlgItem(IDC_PROBE))
        ->setText(probe >= 0 && probe <= 3 ? QString::fromStdString(settingstables::probeText(probe)) : QString());
    // Input mode is clamped to 0..2 before being added to the first mode string id, so a stray
    // value shows the nearest mode text.
    static_cast<QPushButton*>(GetDlgItem(IDC_INPUT_MODE))
        ->setText(text(ids::IdsInputModeFirst +
                       static_cast<unsigned>(std::clamp(m_dev.get(MsoPageDevice::InputMode), 0, 2))));
}

void CCMSO_NORMAL::refreshVoltsPerDiv() {
    // The list depends on the probe, so it is cleared and refilled here; m_filling keeps
    // onVoltPerDivSelected from writing the device while the items and index change.
    m_filling = true;
    m_voltPerDiv->clear();
    m_voltPerDiv->addItems(VoltsPerDivList(m_dev.get(MsoPageDevice::ProbeMux)));
    m_voltPerDiv->setCurrentIndex(m_dev.get(MsoPageDevice::VoltagePerDiv));
    m_filling = false;
    m_dev.updateBarVoltages();
}

void CCMSO_NORMAL::refreshOffsetControls() {
    // Knob at 1023 minus the device code; the edit shows the cursor's real voltage, not the code.
    ShowKnobValue(*m_offsetKnob, *m_offsetEdit, 1023 - m_dev.offsetCode(),
                  volts(m_dev.cursorRealVoltage(MsoPageDevice::DCOffsetCursor)));
}

void CCMSO_NORMAL::refreshTriggerLevelControls() {
    ShowKnobValue(*m_levelKnob, *m_levelEdit, 1023 - m_dev.triggerCode(),
                  volts(m_dev.cursorRealVoltage(MsoPageDevice::TriggerCursor)));
}

void CCMSO_NORMAL::refreshPod(int pod) {
    // The family is derived from the current level, and only the user-defined family unlocks the
    // edit for typing.
    const float level = m_dev.threshold(pod);
    const int family = MsoPageDevice::thresholdFamily(level);
    setQuietly(m_podFamily[pod], family);
    ShowKnobValue(*m_podKnob[pod], *m_podEdit[pod], 1023 - MsoPageDevice::thresholdToCode(level), threshold(level));
    m_podEdit[pod]->setEnabled(family == UserDefinedFamily);
}

void CCMSO_NORMAL::refreshExternal() {
    const int source = m_dev.get(MsoPageDevice::TriggerSource);
    m_filling = true;
    // Kind combos hold picture numbers (code + 1) as text, so a setting of 3 is found as "4"; a
    // code not offered gives -1 from findText and no selection.
    m_extKind->setCurrentIndex(m_extKind->findText(QString::number(m_dev.get(MsoPageDevice::ExtTriggerSet) + 1)));
    m_analogKind->setCurrentIndex(
        m_analogKind->findText(QString::number(m_dev.get(MsoPageDevice::AnalogTriggerSet) + 1)));
    m_filling = false;
    // Enables the external kind with the same source rule as SetTriggerSource; the next button
    // then mirrors the analog kind's text.
    m_extKind->setEnabled(source == 2 || source == 4 || source == 5);
    GetDlgItem(IDC_ANALOG_KIND_NEXT)->setProperty("text", m_analogKind->currentText());
}

void CCMSO_NORMAL::refreshClock() {
    const bool external = m_dev.extClockMode();
    // Edge picture chosen by code + 1 like the kinds; edge and period are usable only in external
    // clock mode.
    setQuietly(m_clockEdge, m_clockEdge->findText(QString::number(m_dev.get(MsoPageDevice::ExtClockEdgeSet) + 1)));
    m_clockEdge->setEnabled(external);
    m_clockPeriod->setText(QString::fromStdString(m_dev.clockPeriodText()));
    m_clockPeriod->setEnabled(external);
}

void CCMSO_NORMAL::UpdateAllControls(int flag) {
    // Flag nonzero takes the memory number from the device; zero takes it from the memory combo's
    // text.
    if (flag)
        SetMemoryNumber(1, m_dev.get(MsoPageDevice::MemorySizeNumber));
    else
        SetMemoryNumber(0, MemoryNumberOfText(m_memory->currentText()));
    refreshCaptions();
    refreshInterpolation();
    ShowTimebaseControls(0);
    refreshVoltsPerDiv();
    refreshTriggerLevelControls();
    refreshOffsetControls();
    refreshPod(0);
    refreshPod(1);
    // Re-applies the device's own trigger source, writing it back and setting the kind combos'
    // enabled state before refreshExternal fills them.
    SetTriggerSource(m_dev.get(MsoPageDevice::TriggerSource));
    refreshExternal();
    refreshTriggerCount();
    refreshTriggerOutput();
    refreshClock();
    setQuietly(m_keyFunction, m_dev.get(MsoPageDevice::KeyFunction));
    refreshSnapshotButton();
    OnStatusTimer();
}

// ---- Handlers: timebase, memory, trigger position ----------------------------------------------

void CCMSO_NORMAL::onVoltPerDivSelected(int index) {
    // Returns during programmatic filling and for index -1 (no selection).
    if (m_filling || index < 0)
        return;
    const int old = m_dev.get(MsoPageDevice::VoltagePerDiv);
    m_dev.set(MsoPageDevice::VoltagePerDiv, index);
    refreshOffsetControls();
    // The trigger keeps its voltage above the DC offset: its level scales with the division.
    const double o = m_dev.cursorLevel(MsoPageDevice::DCOffsetCursor);
    const double t = m_dev.cursorLevel(MsoPageDevice::TriggerCursor);
    const double newVolts = MsoPageDevice::voltsPerDivision(index);
    if (newVolts > 0.0)
        m_dev.setCursorLevel(MsoPageDevice::TriggerCursor,
                             o + (t - o) * MsoPageDevice::voltsPerDivision(old) / newVolts);
    refreshTriggerLevelControls();
    m_dev.updateBarVoltages();
    m_dev.apply();
}

void CCMSO_NORMAL::onProbe() {
    // Probe setting cycles 0, 1, 2, 3, 0; the volts per division list depends on it, so the list
    // and both voltage displays are refreshed before reprogramming.
    m_dev.set(MsoPageDevice::ProbeMux, (m_dev.get(MsoPageDevice::ProbeMux) + 1) % 4);
    refreshCaptions();
    refreshVoltsPerDiv();
    refreshOffsetControls();
    refreshTriggerLevelControls();
    m_dev.reprogram();
}

void CCMSO_NORMAL::onInputMode() {
    // Input mode cycles 0, 1, 2, 0.
    m_dev.set(MsoPageDevice::InputMode, (m_dev.get(MsoPageDevice::InputMode) + 1) % 3);
    refreshCaptions();
    m_dev.reprogram();
}

void CCMSO_NORMAL::onKnobScrolled(int id, int code, int position) {
    // A thumb position or end scroll commits the knob exactly as a release does; any other code
    // only updates the texts.
    switch (code) {
    case CKnobCtrl::SB_THUMBPOSITION:
    case CKnobCtrl::SB_ENDSCROLL:
        onKnobReleased(id);
        return;
    default:
        break;
    }
    // While the knob turns only its texts follow.
    const double level = MsoPageDevice::offsetCodeToLevel(1023 - position);
    switch (id) {
    case IDC_DC_OFFSET:
        ShowKnobValue(*m_offsetKnob, *m_offsetEdit, position, volts(m_dev.levelToVolts(level)));
        break;
    case IDC_TRIGGER_LEVEL:
        // The trigger's voltage is shown relative to the DC offset cursor's level.
        ShowKnobValue(*m_levelKnob, *m_levelEdit, position,
                      volts(m_dev.levelToVolts(level - m_dev.cursorLevel(MsoPageDevice::DCOffsetCursor))));
        break;
    case IDC_POD_A_KNOB:
    case IDC_POD_B_KNOB: {
        // Any id other than pod B's is pod A here; only the two pod ids reach this case.
        const int pod = id == IDC_POD_B_KNOB ? 1 : 0;
        ShowKnobValue(*m_podKnob[pod], *m_podEdit[pod], position,
                      threshold(MsoPageDevice::codeToThreshold(1023 - position)));
        break;
    }
    default:
        break;
    }
}

void CCMSO_NORMAL::onKnobReleased(int id) {
    switch (id) {
    case IDC_DC_OFFSET:
        // Writes the offset cursor from the knob's mirrored position; when OffsetDragsTrigger is
        // set the trigger's display is refreshed as well. Offset changes end with apply, trigger
        // level changes with reprogram.
        m_dev.setCursorLevel(MsoPageDevice::DCOffsetCursor,
                             MsoPageDevice::offsetCodeToLevel(1023 - m_offsetKnob->GetPos()));
        refreshOffsetControls();
        if (m_dev.get(MsoPageDevice::OffsetDragsTrigger))
            refreshTriggerLevelControls();
        m_dev.announceChange();
        m_dev.apply();
        break;
    case IDC_TRIGGER_LEVEL:
        m_dev.setCursorLevel(MsoPageDevice::TriggerCursor,
                             MsoPageDevice::offsetCodeToLevel(1023 - m_levelKnob->GetPos()));
        refreshTriggerLevelControls();
        m_dev.announceChange();
        m_dev.reprogram();
        break;
    case IDC_POD_A_KNOB:
    case IDC_POD_B_KNOB: {
        const int pod = id == IDC_POD_B_KNOB ? 1 : 0;
        // The released position becomes a threshold, and the family combo follows the level; a
        // level that lands in the user-defined family is also stored as the pod's user threshold,
        // which onPodFamily reads back when that family is chosen.
        const auto level = static_cast<float>(MsoPageDevice::codeToThreshold(1023 - m_podKnob[pod]->GetPos()));
        m_dev.setThreshold(pod, level);
        const int family = MsoPageDevice::thresholdFamily(level);
        setQuietly(m_podFamily[pod], family);
        ShowKnobValue(*m_podKnob[pod], *m_podEdit[pod], m_podKnob[pod]->GetPos(), threshold(level));
        if (family == UserDefinedFamily)
            m_dev.setUserThreshold(pod, level);
        m_podEdit[pod]->setEnabled(family == UserDefinedFamily);
        m_dev.reprogram();
        break;
    }
    default:
        break;
    }
}

// ---- Handlers: trigger --------------------------------------------------------------------------

void CCMSO_NORMAL::onAnalogKindSelected(int index) {
    if (m_filling || index < 0)
        return;
    // The code is the item's leading number minus one: picture "5" sets code 4.
    m_dev.set(MsoPageDevice::AnalogTriggerSet, leadingInt(m_analogKind->itemText(index)) - 1);
    GetDlgItem(IDC_ANALOG_KIND_NEXT)->setProperty("text", m_analogKind->itemText(index));
    m_dev.reprogram();
}

void CCMSO_NORMAL::onAnalogKindNext() {
    // std::max(1, count) keeps the modulo defined on an empty combo: index -1 gives (−1 + 1) % 1 =
    // 0. With four entries, index 3 wraps to 0.
    const int next = (m_analogKind->currentIndex() + 1) % std::max(1, m_analogKind->count());
    setQuietly(m_analogKind, next);
    m_dev.set(MsoPageDevice::AnalogTriggerSet, leadingInt(m_analogKind->itemText(next)) - 1);
    GetDlgItem(IDC_ANALOG_KIND_NEXT)->setProperty("text", m_analogKind->itemText(next));
    m_dev.reprogram();
}

void CCMSO_NORMAL::onClockPeriodEdited() {
    // A cancelled edit puts the device's period text back.
    if (m_clockPeriod->IsEditCancelled()) {
        refreshClock();
        return;
    }
    std::string typed;
    // A refused or unparsable text returns without touching the device; an unchanged text skips
    // the reprogram.
    if (!typedClockPeriod(m_clockPeriod, ids::IdsTimeRange, typed))
        return;
    if (typed == m_dev.clockPeriodText())
        return;
    m_dev.setClockPeriodText(typed);
    m_dev.reprogram();
}

// ---- Handlers: the pods' thresholds ------------------------------------------------------------

void CCMSO_NORMAL::onPodFamily(int pod, int index) {
    if (m_filling || index < 0)
        return;
    // For the user-defined family familyThreshold is given the stored user threshold; the knob and
    // edit follow the new level.
    const auto level = static_cast<float>(MsoPageDevice::familyThreshold(index, m_dev.userThreshold(pod)));
    m_dev.setThreshold(pod, level);
    ShowKnobValue(*m_podKnob[pod], *m_podEdit[pod], 1023 - MsoPageDevice::thresholdToCode(level), threshold(level));
    m_podEdit[pod]->setEnabled(index == UserDefinedFamily);
    m_dev.reprogram();
}

void CCMSO_NORMAL::onPodThresholdEdited(int pod) {
    if (m_podEdit[pod]->IsEditCancelled()) {
        refreshPod(pod);
        return;
    }
    double value = 0.0;
    // Accepts only values within ±ThresholdLimit; refused text is handed to focusRefusedText and
    // the device keeps its level.
    if (!Check_FLOATStringValue_InRange(m_podEdit[pod]->text(), -ThresholdLimit, ThresholdLimit, &value)) {
        corvanta::focusRefusedText(m_podEdit[pod]);
        return;
    }
    const auto level = static_cast<float>(value);
    // An equal value only rewrites the edit in the page's own format, e.g. "1.4" shown back as
    // "1.40", and skips the reprogram.
    if (level == m_dev.threshold(pod)) {
        refreshPod(pod); // the level as taken
        return;
    }
    // The user threshold is stored before the threshold itself, so refreshPod finds both in step.
    m_dev.setUserThreshold(pod, level);
    m_dev.setThreshold(pod, level);
    refreshPod(pod);
    m_dev.reprogram();
}
