/*
 * Base of a scope device's Normal control page. It builds its controls by id on the page's frame
 * and takes their captions, lists and pictures from the bound device's language bundle. It turns
 * clicks and selections into settings on an InstrumentPageDevice, followed by a reprogram.
 * bindDevice attaches the device and creates the procedure and snapshot helpers from the
 * run-control buttons. OnInitDialog fills the controls from the device and starts a status timer
 * and a work-status timer. While code moves a combo itself it raises m_filling, the selection
 * handlers return while it is set, and without a device every handler returns with no effect.
 */
#include "kit/pages/ScopeNormalPage.h"

#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "controls/TextNumber.h"
#include "kit/ExtClockPeriod.h"
#include "kit/PageCommand.h"
#include "kit/PatternText.h"
#include "kit/SettingsTextTables.h"
#include "kit/pages/BitmapSlider.h"
#include "kit/pages/ColorEdit.h"
#include "kit/pages/GradientButton.h"
#include "kit/pages/InstrumentPageDevice.h"
#include "kit/pages/KnobCtrl.h"
#include "kit/pages/PageMessageBox.h"
#include "kit/pages/PagePictures.h"
#include "kit/pages/ProcedureTexts.h"
#include "kit/pages/RoundGroupBox.h"
#include "kit/pages/SnapshotButtons.h"
#include "kit/pages/TransparentStatic.h"
#include "messages/Messages.h"
#include "resources/LanguageBundle.h"
#include "resources/Resources.h"
#include "store/DeviceCodes.h"
#include "text/UnitText.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <charconv>

using namespace corvanta;

namespace texts = corvanta::proceduretexts;

