/*
 * Builds and runs the settings page of a function generator with two frequency counters. The
 * constructor draws the combo pictures and lays out the controls. SetThisDeviceApp attaches the
 * device object, and OnInitDialog and showEvent fill every control from the device's setting. Most
 * user actions go through change(), which edits the shared FgDeviceSetting under its mutex and
 * signals the device thread only when the setting really differs. While controls are filled from
 * the setting, m_filling is raised so their handlers do not write back. Two timers poll the
 * connection and run state to keep the Run/Stop, Suspend and CTRL captions current.
 */
#include "fg/pages/CFG6040_NormalPage.h"

#include "fg/CounterScales.h"
#include "fg/DdsWords.h"
#include "fg/FG6040App.h"

#include "controls/FillGradientRect.h"
#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "controls/SystemColors.h"
#include "kit/ExtClockPeriod.h"
#include "kit/ModuleHost.h"
#include "kit/PageCommand.h"
#include "kit/PatternText.h"
#include "kit/SettingsTextTables.h"
#include "kit/pages/BitmapSlider.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/DevicePageStrings.h"
#include "kit/pages/GradientButton.h"
#include "kit/pages/KnobCtrl.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/PagePictures.h"
#include "kit/pages/ProcedureTexts.h"
#include "kit/pages/RoundGroupBox.h"
#include "kit/pages/SnapshotButtons.h"
#include "kit/pages/TransparentStatic.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"
#include "store/SharedMemControlHandle.h"
#include "text/FrequencyText.h"
#include "text/Numbers.h"
#include "text/UnitText.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <mutex>

using namespace corvanta;

namespace {

// The page's strings in the device's bundle (FG6040).
enum : unsigned int {
    // Ids resolved through text() in the device's language bundle; the Idb entries are pictures
    // fetched with bundlePicture in loadPictures.
    IdsRunStarting = 1083,
    IdsRunRunning = 1084,
    IdsRunStopping = 1085,
    IdsRunStopped = 1086,
    IdsResume = 1087,
    IdsSuspend = 1088,
    IdsNoDevice = 1089,
    IdsValueRange = 1186,
    IdsHideSnapshot = 1197,
    IdsShowSnapshot = 1198,
    IdsTriggerWord = 1205,
    IdsSuspended = 1212,
    IdsCalibrated = 1218,
    IdsTimeRange = 1221,
    IdsMeasured = 1222,
    IdsLowInput = 1223,
    IdsHighInput = 1224,
    IdsOverflow = 1225,
    IdsAutomatic = 1226,
    IdsManual = 1227,
    IdsOutputOnStop = 1228,
    IdsOutputOffStart = 1229,
    IdsOneBurst = 1230,
    IdsOneStep = 1231,
    IdsOutputOn = 1232,
    IdsOutputOff = 1233,
    IdsUnitPeriods = 1234,
    IdsUnitSeconds = 1235,
    IdsFrequencyRange = 1240,
    IdbThumb = 22001,
    IdbThumbPressed = 22002,
};

// The texts of the page's layout, which the module carries itself (the same in every language).
const QString kPageCaption = QStringLiteral("FG6040設定");
// A combo index is stored as is (nWaveform, nSweepMode, nOutputMode) by onModeCombo, so the order
// of these entries is the stored value. The three pictures per list in the constructor follow the
// same order.
const QStringList kWaveforms = {QStringLiteral("正弦波"), QStringLiteral("三角波"), QStringLiteral("方波")};
const QStringList kSweeps = {QStringLiteral("固定頻率"), QStringLiteral("階梯形增頻"), QStringLiteral("三角形增頻")};
const QStringList kOutputs = {QStringLiteral("連續波"), QStringLiteral("爆裂波")};
// The chosen index becomes nIncrementMode, which UpdateCtrlCaption and OnCtrl switch on.
const QStringList kSteppings = {QStringLiteral("自動"), QStringLiteral("半自動"), QStringLiteral("手動")};
// The index becomes usClockMultiplier. refreshUnit and UpdateAllControls show usClockMultiplier &
// 3, so only these four entries can be selected.
const QStringList kMultipliers = {QStringLiteral("Multiply (1/MCLK) by 1"), QStringLiteral("Multiply (1/MCLK) by 5"),
                                  QStringLiteral("Multiply (1/MCLK) by 100"),
                                  QStringLiteral("Multiply (1/MCLK) by 500")};
// The index is nFC0Quantity. The combo is enabled only for the low-frequency input, see
// SetQuantity.
const QStringList kQuantities = {QStringLiteral("頻率"), QStringLiteral("周期"), QStringLiteral("正脈寬"),
                                 QStringLiteral("負脈寬")};
// The index is nFC0GateIndex; this list is shown while the counter is in frequency-counter mode.
const QStringList kGates = {
    QStringLiteral("0.1Hz (10S)"),   QStringLiteral("0.5Hz (2S)"),   QStringLiteral("1Hz (1S)"),
    QStringLiteral("2.5Hz (400mS)"), QStringLiteral("5Hz (200mS)"),  QStringLiteral("10 Hz (100mS)"),
    QStringLiteral("25 Hz (40mS)"),  QStringLiteral("50 Hz (20mS)"), QStringLiteral("100 Hz (10mS)")};
// The index is nFC0ClockIndex; this list takes the gate list's place in the other counter modes.
const QStringList kClocks = {QStringLiteral("10nS (100 MHz)"), QStringLiteral("20nS (50 MHz)"),
                             QStringLiteral("40nS (25 MHz)"),  QStringLiteral("100nS (10 MHz) "),
                             QStringLiteral("200nS (5 MHz)"),  QStringLiteral("400nS (2.5 MHz)"),
                             QStringLiteral("1uS (1 MHz)")};
// The index is nTriggerSource. Index 1 enables the external-trigger combo and disables the trigger
// output in SetTriggerSource.
const QStringList kTriggerSources = {QStringLiteral("LA"), QStringLiteral("EXT")};
const QStringList kTriggerOutSignals = {QStringLiteral("數位信號輸出"), QStringLiteral("同步信號輸出")};
// The index is stored as nExtButtonFunction and set back as is in refreshTemplate.
const QStringList kKeyFunctions = {QStringLiteral("無"), QStringLiteral("執行/停止"), QStringLiteral("強制觸發")};

// The page frame's position and size, passed to DevicePage.
constexpr QPoint kFrameOrigin(11, 0);
constexpr QSize kFrameSize(1016, 616);
// Line and page steps of the trigger-position slider, set in SetMemoryNumber.
constexpr int kSliderLineSize = 1;
constexpr int kSliderPageSize = 10;
// Knob positions are ints, so the frequency knobs' upper bound is the largest frequency word as
// int.
constexpr int kMaxWord = static_cast<int>(fg::MaxFrequencyWord);

QString frequencyText(double hz) {
    return QString::fromStdString(FormatFrequencyText(hz));
}

// The knobs' short text of a frequency: four digits and the prefix ("250.0KHz", "998.4Hz"). The
// digits and the prefix follow the value as rounded to four digits: 999.9993 kHz reads "1.000MHz",
// 9.9996 Hz "10.00Hz".
QString knobFrequency(double hz) {
    // n counts thousands steps, capped at 4, so UnitPrefixLetter gets 0 to 4. Example: 250000 Hz
    // becomes 250.0 with n = 1.
    int n = 0;
    while (hz >= 1000.0 && n < 4) {
        hz *= 0.001;
        ++n;
    }
    // Keeps four significant digits: 9.876 takes 3 decimals, 98.76 takes 2 and 987.6 takes 1.
    const auto decimalsOf = [](double v) { return v < 10.0 ? 3 : v < 100.0 ? 2 : 1; };
    int decimals = decimalsOf(hz);
    QString digits = QString::number(hz, 'f', decimals);
    // Rounding may carry into the next decade (at most once) or the next prefix.
    if (const double rounded = digits.toDouble(); rounded >= 1000.0 && n < 4) {
        hz *= 0.001;
        ++n;
        decimals = decimalsOf(hz);
        digits = QString::number(hz, 'f', decimals);
    } else if (decimalsOf(rounded) != decimals) {
        decimals = decimalsOf(rounded);
        digits = QString::number(hz, 'f', decimals);
    }
    // When UnitPrefixLetter gives a space, nothing is appended: plain hertz read "998.4Hz".
    const QChar prefix = QLatin1Char(UnitPrefixLetter(n));
    return digits + (prefix == QLatin1Char(' ') ? QString() : QString(prefix)) + QStringLiteral("Hz");
}

QString secondsText(double seconds) {
    std::string text;
    FormatSecondsText(seconds, text);
    return QString::fromStdString(text);
}

// The small pictures of the generator's image combos, drawn: a period of each waveform, the
// frequency course of each sweep, a continuous wave and a burst.
QImage wavePicture(int kind) {
    // A 48 × 20 transparent picture. x runs from 2 to 46, so one period spans 44 pixels.
    QImage image(48, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 160), 1.6));
    QPainterPath path;
    for (int x = 2; x <= 46; ++x) {
        const double phase = (x - 2) / 44.0;
        double y = 0.0;
        // Kind 0 is a sine, 1 a triangle and any other value a square. y lies in -1..1, and 10 -
        // 7y maps it to rows 3..17.
        if (kind == 0)
            y = std::sin(2 * M_PI * phase);
        else if (kind == 1)
            y = phase < 0.25 ? 4 * phase : phase < 0.75 ? 2 - 4 * phase : 4 * phase - 4;
        else
            y = phase < 0.5 ? 1.0 : -1.0;
        const QPointF at(x, 10 - 7 * y);
        if (x == 2)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    p.drawPath(path);
    return image;
}

