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

constexpr QPoint kFrameOrigin(11, 0);
constexpr QSize kFrameSize(676, 566);
// Memory depths by memory number, and the memory numbers the instrument's depth register offers.
const char* const kMemoryTexts[] = {"2K", "4K", "8K", "16K", "32K", "64K", "128K", "256K", "512K", "1M", "2M"};
constexpr int kMemoryNumbers = 11;
constexpr int kMemoryComboNumbers[] = {0, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int kSliderLineSize = 1;
constexpr int kSliderPageSize = 10;

QString volts(double v) {
    std::string text;
    FormatVoltsText(v, text);
    return QString::fromStdString(text);
}

QString threshold(double v) {
    return QString::number(v, 'f', 2);
}

// A signed decimal number as the C library's atof reads its start: sign, digits, point, digits.
double leadingDouble(const QString& text) {
    std::string t;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            t += static_cast<char>(c.toLatin1());
    std::size_t start = 0;
    bool negative = false;
    if (start < t.size() && (t[start] == '+' || t[start] == '-')) {
        negative = t[start] == '-';
        ++start;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(t.data() + start, t.data() + t.size(), value, std::chars_format::fixed);
    (void)end;
    if (ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

// The clock edge pictures as the instrument takes the codes: code 3 (picture 4) the falling edge,
// the others as the trigger codes (4, picture 5, rising).
ImageList clockEdgePictures(const ImageList& states) {
    ImageList list(states.imageSize());
    for (int i = 0; i < states.count(); ++i) {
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

CCMSO_NORMAL::CCMSO_NORMAL() : DevicePage(QString(), kFrameOrigin, kFrameSize) {
    setObjectName(QStringLiteral("CCMSO_NORMAL"));
    buildControls();
    loadTexts();

    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(StatusTimerMs);
    connect(m_statusTimer, &QTimer::timeout, this, &CCMSO_NORMAL::OnStatusTimer);
    m_workStatusTimer = new QTimer(this);
    m_workStatusTimer->setInterval(WorkStatusTimerMs);
    connect(m_workStatusTimer, &QTimer::timeout, this, &CCMSO_NORMAL::OnWorkStatusTimer);
}

CCMSO_NORMAL::~CCMSO_NORMAL() {
    m_statusTimer->stop();
    m_workStatusTimer->stop();
    m_procedures.reset(); // its calibration question
    m_snapshot.reset();   // a copy still waiting ends without copying
}

void CCMSO_NORMAL::styleImageCombo(CImageComboBox* combo, const ImageList* images) {
    DevicePage::styleImageCombo(combo, images, CImageComboBox::StyleImageByText);
}

void CCMSO_NORMAL::buildControls() {
    CRoundGroupBox* const box = frame();

    // Run control.
    m_runStop = add<CFlatButton>(IDC_RUN_STOP, box, {10, 26, 80, 30});
    m_forceTrigger = add<CFlatButton>(IDC_FORCE_TRIGGER, box, {94, 26, 104, 30});
    auto* autoSet = add<CFlatButton>(IDC_AUTO_SET, box, {202, 26, 80, 30});
    auto* calibrate = add<CFlatButton>(IDC_CALIBRATION, box, {286, 26, 80, 30});
    auto* suspend = add<CFlatButton>(IDC_SUSPEND, box, {370, 26, 80, 30});
    auto* saveSnapshot = add<CFlatButton>(IDC_SAVE_SNAPSHOT, box, {454, 26, 104, 30});
    auto* showSnapshot = add<CFlatButton>(IDC_SHOW_SNAPSHOT, box, {562, 26, 104, 30});
    for (CFlatButton* b : {m_runStop, m_forceTrigger, autoSet, calibrate, suspend, saveSnapshot, showSnapshot})
        b->setAutoDefault(false);
    showSnapshot->setEnabled(false); // nothing to show before the first snapshot
    connect(autoSet, &QPushButton::clicked, this, &CCMSO_NORMAL::OnAutoSet);
    connect(calibrate, &QPushButton::clicked, this, &CCMSO_NORMAL::OnCalibration);
    connect(saveSnapshot, &QPushButton::clicked, this, &CCMSO_NORMAL::OnSaveSnapshot);
    connect(showSnapshot, &QPushButton::clicked, this, &CCMSO_NORMAL::OnShowSnapshot);
    connect(m_runStop, &QPushButton::clicked, this, &CCMSO_NORMAL::OnRunStop);
    connect(m_forceTrigger, &QPushButton::clicked, this, &CCMSO_NORMAL::OnForceTrigger);
    connect(suspend, &QPushButton::clicked, this, &CCMSO_NORMAL::OnSuspendResume);

    // Timebase.
    auto* timebase = group(1048, ids::IdsTimebase, box, {8, 64, 326, 120});
    auto* timeFrame = group(IDC_TIME_FRAME, ids::IdsTimePerDiv, timebase, {8, 24, 200, 54});
    auto* rateFrame = group(IDC_RATE_FRAME, ids::IdsSampleRate, timebase, {8, 24, 200, 54});
    auto* timeBack = add<CFlatButton>(IDC_TIME_BACK, timeFrame, {6, 24, 24, 24});
    m_timePerDiv = add<CImageComboBox>(IDC_TIME_PER_DIV, timeFrame, {32, 24, 136, 24});
    auto* timeForward = add<CFlatButton>(IDC_TIME_FORWARD, timeFrame, {170, 24, 24, 24});
    auto* rateForward = add<CFlatButton>(IDC_RATE_FORWARD, rateFrame, {6, 24, 24, 24});
    m_sampleRate = add<CImageComboBox>(IDC_SAMPLE_RATE, rateFrame, {32, 24, 136, 24});
    auto* rateBack = add<CFlatButton>(IDC_RATE_BACK, rateFrame, {170, 24, 24, 24});
    timeBack->setText(QStringLiteral("\u25C0"));
    timeForward->setText(QStringLiteral("\u25B6"));
    rateForward->setText(QStringLiteral("\u25B2"));
    rateBack->setText(QStringLiteral("\u25BC"));
    auto* mode = add<CFlatButton>(IDC_TIME_RATE_MODE, timebase, {214, 34, 104, 28});
    label(ids::IdsMemory, timebase, {8, 86, 60, 24}, 1052);
    m_memory = add<CImageComboBox>(IDC_MEMORY, timebase, {70, 86, 72, 24});
    auto* spin = add<QWidget>(IDC_MEMORY_SPIN, timebase, {144, 86, 18, 24});
    auto* spinUp = new QToolButton(spin);
    spinUp->setObjectName(QStringLiteral("Control1058Up"));
    spinUp->setArrowType(Qt::UpArrow);
    spinUp->setGeometry(0, 0, 18, 12);
    auto* spinDown = new QToolButton(spin);
    spinDown->setObjectName(QStringLiteral("Control1058Down"));
    spinDown->setArrowType(Qt::DownArrow);
    spinDown->setGeometry(0, 12, 18, 12);
    auto* interpolation = add<CFlatButton>(IDC_INTERPOLATION, timebase, {170, 84, 148, 28});
    styleTextCombo(m_timePerDiv);
    styleTextCombo(m_sampleRate);
    styleTextCombo(m_memory);
    for (const char* memory : {"2K", "16K", "32K", "64K", "128K", "256K", "512K", "1M", "2M"})
        m_memory->addItem(QString::fromLatin1(memory));
    connect(m_timePerDiv, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onTimePerDivSelected);
    connect(timeBack, &QPushButton::clicked, this,
            [this] { stepCombo(m_timePerDiv, -1, &CCMSO_NORMAL::onTimePerDivSelected); });
    connect(timeForward, &QPushButton::clicked, this,
            [this] { stepCombo(m_timePerDiv, +1, &CCMSO_NORMAL::onTimePerDivSelected); });
    connect(m_sampleRate, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onSampleRateSelected);
    connect(rateForward, &QPushButton::clicked, this,
            [this] { stepCombo(m_sampleRate, +1, &CCMSO_NORMAL::onSampleRateSelected); });
    connect(rateBack, &QPushButton::clicked, this,
            [this] { stepCombo(m_sampleRate, -1, &CCMSO_NORMAL::onSampleRateSelected); });
    connect(mode, &QPushButton::clicked, this, &CCMSO_NORMAL::onTimeRateMode);
    connect(m_memory, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onMemorySelected);
    connect(spinUp, &QToolButton::clicked, this, [this] { onMemorySpin(+1); });
    connect(spinDown, &QToolButton::clicked, this, [this] { onMemorySpin(-1); });
    connect(interpolation, &QPushButton::clicked, this, &CCMSO_NORMAL::onInterpolation);

    // Trigger position.
    auto* position = group(1053, ids::IdsTriggerPosition, box, {8, 190, 326, 66});
    m_triggerPosition = add<CBitmapSlider>(IDC_TRIGGER_POSITION, position, {8, 28, 310, 30});
    connect(m_triggerPosition, &CBitmapSlider::released, this, &CCMSO_NORMAL::onTriggerPositionReleased);

    // Analog channel.
    auto* analog = group(1055, ids::IdsAnalogChannel, box, {8, 262, 326, 168});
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
    connect(m_voltPerDiv, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onVoltPerDivSelected);
    connect(voltBack, &QPushButton::clicked, this,
            [this] { stepCombo(m_voltPerDiv, -1, &CCMSO_NORMAL::onVoltPerDivSelected); });
    connect(voltForward, &QPushButton::clicked, this,
            [this] { stepCombo(m_voltPerDiv, +1, &CCMSO_NORMAL::onVoltPerDivSelected); });
    connect(probe, &QPushButton::clicked, this, &CCMSO_NORMAL::onProbe);
    connect(input, &QPushButton::clicked, this, &CCMSO_NORMAL::onInputMode);

    // Display.
    auto* display = group(1068, ids::IdsDisplay, box, {8, 436, 326, 62});
    auto* persistence = add<CFlatButton>(IDC_PERSISTENCE, display, {8, 26, 150, 28});
    auto* lineMode = add<CFlatButton>(IDC_LINE_MODE, display, {168, 26, 150, 28});
    connect(persistence, &QPushButton::clicked, this, &CCMSO_NORMAL::onPersistence);
    connect(lineMode, &QPushButton::clicked, this, &CCMSO_NORMAL::onLineMode);

    // Trigger.
    auto* trigger = group(1059, ids::IdsTrigger, box, {342, 64, 326, 196});
    label(ids::IdsSource, trigger, {8, 28, 70, 24});
    m_triggerSource = add<CImageComboBox>(IDC_TRIGGER_SOURCE, trigger, {80, 28, 92, 24});
    auto* sourceNext = add<CFlatButton>(IDC_TRIGGER_SOURCE_NEXT, trigger, {176, 26, 142, 28});
    label(ids::IdsKind, trigger, {8, 62, 70, 24});
    m_analogKind = add<CImageComboBox>(IDC_ANALOG_KIND, trigger, {80, 60, 56, 28});
    auto* kindNext = add<CFlatButton>(IDC_ANALOG_KIND_NEXT, trigger, {140, 60, 32, 28});
    label(ids::IdsExtTrigger, trigger, {8, 96, 70, 24}, 1067);
    m_extKind = add<CImageComboBox>(IDC_EXT_KIND, trigger, {80, 94, 56, 28});
    label(ids::IdsRunMode, trigger, {8, 130, 70, 24});
    auto* runType = add<CFlatButton>(IDC_RUN_TYPE, trigger, {80, 128, 92, 28});
    label(ids::IdsCount, trigger, {8, 164, 70, 24}, 1082);
    m_triggerCount = add<CColorEdit>(IDC_TRIGGER_COUNT, trigger, {80, 164, 92, 24});
    m_levelKnob = add<CKnobCtrl>(IDC_TRIGGER_LEVEL, trigger, {236, 60, 82, 82});
    label(ids::IdsLevel, trigger, {180, 164, 50, 24}, 1060);
    m_levelEdit = add<CColorEdit>(IDC_LEVEL_EDIT, trigger, {226, 164, 92, 24});
    styleTextCombo(m_triggerSource);
    connect(m_triggerSource, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onTriggerSourceSelected);
    connect(sourceNext, &QPushButton::clicked, this, &CCMSO_NORMAL::onTriggerSourceNext);
    connect(m_analogKind, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onAnalogKindSelected);
    connect(kindNext, &QPushButton::clicked, this, &CCMSO_NORMAL::onAnalogKindNext);
    connect(m_extKind, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onExtKindSelected);
    connect(runType, &QPushButton::clicked, this, &CCMSO_NORMAL::onRunType);
    connect(m_triggerCount, &CColorEdit::killFocus, this, &CCMSO_NORMAL::onTriggerCountEdited);

    // The pods' thresholds.
    const int podIds[2][3] = {{IDC_POD_A_FAMILY, IDC_POD_A_KNOB, IDC_POD_A_EDIT},
                              {IDC_POD_B_FAMILY, IDC_POD_B_KNOB, IDC_POD_B_EDIT}};
    for (int pod = 0; pod < 2; ++pod) {
        auto* podGroup = group(1061 + pod, pod == 0 ? ids::IdsPodAThreshold : ids::IdsPodBThreshold, box,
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
    auto* clock = group(1063, ids::IdsExternalClock, box, {342, 400, 326, 60});
    label(ids::IdsEdge, clock, {8, 28, 52, 24});
    m_clockEdge = add<CImageComboBox>(IDC_CLOCK_EDGE, clock, {62, 26, 56, 28});
    label(ids::IdsPeriod, clock, {126, 28, 56, 24}, 1085);
    m_clockPeriod = add<CColorEdit>(IDC_CLOCK_PERIOD, clock, {184, 28, 134, 24});
    connect(m_clockEdge, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onClockEdge);
    connect(m_clockPeriod, &CColorEdit::killFocus, this, &CCMSO_NORMAL::onClockPeriodEdited);

    // Trigger output and the Run key.
    auto* output = group(1064, ids::IdsTriggerOutput, box, {342, 466, 326, 92});
    m_triggerOut = add<CGradientButton>(IDC_TRIGGER_OUT, output, {8, 26, 128, 24});
    m_triggerOut->SetButtonKind(CGradientButton::KindCheckBox);
    m_triggerOut->SetTextStyle(CGradientButton::TextLeft);
    m_triggerOut->SetFocusStyle(CGradientButton::FocusRect);
    m_triggerOutSignal = add<CImageComboBox>(IDC_TRIGGER_OUT_SIGNAL, output, {142, 26, 176, 24});
    label(ids::IdsRunKey, output, {8, 60, 132, 24}, 1087);
    m_keyFunction = add<CImageComboBox>(IDC_KEY_FUNCTION, output, {142, 60, 176, 24});
    styleTextCombo(m_triggerOutSignal);
    styleTextCombo(m_keyFunction);
    connect(m_triggerOut, &QPushButton::clicked, this, &CCMSO_NORMAL::onTriggerOut);
    connect(m_triggerOutSignal, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onTriggerOutSignal);
    connect(m_keyFunction, qOverload<int>(&QComboBox::activated), this, &CCMSO_NORMAL::onKeyFunction);

    // Value and number edits: green on black; the two voltages only show.
    for (CColorEdit* e : {m_offsetEdit, m_levelEdit, m_podEdit[0], m_podEdit[1], m_triggerCount, m_clockPeriod}) {
        e->SetTextColor(EditTextColor);
        e->SetBkColor(EditBackColor);
    }
    m_offsetEdit->setReadOnly(true);
    m_levelEdit->setReadOnly(true);

    // The knobs: the minimum at 180 degrees, turning the other way; the value in blue italics.
    QFont knobFont(QStringLiteral("Comic Sans MS"));
    knobFont.setPixelSize(14);
    knobFont.setItalic(true);
    for (CKnobCtrl* k : {m_offsetKnob, m_levelKnob, m_podKnob[0], m_podKnob[1]}) {
        k->SetStartAngle(180);
        k->SetReversed(true);
        k->SetValueFont(knobFont);
        k->SetValueColor(KnobValueColor);
        k->SetPageSize(10);
        const int id = k->objectName().mid(7).toInt();
        connect(k, &CKnobCtrl::scrolled, this, [this, id](int code, int pos) { onKnobScrolled(id, code, pos); });
        connect(k, &CKnobCtrl::released, this, [this, id] { onKnobReleased(id); });
    }
    m_offsetKnob->SetRange(LevelKnobMin, LevelKnobMax);
    m_levelKnob->SetRange(LevelKnobMin, LevelKnobMax);
    for (CKnobCtrl* k : m_podKnob)
        k->SetRange(MsoPageDevice::thresholdToCode(static_cast<float>(-ThresholdLimit)),
                    MsoPageDevice::thresholdToCode(static_cast<float>(ThresholdLimit)));
    m_offsetKnob->SetValueFormatter(
        [this](int p) { return volts(m_dev.levelToVolts(MsoPageDevice::offsetCodeToLevel(1023 - p))); });
    m_levelKnob->SetValueFormatter([this](int p) {
        return volts(m_dev.levelToVolts(MsoPageDevice::offsetCodeToLevel(1023 - p) -
                                        m_dev.cursorLevel(MsoPageDevice::DCOffsetCursor)));
    });
    for (CKnobCtrl* k : m_podKnob)
        k->SetValueFormatter([](int p) { return threshold(MsoPageDevice::codeToThreshold(1023 - p)); });
}

CRoundGroupBox* CCMSO_NORMAL::group(int id, unsigned int textId, QWidget* parent, const QRect& geometry) {
    auto* g = add<CRoundGroupBox>(id, parent, geometry);
    m_captions.emplace_back(g, textId);
    return g;
}

CTransparentStatic* CCMSO_NORMAL::label(unsigned int textId, QWidget* parent, const QRect& geometry, int id) {
    auto* l = add<CTransparentStatic>(id, parent, geometry);
    m_captions.emplace_back(l, textId);
    return l;
}

// ---- Texts and pictures --------------------------------------------------------------------------

QString CCMSO_NORMAL::text(unsigned int id) const {
    return ids::text(m_dev.block(), id);
}

void CCMSO_NORMAL::loadTexts() {
    setCaption(text(ids::IdsNormalCaption));
    for (const auto& [widget, id] : m_captions) {
        if (auto* g = qobject_cast<QGroupBox*>(widget))
            g->setTitle(text(id));
        else if (auto* l = qobject_cast<QLabel*>(widget))
            l->setText(text(id));
    }
    m_forceTrigger->setText(text(ids::IdsForceTrigger));
    static_cast<QPushButton*>(GetDlgItem(IDC_AUTO_SET))->setText(text(ids::IdsAutoSet));
    static_cast<QPushButton*>(GetDlgItem(IDC_CALIBRATION))->setText(text(ids::IdsCalibrate));
    static_cast<QPushButton*>(GetDlgItem(IDC_SAVE_SNAPSHOT))->setText(text(ids::IdsSaveSnapshot));
    static_cast<QPushButton*>(GetDlgItem(IDC_SHOW_SNAPSHOT))->setText(text(ids::IdsShowSnapshot));
    if (m_snapshot)
        m_snapshot->setTexts(text(ids::IdsHideSnapshot), text(ids::IdsShowSnapshot));
    m_triggerOut->setText(text(ids::IdsOutputOn));

    auto fill = [](CImageComboBox* combo, const QStringList& entries) {
        const int selected = combo->currentIndex();
        combo->clear();
        combo->addItems(entries);
        combo->setCurrentIndex(std::min(selected, combo->count() - 1));
    };
    fill(m_timePerDiv, ids::list(m_dev.block(), ids::IdsTimePerDivList));
    fill(m_sampleRate, ids::list(m_dev.block(), ids::IdsSampleRateList));
    fill(m_triggerSource, ids::list(m_dev.block(), ids::IdsTriggerSourceList));
    fill(m_triggerOutSignal, ids::list(m_dev.block(), ids::IdsTriggerOutList));
    fill(m_keyFunction, ids::list(m_dev.block(), ids::IdsKeyFunctionList));
    for (CImageComboBox* family : m_podFamily)
        fill(family, ids::list(m_dev.block(), ids::IdsLogicFamilyList));
}

void CCMSO_NORMAL::loadPictures() {
    m_images = ids::statePictures(m_dev.block());
    m_clockImages = clockEdgePictures(m_images);
    styleImageCombo(m_analogKind, &m_images);
    styleImageCombo(m_extKind, &m_images);
    styleImageCombo(m_clockEdge, &m_clockImages);
    // The kinds each input offers, as picture numbers (code + 1): the analog input takes no
    // levels, the external one the levels and edges, the clock its two edges.
    auto fill = [](CImageComboBox* combo, std::initializer_list<int> pictures) {
        combo->clear();
        for (int p : pictures)
            combo->addItem(QString::number(p));
        combo->setMaxCount(32);
    };
    fill(m_analogKind, {1, 4, 5, 6});
    fill(m_extKind, {1, 2, 3, 4, 5, 6});
    fill(m_clockEdge, {4, 5});
    auto* kindNext = static_cast<CFlatButton*>(GetDlgItem(IDC_ANALOG_KIND_NEXT));
    kindNext->setFaceMode(CFlatButton::FaceImage);
    kindNext->setImageList(&m_images);
    m_triggerPosition->SetBitmapImages(QImage(), ids::picture(m_dev.block(), ids::IdbThumb),
                                       ids::picture(m_dev.block(), ids::IdbThumbPressed),
                                       CBitmapSlider::HorizontalScale | CBitmapSlider::OffsetX);
}

void CCMSO_NORMAL::SetThisDeviceApp(CVemora_MApp* device) {
    m_dev = MsoPageDevice(device);
    auto button = [this](int id) { return static_cast<QPushButton*>(GetDlgItem(id)); };
    m_procedures = std::make_unique<CScopeProcedures>(
        this, static_cast<ProcedurePageHooks&>(*this),
        CScopeProcedures::Buttons{m_runStop, button(IDC_AUTO_SET), button(IDC_CALIBRATION)}, ids::IdsCalibrated);
    m_snapshot = std::make_unique<CSnapshotButtons>(m_dev.block(), target(), button(IDC_SAVE_SNAPSHOT),
                                                    button(IDC_SHOW_SNAPSHOT), text(ids::IdsHideSnapshot),
                                                    text(ids::IdsShowSnapshot));
    // The texts and pictures now come from the device's own bundle.
    loadTexts();
    loadPictures();
}

MessageTarget CCMSO_NORMAL::target() const {
    return MessageTarget(static_cast<const QObject*>(this));
}

bool CCMSO_NORMAL::OnInitDialog() {
    PropertyPage::OnInitDialog();
    loadTexts();
    loadPictures();
    UpdateAllControls(1);
    m_statusTimer->start();
    m_workStatusTimer->start();
    scrollArea()->horizontalScrollBar()->setValue(0);
    scrollArea()->verticalScrollBar()->setValue(0);
    return true;
}

// ---- Messages ------------------------------------------------------------------------------------

qlonglong CCMSO_NORMAL::windowMessage(uint message, qulonglong wParam, qlonglong) {
    switch (message) {
    case WM_COMMAND:
        switch (wParam & 0xFFFF) {
        case IDC_RUN_STOP:
            OnRunStop();
            break;
        case IDC_FORCE_TRIGGER:
            OnForceTrigger();
            break;
        default:
            break;
        }
        break;
    case WMU_SINGLE_CAPTURE_DONE:
        m_dev.stopAcquisition(true);
        break;
    case WMU_LEVEL_CURSOR_MOVED:
        refreshTriggerLevelControls();
        m_dev.reprogram();
        break;
    case WMU_OFFSET_CURSOR_MOVED:
        refreshOffsetControls();
        m_dev.reprogram();
        break;
    case WMU_PAGE_REFRESH:
        UpdateAllControls(0);
        break;
    case WMU_SNAPSHOT_SAVED:
        if (m_snapshot)
            m_snapshot->OnSnapshotSaved();
        break;
    default:
        break;
    }
    return 0;
}

// ---- Run control ---------------------------------------------------------------------------------

void CCMSO_NORMAL::setRunStopCaption(unsigned int id) {
    m_runStop->setText(text(id));
    // Shown at once: the step that follows may take a while.
    if (m_runStop->isVisible())
        m_runStop->repaint();
}

void CCMSO_NORMAL::OnRunStop() {
    // A stop waits for the acquisition thread while messages flow, so a second Run/Stop (the Run
    // key, a click) can arrive meanwhile: it is not to start a stop inside the stop.
    if (!m_dev.valid() || m_inRunStop)
        return;
    m_inRunStop = true;
    if (m_dev.running()) {
        setRunStopCaption(ids::IdsRunStopping);
        m_dev.stopAcquisition(true);
        setRunStopCaption(ids::IdsRunStopped);
    } else {
        setRunStopCaption(ids::IdsRunStarting);
        m_dev.startAcquisition(); // a failed start is put right by the status timer
        setRunStopCaption(ids::IdsRunRunning);
    }
    m_inRunStop = false;
}

void CCMSO_NORMAL::OnForceTrigger() {
    m_dev.forceTrigger();
}

void CCMSO_NORMAL::StopAllDeviceThreads() {
    if (m_dev.running()) {
        setRunStopCaption(ids::IdsRunStopping);
        m_dev.stopAcquisition(false);
        setRunStopCaption(ids::IdsRunStopped);
    }
    m_dev.stopKeyWatch();
}

std::shared_ptr<const LanguageBundle> CCMSO_NORMAL::procedureBundle() const {
    return m_dev.bundle();
}

void CCMSO_NORMAL::OnAutoSet() {
    if (m_procedures && m_dev.valid())
        m_procedures->OnAutoSet();
}

void CCMSO_NORMAL::OnCalibration() {
    if (m_procedures && m_dev.valid())
        m_procedures->OnCalibration();
}

void CCMSO_NORMAL::OnSaveSnapshot() {
    if (m_snapshot)
        m_snapshot->OnSaveSnapshot();
}

void CCMSO_NORMAL::OnShowSnapshot() {
    if (m_snapshot)
        m_snapshot->OnShowSnapshot();
}

void CCMSO_NORMAL::OnSuspendResume() {
    auto* button = static_cast<QPushButton*>(GetDlgItem(IDC_SUSPEND));
    if (m_dev.connectStatus() == CONNECT_STATUS_SUSPEND) {
        button->setEnabled(false);
        m_dev.resume();
        button->setText(text(ids::IdsSuspend));
    } else {
        m_dev.suspend();
        button->setText(text(ids::IdsResume));
    }
    // The status timer enables the button again.
}

void CCMSO_NORMAL::OnStatusTimer() {
    if (!m_dev.valid() || m_inRunStop)
        return;
    auto* suspend = static_cast<QPushButton*>(GetDlgItem(IDC_SUSPEND));
    auto setProcedures = [this](bool enabled) {
        GetDlgItem(IDC_AUTO_SET)->setEnabled(enabled);
        GetDlgItem(IDC_CALIBRATION)->setEnabled(enabled);
    };
    switch (m_dev.connectStatus()) {
    case CONNECT_STATUS_CONNECTED:
        m_runStop->setText(text(m_dev.running() ? ids::IdsRunRunning : ids::IdsRunStopped));
        m_runStop->setEnabled(true);
        suspend->setText(text(ids::IdsSuspend));
        suspend->setEnabled(true);
        setProcedures(true);
        break;
    case CONNECT_STATUS_SUSPEND:
        m_runStop->setText(text(ids::IdsRunSuspended));
        m_runStop->setEnabled(false);
        suspend->setText(text(ids::IdsResume));
        setProcedures(false);
        break;
    case CONNECT_STATUS_POWER_NO_GOOD:
    case CONNECT_STATUS_NOT_FOUND:
    case CONNECT_STATUS_INACTIVE:
    case CONNECT_STATUS_DISCONNECT:
        m_runStop->setText(text(ids::IdsRunNoDevice));
        m_runStop->setEnabled(false);
        suspend->setEnabled(false);
        setProcedures(false);
        break;
    default: // -3 and anything unknown leave the buttons as they are
        break;
    }
}

void CCMSO_NORMAL::OnWorkStatusTimer() {
    m_dev.checkWorkStatusPipe();
}

// ---- Layout --------------------------------------------------------------------------------------

// ---- Filling the controls ------------------------------------------------------------------------

int CCMSO_NORMAL::MemoryNumberOfText(const QString& text) {
    for (int n = 0; n < kMemoryNumbers; ++n)
        if (text.compare(QLatin1String(kMemoryTexts[n]), Qt::CaseInsensitive) == 0)
            return n;
    return -1;
}

QStringList CCMSO_NORMAL::VoltsPerDivList(int probe) {
    switch (probe) {
    case 0:
        return {"5 V", "2 V", "1 V", "500 mV", "200 mV", "100 mV", "50 mV", "20 mV", "10 mV", "5 mV", "2 mV"};
    case 1:
        return {"50 V", "20 V", "10 V", "5 V", "2 V", "1 V", "500 mV", "200 mV", "100 mV", "50 mV", "20 mV"};
    case 2:
        return {"500 V", "200 V", "100 V", "50 V", "20 V", "10 V", "5 V", "2 V", "1 V", "500 mV", "200 mV"};
    case 3:
        return {"5000 V", "2000 V", "1000 V", "500V", "200 V", "100 V", "50 V", "20 V", "10 V", "5 V", "2 V"};
    default:
        return {};
    }
}

void CCMSO_NORMAL::SetMemoryNumber(int restore, int number) {
    const std::int64_t oldLength = MsoPageDevice::memoryLength(m_dev.get(MsoPageDevice::MemorySizeNumber));
    const std::int64_t p = m_triggerPosition->value();
    m_dev.set(MsoPageDevice::MemorySizeNumber, number);
    const std::int64_t length = MsoPageDevice::memoryLength(number);
    m_filling = true;
    m_memory->setCurrentIndex(MsoPageDevice::memoryComboEntry(number));
    m_triggerPosition->setRange(0, static_cast<int>(length - 1));
    m_triggerPosition->SetSliderPos(static_cast<int>(oldLength > 0 ? p * length / oldLength : 0));
    m_triggerPosition->setSingleStep(kSliderLineSize);
    m_triggerPosition->setPageStep(kSliderPageSize);
    if (restore)
        m_triggerPosition->SetSliderPos(static_cast<int>(m_dev.triggerPosition()));
    m_filling = false;
    m_dev.setTriggerPosition(m_triggerPosition->value());
}

bool CCMSO_NORMAL::SetTriggerSource(int index) {
    m_dev.set(MsoPageDevice::TriggerSource, index);
    setQuietly(m_triggerSource, index);
    GetDlgItem(IDC_TRIGGER_SOURCE_NEXT)
        ->setProperty("text", m_triggerSource->itemText(index) + text(ids::IdsTriggerWord));
    const bool analogKind = index == 1 || index == 3 || index == 4 || index == 5;
    const bool externalKind = index == 2 || index == 4 || index == 5;
    m_analogKind->setEnabled(analogKind);
    GetDlgItem(IDC_ANALOG_KIND_NEXT)->setEnabled(analogKind);
    m_extKind->setEnabled(externalKind);
    refreshTriggerOutput();
    return true;
}

void CCMSO_NORMAL::ShowTimebaseControls(int flag) {
    const bool timeMode = m_dev.get(MsoPageDevice::TimeFrequencyMode) == 1;
    QWidget* timeFrame = GetDlgItem(IDC_TIME_FRAME);
    QWidget* rateFrame = GetDlgItem(IDC_RATE_FRAME);
    m_filling = true;
    if (timeMode) {
        rateFrame->hide();
        for (int id : {IDC_SAMPLE_RATE, IDC_RATE_FORWARD, IDC_RATE_BACK})
            GetDlgItem(id)->setEnabled(false);
        timeFrame->show();
        for (int id : {IDC_TIME_PER_DIV, IDC_TIME_BACK, IDC_TIME_FORWARD})
            GetDlgItem(id)->setEnabled(true);
        m_sampleRate->setCurrentIndex(-1);
        m_timePerDiv->setCurrentIndex(m_dev.get(MsoPageDevice::TimePerDivIndex));
    } else {
        timeFrame->hide();
        for (int id : {IDC_TIME_PER_DIV, IDC_TIME_BACK, IDC_TIME_FORWARD})
            GetDlgItem(id)->setEnabled(false);
        // The rate controls take the time controls' places.
        rateFrame->setGeometry(timeFrame->geometry());
        m_sampleRate->setGeometry(m_timePerDiv->geometry());
        GetDlgItem(IDC_RATE_FORWARD)->setGeometry(GetDlgItem(IDC_TIME_BACK)->geometry());
        GetDlgItem(IDC_RATE_BACK)->setGeometry(GetDlgItem(IDC_TIME_FORWARD)->geometry());
        rateFrame->show();
        for (int id : {IDC_SAMPLE_RATE, IDC_RATE_FORWARD, IDC_RATE_BACK})
            GetDlgItem(id)->setEnabled(true);
        if (flag)
            m_dev.set(MsoPageDevice::SampleRateIndex,
                      m_dev.timeToSampleRateIndex(m_dev.get(MsoPageDevice::TimePerDivIndex)));
        m_sampleRate->setCurrentIndex(m_dev.get(MsoPageDevice::SampleRateIndex));
        m_timePerDiv->setCurrentIndex(-1);
    }
    m_filling = false;
}

void CCMSO_NORMAL::refreshCaptions() {
    auto setText = [this](int id, unsigned int textId) {
        static_cast<QPushButton*>(GetDlgItem(id))->setText(text(textId));
    };
    setText(IDC_TIME_RATE_MODE, m_dev.get(MsoPageDevice::TimeFrequencyMode) == 1 ? ids::IdsTimeMode : ids::IdsRateMode);
    setText(IDC_LINE_MODE, ids::IdsLineModeFirst + (m_dev.get(MsoPageDevice::DrawLineMode) == 1 ? 1 : 0));
    const int probe = m_dev.get(MsoPageDevice::ProbeMux);
    static const char* const kProbe[] = {"x1", "x10", "x100", "x1000"};
    static_cast<QPushButton*>(GetDlgItem(IDC_PROBE))
        ->setText(probe >= 0 && probe <= 3 ? QLatin1String(kProbe[probe]) : QString());
    setText(IDC_RUN_TYPE,
            ids::IdsRunTypeFirst + static_cast<unsigned>(std::clamp(m_dev.get(MsoPageDevice::RunType), 0, 2)));
    setText(IDC_INPUT_MODE,
            ids::IdsInputModeFirst + static_cast<unsigned>(std::clamp(m_dev.get(MsoPageDevice::InputMode), 0, 2)));
    setText(IDC_PERSISTENCE,
            ids::IdsPersistFirst + static_cast<unsigned>(std::clamp(m_dev.get(MsoPageDevice::PersistMode), 0, 2)));
}

void CCMSO_NORMAL::refreshInterpolation() {
    const bool on = m_dev.get(MsoPageDevice::Nyquist) != 0;
    static_cast<QPushButton*>(GetDlgItem(IDC_INTERPOLATION))
        ->setText(text(on ? ids::IdsInterpolationOn : ids::IdsInterpolationOff));
    m_memory->setEnabled(!on);
    GetDlgItem(IDC_MEMORY_SPIN)->setEnabled(!on);
    if (on) {
        // Interpolated traces are drawn from the shortest capture.
        SetMemoryNumber(0, 0);
        m_dev.reprogram();
    }
}

void CCMSO_NORMAL::refreshVoltsPerDiv() {
    m_filling = true;
    m_voltPerDiv->clear();
    m_voltPerDiv->addItems(VoltsPerDivList(m_dev.get(MsoPageDevice::ProbeMux)));
    m_voltPerDiv->setCurrentIndex(m_dev.get(MsoPageDevice::VoltagePerDiv));
    m_filling = false;
    m_dev.updateBarVoltages();
}

void CCMSO_NORMAL::refreshOffsetControls() {
    m_offsetKnob->SetPos(1023 - m_dev.offsetCode());
    m_offsetEdit->setText(volts(m_dev.cursorRealVoltage(MsoPageDevice::DCOffsetCursor)));
    m_offsetKnob->update();
}

void CCMSO_NORMAL::refreshTriggerLevelControls() {
    m_levelKnob->SetPos(1023 - m_dev.triggerCode());
    m_levelEdit->setText(volts(m_dev.cursorRealVoltage(MsoPageDevice::TriggerCursor)));
    m_levelKnob->update();
}

void CCMSO_NORMAL::refreshPod(int pod) {
    const float level = m_dev.threshold(pod);
    const int family = MsoPageDevice::thresholdFamily(level);
    setQuietly(m_podFamily[pod], family);
    m_podEdit[pod]->setText(threshold(level));
    m_podEdit[pod]->setEnabled(family == UserDefinedFamily);
    m_podKnob[pod]->SetPos(1023 - MsoPageDevice::thresholdToCode(level));
    m_podKnob[pod]->update();
}

void CCMSO_NORMAL::refreshTriggerOutput() {
    const bool external = m_dev.get(MsoPageDevice::TriggerSource) == 2;
    const bool on = m_dev.get(MsoPageDevice::TriggerOutEnable) != 0;
    m_triggerOut->SetChecked(on);
    m_triggerOut->setEnabled(!external);
    setQuietly(m_triggerOutSignal, m_dev.get(MsoPageDevice::TriggerOutSignal));
    m_triggerOutSignal->setEnabled(on && !external);
}

void CCMSO_NORMAL::refreshExternal() {
    const int source = m_dev.get(MsoPageDevice::TriggerSource);
    m_filling = true;
    m_extKind->setCurrentIndex(m_extKind->findText(QString::number(m_dev.get(MsoPageDevice::ExtTriggerSet) + 1)));
    m_analogKind->setCurrentIndex(
        m_analogKind->findText(QString::number(m_dev.get(MsoPageDevice::AnalogTriggerSet) + 1)));
    m_filling = false;
    m_extKind->setEnabled(source == 2 || source == 4 || source == 5);
    GetDlgItem(IDC_ANALOG_KIND_NEXT)->setProperty("text", m_analogKind->currentText());
}

void CCMSO_NORMAL::refreshClock() {
    const bool external = m_dev.extClockMode();
    setQuietly(m_clockEdge, m_clockEdge->findText(QString::number(m_dev.get(MsoPageDevice::ExtClockEdgeSet) + 1)));
    m_clockEdge->setEnabled(external);
    m_clockPeriod->setText(QString::fromStdString(m_dev.clockPeriodText()));
    m_clockPeriod->setEnabled(external);
}

void CCMSO_NORMAL::refreshTriggerCount() {
    m_triggerCount->setText(QString::number(m_dev.get(MsoPageDevice::TriggerCount)));
    m_triggerCount->setEnabled(m_dev.get(MsoPageDevice::RunType) != 0);
}

void CCMSO_NORMAL::UpdateAllControls(int flag) {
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
    SetTriggerSource(m_dev.get(MsoPageDevice::TriggerSource));
    refreshExternal();
    refreshTriggerCount();
    refreshTriggerOutput();
    refreshClock();
    setQuietly(m_keyFunction, m_dev.get(MsoPageDevice::KeyFunction));
    if (m_snapshot)
        m_snapshot->UpdateSnapshotButton();
    OnStatusTimer();
}

// ---- Handlers: timebase, memory, trigger position ----------------------------------------------

void CCMSO_NORMAL::onTimePerDivSelected(int index) {
    if (m_filling || index < 0)
        return;
    m_dev.set(MsoPageDevice::TimePerDivIndex, index);
    m_dev.showTimePerDiv(index);
    m_dev.updateSampleMode();
    m_dev.reprogram();
}

void CCMSO_NORMAL::setQuietly(QComboBox* combo, int index) {
    m_filling = true;
    combo->setCurrentIndex(index);
    m_filling = false;
}

void CCMSO_NORMAL::stepCombo(QComboBox* combo, int delta, void (CCMSO_NORMAL::*selected)(int)) {
    const int index = combo->currentIndex() + delta;
    if (index < 0 || index >= combo->count())
        return; // the ends of the list
    setQuietly(combo, index);
    (this->*selected)(index);
}

void CCMSO_NORMAL::onSampleRateSelected(int index) {
    if (m_filling || index < 0)
        return;
    m_dev.set(MsoPageDevice::SampleRateIndex, index);
    m_dev.checkAllChannelEnable();
    refreshClock();
    m_dev.reprogram();
}

void CCMSO_NORMAL::onTimeRateMode() {
    m_dev.set(MsoPageDevice::TimeFrequencyMode, m_dev.get(MsoPageDevice::TimeFrequencyMode) == 1 ? 0 : 1);
    ShowTimebaseControls(0);
    refreshCaptions();
    m_dev.checkAllChannelEnable();
    refreshClock();
    m_dev.reprogram();
}

void CCMSO_NORMAL::onMemorySelected(int index) {
    if (m_filling || index < 0)
        return;
    SetMemoryNumber(0, MemoryNumberOfText(m_memory->itemText(index)));
    m_dev.reprogram();
}

void CCMSO_NORMAL::onMemorySpin(int delta) {
    // The arrow up (delta +1) goes to the entry above.
    const int entry = m_memory->currentIndex() - delta;
    if (entry < 0 || entry >= m_memory->count())
        return;
    SetMemoryNumber(0, MemoryNumberOfText(m_memory->itemText(entry)));
    m_dev.reprogram();
}

void CCMSO_NORMAL::onTriggerPositionReleased() {
    m_dev.setTriggerPosition(m_triggerPosition->value());
    m_dev.announceChange();
    m_dev.reprogram();
}

void CCMSO_NORMAL::onInterpolation() {
    const bool on = m_dev.get(MsoPageDevice::Nyquist) == 0;
    m_dev.set(MsoPageDevice::Nyquist, on ? 1 : 0);
    refreshInterpolation();
    m_dev.reprogram();
}

// ---- Handlers: the analog channel ---------------------------------------------------------------

void CCMSO_NORMAL::onVoltPerDivSelected(int index) {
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
    m_dev.set(MsoPageDevice::ProbeMux, (m_dev.get(MsoPageDevice::ProbeMux) + 1) % 4);
    refreshCaptions();
    refreshVoltsPerDiv();
    refreshOffsetControls();
    refreshTriggerLevelControls();
    m_dev.reprogram();
}

void CCMSO_NORMAL::onInputMode() {
    m_dev.set(MsoPageDevice::InputMode, (m_dev.get(MsoPageDevice::InputMode) + 1) % 3);
    refreshCaptions();
    m_dev.reprogram();
}

void CCMSO_NORMAL::onKnobScrolled(int id, int code, int position) {
    switch (code) {
    case CKnobCtrl::SB_THUMBPOSITION:
    case CKnobCtrl::SB_ENDSCROLL:
        onKnobReleased(id);
        return;
    default:
        break;
    }
    // While the knob turns only its edit follows.
    const double level = MsoPageDevice::offsetCodeToLevel(1023 - position);
    switch (id) {
    case IDC_DC_OFFSET:
        m_offsetEdit->setText(volts(m_dev.levelToVolts(level)));
        break;
    case IDC_TRIGGER_LEVEL:
        m_levelEdit->setText(volts(m_dev.levelToVolts(level - m_dev.cursorLevel(MsoPageDevice::DCOffsetCursor))));
        break;
    case IDC_POD_A_KNOB:
    case IDC_POD_B_KNOB:
        m_podEdit[id == IDC_POD_B_KNOB ? 1 : 0]->setText(threshold(MsoPageDevice::codeToThreshold(1023 - position)));
        break;
    default:
        break;
    }
}

void CCMSO_NORMAL::onKnobReleased(int id) {
    switch (id) {
    case IDC_DC_OFFSET:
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
        const auto level = static_cast<float>(MsoPageDevice::codeToThreshold(1023 - m_podKnob[pod]->GetPos()));
        m_dev.setThreshold(pod, level);
        const int family = MsoPageDevice::thresholdFamily(level);
        setQuietly(m_podFamily[pod], family);
        m_podEdit[pod]->setText(threshold(level));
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

void CCMSO_NORMAL::onRunType() {
    int runType = m_dev.get(MsoPageDevice::RunType) + 1;
    if (runType > 2) {
        runType = 0;
        m_dev.clearAutomaticTrigger();
    }
    m_dev.set(MsoPageDevice::RunType, runType);
    refreshCaptions();
    refreshTriggerCount();
}

void CCMSO_NORMAL::onTriggerCountEdited() {
    if (m_triggerCount->IsEditCancelled()) {
        refreshTriggerCount();
        return;
    }
    const QString typed = m_triggerCount->text();
    if (!Check_INTStringValue_InRange(typed, TriggerCountMin, TriggerCountMax)) {
        m_triggerCount->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int count = leadingInt(typed);
    if (static_cast<std::uint16_t>(count) == static_cast<std::uint16_t>(m_dev.get(MsoPageDevice::TriggerCount)))
        return;
    m_dev.set(MsoPageDevice::TriggerCount, count);
    m_dev.reprogram();
}

void CCMSO_NORMAL::onPersistence() {
    m_dev.set(MsoPageDevice::PersistMode, (m_dev.get(MsoPageDevice::PersistMode) + 1) % 3);
    refreshCaptions();
}

void CCMSO_NORMAL::onLineMode() {
    m_dev.set(MsoPageDevice::DrawLineMode, m_dev.get(MsoPageDevice::DrawLineMode) == 0 ? 1 : 0);
    refreshCaptions();
}

void CCMSO_NORMAL::onTriggerSourceSelected(int index) {
    if (m_filling || index < 0)
        return;
    SetTriggerSource(index);
    m_dev.reprogram();
}

void CCMSO_NORMAL::onTriggerSourceNext() {
    int next = m_triggerSource->currentIndex() + 1;
    if (m_triggerSource->currentIndex() < 0 || next >= m_triggerSource->count())
        next = 0;
    SetTriggerSource(next);
    m_dev.reprogram();
}

void CCMSO_NORMAL::onAnalogKindSelected(int index) {
    if (m_filling || index < 0)
        return;
    m_dev.set(MsoPageDevice::AnalogTriggerSet, leadingInt(m_analogKind->itemText(index)) - 1);
    GetDlgItem(IDC_ANALOG_KIND_NEXT)->setProperty("text", m_analogKind->itemText(index));
    m_dev.reprogram();
}

void CCMSO_NORMAL::onAnalogKindNext() {
    const int next = (m_analogKind->currentIndex() + 1) % std::max(1, m_analogKind->count());
    setQuietly(m_analogKind, next);
    m_dev.set(MsoPageDevice::AnalogTriggerSet, leadingInt(m_analogKind->itemText(next)) - 1);
    GetDlgItem(IDC_ANALOG_KIND_NEXT)->setProperty("text", m_analogKind->itemText(next));
    m_dev.reprogram();
}

void CCMSO_NORMAL::onExtKindSelected(int index) {
    if (m_filling || index < 0)
        return;
    m_dev.set(MsoPageDevice::ExtTriggerSet, leadingInt(m_extKind->itemText(index)) - 1);
    m_dev.reprogram();
}

void CCMSO_NORMAL::onTriggerOut() {
    m_dev.set(MsoPageDevice::TriggerOutEnable, m_triggerOut->IsChecked() ? 1 : 0);
    refreshTriggerOutput();
    m_dev.reprogram();
}

void CCMSO_NORMAL::onTriggerOutSignal(int index) {
    if (m_filling || index < 0)
        return;
    m_dev.set(MsoPageDevice::TriggerOutSignal, index);
    m_dev.reprogram();
}

void CCMSO_NORMAL::onKeyFunction(int index) {
    if (m_filling || index < 0)
        return;
    m_dev.set(MsoPageDevice::KeyFunction, index);
    m_dev.reprogram();
}

void CCMSO_NORMAL::onClockEdge(int index) {
    if (m_filling || index < 0)
        return;
    m_dev.set(MsoPageDevice::ExtClockEdgeSet, leadingInt(m_clockEdge->itemText(index)) - 1);
    m_dev.reprogram();
}

void CCMSO_NORMAL::onClockPeriodEdited() {
    if (m_clockPeriod->IsEditCancelled()) {
        refreshClock();
        return;
    }
    const std::string typed = m_clockPeriod->text().toStdString();
    std::int64_t ps = 0;
    const bool valid = !typed.empty() && IsTimeText(typed) && TimeStringToPicoseconds(typed, ps) &&
                       ps >= ClockPeriodMinPs && ps <= ClockPeriodMaxPs;
    if (!valid) {
        InformationAfxMessageBox(ids::IdsTimeRange, QStringLiteral("5nS~1S"));
        m_clockPeriod->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (typed == m_dev.clockPeriodText())
        return;
    m_dev.setClockPeriodText(typed);
    m_dev.reprogram();
}

// ---- Handlers: the pods' thresholds ------------------------------------------------------------

void CCMSO_NORMAL::onPodFamily(int pod, int index) {
    if (m_filling || index < 0)
        return;
    const auto level = static_cast<float>(MsoPageDevice::familyThreshold(index, m_dev.userThreshold(pod)));
    m_dev.setThreshold(pod, level);
    m_podEdit[pod]->setEnabled(index == UserDefinedFamily);
    m_podEdit[pod]->setText(threshold(level));
    m_podKnob[pod]->SetPos(1023 - MsoPageDevice::thresholdToCode(level));
    m_podKnob[pod]->update();
    m_dev.reprogram();
}

void CCMSO_NORMAL::onPodThresholdEdited(int pod) {
    if (m_podEdit[pod]->IsEditCancelled()) {
        refreshPod(pod);
        return;
    }
    double value = 0.0;
    if (!Check_FLOATStringValue_InRange(m_podEdit[pod]->text(), -ThresholdLimit, ThresholdLimit, &value)) {
        m_podEdit[pod]->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto level = static_cast<float>(value);
    if (level == m_dev.threshold(pod))
        return;
    m_dev.setUserThreshold(pod, level);
    m_dev.setThreshold(pod, level);
    refreshPod(pod);
    m_dev.reprogram();
}

// ---- Checks ------------------------------------------------------------------------------------

bool CCMSO_NORMAL::Check_INTStringValue_InRange(const QString& typed, int minimum, int maximum) {
    if (IsIntegerInRange(typed.toStdString(), minimum, maximum))
        return true;
    InformationAfxMessageBox(ids::IdsValueRange, QStringLiteral("%1~%2").arg(minimum).arg(maximum));
    return false;
}

bool CCMSO_NORMAL::Check_FLOATStringValue_InRange(const QString& typed, double minimum, double maximum, double* value) {
    const std::string t = typed.toStdString();
    if (IsSignedNumberText(t)) {
        const double v = leadingDouble(typed);
        if (v >= minimum && v <= maximum) {
            if (value)
                *value = v;
            return true;
        }
    }
    InformationAfxMessageBox(ids::IdsValueRange, QStringLiteral("%1~%2").arg(QString::number(minimum, 'f', 6),
                                                                             QString::number(maximum, 'f', 6)));
    return false;
}

void CCMSO_NORMAL::InformationAfxMessageBox(unsigned int id, const QString& appended) {
    std::string s;
    const auto bundle = m_dev.bundle();
    QString shown;
    if (bundle ? bundle->findString(id, s) : false)
        shown = QString::fromStdString(s) + appended;
    else
        shown = QString::fromStdString(resources::errorLoadingString(id));
    pagebox::information(this, shown);
}