namespace {

// The page's frame is placed 11 pixels from the left edge, at the top.
constexpr QPoint kFrameOrigin(11, 0);
// Steps given to the trigger-position slider by SetMemoryNumber: a line moves 1 sample, a page
// moves 10, and ticks fall every 100.
constexpr int kSliderLineSize = 1;
constexpr int kSliderPageSize = 10;
constexpr int kSliderTicks = 100;

// A signed decimal number as the C library's atof reads its start: sign, digits, point, digits.
double leadingDouble(const QString& text) {
    // Spaces and tabs are dropped anywhere in the text, not only in front, so "- 1 2.5" reads as
    // -12.5.
    std::string t;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            t += static_cast<char>(c.toLatin1());
    // from_chars accepts no leading '+', so the sign is taken here and applied at the end.
    std::size_t start = 0;
    bool negative = false;
    if (start < t.size() && (t[start] == '+' || t[start] == '-')) {
        negative = t[start] == '-';
        ++start;
    }
    double value = 0.0;
    // The fixed format stops at an exponent or any other trailing text, so "3.5e2" gives 3.5. The
    // end position is not checked.
    const auto [end, ec] = std::from_chars(t.data() + start, t.data() + t.size(), value, std::chars_format::fixed);
    (void)end;
    // An empty, non-numeric or out-of-range remainder counts as 0, so "abc" and "" both give 0.
    if (ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

} // namespace

// ---- Construction --------------------------------------------------------------------------------

CScopeNormalPage::CScopeNormalPage(const QString& objectName, QSize frameSize)
    : DevicePage(QString(), kFrameOrigin, frameSize) {
    setObjectName(objectName);

    // Both timers belong to the page and are started only by startTimers. No tick can therefore
    // run before OnInitDialog has filled the controls.
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(StatusTimerMs);
    connect(m_statusTimer, &QTimer::timeout, this, &CScopeNormalPage::OnStatusTimer);
    m_workStatusTimer = new QTimer(this);
    m_workStatusTimer->setInterval(WorkStatusTimerMs);
    connect(m_workStatusTimer, &QTimer::timeout, this, &CScopeNormalPage::OnWorkStatusTimer);
}

CScopeNormalPage::~CScopeNormalPage() {
    // The timers stop before the helpers below are released, so no tick reaches the page while
    // they go.
    m_statusTimer->stop();
    m_workStatusTimer->stop();
    m_procedures.reset(); // its calibration question
    m_snapshot.reset();   // a copy still waiting ends without copying
}

// The group is remembered with its text id, so loadCaptions can retitle it whenever the texts are
// reloaded.
CRoundGroupBox* CScopeNormalPage::group(int id, unsigned int textId, QWidget* parent, const QRect& geometry) {
    auto* g = add<CRoundGroupBox>(id, parent, geometry);
    m_captions.emplace_back(g, textId);
    return g;
}

CTransparentStatic* CScopeNormalPage::label(unsigned int textId, QWidget* parent, const QRect& geometry, int id) {
    auto* l = add<CTransparentStatic>(id, parent, geometry);
    m_captions.emplace_back(l, textId);
    return l;
}

// The spin is a plain container holding two stacked arrow buttons. connectSharedControls finds
// them by these object names, so the names must stay in step with it.
QWidget* CScopeNormalPage::addMemorySpin(QWidget* parent, const QRect& geometry) {
    auto* spin = add<QWidget>(IDC_MEMORY_SPIN, parent, geometry);
    // The down arrow takes the odd pixel: a spin 21 pixels high gives the up arrow 10 and the down
    // arrow 11.
    const int half = geometry.height() / 2;
    auto* up = new QToolButton(spin);
    up->setObjectName(QStringLiteral("Control1058Up"));
    up->setArrowType(Qt::UpArrow);
    up->setGeometry(0, 0, geometry.width(), half);
    auto* down = new QToolButton(spin);
    down->setObjectName(QStringLiteral("Control1058Down"));
    down->setArrowType(Qt::DownArrow);
    down->setGeometry(0, half, geometry.width(), geometry.height() - half);
    return spin;
}

// Group boxes get the text as their title and labels get it as their text. Any other widget in the
// list is left unchanged.
void CScopeNormalPage::loadCaptions() {
    for (const auto& [widget, id] : m_captions) {
        if (auto* g = qobject_cast<QGroupBox*>(widget))
            g->setTitle(text(id));
        else if (auto* l = qobject_cast<QLabel*>(widget))
            l->setText(text(id));
    }
}

void CScopeNormalPage::connectRunControls() {
    const std::pair<int, void (CScopeNormalPage::*)()> handlers[] = {
        {IDC_RUN_STOP, &CScopeNormalPage::OnRunStop},           {IDC_FORCE_TRIGGER, &CScopeNormalPage::OnForceTrigger},
        {IDC_AUTO_SET, &CScopeNormalPage::OnAutoSet},           {IDC_CALIBRATION, &CScopeNormalPage::OnCalibration},
        {IDC_SUSPEND, &CScopeNormalPage::OnSuspendResume},      {IDC_SAVE_SNAPSHOT, &CScopeNormalPage::OnSaveSnapshot},
        {IDC_SHOW_SNAPSHOT, &CScopeNormalPage::OnShowSnapshot},
    };
    for (const auto& [id, handler] : handlers) {
        // An id with no push button behind it is skipped.
        auto* button = qobject_cast<QPushButton*>(GetDlgItem(id));
        if (button == nullptr)
            continue;
        // With auto-default off, the button does not become the default button that Enter presses
        // while it has focus.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
    }
    if (QWidget* show = GetDlgItem(IDC_SHOW_SNAPSHOT))
        show->setEnabled(false); // nothing to show before the first snapshot
}

// The seven buttons sit in one row, 26 pixels down the frame. They must be added before
// connectRunControls, which finds them by id.
void CScopeNormalPage::addRunControlRow() {
    const std::pair<int, QRect> row[] = {
        {IDC_RUN_STOP, {10, 26, 80, 30}},        {IDC_FORCE_TRIGGER, {94, 26, 104, 30}},
        {IDC_AUTO_SET, {202, 26, 80, 30}},       {IDC_CALIBRATION, {286, 26, 80, 30}},
        {IDC_SUSPEND, {370, 26, 80, 30}},        {IDC_SAVE_SNAPSHOT, {454, 26, 104, 30}},
        {IDC_SHOW_SNAPSHOT, {562, 26, 104, 30}},
    };
    for (const auto& [id, place] : row)
        add<CFlatButton>(id, m_frame, place);
    connectRunControls();
}

// Gives a knob the page's common look. Its scale starts at 180 degrees and runs reversed, its
// value is drawn in a 14-pixel italic font in KnobValueColor, and a page step moves it by 10.
void CScopeNormalPage::styleKnob(CKnobCtrl* knob) {
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setPixelSize(14);
    font.setItalic(true);
    knob->SetStartAngle(180);
    knob->SetReversed(true);
    knob->SetValueFont(font);
    knob->SetValueColor(KnobValueColor);
    knob->SetPageSize(10);
}

// The picture combos hold 1-based numbers as item text (see fillPictures), so the setting gets one
// less: choosing "3" stores 2.
void CScopeNormalPage::connectPictureSetting(CImageComboBox* combo, int setting) {
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo, setting](int index) {
        if (m_filling || index < 0 || !m_device)
            return;
        m_device->set(setting, leadingInt(combo->itemText(index)) - 1);
        m_device->reprogram();
    });
}

// typed receives the edit's text whether or not it passes. On refusal the user is shown the time
// range of ExtClockPeriodRule, the edit is handed to focusRefusedText, and false is returned.
bool CScopeNormalPage::typedClockPeriod(CColorEdit* edit, unsigned int timeRange, std::string& typed) {
    typed = edit->text().toStdString();
    if (IsExtClockPeriod(typed))
        return true;
    InformationAfxMessageBox(timeRange, QString::fromStdString(TimeRangeText(ExtClockPeriodRule)));
    corvanta::focusRefusedText(edit);
    return false;
}

// The page's selection handlers all return while m_filling is set, so they do not take this index
// as the user's choice.
void CScopeNormalPage::setQuietly(QComboBox* combo, int index) {
    m_filling = true;
    combo->setCurrentIndex(index);
    m_filling = false;
}

// Moves the selection by delta and passes the new index to selected. With 5 entries at index 4,
// delta +1 gives 5 and the call returns without effect.
void CScopeNormalPage::stepCombo(QComboBox* combo, int delta, const std::function<void(int)>& selected) {
    const int index = combo->currentIndex() + delta;
    if (index < 0 || index >= combo->count())
        return; // the ends of the list
    setQuietly(combo, index);
    selected(index);
}