QImage sweepPicture(int kind) {
    QImage image(48, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QPen(QColor(160, 0, 0), 1.6));
    // Kind 0 is a flat line. Kind 1 is four steps, each 11 px wide and 4 px higher than the one
    // before. Any other kind rises to the middle and falls back.
    if (kind == 0) {
        p.drawLine(2, 10, 46, 10);
    } else if (kind == 1) {
        for (int step = 0; step < 4; ++step) {
            const int y = 17 - step * 4;
            p.drawLine(2 + step * 11, y, 13 + step * 11, y);
            if (step < 3)
                p.drawLine(13 + step * 11, y, 13 + step * 11, y - 4);
        }
    } else {
        p.drawLine(2, 17, 24, 3);
        p.drawLine(24, 3, 46, 17);
    }
    return image;
}

QImage outputPicture(int kind) {
    QImage image(48, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 110, 0), 1.4));
    QPainterPath path;
    for (int x = 2; x <= 46; ++x) {
        // An 11-pixel period gives four periods across. Kind 0 keeps oscillating, while other
        // kinds go flat from x = 24 to show a burst.
        const double phase = (x - 2) / 11.0;
        const bool on = kind == 0 || (x < 24);
        const double y = on ? std::sin(2 * M_PI * phase) : 0.0;
        const QPointF at(x, 10 - 7 * y);
        if (x == 2)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    p.drawPath(path);
    return image;
}

} // namespace

// ---- Construction --------------------------------------------------------------------------------

CFG6040_NormalPage::CFG6040_NormalPage() : DevicePage(kPageCaption, kFrameOrigin, kFrameSize) {
    setObjectName(QStringLiteral("CFG6040_NormalPage"));
    // Three pictures each for the waveform and sweep lists and two for the output list, in the
    // lists' item order.
    for (int k = 0; k < 3; ++k) {
        m_waveImages.add(wavePicture(k));
        m_sweepImages.add(sweepPicture(k));
    }
    for (int k = 0; k < 2; ++k)
        m_outputImages.add(outputPicture(k));
    // The timers are created here but started only in OnInitDialog, once the controls show the
    // setting.
    buildControls();

    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(StatusTimerMs);
    connect(m_statusTimer, &QTimer::timeout, this, &CFG6040_NormalPage::OnStatusTimer);
    m_workStatusTimer = new QTimer(this);
    m_workStatusTimer->setInterval(WorkStatusTimerMs);
    connect(m_workStatusTimer, &QTimer::timeout, this, &CFG6040_NormalPage::OnWorkStatusTimer);
}

CFG6040_NormalPage::~CFG6040_NormalPage() {
    // An edit that loses the focus as the page goes must not take it back (a refused value does).
    for (CColorEdit* edit : findChildren<CColorEdit*>())
        edit->disconnect(this);
    // The timers are stopped and the procedure and snapshot helpers released before the base page
    // takes down the child widgets.
    m_statusTimer->stop();
    m_workStatusTimer->stop();
    m_procedures.reset();
    m_snapshot.reset();
}

// Creates a round group box under parent with the given id and title.
CRoundGroupBox* CFG6040_NormalPage::group(int id, const QString& caption, QWidget* parent, const QRect& geometry) {
    auto* g = add<CRoundGroupBox>(id, parent, geometry);
    g->setTitle(caption);
    return g;
}

// Creates a transparent label; id is the label's control id.
CTransparentStatic* CFG6040_NormalPage::label(const QString& caption, QWidget* parent, const QRect& geometry, int id) {
    auto* l = add<CTransparentStatic>(id, parent, geometry);
    l->setText(caption);
    return l;
}

// Builds the top buttons, then the generator, counter and template groups. The edits are coloured
// only afterwards, because the builders create them.
void CFG6040_NormalPage::buildControls() {
    // Run control, the counter reset, calibration and the snapshot.
    m_runStop = add<CFlatButton>(IDC_RUN_STOP, frame(), {10, 24, 110, 40});
    auto* suspend = add<CFlatButton>(IDC_SUSPEND, frame(), {124, 24, 96, 40});
    auto* reset = add<CFlatButton>(IDC_COUNTER_RESET, frame(), {224, 24, 96, 40});
    auto* calibrate = add<CFlatButton>(IDC_CALIBRATION, frame(), {324, 24, 96, 40});
    auto* save = add<CFlatButton>(IDC_SAVE_SNAPSHOT, frame(), {424, 24, 96, 40});
    auto* show = add<CFlatButton>(IDC_SHOW_SNAPSHOT, frame(), {524, 24, 110, 40});
    reset->setText(QStringLiteral("自動設定"));
    calibrate->setText(QStringLiteral("自動校正"));
    save->setText(QStringLiteral("儲存波形"));
    show->setText(QStringLiteral("顯示已存波形"));
    // Starts disabled; the button is handed to the snapshot helper created in SetThisDeviceApp,
    // which refreshTemplate asks to update it.
    show->setEnabled(false);
    // With auto-default off, Enter in an edit does not click one of these buttons.
    for (CFlatButton* b : {m_runStop, suspend, reset, calibrate, save, show})
        b->setAutoDefault(false);
    connect(m_runStop, &QPushButton::clicked, this, &CFG6040_NormalPage::OnRunStop);
    connect(suspend, &QPushButton::clicked, this, &CFG6040_NormalPage::OnSuspendResume);
    connect(reset, &QPushButton::clicked, this, &CFG6040_NormalPage::OnCounterReset);
    connect(calibrate, &QPushButton::clicked, this, &CFG6040_NormalPage::OnCalibration);
    connect(save, &QPushButton::clicked, this, &CFG6040_NormalPage::OnSaveSnapshot);
    connect(show, &QPushButton::clicked, this, &CFG6040_NormalPage::OnShowSnapshot);

    buildGenerator(frame());
    buildCounters(frame());
    buildTemplate(frame());

    for (CColorEdit* e : {m_startEdit, m_countEdit, m_deltaEdit, m_intervalEdit, m_burstEdit, m_fc0, m_fc1,
                          m_triggerCount, m_clockPeriod}) {
        e->SetTextColor(EditTextColor);
        e->SetBkColor(EditBackColor);
    }
    // The results are written only by windowMessage and refreshResults, so the user cannot edit
    // them.
    m_fc0->setReadOnly(true);
    m_fc1->setReadOnly(true);
    QFont result = m_fc0->font();
    result.setPixelSize(18);
    result.setBold(true);
    m_fc0->setFont(result);
    m_fc1->setFont(result);
}

