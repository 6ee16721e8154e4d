#include "pages/CMSO_NORMAL.h"

#include "pages/MsoPageStrings.h"

#include "controls/FillGradientRect.h"
#include "controls/FlatButton.h"
#include "controls/SystemColors.h"
#include "device/Vemora_MApp.h"
#include "kit/PageCommand.h"
#include "messages/Messages.h"
#include "store/DeviceCodes.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QStyle>
#include <QTimer>

using namespace corvanta;

namespace {

// The layout (dialog 1001): frame 1039 at (11, 0) with the two buttons in it.
constexpr QPoint kFrameOrigin(11, 0);
constexpr QSize kFrameSize(460, 120);
constexpr QRect kRunStopRect(24, 40, 140, 40);
constexpr QRect kForceTriggerRect(180, 40, 140, 40);

} // namespace

CCMSO_NORMAL::CCMSO_NORMAL() {
    setObjectName(QStringLiteral("CCMSO_NORMAL"));
    setCaption(text(MsoPageStrings::IdsNormalCaption));

    m_frame = new QGroupBox(this);
    m_frame->setObjectName(QStringLiteral("Control%1").arg(IDC_DEVICE_FRAME));
    m_frame->setGeometry(QRect(kFrameOrigin, kFrameSize));

    m_runStop = new CFlatButton(m_frame);
    m_runStop->setObjectName(QStringLiteral("Control%1").arg(IDC_RUN_STOP));
    m_runStop->setGeometry(kRunStopRect);
    m_runStop->setAutoDefault(false);
    connect(m_runStop, &QPushButton::clicked, this, &CCMSO_NORMAL::OnRunStop);

    m_forceTrigger = new CFlatButton(m_frame);
    m_forceTrigger->setObjectName(QStringLiteral("Control%1").arg(IDC_FORCE_TRIGGER));
    m_forceTrigger->setGeometry(kForceTriggerRect);
    m_forceTrigger->setAutoDefault(false);
    connect(m_forceTrigger, &QPushButton::clicked, this, &CCMSO_NORMAL::OnForceTrigger);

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
}

void CCMSO_NORMAL::SetThisDeviceApp(CVemora_MApp* device) {
    m_device = device;
    // The texts now come from the device's own bundle.
    setCaption(text(MsoPageStrings::IdsNormalCaption));
    m_forceTrigger->setText(text(MsoPageStrings::IdsForceTrigger));
}

MessageTarget CCMSO_NORMAL::target() const {
    return MessageTarget(static_cast<const QObject*>(this));
}

QString CCMSO_NORMAL::text(unsigned int id) const {
    return MsoPageStrings::text(m_device ? m_device->GetSharedMemCtrl() : nullptr, id);
}

bool CCMSO_NORMAL::OnInitDialog() {
    PropertyPage::OnInitDialog();
    m_forceTrigger->setText(text(MsoPageStrings::IdsForceTrigger));
    UpdateAllControls(1);
    m_statusTimer->start();
    m_workStatusTimer->start();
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
        if (m_device)
            m_device->Stop_Thread_Device(1);
        break;
    case WMU_LEVEL_CURSOR_MOVED:
    case WMU_OFFSET_CURSOR_MOVED:
        // A cursor dragged in a view changed a level the instrument is programmed with.
        if (m_device && m_device->ReConfigEvent())
            m_device->ReConfigEvent()->set();
        break;
    case WMU_PAGE_REFRESH:
        UpdateAllControls(0);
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
    if (!m_device || m_inRunStop)
        return;
    m_inRunStop = true;
    if (m_device->GetThisDeviceRunStatus()) {
        setRunStopCaption(MsoPageStrings::IdsRunStopping);
        m_device->Stop_Thread_Device(1);
        setRunStopCaption(MsoPageStrings::IdsRunStopped);
    } else {
        setRunStopCaption(MsoPageStrings::IdsRunStarting);
        m_device->Run_Thread_Device(); // a failed start is put right by the status timer
        setRunStopCaption(MsoPageStrings::IdsRunRunning);
    }
    m_inRunStop = false;
}

void CCMSO_NORMAL::OnForceTrigger() {
    if (m_device && m_device->GetThisDeviceRunStatus())
        m_device->Set_Force_Trigger(1);
}

void CCMSO_NORMAL::OnStatusTimer() {
    if (!m_device || m_inRunStop)
        return;
    switch (m_device->GetThisDeviceConnectStatus()) {
    case CONNECT_STATUS_CONNECTED:
        m_runStop->setText(
            text(m_device->GetThisDeviceRunStatus() ? MsoPageStrings::IdsRunRunning : MsoPageStrings::IdsRunStopped));
        m_runStop->setEnabled(true);
        break;
    case CONNECT_STATUS_SUSPEND:
        m_runStop->setText(text(MsoPageStrings::IdsRunSuspended));
        m_runStop->setEnabled(false);
        break;
    case CONNECT_STATUS_POWER_NO_GOOD:
    case CONNECT_STATUS_NOT_FOUND:
    case CONNECT_STATUS_INACTIVE:
    case CONNECT_STATUS_DISCONNECT:
        m_runStop->setText(text(MsoPageStrings::IdsRunNoDevice));
        m_runStop->setEnabled(false);
        break;
    default: // -3 and anything unknown leave the button as it is
        break;
    }
}

void CCMSO_NORMAL::OnWorkStatusTimer() {
    if (m_device)
        m_device->CheckNotifyKivaroWorkStatusPipe();
}

// ---- Layout --------------------------------------------------------------------------------------

QSize CCMSO_NORMAL::GetPageSize() const {
    const QRect frame = m_frame->geometry();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {frame.x() + frame.width() + scrollBar, frame.y() + frame.height() + scrollBar};
}

QSize CCMSO_NORMAL::templateSize() const {
    return GetPageSize();
}

void CCMSO_NORMAL::UpdateAllControls(int) {
    OnStatusTimer();
    m_forceTrigger->setText(text(MsoPageStrings::IdsForceTrigger));
}

void CCMSO_NORMAL::SetDeviceFrameText(const QString& caption) {
    m_frame->setTitle(caption);
    m_frame->update();
}

QString CCMSO_NORMAL::GetDeviceFrameText() const {
    return m_frame->title();
}

QWidget* CCMSO_NORMAL::GetDlgItem(int id) const {
    switch (id) {
    case IDC_RUN_STOP:
        return m_runStop;
    case IDC_FORCE_TRIGGER:
        return m_forceTrigger;
    case IDC_DEVICE_FRAME:
        return m_frame;
    default:
        return nullptr;
    }
}

void CCMSO_NORMAL::paintEvent(QPaintEvent*) {
    // The device pages' background: a vertical gradient from the light to the dark edge colour.
    QPainter dc(this);
    FillGradientRect(&dc, rect(), systemColor(SystemColor::ButtonHighlight), systemColor(SystemColor::ButtonShadow),
                     true);
}