QString CScopeNormalPage::text(unsigned int id) const {
    // Read from the device's own bundle rather than swapping the process's current one: the
    // pages refresh from timers, outside any scope that made the device's bundle current.
    const std::shared_ptr<const LanguageBundle> bundle = m_device ? m_device->bundle() : nullptr;
    // With no device, or a device without a bundle, the text comes from the process's current
    // resources.
    if (bundle)
        return QString::fromStdString(bundle->loadString(id));
    return QString::fromStdString(resources::loadString(id));
}

// ---- The device ----------------------------------------------------------------------------------

void CScopeNormalPage::bindDevice(InstrumentPageDevice* device, unsigned int calibrated) {
    m_device = device;
    auto button = [this](int id) { return qobject_cast<QPushButton*>(GetDlgItem(id)); };
    // The buttons are looked up when this runs, so one added later reaches the helpers as null.
    // calibrated is passed on to CScopeProcedures unchanged.
    m_procedures = std::make_unique<CScopeProcedures>(
        this, static_cast<ProcedurePageHooks&>(*this),
        CScopeProcedures::Buttons{button(IDC_RUN_STOP), button(IDC_AUTO_SET), button(IDC_CALIBRATION)}, calibrated);
    // A second bindDevice replaces both helpers, and the old ones go when their pointers are
    // reassigned. Without a device the snapshot buttons get a null block.
    m_snapshot = std::make_unique<CSnapshotButtons>(device ? device->block() : nullptr, target(),
                                                    button(IDC_SAVE_SNAPSHOT), button(IDC_SHOW_SNAPSHOT),
                                                    text(texts::SnapshotHide), text(texts::SnapshotShow));
    // The texts and pictures are reloaded so they come from the new device's bundle.
    loadTexts();
    loadPictures();
}

bool CScopeNormalPage::OnInitDialog() {
    // The base result is ignored, and the page always reports success.
    PropertyPage::OnInitDialog();
    loadTexts();
    loadPictures();
    // The controls show the device's values before the first status tick.
    UpdateAllControls(1);
    startTimers();
    return true;
}

void CScopeNormalPage::showEvent(QShowEvent* event) {
    DevicePage::showEvent(event);
    // While hidden the page is not told of every change (Property Setup, a document, the settings
    // text): whenever it shows, it shows the device's values.
    if (isPageCreated() && m_device != nullptr)
        UpdateAllControls(1);
}

// The old selection is kept where the new list is long enough, and clamped otherwise. With entry 5
// selected and 3 new entries it becomes 2; nothing selected (-1), or an empty list, gives -1.
void CScopeNormalPage::refill(QComboBox* combo, const QStringList& entries) {
    const int selected = combo->currentIndex();
    combo->clear();
    combo->addItems(entries);
    combo->setCurrentIndex(std::min(selected, combo->count() - 1));
}

// The items are the picture numbers as text.
void CScopeNormalPage::fillPictures(CImageComboBox* combo, std::initializer_list<int> pictures) {
    combo->clear();
    for (int p : pictures)
        combo->addItem(QString::number(p));
    // Set after the items are added, so any item beyond the 32nd is dropped.
    combo->setMaxCount(32);
}

void CScopeNormalPage::loadSliderPictures() {
    const std::shared_ptr<const LanguageBundle> bundle = m_device ? m_device->bundle() : nullptr;
    // The slider gets a null background image and its two thumb pictures from the bound device's
    // bundle.
    m_triggerPosition->SetBitmapImages(QImage(), bundlePicture(bundle, texts::SliderThumb),
                                       bundlePicture(bundle, texts::SliderThumbPressed),
                                       CBitmapSlider::HorizontalScale | CBitmapSlider::OffsetX);
}

void CScopeNormalPage::setSnapshotTexts() {
    if (m_snapshot)
        m_snapshot->setTexts(text(texts::SnapshotHide), text(texts::SnapshotShow));
}

void CScopeNormalPage::refreshSnapshotButton() {
    if (m_snapshot)
        m_snapshot->UpdateSnapshotButton();
}

void CScopeNormalPage::startTimers() {
    m_statusTimer->start();
    m_workStatusTimer->start();
    // Each start of the timers also scrolls the page back to its top-left corner.
    scrollArea()->horizontalScrollBar()->setValue(0);
    scrollArea()->verticalScrollBar()->setValue(0);
}

MessageTarget CScopeNormalPage::target() const {
    return MessageTarget(static_cast<const QObject*>(this));
}

// The hooks below are what CScopeProcedures calls. Without a device each procedure reports
// NotOpened instead of running.
std::shared_ptr<const LanguageBundle> CScopeNormalPage::procedureBundle() const {
    return m_device ? m_device->bundle() : nullptr;
}

bool CScopeNormalPage::acquisitionRunning() const {
    return m_device && m_device->running();
}

void CScopeNormalPage::startKeyWatch() {
    if (m_device)
        m_device->startKeyWatch();
}

ProcedureOutcome CScopeNormalPage::runAutoSet() {
    return m_device ? m_device->autoSet() : ProcedureOutcome::NotOpened;
}

ProcedureOutcome CScopeNormalPage::runSelfCalibration() {
    return m_device ? m_device->selfCalibrate() : ProcedureOutcome::NotOpened;
}