void CFG6040_NormalPage::buildGenerator(QWidget* frame) {
    // Output, sweep and stepping.
    m_waveform = add<CImageComboBox>(IDC_WAVEFORM, frame, {10, 72, 150, 26});
    m_sweep = add<CImageComboBox>(IDC_SWEEP, frame, {166, 72, 170, 26});
    m_output = add<CImageComboBox>(IDC_OUTPUT, frame, {342, 72, 130, 26});
    m_stepping = add<CImageComboBox>(IDC_STEPPING, frame, {10, 108, 150, 26});
    m_ctrl = add<CFlatButton>(IDC_CTRL, frame, {166, 104, 170, 40});
    m_ctrlLow = add<CFlatButton>(IDC_CTRL_LOW, frame, {342, 104, 130, 40});
    m_ctrlLow->setText(QStringLiteral("Set CTRL=Low"));
    m_ctrl->setAutoDefault(false);
    m_ctrlLow->setAutoDefault(false);
    // The three picture combos draw their own picture lists; stepping is text only.
    styleImageCombo(m_waveform, &m_waveImages, CImageComboBox::StyleImageAndText);
    styleImageCombo(m_sweep, &m_sweepImages, CImageComboBox::StyleImageAndText);
    styleImageCombo(m_output, &m_outputImages, CImageComboBox::StyleImageAndText);
    styleTextCombo(m_stepping);
    m_waveform->addItems(kWaveforms);
    m_sweep->addItems(kSweeps);
    m_output->addItems(kOutputs);
    m_stepping->addItems(kSteppings);
    // Each combo's id travels in its lambda into onModeCombo. activated fires on user choices, not
    // on setCurrentIndex, so filling a combo does not write back.
    for (auto [combo, id] : {std::pair{m_waveform, IDC_WAVEFORM},
                             {m_sweep, IDC_SWEEP},
                             {m_output, IDC_OUTPUT},
                             {m_stepping, IDC_STEPPING}})
        connect(combo, qOverload<int>(&QComboBox::activated), this,
                [this, id = id](int index) { onModeCombo(id, index); });
    connect(m_ctrl, &QPushButton::clicked, this, &CFG6040_NormalPage::OnCtrl);
    connect(m_ctrlLow, &QPushButton::clicked, this, &CFG6040_NormalPage::OnCtrlLow);

    // Start frequency, increments, delta frequency: a knob and its edit each.
    struct Dial {
        int group;
        const char* caption;
        int knob;
        int edit;
        CKnobCtrl** knobOut;
        CColorEdit** editOut;
    };
    const Dial dials[] = {
        {1063, "開始頻率", IDC_START_KNOB, IDC_START_EDIT, &m_startKnob, &m_startEdit},
        {1064, "執行增量的次數", IDC_COUNT_KNOB, IDC_COUNT_EDIT, &m_countKnob, &m_countEdit},
        {1069, "偏移頻率", IDC_DELTA_KNOB, IDC_DELTA_EDIT, &m_deltaKnob, &m_deltaEdit},
    };
    for (int k = 0; k < 3; ++k) {
        const Dial& d = dials[k];
        // Groups side by side, 172 px apart.
        auto* g = group(d.group, QString::fromUtf8(d.caption), frame, {10 + k * 172, 152, 166, 150});
        *d.knobOut = add<CKnobCtrl>(d.knob, g, {42, 22, 82, 82});
        *d.editOut = add<CColorEdit>(d.edit, g, {8, 112, 150, 26});
    }

    // Time control: interval and burst, their unit, the multiplier and SYNCSEL.
    auto* time = group(1070, QStringLiteral("時間控制"), frame, {10, 308, 510, 178});
    m_intervalLabel = label(QStringLiteral("間隔的週期"), time, {8, 22, 200, 20});
    m_burstLabel = label(QStringLiteral("Burst 的週期"), time, {256, 22, 200, 20});
    m_intervalKnob = add<CKnobCtrl>(IDC_INTERVAL_KNOB, time, {8, 44, 82, 82});
    m_intervalEdit = add<CColorEdit>(IDC_INTERVAL_EDIT, time, {96, 72, 150, 26});
    m_burstKnob = add<CKnobCtrl>(IDC_BURST_KNOB, time, {256, 44, 82, 82});
    m_burstEdit = add<CColorEdit>(IDC_BURST_EDIT, time, {344, 72, 150, 26});
    m_multiplier = add<CImageComboBox>(IDC_MULTIPLIER, time, {8, 138, 200, 26});
    m_unit = add<CFlatButton>(IDC_UNIT, time, {214, 134, 110, 34});
    m_syncSel = add<CGradientButton>(IDC_SYNCSEL, time, {330, 136, 176, 30});
    m_unit->setAutoDefault(false);
    // Acts as a check box whose state onSyncSel stores as bSyncSel.
    m_syncSel->SetButtonKind(CGradientButton::KindCheckBox);
    m_syncSel->SetTextStyle(CGradientButton::TextWrapped);
    m_syncSel->setText(QStringLiteral("SYNCSEL,0=outputs a pulse of 4 × TCLOCK only"));
    styleTextCombo(m_multiplier);
    m_multiplier->addItems(kMultipliers);
    connect(m_multiplier, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { onModeCombo(IDC_MULTIPLIER, index); });
    connect(m_unit, &QPushButton::clicked, this, &CFG6040_NormalPage::onUnit);
    connect(m_syncSel, &QPushButton::clicked, this, &CFG6040_NormalPage::onSyncSel);

    // The knobs: the minimum at 180 degrees, turning the other way; the value in blue italics.
    QFont knobFont(QStringLiteral("Comic Sans MS"));
    knobFont.setPixelSize(14);
    knobFont.setItalic(true);
    // Every knob starts at 180 degrees and turns reversed, with the value text in the page's knob
    // font and colour.
    for (CKnobCtrl* k : {m_startKnob, m_countKnob, m_deltaKnob, m_intervalKnob, m_burstKnob}) {
        k->SetStartAngle(180);
        k->SetReversed(true);
        k->SetValueFont(knobFont);
        k->SetValueColor(KnobValueColor);
        // The control id is parsed from the object name after its first seven characters, so the
        // name add gives a knob must carry its id there.
        const int id = k->objectName().mid(7).toInt();
        connect(k, &CKnobCtrl::scrolled, this, [this, id](int code, int pos) { onKnobScrolled(id, code, pos); });
        connect(k, &CKnobCtrl::released, this, [this, id] { onKnobReleased(id); });
    }
    // The frequency knobs span every word; a page turn moves a hundredth of the range.
    m_startKnob->SetRange(0, kMaxWord);
    m_deltaKnob->SetRange(0, kMaxWord);
    m_countKnob->SetRange(0, fg::MaxIncrementCount);
    m_intervalKnob->SetRange(0, fg::MaxIntervalCount);
    m_burstKnob->SetRange(0, fg::MaxIntervalCount);
    m_startKnob->SetPageSize(kMaxWord / 100);
    m_deltaKnob->SetPageSize(kMaxWord / 100);
    m_countKnob->SetPageSize(64);
    m_intervalKnob->SetPageSize(64);
    m_burstKnob->SetPageSize(64);
    // The frequency knobs show the frequency of their word in knobFrequency's short form. The
    // other knobs get formatters in refreshTimedCount or keep the default.
    m_startKnob->SetValueFormatter([](int p) { return knobFrequency(fg::WordToFrequency(p)); });
    m_deltaKnob->SetValueFormatter([](int p) { return knobFrequency(fg::WordToFrequency(p)); });

    // Edits commit on focus loss: the frequency edits through onFrequencyEdited, the count edits
    // through onCountEdited.
    for (auto [edit, id] : {std::pair{m_startEdit, IDC_START_EDIT}, {m_deltaEdit, IDC_DELTA_EDIT}})
        connect(edit, &CColorEdit::killFocus, this, [this, id = id] { onFrequencyEdited(id); });
    for (auto [edit, id] :
         {std::pair{m_countEdit, IDC_COUNT_EDIT}, {m_intervalEdit, IDC_INTERVAL_EDIT}, {m_burstEdit, IDC_BURST_EDIT}})
        connect(edit, &CColorEdit::killFocus, this, [this, id = id] { onCountEdited(id); });
}

void CFG6040_NormalPage::buildCounters(QWidget* frame) {
    auto* counters = group(0, QStringLiteral("頻率計數器"), frame, {528, 72, 480, 230});
    m_input = add<CFlatButton>(IDC_INPUT, counters, {8, 24, 110, 44});
    m_quantityNext = add<CFlatButton>(IDC_QUANTITY_NEXT, counters, {122, 24, 150, 44});
    m_quantity = add<CImageComboBox>(IDC_QUANTITY, counters, {276, 34, 90, 26});
    m_autoMode = add<CFlatButton>(IDC_AUTO_MODE, counters, {370, 24, 102, 44});
    auto* gates = group(IDC_GATE_FRAME, QStringLiteral("取樣頻率"), counters, {8, 74, 464, 60});
    auto* up = add<CFlatButton>(IDC_GATE_UP, gates, {8, 26, 26, 26});
    m_gate = add<CImageComboBox>(IDC_GATE, gates, {38, 26, 200, 26});
    m_clock = add<CImageComboBox>(IDC_CLOCK, gates, {242, 26, 200, 26});
    auto* down = add<CFlatButton>(IDC_GATE_DOWN, gates, {246, 26, 26, 26});
    up->setText(QStringLiteral("+"));
    down->setText(QStringLiteral("-"));
    // Only one of the two combos is ever seen: the clocks stand where the gates stand.
    m_clock->setGeometry(m_gate->geometry());
    down->setGeometry(m_gate->geometry().right() + 4, 26, 26, 26);
    label(QStringLiteral("FC0"), counters, {8, 148, 44, 28});
    m_fc0 = add<CColorEdit>(IDC_FC0_RESULT, counters, {56, 144, 280, 34});
    label(QStringLiteral("FC1"), counters, {8, 188, 44, 28});
    m_fc1 = add<CColorEdit>(IDC_FC1_RESULT, counters, {56, 184, 280, 34});
    for (CFlatButton* b : {m_input, m_quantityNext, m_autoMode, up, down})
        b->setAutoDefault(false);
    // Quantity, gate and clock are text combos; their indices are stored as they are.
    for (CImageComboBox* c : {m_quantity, m_gate, m_clock})
        styleTextCombo(c);
    m_quantity->addItems(kQuantities);
    m_gate->addItems(kGates);
    m_clock->addItems(kClocks);
    connect(m_input, &QPushButton::clicked, this, &CFG6040_NormalPage::onInputButton);
    connect(m_quantityNext, &QPushButton::clicked, this, &CFG6040_NormalPage::onQuantityNext);
    connect(m_quantity, qOverload<int>(&QComboBox::activated), this, &CFG6040_NormalPage::onQuantitySelected);
    connect(m_autoMode, &QPushButton::clicked, this, &CFG6040_NormalPage::onAutoModeButton);
    connect(m_gate, qOverload<int>(&QComboBox::activated), this, &CFG6040_NormalPage::onGateSelected);
    connect(m_clock, qOverload<int>(&QComboBox::activated), this, &CFG6040_NormalPage::onClockSelected);
    connect(up, &QPushButton::clicked, this, [this] { onGateStep(+1); });
    connect(down, &QPushButton::clicked, this, [this] { onGateStep(-1); });
}