ProcedureOutcome CScopeNormalPage::runFactoryRestore() {
    return m_device ? m_device->restoreFactory() : ProcedureOutcome::NotOpened;
}

// ---- Messages ------------------------------------------------------------------------------------

qlonglong CScopeNormalPage::windowMessage(uint message, qulonglong wParam, qlonglong lParam) {
    // Every message returns 0.
    switch (message) {
    case WM_COMMAND:
        // The control id is the low 16 bits of wParam. Only Run/Stop and force trigger are handled
        // here.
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
        // A finished single capture stops acquisition with the same argument as a Run/Stop press.
        if (m_device)
            m_device->stopAcquisition(true);
        break;
    case WMU_PAGE_REFRESH:
        // Another page or tab changed the device: the controls follow its settings. Taking the
        // memory depth from this page's own combo would undo what was set while it was hidden.
        UpdateAllControls(1);
        break;
    case WMU_SNAPSHOT_SAVED:
        if (m_snapshot)
            m_snapshot->OnSnapshotSaved();
        break;
    default:
        // Any other message goes to onDeviceMessage, which does nothing in this class.
        onDeviceMessage(message, wParam, lParam);
        break;
    }
    return 0;
}

void CScopeNormalPage::onDeviceMessage(uint, qulonglong, qlonglong) {}

// ---- Run control ---------------------------------------------------------------------------------

void CScopeNormalPage::setRunStopCaption(unsigned int id) {
    // Without the button, no caption is set.
    QWidget* runStop = GetDlgItem(IDC_RUN_STOP);
    if (runStop == nullptr)
        return;
    runStop->setProperty("text", text(id));
    // Shown at once: the step that follows may take a while.
    if (runStop->isVisible())
        runStop->repaint();
}

void CScopeNormalPage::OnRunStop() {
    // A stop waits for the acquisition thread while messages flow, so a second Run/Stop (the Run
    // key, a click) can arrive meanwhile: it is not to start a stop inside the stop.
    if (!m_device || !m_device->valid() || m_inRunStop)
        return;
    // The flag also keeps OnStatusTimer from rewriting the button's caption until this press is
    // done.
    m_inRunStop = true;
    // Each phase gets its caption painted at once: stopping then stopped, or starting then
    // running.
    if (m_device->running()) {
        setRunStopCaption(texts::RunStopping);
        m_device->stopAcquisition(true);
        setRunStopCaption(texts::RunStopped);
    } else {
        setRunStopCaption(texts::RunStarting);
        m_device->startAcquisition(); // a failed start is put right by the status timer
        setRunStopCaption(texts::RunRunning);
    }
    m_inRunStop = false;
}

void CScopeNormalPage::OnForceTrigger() {
    if (m_device)
        m_device->forceTrigger();
}

// Unlike Run/Stop this runs on an invalid device too, and it passes false to stopAcquisition. The
// key watch is stopped whether or not acquisition was running.
void CScopeNormalPage::StopAllDeviceThreads() {
    if (!m_device)
        return;
    if (m_device->running()) {
        setRunStopCaption(texts::RunStopping);
        m_device->stopAcquisition(false);
        setRunStopCaption(texts::RunStopped);
    }
    m_device->stopKeyWatch();
}

// A procedure runs only with the helper in place and a valid device.
void CScopeNormalPage::OnAutoSet() {
    if (m_procedures && m_device && m_device->valid())
        m_procedures->OnAutoSet();
}

void CScopeNormalPage::OnCalibration() {
    if (m_procedures && m_device && m_device->valid())
        m_procedures->OnCalibration();
}

void CScopeNormalPage::OnSaveSnapshot() {
    if (m_snapshot)
        m_snapshot->OnSaveSnapshot();
}

void CScopeNormalPage::OnShowSnapshot() {
    if (m_snapshot)
        m_snapshot->OnShowSnapshot();
}

void CScopeNormalPage::OnSuspendResume() {
    QWidget* button = GetDlgItem(IDC_SUSPEND);
    if (!m_device || button == nullptr)
        return;
    // Only the resume path disables the button. While the device stays suspended, OnStatusTimer
    // leaves Suspend untouched, so Resume remains pressable.
    if (m_device->connectStatus() == CONNECT_STATUS_SUSPEND) {
        button->setEnabled(false);
        m_device->resume();
        button->setProperty("text", text(texts::Suspend));
    } else {
        m_device->suspend();
        button->setProperty("text", text(texts::Resume));
    }
    // The status timer enables the button again.
}