void CFG6040_NormalPage::buildTemplate(QWidget* frame) {
    auto* trigger = group(1053, QStringLiteral("觸發"), frame, {528, 308, 236, 96});
    m_triggerSource = add<CImageComboBox>(IDC_TRIGGER_SOURCE, trigger, {8, 26, 70, 26});
    auto* sourceNext = add<CFlatButton>(IDC_TRIGGER_SOURCE_NEXT, trigger, {84, 22, 144, 34});
    // Labels that take an id get it as the fourth argument; the others get the default.
    label(QStringLiteral("忽略的次數:"), trigger, {8, 62, 96, 24}, 1060);
    m_triggerCount = add<CColorEdit>(IDC_TRIGGER_COUNT, trigger, {106, 62, 122, 24});
    sourceNext->setAutoDefault(false);
    styleTextCombo(m_triggerSource);
    m_triggerSource->addItems(kTriggerSources);
    connect(m_triggerSource, qOverload<int>(&QComboBox::activated), this, &CFG6040_NormalPage::onTriggerSourceSelected);
    connect(sourceNext, &QPushButton::clicked, this, &CFG6040_NormalPage::onTriggerSourceNext);
    connect(m_triggerCount, &CColorEdit::killFocus, this, &CFG6040_NormalPage::onTriggerCountEdited);

    auto* position = group(1055, QStringLiteral("觸發位置"), frame, {772, 308, 236, 96});
    m_triggerPosition = add<CBitmapSlider>(IDC_TRIGGER_POSITION, position, {8, 36, 220, 30});
    connect(m_triggerPosition, &CBitmapSlider::released, this, &CFG6040_NormalPage::onTriggerPositionReleased);

    auto* memory = group(1059, QStringLiteral("記憶體"), frame, {528, 410, 480, 56});
    label(QStringLiteral("每通道容量:"), memory, {8, 24, 96, 24}, 1052);
    m_memory = add<CImageComboBox>(IDC_MEMORY, memory, {106, 24, 72, 24});
    // A small spin made of two arrow buttons in a container; each moves the memory combo one entry
    // through onMemorySpin.
    auto* spin = add<QWidget>(IDC_MEMORY_SPIN, memory, {180, 24, 18, 24});
    auto* spinUp = new QToolButton(spin);
    spinUp->setArrowType(Qt::UpArrow);
    spinUp->setGeometry(0, 0, 18, 12);
    auto* spinDown = new QToolButton(spin);
    spinDown->setArrowType(Qt::DownArrow);
    spinDown->setGeometry(0, 12, 18, 12);
    styleTextCombo(m_memory);
    // Every depth of the ring, also those only Property Setup offers.
    for (const std::string& depth : corvanta::settingstables::logicMemoryDepthTexts())
        m_memory->addItem(QString::fromStdString(depth));
    connect(m_memory, qOverload<int>(&QComboBox::activated), this, &CFG6040_NormalPage::onMemorySelected);
    connect(spinUp, &QToolButton::clicked, this, [this] { onMemorySpin(+1); });
    connect(spinDown, &QToolButton::clicked, this, [this] { onMemorySpin(-1); });

    auto* external = group(1068, QStringLiteral("外部設定"), frame, {528, 472, 480, 136});
    label(QStringLiteral("外部觸發輸入:"), external, {8, 26, 110, 24}, 1067);
    m_extTrigger = add<CImageComboBox>(IDC_EXT_TRIGGER, external, {120, 22, 56, 30});
    m_triggerOut = add<CGradientButton>(IDC_TRIGGER_OUT, external, {190, 24, 134, 26});
    m_triggerOutSignal = add<CImageComboBox>(IDC_TRIGGER_OUT_SIGNAL, external, {328, 24, 144, 26});
    label(QStringLiteral("外部按鈕功能"), external, {8, 62, 110, 24}, 1082);
    m_keyFunction = add<CImageComboBox>(IDC_KEY_FUNCTION, external, {120, 60, 144, 26});
    label(QStringLiteral("外部時脈輸入:"), external, {8, 98, 110, 24}, 1085);
    m_clockEdge = add<CImageComboBox>(IDC_CLOCK_EDGE, external, {120, 94, 56, 30});
    label(QStringLiteral("外部時脈週期"), external, {190, 98, 100, 24}, 1087);
    m_clockPeriod = add<CColorEdit>(IDC_CLOCK_PERIOD, external, {292, 98, 180, 24});
    m_triggerOut->SetButtonKind(CGradientButton::KindCheckBox);
    m_triggerOut->SetTextStyle(CGradientButton::TextLeft);
    m_triggerOut->setText(QStringLiteral("啟用觸發輸出"));
    styleTextCombo(m_triggerOutSignal);
    styleTextCombo(m_keyFunction);
    m_triggerOutSignal->addItems(kTriggerOutSignals);
    m_keyFunction->addItems(kKeyFunctions);
    connect(m_extTrigger, qOverload<int>(&QComboBox::activated), this, &CFG6040_NormalPage::onExtTrigger);
    connect(m_triggerOut, &QPushButton::clicked, this, &CFG6040_NormalPage::onTriggerOut);
    connect(m_triggerOutSignal, qOverload<int>(&QComboBox::activated), this, &CFG6040_NormalPage::onTriggerOutSignal);
    connect(m_keyFunction, qOverload<int>(&QComboBox::activated), this, &CFG6040_NormalPage::onKeyFunction);
    connect(m_clockEdge, qOverload<int>(&QComboBox::activated), this, &CFG6040_NormalPage::onClockEdge);
    connect(m_clockPeriod, &CColorEdit::killFocus, this, &CFG6040_NormalPage::onClockPeriodEdited);
}

// The pictures come from the device's bundle, so this is run again once SetThisDeviceApp knows the
// device. Without a device the block and the bundle are null.
void CFG6040_NormalPage::loadPictures() {
    const SharedMemControlHandle* block = m_app ? m_app->GetSharedMemCtrl() : nullptr;
    const auto bundle = block != nullptr ? block->hinstHardWareLibrary : nullptr;
    m_stateImages = devicepage::statePictures(block);
    styleImageCombo(m_extTrigger, &m_stateImages, CImageComboBox::StyleImageByText);
    styleImageCombo(m_clockEdge, &m_stateImages, CImageComboBox::StyleImageByText);
    m_extTrigger->clear();
    // Items are picture numbers as text, drawn by StyleImageByText. onExtTrigger stores the number
    // minus one, so these give states 0, 3, 4 and 5; the clock-edge list gives 3 and 4.
    for (int picture : {1, 4, 5, 6})
        m_extTrigger->addItem(QString::number(picture));
    m_clockEdge->clear();
    for (int picture : {4, 5})
        m_clockEdge->addItem(QString::number(picture));
    // No background picture; the thumb and its pressed look come from the bundle.
    m_triggerPosition->SetBitmapImages(QImage(), bundlePicture(bundle, IdbThumb),
                                       bundlePicture(bundle, IdbThumbPressed),
                                       CBitmapSlider::HorizontalScale | CBitmapSlider::OffsetX);
}

// A page string from the device's bundle; without a device the block passed is null.
QString CFG6040_NormalPage::text(unsigned int id) const {
    return devicepage::text(m_app ? m_app->GetSharedMemCtrl() : nullptr, id);
}

// The procedure helper gets Run/Stop and Calibration. The snapshot helper exists only with a
// device, and every use of it checks that.
void CFG6040_NormalPage::SetThisDeviceApp(CFG6040App* device) {
    m_app = device;
    // GetDlgItem gives a QWidget. These ids were created as CFlatButton, which the clicked
    // connections treat as QPushButton.
    auto button = [this](int id) { return static_cast<QPushButton*>(GetDlgItem(id)); };
    m_procedures = std::make_unique<CScopeProcedures>(
        this, static_cast<ProcedurePageHooks&>(*this),
        CScopeProcedures::Buttons{m_runStop, nullptr, button(IDC_CALIBRATION)}, IdsCalibrated);
    if (device)
        m_snapshot =
            std::make_unique<CSnapshotButtons>(device->GetSharedMemCtrl(), target(), button(IDC_SAVE_SNAPSHOT),
                                               button(IDC_SHOW_SNAPSHOT), text(IdsHideSnapshot), text(IdsShowSnapshot));
    loadPictures();
}

MessageTarget CFG6040_NormalPage::target() const {
    return MessageTarget(static_cast<const QObject*>(this));
}

// Fills the controls, starts both timers and runs the status timer once, so the captions are right
// before the first interval passes. It then scrolls to the top left.
bool CFG6040_NormalPage::OnInitDialog() {
    PropertyPage::OnInitDialog();
    loadPictures();
    UpdateAllControls(1);
    m_statusTimer->start();
    m_workStatusTimer->start();
    OnStatusTimer();
    scrollArea()->horizontalScrollBar()->setValue(0);
    scrollArea()->verticalScrollBar()->setValue(0);
    return true;
}

void CFG6040_NormalPage::showEvent(QShowEvent* event) {
    DevicePage::showEvent(event);
    // While hidden the page is not told of every change (Property Setup, a document): whenever it
    // shows, it shows the device's values.
    if (isPageCreated())
        UpdateAllControls(1);
}

// ---- Settings ------------------------------------------------------------------------------------

FgDeviceSetting CFG6040_NormalPage::settings() const {
    if (!m_app)
        return {};
    std::lock_guard lock(m_app->SettingsMutex());
    return m_app->Setting();
}

// f edits the live setting under the lock. Before and after are compared there, and the event is
// set after the lock is released.
template <class F> void CFG6040_NormalPage::change(F&& f) {
    if (!m_app)
        return;
    bool changed = false;
    {
        std::lock_guard lock(m_app->SettingsMutex());
        const FgDeviceSetting before = m_app->Setting();
        f(m_app->Setting());
        changed = !(m_app->Setting() == before);
    }
    // Only a change the device thread has to program: a control set to what it shows does not
    // restart the counters.
    if (Event* reconfig = m_app->ReConfigEvent(); reconfig && changed)
        reconfig->set();
}

// Run status 1 means the device thread runs.
bool CFG6040_NormalPage::running() const {
    return m_app && m_app->GetThisDeviceRunStatus() == 1;
}

// The previous m_filling is restored rather than cleared, so a call inside an already-filling
// refresh leaves it raised.
void CFG6040_NormalPage::setQuietly(QComboBox* combo, int index) {
    const bool filling = m_filling;
    m_filling = true;
    combo->setCurrentIndex(index);
    m_filling = filling;
}

// Both bounds are inclusive. The refusal shows the range through %f, so low 0 and high 100 read
// "0.000000~100.000000".
bool CFG6040_NormalPage::checkNumber(const QString& value, double low, double high) {
    const std::string t = value.toStdString();
    std::string lowered = t;
    const double v = corvanta::text::leadingDouble(t);
    if (IsNumberText(lowered) && v >= low && v <= high)
        return true;
    pagebox::information(this, text(IdsValueRange) +
                                   QString::fromStdString(corvanta::text::formatPrintf("%f~%f", low, high)));
    return false;
}

// ---- Messages ------------------------------------------------------------------------------------

qlonglong CFG6040_NormalPage::windowMessage(uint message, qulonglong wParam, qlonglong) {
    // For WM_COMMAND the low 16 bits of wParam carry the control id. Result messages refresh one
    // counter's text; a finished single capture stops the device thread.
    switch (message) {
    case WM_COMMAND:
        if ((wParam & 0xFFFF) == IDC_RUN_STOP)
            OnRunStop();
        break;
    case WMU_FC0_RESULT:
        m_fc0->setText(FC0Text());
        break;
    case WMU_FC1_RESULT:
        m_fc1->setText(FC1Text());
        break;
    case WMU_SINGLE_CAPTURE_DONE:
        if (m_app)
            m_app->Stop_Thread_Device(1);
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

// A reading is shown by the settings it was taken under: a gate, clock, range, input or quantity
// changed since then, or a reprogramming that reset the counters, changes nothing of what it says.
// Before the first reading a count of 0 is shown by the settings as they are.
QString CFG6040_NormalPage::FC0Text() const {
    // A nonzero reading.number means a reading exists and carries the setup it was taken under.
    const FgProgramming::Reading reading = m_app ? m_app->FC0Reading() : FgProgramming::Reading{};
    return QString::fromStdString(
        fg::FC0ResultText(reading.number ? reading.setup : settings(), text(IdsOverflow).toStdString()));
}

QString CFG6040_NormalPage::FC1Text() const {
    const FgProgramming::Reading reading = m_app ? m_app->FC1Reading() : FgProgramming::Reading{};
    return QString::fromStdString(
        fg::FC1ResultText(reading.number ? reading.setup : settings(), text(IdsOverflow).toStdString()));
}

// ---- Run control ---------------------------------------------------------------------------------

void CFG6040_NormalPage::setRunStopCaption(unsigned int id) {
    // repaint paints at once, so the interim caption shows while the start or stop call below
    // runs.
    m_runStop->setText(text(id));
    if (m_runStop->isVisible())
        m_runStop->repaint();
}

void CFG6040_NormalPage::OnRunStop() {
    // A stop waits for the device thread while messages flow: a second Run/Stop meanwhile is not
    // to start a stop inside the stop.
    if (!m_app || m_inRunStop)
        return;
    // m_inRunStop also makes OnStatusTimer return, so the timer cannot overwrite the interim
    // captions.
    m_inRunStop = true;
    if (running()) {
        setRunStopCaption(IdsRunStopping);
        m_app->Stop_Thread_Device(1);
        setRunStopCaption(IdsRunStopped);
    } else {
        setRunStopCaption(IdsRunStarting);
        m_app->Run_Thread_Device();
        setRunStopCaption(IdsRunRunning);
    }
    m_inRunStop = false;
    // Once the run state has changed, the CTRL caption follows it.
    UpdateCtrlCaption();
}

// Stops the device thread only when running, with argument 0 where OnRunStop passes 1, and always
// stops the key-reading thread.
void CFG6040_NormalPage::StopAllDeviceThreads() {
    if (!m_app)
        return;
    if (running()) {
        setRunStopCaption(IdsRunStopping);
        m_app->Stop_Thread_Device(0);
        setRunStopCaption(IdsRunStopped);
    }
    m_app->Stop_Thread_ReadExtKey();
}

// Hooks the procedure helper calls: run state, key watch, string bundle and the two procedures.
bool CFG6040_NormalPage::acquisitionRunning() const {
    return running();
}

void CFG6040_NormalPage::startKeyWatch() {
    if (m_app)
        m_app->Run_Thread_ReadExtKey();
}

// Null when there is no device or no shared block.
std::shared_ptr<const LanguageBundle> CFG6040_NormalPage::procedureBundle() const {
    return m_app && m_app->GetSharedMemCtrl() ? m_app->GetSharedMemCtrl()->hinstHardWareLibrary : nullptr;
}

ProcedureOutcome CFG6040_NormalPage::runSelfCalibration() {
    // The generator has nothing to calibrate.
    if (m_app)
        m_app->AutoAdjust_ThisDevice();
    return ProcedureOutcome::Done;
}

ProcedureOutcome CFG6040_NormalPage::runFactoryRestore() {
    if (m_app)
        m_app->LoadDefaultAdjust_ThisDevice();
    return ProcedureOutcome::Done;
}

// Nothing happens before SetThisDeviceApp has made the helper.
void CFG6040_NormalPage::OnCalibration() {
    if (m_procedures && m_app)
        m_procedures->OnCalibration();
}

void CFG6040_NormalPage::OnSaveSnapshot() {
    if (m_snapshot)
        m_snapshot->OnSaveSnapshot();
}

void CFG6040_NormalPage::OnShowSnapshot() {
    if (m_snapshot)
        m_snapshot->OnShowSnapshot();
}

// Toggles by the connection state; the button then names the opposite action.
void CFG6040_NormalPage::OnSuspendResume() {
    if (!m_app)
        return;
    auto* button = static_cast<QPushButton*>(GetDlgItem(IDC_SUSPEND));
    if (m_app->GetThisDeviceConnectStatus() == CONNECT_STATUS_SUSPEND) {
        m_app->Resume_Device();
        button->setText(text(IdsSuspend));
    } else {
        m_app->Suspend_Device();
        button->setText(text(IdsResume));
    }
}

// Skipped while Run/Stop is in progress. Connected enables the buttons and shows the run state.
// Suspended and disconnected or inactive disable Run/Stop, Counter Reset and Calibration;
// disconnected also disables Suspend.
void CFG6040_NormalPage::OnStatusTimer() {
    if (!m_app || m_inRunStop)
        return;
    auto* suspend = GetDlgItem(IDC_SUSPEND);
    auto enable = [this](bool on) {
        for (int id : {IDC_RUN_STOP, IDC_COUNTER_RESET, IDC_CALIBRATION})
            GetDlgItem(id)->setEnabled(on);
    };
    switch (m_app->GetThisDeviceConnectStatus()) {
    case CONNECT_STATUS_CONNECTED:
        suspend->setProperty("text", text(IdsSuspend));
        suspend->setEnabled(true);
        enable(true);
        m_runStop->setText(text(running() ? IdsRunRunning : IdsRunStopped));
        break;
    case CONNECT_STATUS_SUSPEND:
        m_runStop->setText(text(IdsSuspended));
        suspend->setProperty("text", text(IdsResume));
        enable(false);
        break;
    case CONNECT_STATUS_DISCONNECT:
    case CONNECT_STATUS_INACTIVE:
        m_runStop->setText(text(IdsNoDevice));
        suspend->setEnabled(false);
        enable(false);
        break;
    default:
        break;
    }
    UpdateCtrlCaption();
}

// Polls the work-status pipe, then refreshes the CTRL caption in case the output state changed.
void CFG6040_NormalPage::OnWorkStatusTimer() {
    if (m_app)
        m_app->CheckNotifyKivaroWorkStatusPipe();
    UpdateCtrlCaption();
}

// ---- The CTRL pin ----------------------------------------------------------------------------------

void CFG6040_NormalPage::UpdateCtrlCaption() {
    // The output counts as on only when bOutputStarted is 1 and the thread runs.
    const FgDeviceSetting s = settings();
    const bool on = s.bOutputStarted == 1 && running();
    unsigned int id = 0;
    bool enabled = true;
    // Automatic stepping disables the button and shows only the state. Manual stepping names one
    // burst, one step or start/stop. The other modes name start/stop.
    switch (s.nIncrementMode) {
    case FgDeviceSetting::AutomaticSteps:
        enabled = false;
        id = on ? IdsOutputOn : IdsOutputOff;
        break;
    case FgDeviceSetting::ManualSteps:
        if (s.nOutputMode == FgDeviceSetting::Burst)
            id = IdsOneBurst;
        else if (s.nSweepMode != FgDeviceSetting::FixedFrequency)
            id = IdsOneStep;
        else
            id = on ? IdsOutputOnStop : IdsOutputOffStart;
        break;
    default:
        id = on ? IdsOutputOnStop : IdsOutputOffStart;
        break;
    }
    const QString caption = text(id);
    // Set only when different, so a timer tick without a change does not redraw the button.
    if (m_ctrl->text() != caption)
        m_ctrl->setText(caption);
    m_ctrl->setEnabled(enabled);
}

// s is read before any toggle, so s.bOutputStarted is the state before this press.
void CFG6040_NormalPage::OnCtrl() {
    if (!running())
        return;
    const FgDeviceSetting s = settings();
    CFG6040App& app = *m_app;
    // One pulse drives the pin high and then low.
    auto pulse = [&app] {
        app.Set_DDS_CTRL_Pin(1);
        app.Set_DDS_CTRL_Pin(0);
    };
    // Flips bOutputStarted under the lock and returns the new value.
    auto toggled = [this] {
        int started = 0;
        std::lock_guard lock(m_app->SettingsMutex());
        started = m_app->Setting().bOutputStarted = m_app->Setting().bOutputStarted ? 0 : 1;
        return started;
    };
    // Semi-automatic: in burst mode the pin follows the new state. A continuous start pulses,
    // while a stop reprograms the device through the event.
    if (s.nIncrementMode == FgDeviceSetting::SemiAutomaticSteps) {
        const int started = toggled();
        if (s.nOutputMode == FgDeviceSetting::Burst)
            app.Set_DDS_CTRL_Pin(started);
        else if (started == 0)
            app.ReConfigEvent()->set(); // programmed again: the output stops
        else
            pulse();
    } else if (s.nIncrementMode == FgDeviceSetting::ManualSteps) {
        // Manual sweep: each press is one step. The pin is driven low first if the output was
        // marked started, then pulsed, and the output is marked not started.
        if (s.nSweepMode != FgDeviceSetting::FixedFrequency) {
            if (s.bOutputStarted)
                app.Set_DDS_CTRL_Pin(0);
            pulse();
            std::lock_guard lock(app.SettingsMutex());
            app.Setting().bOutputStarted = 0;
        } else {
            // Manual fixed frequency works like semi-automatic continuous: a start pulses, a stop
            // reprograms.
            const int started = toggled();
            if (started == 0)
                app.ReConfigEvent()->set();
            else
                pulse();
        }
    }
    UpdateCtrlCaption();
}

// Only while running; the setting and the caption stay as they are.
void CFG6040_NormalPage::OnCtrlLow() {
    if (running())
        m_app->Set_DDS_CTRL_Pin(0);
}

void CFG6040_NormalPage::OnCounterReset() {
    if (!m_app)
        return;
    // The counters are reset by setting the reset line and clearing it again.
    m_app->Set_Reset_FC();
    m_app->Clr_Reset_FC();
}

// ---- Generator controls ------------------------------------------------------------------------------

void CFG6040_NormalPage::onModeCombo(int id, int index) {
    // Ignored while filling and for index -1, which a cleared combo reports.
    if (m_filling || index < 0)
        return;
    change([id, index](FgDeviceSetting& s) {
        switch (id) {
        case IDC_WAVEFORM:
            s.nWaveform = index;
            break;
        case IDC_SWEEP:
            s.nSweepMode = index;
            break;
        case IDC_OUTPUT:
            s.nOutputMode = index;
            break;
        case IDC_STEPPING:
            s.nIncrementMode = index;
            break;
        case IDC_MULTIPLIER:
            s.usClockMultiplier = static_cast<std::uint16_t>(index);
            break;
        default:
            break;
        }
    });
    // Stepping changes the CTRL caption. The multiplier changes the seconds that clock counts
    // stand for, so both timed edits and their knob formatters are redone.
    if (id == IDC_STEPPING)
        UpdateCtrlCaption();
    if (id == IDC_MULTIPLIER) {
        refreshTimedCount(IDC_INTERVAL_EDIT);
        refreshTimedCount(IDC_BURST_EDIT);
    }
}

void CFG6040_NormalPage::onSyncSel() {
    const int on = m_syncSel->IsChecked() ? 1 : 0;
    change([on](FgDeviceSetting& s) { s.bSyncSel = on; });
}

void CFG6040_NormalPage::onUnit() {
    // Toggles between counting clocks and counting periods; each unit has its own stored counts.
    change([](FgDeviceSetting& s) { s.bTimeInClocks = s.bTimeInClocks ? 0 : 1; });
    refreshUnit();
}

// Labels, multiplier list and both timed edits all follow the unit, so they are refreshed together
// after a unit change.
void CFG6040_NormalPage::refreshUnit() {
    const FgDeviceSetting s = settings();
    const bool clocks = s.bTimeInClocks != 0;
    m_unit->setText(text(clocks ? IdsUnitSeconds : IdsUnitPeriods));
    m_intervalLabel->setText(clocks ? QStringLiteral("TINT Clock Period") : QStringLiteral("間隔的週期"));
    m_burstLabel->setText(clocks ? QStringLiteral("TBUST Clock Period") : QStringLiteral("Burst 的週期"));
    // Counted in periods the multiplier is not in use: its list shows the first entry, the stored
    // multiplier kept for the clocks.
    setQuietly(m_multiplier, clocks ? s.usClockMultiplier & 3 : 0);
    // The multiplier only matters for clock counts, so it is editable only then.
    m_multiplier->setEnabled(clocks);
    refreshTimedCount(IDC_INTERVAL_EDIT);
    refreshTimedCount(IDC_BURST_EDIT);
}

// The shown text is remembered, so onFrequencyEdited can tell an untouched edit from a typed one.
void CFG6040_NormalPage::refreshFrequencyEdit(int id) {
    const FgDeviceSetting s = settings();
    const unsigned word = id == IDC_START_EDIT ? s.ulStartWord : s.ulDeltaWord;
    QString& shown = id == IDC_START_EDIT ? m_startShown : m_deltaShown;
    shown = frequencyText(fg::WordToFrequency(word));
    (id == IDC_START_EDIT ? m_startEdit : m_deltaEdit)->setText(shown);
    (id == IDC_START_EDIT ? m_startKnob : m_deltaKnob)->SetPos(static_cast<int>(word));
}

void CFG6040_NormalPage::refreshCount() {
    const FgDeviceSetting s = settings();
    m_countEdit->setText(QString::number(s.nIncrementCount));
    m_countKnob->SetPos(s.nIncrementCount);
}

// Picks one of four stored counts by edit and unit. The knob formatter captures the unit and
// multiplier now, so this must run again after either changes.
void CFG6040_NormalPage::refreshTimedCount(int id) {
    const FgDeviceSetting s = settings();
    const bool clocks = s.bTimeInClocks != 0;
    const int multiplier = s.usClockMultiplier;
    const bool interval = id == IDC_INTERVAL_EDIT;
    // Example: the interval edit in clock units shows usIntervalClocks as seconds; in period units
    // it shows usIntervalPeriods as a plain number.
    const int count =
        interval ? (clocks ? s.usIntervalClocks : s.usIntervalPeriods) : (clocks ? s.usBurstClocks : s.usBurstPeriods);
    CKnobCtrl* knob = interval ? m_intervalKnob : m_burstKnob;
    knob->SetValueFormatter([clocks, multiplier](int p) {
        return clocks ? secondsText(fg::ClockCountSeconds(p, multiplier)) : QString::number(p);
    });
    (interval ? m_intervalEdit : m_burstEdit)
        ->setText(clocks ? secondsText(fg::ClockCountSeconds(count, multiplier)) : QString::number(count));
    knob->SetPos(count);
}

void CFG6040_NormalPage::onKnobScrolled(int id, int code, int position) {
    // Thumb-position and end-scroll codes commit the value as a release does; other codes only
    // preview it.
    if (code == CKnobCtrl::SB_THUMBPOSITION || code == CKnobCtrl::SB_ENDSCROLL) {
        onKnobReleased(id);
        return;
    }
    // While it turns only its edit follows.
    const FgDeviceSetting s = settings();
    const bool clocks = s.bTimeInClocks != 0;
    switch (id) {
    case IDC_START_KNOB:
        m_startEdit->setText(frequencyText(fg::WordToFrequency(position)));
        break;
    case IDC_DELTA_KNOB:
        m_deltaEdit->setText(frequencyText(fg::WordToFrequency(position)));
        break;
    case IDC_COUNT_KNOB:
        m_countEdit->setText(QString::number(position));
        break;
    case IDC_INTERVAL_KNOB:
    case IDC_BURST_KNOB:
        (id == IDC_INTERVAL_KNOB ? m_intervalEdit : m_burstEdit)
            ->setText(clocks ? secondsText(fg::ClockCountSeconds(position, s.usClockMultiplier))
                             : QString::number(position));
        break;
    default:
        break;
    }
}

void CFG6040_NormalPage::onKnobReleased(int id) {
    // Positions set while filling are not stored.
    if (m_filling)
        return;
    switch (id) {
    case IDC_START_KNOB: {
        // Stored, then refreshed from the setting, so the edit and the knob show what was taken.
        const auto word = static_cast<unsigned>(m_startKnob->GetPos());
        change([word](FgDeviceSetting& s) { s.ulStartWord = word; });
        refreshFrequencyEdit(IDC_START_EDIT);
        break;
    }
    case IDC_DELTA_KNOB: {
        const auto word = static_cast<unsigned>(m_deltaKnob->GetPos());
        change([word](FgDeviceSetting& s) { s.ulDeltaWord = word; });
        refreshFrequencyEdit(IDC_DELTA_EDIT);
        break;
    }
    case IDC_COUNT_KNOB: {
        const int count = m_countKnob->GetPos();
        change([count](FgDeviceSetting& s) { s.nIncrementCount = count; });
        refreshCount();
        break;
    }
    case IDC_INTERVAL_KNOB: {
        const auto count = static_cast<std::uint16_t>(m_intervalKnob->GetPos());
        // Which field takes the count is decided by bTimeInClocks read inside the lock.
        change([count](FgDeviceSetting& s) { (s.bTimeInClocks ? s.usIntervalClocks : s.usIntervalPeriods) = count; });
        refreshTimedCount(IDC_INTERVAL_EDIT);
        break;
    }
    case IDC_BURST_KNOB: {
        const auto count = static_cast<std::uint16_t>(m_burstKnob->GetPos());
        change([count](FgDeviceSetting& s) { (s.bTimeInClocks ? s.usBurstClocks : s.usBurstPeriods) = count; });
        refreshTimedCount(IDC_BURST_EDIT);
        break;
    }
    default:
        break;
    }
}

void CFG6040_NormalPage::onFrequencyEdited(int id) {
    if (m_filling)
        return;
    CColorEdit* edit = id == IDC_START_EDIT ? m_startEdit : m_deltaEdit;
    // A cancelled edit gets the stored value back.
    if (edit->IsEditCancelled()) {
        refreshFrequencyEdit(id);
        return;
    }
    // The text shown is the stored word rounded: read back it may give a word one lower, and a
    // visit that changed nothing is not to reprogram the running output.
    QString& shown = id == IDC_START_EDIT ? m_startShown : m_deltaShown;
    if (edit->text() == shown)
        return;
    double hz = 0.0;
    // Unparsable text sends the focus back and keeps what was typed.
    if (!ParseFrequencyText(edit->text().toStdString(), hz)) {
        corvanta::focusRefusedText(edit); // no frequency: the focus goes back, the value stays
        return;
    }
    // Empty when the frequency is beyond the largest word.
    const std::optional<unsigned> word = fg::FrequencyToWord(hz);
    if (!word) {
        // Beyond the DDS's 24-bit word: refused with the range, the value kept.
        pagebox::information(this, text(IdsFrequencyRange) + frequencyText(0.0).trimmed() + QStringLiteral("~") +
                                       frequencyText(fg::WordToFrequency(fg::MaxFrequencyWord)).trimmed());
        refreshFrequencyEdit(id);
        corvanta::focusRefusedText(edit);
        return;
    }
    const FgDeviceSetting s = settings();
    const unsigned stored = id == IDC_START_EDIT ? s.ulStartWord : s.ulDeltaWord;
    shown = edit->text(); // the typed text stands for the word it gives
    // If the typed text gives the stored word nothing is reprogrammed, but the typed text now
    // counts as shown, so an unchanged revisit returns early.
    if (*word == stored)
        return;
    change([id, w = *word](FgDeviceSetting& st) { (id == IDC_START_EDIT ? st.ulStartWord : st.ulDeltaWord) = w; });
    (id == IDC_START_EDIT ? m_startKnob : m_deltaKnob)->SetPos(static_cast<int>(*word));
}

// The increment-count edit always takes a plain number. The interval and burst edits take seconds
// when counting clocks.
void CFG6040_NormalPage::onCountEdited(int id) {
    if (m_filling)
        return;
    CColorEdit* edit = id == IDC_COUNT_EDIT ? m_countEdit : id == IDC_INTERVAL_EDIT ? m_intervalEdit : m_burstEdit;
    auto restore = [this, id] {
        if (id == IDC_COUNT_EDIT)
            refreshCount();
        else if (id == IDC_INTERVAL_EDIT)
            refreshTimedCount(IDC_INTERVAL_EDIT);
        else
            refreshTimedCount(IDC_BURST_EDIT);
    };
    if (edit->IsEditCancelled()) {
        restore();
        return;
    }
    const FgDeviceSetting s = settings();
    int count = 0;
    const bool clocks = id != IDC_COUNT_EDIT && s.bTimeInClocks != 0;
    if (clocks) {
        double seconds = 0.0;
        const bool isTime = TimeStringToSeconds(edit->text().toStdString(), seconds);
        // Seconds become a clock count under the current multiplier, bounded by MaxIntervalCount.
        // Empty means refused, with the range shown in seconds.
        const std::optional<int> n =
            isTime ? fg::ClockCountOfSeconds(seconds, s.usClockMultiplier, fg::MaxIntervalCount) : std::nullopt;
        if (!n) {
            pagebox::information(this,
                                 text(IdsValueRange) + secondsText(0.0) + QStringLiteral("~") +
                                     secondsText(fg::ClockCountSeconds(fg::MaxIntervalCount, s.usClockMultiplier)));
            corvanta::focusRefusedText(edit);
            return;
        }
        count = *n;
    } else {
        // Plain counts must lie in 0..high, both inclusive, through checkNumber.
        const int high = id == IDC_COUNT_EDIT ? fg::MaxIncrementCount : fg::MaxIntervalCount;
        if (!checkNumber(edit->text(), 0, high)) {
            corvanta::focusRefusedText(edit);
            return;
        }
        // The text passed checkNumber, so its leading integer is the count; "035" gives 35.
        count = corvanta::text::leadingInt(edit->text().toStdString());
    }
    // Each field is written only when the count differs. The interval and burst fields follow the
    // unit chosen when the edit was read.
    switch (id) {
    case IDC_COUNT_EDIT:
        if (count != s.nIncrementCount)
            change([count](FgDeviceSetting& st) { st.nIncrementCount = count; });
        break;
    case IDC_INTERVAL_EDIT: {
        const std::uint16_t stored = clocks ? s.usIntervalClocks : s.usIntervalPeriods;
        if (count != stored)
            change([count, clocks](FgDeviceSetting& st) {
                (clocks ? st.usIntervalClocks : st.usIntervalPeriods) = static_cast<std::uint16_t>(count);
            });
        break;
    }
    default: {
        const std::uint16_t stored = clocks ? s.usBurstClocks : s.usBurstPeriods;
        if (count != stored)
            change([count, clocks](FgDeviceSetting& st) {
                (clocks ? st.usBurstClocks : st.usBurstPeriods) = static_cast<std::uint16_t>(count);
            });
        break;
    }
    }
    restore(); // the edit shows the value as taken ("035" reads "35"), the knob stands on it
}

// ---- Counter controls ----------------------------------------------------------------------------

void CFG6040_NormalPage::SetInputRange(int lowFrequency) {
    {
        // Written directly under the lock rather than through change(), so no reprogramming is
        // signalled here; onInputButton sets the event itself.
        std::lock_guard lock(m_app->SettingsMutex());
        m_app->Setting().bFC0LowFreqInput = lowFrequency ? 1 : 0;
    }
    m_input->setText(text(lowFrequency ? IdsLowInput : IdsHighInput));
    // The high input shows quantity 0; SetQuantity stores the quantity only for the low input.
    SetQuantity(lowFrequency ? settings().nFC0Quantity : 0);
    UpdateTimeBaseControls();
}

void CFG6040_NormalPage::SetQuantity(int quantity) {
    // The quantity is stored only for the low input; the combo and its next button are enabled
    // only then.
    const bool low = settings().bFC0LowFreqInput != 0;
    if (low) {
        std::lock_guard lock(m_app->SettingsMutex());
        m_app->Setting().nFC0Quantity = quantity;
    }
    setQuietly(m_quantity, quantity);
    m_quantity->setEnabled(low);
    m_quantityNext->setEnabled(low);
    // The button's caption is the measured text followed by the current quantity's name.
    m_quantityNext->setText(text(IdsMeasured) + m_quantity->currentText());
}

void CFG6040_NormalPage::SetAutoMode(int automatic) {
    {
        std::lock_guard lock(m_app->SettingsMutex());
        // Also written directly under the lock; onAutoModeButton signals the reprogramming.
        m_app->Setting().bFC0AutoMode = automatic ? 1 : 0;
    }
    m_autoMode->setText(text(automatic == 1 ? IdsAutomatic : IdsManual));
    UpdateTimeBaseControls();
}

// Gate and clock share one place, so one is hidden and deselected quietly. The step buttons and
// the shown combo are enabled only in manual mode.
void CFG6040_NormalPage::UpdateTimeBaseControls() {
    const FgDeviceSetting s = settings();
    const bool manual = s.bFC0AutoMode == 0;
    GetDlgItem(IDC_GATE_UP)->setEnabled(manual);
    GetDlgItem(IDC_GATE_DOWN)->setEnabled(manual);
    if (fg::CheckFC_IS_FrequenceCounter_Mode(s)) {
        m_clock->hide();
        m_clock->setEnabled(false);
        setQuietly(m_clock, -1);
        m_gate->show();
        m_gate->setEnabled(manual);
        setQuietly(m_gate, s.nFC0GateIndex);
    } else {
        m_gate->hide();
        m_gate->setEnabled(false);
        setQuietly(m_gate, -1);
        m_clock->show();
        m_clock->setEnabled(manual);
        setQuietly(m_clock, s.nFC0ClockIndex);
    }
}

// Always signals the device thread, even though SetInputRange wrote the setting directly.
void CFG6040_NormalPage::onInputButton() {
    if (!m_app)
        return;
    SetInputRange(settings().bFC0LowFreqInput ? 0 : 1);
    m_app->ReConfigEvent()->set();
}

void CFG6040_NormalPage::onQuantitySelected(int index) {
    if (m_filling || !m_app || index < 0)
        return;
    SetQuantity(index);
    UpdateTimeBaseControls();
    m_app->ReConfigEvent()->set();
}

void CFG6040_NormalPage::onQuantityNext() {
    if (!m_app)
        return;
    const int selection = m_quantity->currentIndex();
    // After the last quantity, or with none selected, it wraps to 0.
    SetQuantity(selection < 0 || selection + 1 >= m_quantity->count() ? 0 : selection + 1);
    UpdateTimeBaseControls();
    m_app->ReConfigEvent()->set();
}

void CFG6040_NormalPage::onAutoModeButton() {
    if (!m_app)
        return;
    SetAutoMode(settings().bFC0AutoMode ? 0 : 1);
    m_app->ReConfigEvent()->set();
}

// Gate and clock indices go through change(), so picking the current entry does not reprogram.
void CFG6040_NormalPage::onGateSelected(int index) {
    if (m_filling || index < 0)
        return;
    change([index](FgDeviceSetting& s) { s.nFC0GateIndex = index; });
}

void CFG6040_NormalPage::onClockSelected(int index) {
    if (m_filling || index < 0)
        return;
    change([index](FgDeviceSetting& s) { s.nFC0ClockIndex = index; });
}

void CFG6040_NormalPage::onGateStep(int delta) {
    const bool frequency = fg::CheckFC_IS_FrequenceCounter_Mode(settings());
    QComboBox* combo = frequency ? m_gate : m_clock;
    const int selection = combo->currentIndex();
    // No selection or the list's ends do nothing; otherwise the stored index moves first and the
    // combo follows quietly.
    if (selection < 0)
        return;
    const int next = selection + delta;
    if (next < 0 || next >= combo->count())
        return; // the ends of the list do nothing
    change([frequency, next](FgDeviceSetting& s) { (frequency ? s.nFC0GateIndex : s.nFC0ClockIndex) = next; });
    setQuietly(combo, next);
}

// ---- Template controls -----------------------------------------------------------------------------

void CFG6040_NormalPage::SetTriggerSource(int source) {
    // Goes through change(), so refreshTemplate calling this with the stored source does not
    // reprogram.
    change([source](FgDeviceSetting& s) { s.nTriggerSource = source; });
    setQuietly(m_triggerSource, source);
    GetDlgItem(IDC_TRIGGER_SOURCE_NEXT)->setProperty("text", m_triggerSource->itemText(source) + text(IdsTriggerWord));
    // Enabled here, but refreshTemplate then calls refreshTriggerCount, which sets it by nRunType.
    m_triggerCount->setEnabled(true);
    m_extTrigger->setEnabled(source == 1);
    m_triggerOut->setEnabled(source != 1);
    refreshTriggerOutput();
}

// The signal combo is enabled only with a non-external source and trigger output on.
void CFG6040_NormalPage::refreshTriggerOutput() {
    const FgDeviceSetting s = settings();
    m_triggerOut->SetChecked(s.bEnableTriggerOut != 0);
    m_triggerOutSignal->setEnabled(s.nTriggerSource != 1 && s.bEnableTriggerOut);
    setQuietly(m_triggerOutSignal, s.nTriggerOutSignal);
}

void CFG6040_NormalPage::onTriggerSourceSelected(int index) {
    if (!m_filling && index >= 0)
        SetTriggerSource(index);
}

void CFG6040_NormalPage::onTriggerSourceNext() {
    const int next = m_triggerSource->currentIndex() + 1;
    // After the last source, or with none selected, it wraps to 0.
    SetTriggerSource(next >= m_triggerSource->count() || next < 0 ? 0 : next);
}

void CFG6040_NormalPage::refreshTriggerCount() {
    const FgDeviceSetting s = settings();
    m_triggerCount->setText(QString::number(s.usTriggerCount));
    m_triggerCount->setEnabled(s.nRunType != 0);
}

void CFG6040_NormalPage::onTriggerCountEdited() {
    if (m_filling)
        return;
    if (m_triggerCount->IsEditCancelled()) {
        refreshTriggerCount();
        return;
    }
    const std::string t = m_triggerCount->text().toStdString();
    // The count must be 1 to 65535, so it fits the 16-bit field.
    if (!IsIntegerInRange(t, 1, 65535)) {
        pagebox::information(this, text(IdsValueRange) + QStringLiteral("1~65535"));
        corvanta::focusRefusedText(m_triggerCount);
        return;
    }
    const auto count = static_cast<std::uint16_t>(corvanta::text::leadingInt(t));
    if (count != settings().usTriggerCount)
        change([count](FgDeviceSetting& s) { s.usTriggerCount = count; });
    refreshTriggerCount(); // the count as taken ("035" reads "35")
}

void CFG6040_NormalPage::SetMemoryNumber(int number) {
    // Maps the memory number to its combo entry; a negative entry is a number the list does not
    // have.
    const int entry = corvanta::settingstables::logicMemoryEntry(number);
    if (entry < 0) // a depth the ring does not have: refused, never stored
        return;
    const std::int64_t records = FgStream::Convert_Memory_Number_To_Size(number);
    // The trigger bar is clamped into the records and the delay is what remains after it. Example:
    // number 0 gives 2048 records, so bar 3000 becomes 2047 with delay 0, and bar 100 keeps delay
    // 1947.
    change([number, records](FgDeviceSetting& s) {
        s.usMemorySizeNumber = static_cast<std::uint16_t>(number);
        s.llTriggerBar = std::clamp<std::int64_t>(s.llTriggerBar, 0, records - 1);
        s.llTriggerDelay = records - s.llTriggerBar - 1;
    });
    const bool filling = m_filling;
    // Filling is raised while the combo and slider are set, so their signals store nothing.
    m_filling = true;
    m_memory->setCurrentIndex(entry);
    m_triggerPosition->setRange(0, static_cast<int>(records - 1));
    m_triggerPosition->setSingleStep(kSliderLineSize);
    m_triggerPosition->setPageStep(kSliderPageSize);
    // The bar is read back after change(), so it is the clamped value.
    m_triggerPosition->SetSliderPos(static_cast<int>(settings().llTriggerBar));
    m_filling = filling;
}

void CFG6040_NormalPage::onMemorySelected(int index) {
    // Combo entries follow logicMemoryNumbers' order, so the index picks the memory number.
    if (!m_filling && index >= 0)
        SetMemoryNumber(corvanta::settingstables::logicMemoryNumbers()[static_cast<std::size_t>(index)]);
}

void CFG6040_NormalPage::onMemorySpin(int delta) {
    const int next = m_memory->currentIndex() + delta;
    // Stepping beyond either end of the list does nothing.
    if (next >= 0 && next < m_memory->count())
        SetMemoryNumber(corvanta::settingstables::logicMemoryNumbers()[static_cast<std::size_t>(next)]);
}

void CFG6040_NormalPage::onTriggerPositionReleased() {
    if (m_filling)
        return;
    const std::int64_t position = m_triggerPosition->value();
    // Records come from the stored memory number inside the lock. Example: 2048 records and
    // position 1000 give delay 1047.
    change([position](FgDeviceSetting& s) {
        const std::int64_t records = FgStream::Convert_Memory_Number_To_Size(s.usMemorySizeNumber);
        s.llTriggerBar = position;
        s.llTriggerDelay = records - position - 1;
    });
    // The main window is told of the change as well.
    ModuleHost::postToMainWindow(WMU_DEVICE_SETTING_CHANGED, 1, 0);
}

void CFG6040_NormalPage::onExtTrigger(int index) {
    if (m_filling || index < 0)
        return;
    // Item texts are picture numbers; the stored state is that number minus one.
    const auto state = static_cast<std::uint8_t>(m_extTrigger->itemText(index).toInt() - 1);
    change([state](FgDeviceSetting& s) { s.ucEXTTriggerSet = state; });
}

void CFG6040_NormalPage::onTriggerOut() {
    const int on = m_triggerOut->IsChecked() ? 1 : 0;
    change([on](FgDeviceSetting& s) { s.bEnableTriggerOut = on; });
    refreshTriggerOutput();
}

void CFG6040_NormalPage::onTriggerOutSignal(int index) {
    if (!m_filling && index >= 0)
        change([index](FgDeviceSetting& s) { s.nTriggerOutSignal = index; });
}

void CFG6040_NormalPage::onKeyFunction(int index) {
    if (!m_filling && index >= 0)
        change([index](FgDeviceSetting& s) { s.nExtButtonFunction = index; });
}

void CFG6040_NormalPage::onClockEdge(int index) {
    if (m_filling || index < 0)
        return;
    const auto edge = static_cast<std::uint8_t>(m_clockEdge->itemText(index).toInt() - 1);
    change([edge](FgDeviceSetting& s) { s.ucEXTClockEdge = edge; });
}

void CFG6040_NormalPage::onClockPeriodEdited() {
    if (m_filling)
        return;
    if (m_clockPeriod->IsEditCancelled()) {
        // A cancelled edit shows the stored period again.
        m_clockPeriod->setText(QString::fromStdString(settings().sEXTClockPeriod));
        return;
    }
    const std::string t = m_clockPeriod->text().toStdString();
    // A refused period sends the focus back, with the allowed range in the message.
    if (!IsExtClockPeriod(t)) {
        pagebox::information(this, text(IdsTimeRange) + QString::fromStdString(TimeRangeText(ExtClockPeriodRule)));
        corvanta::focusRefusedText(m_clockPeriod);
        return;
    }
    change([t](FgDeviceSetting& s) { s.setEXTClockPeriod(t); });
}

// Trigger source, count and output first, then the external combos under filling. The combos are
// matched by picture number, stored value plus one.
void CFG6040_NormalPage::refreshTemplate() {
    const FgDeviceSetting s = settings();
    SetTriggerSource(s.nTriggerSource);
    refreshTriggerCount();
    refreshTriggerOutput();
    const bool filling = m_filling;
    m_filling = true;
    for (int i = 0; i < m_extTrigger->count(); ++i)
        if (m_extTrigger->itemText(i).toInt() == s.ucEXTTriggerSet + 1)
            m_extTrigger->setCurrentIndex(i);
    for (int i = 0; i < m_clockEdge->count(); ++i)
        if (m_clockEdge->itemText(i).toInt() == s.ucEXTClockEdge + 1)
            m_clockEdge->setCurrentIndex(i);
    m_keyFunction->setCurrentIndex(s.nExtButtonFunction);
    m_clockPeriod->setText(QString::fromStdString(s.sEXTClockPeriod));
    m_filling = filling;
    if (m_snapshot)
        m_snapshot->UpdateSnapshotButton();
}

// ---- Refresh -----------------------------------------------------------------------------------

void CFG6040_NormalPage::refreshResults() {
    m_fc0->setText(FC0Text());
    m_fc1->setText(FC1Text());
}

void CFG6040_NormalPage::UpdateAllControls(int) {
    if (!m_app)
        return;
    // Filling stays raised through every refresh below. setQuietly restores it rather than
    // clearing it, and it is lowered only at the end.
    m_filling = true;
    const FgDeviceSetting s = settings();
    // First, so the slider's range is set before its position; the call may clamp the trigger bar
    // and signal a change.
    SetMemoryNumber(s.usMemorySizeNumber);
    refreshFrequencyEdit(IDC_START_EDIT);
    refreshCount();
    refreshFrequencyEdit(IDC_DELTA_EDIT);
    m_syncSel->SetChecked(s.bSyncSel != 0);
    setQuietly(m_waveform, s.nWaveform);
    setQuietly(m_sweep, s.nSweepMode);
    setQuietly(m_output, s.nOutputMode);
    setQuietly(m_stepping, s.nIncrementMode);
    refreshUnit();
    setQuietly(m_multiplier, s.usClockMultiplier & 3);
    m_input->setText(text(s.bFC0LowFreqInput ? IdsLowInput : IdsHighInput));
    // Same value as stored, so SetQuantity's write changes nothing.
    SetQuantity(s.bFC0LowFreqInput ? s.nFC0Quantity : 0);
    m_autoMode->setText(text(s.bFC0AutoMode == 1 ? IdsAutomatic : IdsManual));
    UpdateTimeBaseControls();
    refreshResults();
    UpdateCtrlCaption();
    refreshTemplate();
    m_filling = false;
}