// Skipped during a Run/Stop press so its captions are not overwritten.
void CScopeNormalPage::OnStatusTimer() {
    if (!m_device || !m_device->valid() || m_inRunStop)
        return;
    QWidget* runStop = GetDlgItem(IDC_RUN_STOP);
    QWidget* suspend = GetDlgItem(IDC_SUSPEND);
    auto setEnabled = [this](std::initializer_list<int> ids, bool enabled) {
        for (int id : ids)
            if (QWidget* w = GetDlgItem(id))
                w->setEnabled(enabled);
    };
    auto setText = [](QWidget* w, const QString& caption) {
        if (w != nullptr)
            w->setProperty("text", caption);
    };
    // Connected enables all four buttons. Suspended disables Run/Stop, auto-set and calibration
    // but not Suspend. The no-device states disable all four and leave the Suspend caption as it
    // was.
    switch (m_device->connectStatus()) {
    case CONNECT_STATUS_CONNECTED:
        setText(runStop, text(m_device->running() ? texts::RunRunning : texts::RunStopped));
        setText(suspend, text(texts::Suspend));
        setEnabled({IDC_RUN_STOP, IDC_SUSPEND, IDC_AUTO_SET, IDC_CALIBRATION}, true);
        break;
    case CONNECT_STATUS_SUSPEND:
        setText(runStop, text(texts::RunSuspended));
        setText(suspend, text(texts::Resume));
        setEnabled({IDC_RUN_STOP, IDC_AUTO_SET, IDC_CALIBRATION}, false);
        break;
    case CONNECT_STATUS_POWER_NO_GOOD:
    case CONNECT_STATUS_NOT_FOUND:
    case CONNECT_STATUS_INACTIVE:
    case CONNECT_STATUS_DISCONNECT:
        setText(runStop, text(texts::RunNoDevice));
        setEnabled({IDC_RUN_STOP, IDC_SUSPEND, IDC_AUTO_SET, IDC_CALIBRATION}, false);
        break;
    default: // -3 and anything unknown leave the buttons as they are
        break;
    }
}

// Each tick only polls the device's work-status pipe.
void CScopeNormalPage::OnWorkStatusTimer() {
    if (m_device)
        m_device->checkWorkStatusPipe();
}

// ---- Checks ------------------------------------------------------------------------------------

bool CScopeNormalPage::Check_INTStringValue_InRange(const QString& typed, int minimum, int maximum) {
    // The range check belongs to IsIntegerInRange.
    if (IsIntegerInRange(typed.toStdString(), minimum, maximum))
        return true;
    // The bounds follow the text: 1 and 100 read "1~100".
    InformationAfxMessageBox(texts::ValueRange, QStringLiteral("%1~%2").arg(minimum).arg(maximum));
    return false;
}

// The text must pass IsSignedNumberText, and leadingDouble's value must lie within both bounds
// inclusive. value is written only on success, and only when non-null.
bool CScopeNormalPage::Check_FLOATStringValue_InRange(const QString& typed, double minimum, double maximum,
                                                      double* value) {
    const std::string t = typed.toStdString();
    if (IsSignedNumberText(t)) {
        const double v = leadingDouble(typed);
        if (v >= minimum && v <= maximum) {
            if (value)
                *value = v;
            return true;
        }
    }
    // The bounds are shown with six decimals: 0.5 and 10 read "0.500000~10.000000".
    InformationAfxMessageBox(texts::ValueRange, QStringLiteral("%1~%2").arg(QString::number(minimum, 'f', 6),
                                                                            QString::number(maximum, 'f', 6)));
    return false;
}

void CScopeNormalPage::InformationAfxMessageBox(unsigned int id, const QString& appended) {
    std::string s;
    const std::shared_ptr<const LanguageBundle> bundle = m_device ? m_device->bundle() : nullptr;
    QString shown;
    // Only a text found in the device's bundle gets appended after it. With no bundle or no such
    // id, errorLoadingString(id) is shown alone, and the current resources are not consulted,
    // unlike in text().
    if (bundle ? bundle->findString(id, s) : false)
        shown = QString::fromStdString(s) + appended;
    else
        shown = QString::fromStdString(resources::errorLoadingString(id));
    pagebox::information(this, shown);
}

// The index of the first depth text matching case-insensitively, or -1. The memory handlers pass
// it to applyMemoryNumber.
int CScopeNormalPage::MemoryNumberOfText(const QString& text) {
    const std::vector<std::string>& depths = settingstables::memoryDepthTexts();
    for (std::size_t n = 0; n < depths.size(); ++n)
        if (text.compare(QString::fromStdString(depths[n]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(n);
    return -1;
}

// Eleven entries per probe 0..3, largest first, and each probe step multiplies every entry by ten.
// Entry 0 is 5 V for probe 0 and 50 V for probe 1. Any other probe gets an empty list.
QStringList CScopeNormalPage::VoltsPerDivList(int probe) {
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

// ---- The settings every Normal page has --------------------------------------------------------

void CScopeNormalPage::connectSharedControls() {
    using Page = CScopeNormalPage;
    // A null combo is skipped.
    auto combo = [this](CImageComboBox* c, void (Page::*selected)(int)) {
        if (c != nullptr)
            connect(c, qOverload<int>(&QComboBox::activated), this, selected);
    };
    combo(m_timePerDiv, &Page::onTimePerDivSelected);
    combo(m_sampleRate, &Page::onSampleRateSelected);
    combo(m_memory, &Page::onMemorySelected);
    combo(m_triggerSource, &Page::onTriggerSourceSelected);
    combo(m_triggerOutSignal, &Page::onTriggerOutSignal);
    combo(m_keyFunction, &Page::onKeyFunction);
    // The stepping buttons: the ends of the lists are ignored.
    const struct {
        int id;
        CImageComboBox* Page::*combo;
        int delta;
        void (Page::*selected)(int);
    } steps[] = {
        {IDC_TIME_BACK, &Page::m_timePerDiv, -1, &Page::onTimePerDivSelected},
        {IDC_TIME_FORWARD, &Page::m_timePerDiv, +1, &Page::onTimePerDivSelected},
        {IDC_RATE_FORWARD, &Page::m_sampleRate, +1, &Page::onSampleRateSelected},
        {IDC_RATE_BACK, &Page::m_sampleRate, -1, &Page::onSampleRateSelected},
    };
    // Each button keeps its row by value. The combo member is read at click time, so it follows
    // whatever widget the member holds then.
    for (const auto& step : steps)
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(step.id)))
            connect(button, &QPushButton::clicked, this, [this, step] {
                stepCombo(this->*step.combo, step.delta, [this, step](int i) { (this->*step.selected)(i); });
            });
    const std::pair<int, void (Page::*)()> buttons[] = {
        {IDC_TIME_RATE_MODE, &Page::onTimeRateMode},
        {IDC_INTERPOLATION, &Page::onInterpolation},
        {IDC_RUN_TYPE, &Page::onRunType},
        {IDC_PERSISTENCE, &Page::onPersistence},
        {IDC_LINE_MODE, &Page::onLineMode},
        {IDC_TRIGGER_SOURCE_NEXT, &Page::onTriggerSourceNext},
    };
    for (const auto& [id, handler] : buttons)
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(id)))
            connect(button, &QPushButton::clicked, this, handler);
    // The arrows are found by the object names addMemorySpin gave them.
    if (QWidget* spin = GetDlgItem(IDC_MEMORY_SPIN)) {
        if (auto* up = spin->findChild<QToolButton*>(QStringLiteral("Control1058Up")))
            connect(up, &QToolButton::clicked, this, [this] { onMemorySpin(+1); });
        if (auto* down = spin->findChild<QToolButton*>(QStringLiteral("Control1058Down")))
            connect(down, &QToolButton::clicked, this, [this] { onMemorySpin(-1); });
    }
    // The trigger position is applied on release only, not while dragging. The trigger count is
    // applied when the edit loses focus.
    if (m_triggerPosition != nullptr)
        connect(m_triggerPosition, &CBitmapSlider::released, this, &Page::onTriggerPositionReleased);
    if (m_triggerCount != nullptr)
        connect(m_triggerCount, &CColorEdit::killFocus, this, &Page::onTriggerCountEdited);
    if (m_triggerOut != nullptr)
        connect(m_triggerOut, &QPushButton::clicked, this, &Page::onTriggerOut);
}

// TimeFrequencyMode 1 shows TimeMode and anything else RateMode. DrawLineMode 1 picks
// LineModeFirst + 1, and anything else LineModeFirst.
void CScopeNormalPage::refreshCaptions() {
    if (!m_device)
        return;
    const auto setText = [this](int id, unsigned int textId) {
        if (QWidget* w = GetDlgItem(id))
            w->setProperty("text", text(textId));
    };
    // The stored value is clamped to 0..last, so a run type of 5 shows RunTypeFirst + 2.
    const auto nth = [this](InstrumentPageDevice::Setting which, int last) {
        return static_cast<unsigned>(std::clamp(m_device->get(which), 0, last));
    };
    setText(IDC_TIME_RATE_MODE,
            m_device->get(InstrumentPageDevice::TimeFrequencyMode) == 1 ? texts::TimeMode : texts::RateMode);
    setText(IDC_LINE_MODE, texts::LineModeFirst + (m_device->get(InstrumentPageDevice::DrawLineMode) == 1 ? 1 : 0));
    setText(IDC_RUN_TYPE, texts::RunTypeFirst + nth(InstrumentPageDevice::RunType, 2));
    setText(IDC_PERSISTENCE, texts::PersistFirst + nth(InstrumentPageDevice::PersistMode, 2));
}

void CScopeNormalPage::refreshInterpolation() {
    if (!m_device)
        return;
    const bool on = m_device->get(InstrumentPageDevice::Nyquist) != 0;
    if (QWidget* button = GetDlgItem(IDC_INTERPOLATION))
        button->setProperty("text", text(on ? texts::InterpolationOn : texts::InterpolationOff));
    // With interpolation on, the memory combo and spin are locked. Turning it off only unlocks
    // them and keeps the depth.
    m_memory->setEnabled(!on);
    if (QWidget* spin = GetDlgItem(IDC_MEMORY_SPIN))
        spin->setEnabled(!on);
    if (on) {
        // Interpolated traces are made from the shortest capture.
        SetMemoryNumber(0, 0);
        m_device->reprogram();
    }
}

// The count is editable only for a run type other than 0.
void CScopeNormalPage::refreshTriggerCount() {
    if (!m_device)
        return;
    m_triggerCount->setText(QString::number(m_device->get(InstrumentPageDevice::TriggerCount)));
    m_triggerCount->setEnabled(m_device->get(InstrumentPageDevice::RunType) != 0);
}

void CScopeNormalPage::refreshTriggerOutput() {
    if (!m_device)
        return;
    // While the trigger source is external the output cannot be switched. Its signal combo is
    // usable only with the output on and the source not external.
    const bool external = isExternalTriggerSource(m_device->get(InstrumentPageDevice::TriggerSource));
    const bool on = m_device->get(InstrumentPageDevice::TriggerOutEnable) != 0;
    m_triggerOut->SetChecked(on);
    m_triggerOut->setEnabled(!external);
    setQuietly(m_triggerOutSignal, m_device->get(InstrumentPageDevice::TriggerOutSignal));
    m_triggerOutSignal->setEnabled(on && !external);
}

void CScopeNormalPage::ShowTimebaseControls(int flag) {
    if (!m_device)
        return;
    // Time mode is TimeFrequencyMode 1. m_filling is held across the whole switch.
    const bool timeMode = m_device->get(InstrumentPageDevice::TimeFrequencyMode) == 1;
    // Each rate control and the time control whose place it takes in rate mode.
    const std::pair<int, int> places[] = {{IDC_TIME_PER_DIV, IDC_SAMPLE_RATE},
                                          {IDC_TIME_FRAME, IDC_RATE_FRAME},
                                          {IDC_TIME_BACK, IDC_RATE_FORWARD},
                                          {IDC_TIME_FORWARD, IDC_RATE_BACK}};
    m_filling = true;
    for (const auto& [timeId, rateId] : places) {
        QWidget* time = GetDlgItem(timeId);
        QWidget* rate = GetDlgItem(rateId);
        if (time == nullptr || rate == nullptr)
            continue;
        time->setVisible(timeMode);
        time->setEnabled(timeMode);
        // In rate mode each rate control takes its time partner's geometry, so rate forward sits
        // where time back was and rate back where time forward was.
        if (!timeMode)
            rate->setGeometry(time->geometry());
        rate->setVisible(!timeMode);
        rate->setEnabled(!timeMode);
    }
    // The hidden mode's combo is cleared to -1.
    if (timeMode) {
        m_sampleRate->setCurrentIndex(-1);
        m_timePerDiv->setCurrentIndex(m_device->get(InstrumentPageDevice::TimePerDivIndex));
    } else {
        // A nonzero flag derives the rate index from the current time index. With 0 the stored
        // rate index is shown as it is.
        if (flag)
            m_device->set(InstrumentPageDevice::SampleRateIndex,
                          m_device->timeToSampleRateIndex(m_device->get(InstrumentPageDevice::TimePerDivIndex)));
        m_sampleRate->setCurrentIndex(m_device->get(InstrumentPageDevice::SampleRateIndex));
        m_timePerDiv->setCurrentIndex(-1);
    }
    m_filling = false;
}

// Refused without a device, for a negative number, or for a number memoryComboEntry has no entry
// for.
void CScopeNormalPage::SetMemoryNumber(int restore, int number) {
    if (!m_device || number < 0 || m_device->memoryComboEntry(number) < 0) // a depth the list lacks: refused
        return;
    const std::int64_t oldLength =
        InstrumentPageDevice::memoryLength(m_device->get(InstrumentPageDevice::MemorySizeNumber));
    const std::int64_t p = m_triggerPosition->value();
    m_device->set(InstrumentPageDevice::MemorySizeNumber, number);
    const std::int64_t length = InstrumentPageDevice::memoryLength(number);
    m_filling = true;
    m_memory->setCurrentIndex(m_device->memoryComboEntry(number));
    m_triggerPosition->setRange(0, static_cast<int>(length - 1));
    // The thumb keeps its share of the depth. Say the old depth is 1000 with the thumb at 250 and
    // the new one is 4000: 250 * 4000 / 1000 = 1000. The 64-bit product cannot overflow, and an
    // old depth of 0 puts the thumb at 0.
    m_triggerPosition->SetSliderPos(static_cast<int>(oldLength > 0 ? p * length / oldLength : 0));
    m_triggerPosition->setSingleStep(kSliderLineSize);
    m_triggerPosition->setPageStep(kSliderPageSize);
    m_triggerPosition->setTickInterval(kSliderTicks);
    // A nonzero restore puts back the device's stored trigger position instead.
    if (restore)
        m_triggerPosition->SetSliderPos(static_cast<int>(m_device->triggerPosition()));
    m_filling = false;
    // The device takes the slider's value as it finally stands.
    m_device->setTriggerPosition(m_triggerPosition->value());
}

void CScopeNormalPage::onTimePerDivSelected(int index) {
    if (m_filling || index < 0 || !m_device)
        return;
    // The index is stored, shown and turned into a sample mode before the device is reprogrammed.
    m_device->set(InstrumentPageDevice::TimePerDivIndex, index);
    InstrumentPageDevice::showTimePerDiv(index);
    m_device->updateSampleMode();
    m_device->reprogram();
}

void CScopeNormalPage::onSampleRateSelected(int index) {
    if (m_filling || index < 0 || !m_device)
        return;
    // Channel enables are rechecked before onTimebaseChanged and the reprogram.
    m_device->set(InstrumentPageDevice::SampleRateIndex, index);
    m_device->checkAllChannelEnable();
    onTimebaseChanged();
    m_device->reprogram();
}

void CScopeNormalPage::onTimeRateMode() {
    if (!m_device)
        return;
    // Any value other than 1 becomes 1.
    m_device->set(InstrumentPageDevice::TimeFrequencyMode,
                  m_device->get(InstrumentPageDevice::TimeFrequencyMode) == 1 ? 0 : 1);
    // Flag 0: a switch into rate mode shows the stored rate index rather than deriving it.
    ShowTimebaseControls(0);
    refreshCaptions();
    m_device->checkAllChannelEnable();
    onTimebaseChanged();
    m_device->reprogram();
}

void CScopeNormalPage::onMemorySelected(int index) {
    if (m_filling || index < 0 || !m_device)
        return;
    // The item text is mapped back to a memory number, because combo entries and memory numbers
    // need not line up.
    applyMemoryNumber(MemoryNumberOfText(m_memory->itemText(index)));
    m_device->reprogram();
}

void CScopeNormalPage::onMemorySpin(int delta) {
    // The list runs from the smallest depth down to the largest: the arrow up (delta +1) takes the
    // next larger depth, the arrow down the next smaller one.
    const int entry = m_memory->currentIndex() + delta;
    if (entry < 0 || entry >= m_memory->count() || !m_device)
        return;
    applyMemoryNumber(MemoryNumberOfText(m_memory->itemText(entry)));
    m_device->reprogram();
}

void CScopeNormalPage::onTriggerPositionReleased() {
    if (!m_device)
        return;
    m_device->setTriggerPosition(m_triggerPosition->value());
    InstrumentPageDevice::announceChange();
    m_device->reprogram();
}

void CScopeNormalPage::onInterpolation() {
    if (!m_device)
        return;
    // 0 becomes 1 and any other value 0.
    m_device->set(InstrumentPageDevice::Nyquist, m_device->get(InstrumentPageDevice::Nyquist) == 0 ? 1 : 0);
    refreshInterpolation();
    m_device->reprogram();
}

void CScopeNormalPage::onRunType() {
    if (!m_device)
        return;
    // The run type cycles 0, 1, 2, 0. Wrapping back to 0 also clears the automatic trigger.
    int runType = m_device->get(InstrumentPageDevice::RunType) + 1;
    if (runType > 2) {
        runType = 0;
        m_device->clearAutomaticTrigger();
    }
    m_device->set(InstrumentPageDevice::RunType, runType);
    refreshCaptions();
    refreshTriggerCount();
}

void CScopeNormalPage::onTriggerCountEdited() {
    if (!m_device)
        return;
    // A cancelled edit shows the device's count again.
    if (m_triggerCount->IsEditCancelled()) {
        refreshTriggerCount();
        return;
    }
    const QString typed = m_triggerCount->text();
    // On refusal the device keeps its count.
    if (!Check_INTStringValue_InRange(typed, TriggerCountMin, TriggerCountMax)) {
        corvanta::focusRefusedText(m_triggerCount);
        return;
    }
    const int count = leadingInt(typed);
    // Only the low 16 bits are compared, so counts equal modulo 65536 count as unchanged, and only
    // a change reprograms.
    const bool changed = static_cast<std::uint16_t>(count) !=
                         static_cast<std::uint16_t>(m_device->get(InstrumentPageDevice::TriggerCount));
    if (changed)
        m_device->set(InstrumentPageDevice::TriggerCount, count);
    refreshTriggerCount(); // the count as taken ("035" reads "35")
    if (changed)
        m_device->reprogram();
}

void CScopeNormalPage::onPersistence() {
    if (!m_device)
        return;
    // 2 wraps to 0.
    m_device->set(InstrumentPageDevice::PersistMode, (m_device->get(InstrumentPageDevice::PersistMode) + 1) % 3);
    refreshCaptions();
}

void CScopeNormalPage::onLineMode() {
    if (!m_device)
        return;
    m_device->set(InstrumentPageDevice::DrawLineMode, m_device->get(InstrumentPageDevice::DrawLineMode) == 0 ? 1 : 0);
    refreshCaptions();
}

void CScopeNormalPage::onTriggerSourceSelected(int index) {
    if (m_filling || index < 0 || !m_device)
        return;
    SetTriggerSource(index);
    m_device->reprogram();
}

void CScopeNormalPage::onTriggerSourceNext() {
    if (!m_device)
        return;
    // The selection wraps to 0: with 3 entries, index 2 moves to 0, as does no selection.
    int next = m_triggerSource->currentIndex() + 1;
    if (m_triggerSource->currentIndex() < 0 || next >= m_triggerSource->count())
        next = 0;
    SetTriggerSource(next);
    m_device->reprogram();
}

void CScopeNormalPage::onTriggerOut() {
    if (!m_device)
        return;
    // The checkbox is read as it stands after the click.
    m_device->set(InstrumentPageDevice::TriggerOutEnable, m_triggerOut->IsChecked() ? 1 : 0);
    refreshTriggerOutput();
    m_device->reprogram();
}

void CScopeNormalPage::onTriggerOutSignal(int index) {
    if (m_filling || index < 0 || !m_device)
        return;
    // The combo index is stored directly as the signal setting.
    m_device->set(InstrumentPageDevice::TriggerOutSignal, index);
    m_device->reprogram();
}

void CScopeNormalPage::onKeyFunction(int index) {
    if (m_filling || index < 0 || !m_device)
        return;
    m_device->set(InstrumentPageDevice::KeyFunction, index);
    m_device->reprogram();
}
