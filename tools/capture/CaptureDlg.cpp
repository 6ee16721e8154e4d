/*
 * Runs the capture window in two states kept in m_selecting: the normal page of instructions and
 * buttons, and selection mode, where the window is frameless, full screen and paints m_snapshot
 * instead. OnStart enters selection mode with the picture already held or, when the check box is
 * ticked, after hiding the window and grabbing a new one once m_repaintDelayMs has passed. While
 * selecting, a left press grabs the mouse and sets m_startPoint, moves update m_endPoint and
 * repaint the outline, and the release passes both points to CopySelectionToClipboard before
 * LeaveSelectionMode brings the page back. Outside selection mode the paint and mouse handlers
 * defer to QDialog.
 */
#include "CaptureDlg.h"

#include "AboutDlg.h"
#include "controls/FlatButton.h"
#include "resources/Resources.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// The icon is built into the tool's library; a static library brings it in by hand.
static void initSnaptorResources() {
    // Q_INIT_RESOURCE has to be used outside any namespace, so it sits in this file-scope function
    // that the constructor calls before loading the icon path.
    Q_INIT_RESOURCE(snaptor);
}

namespace {

namespace ids {
// String ids passed to loadString; several are also used as object names, so a widget can be found
// by the id of its text.
constexpr unsigned AboutItem = 101;
constexpr unsigned Caption = 102;
constexpr unsigned Start = 1;
constexpr unsigned Leave = 2;
constexpr unsigned Steps[] = {1000, 1001, 1002, 1003};
constexpr unsigned NewPicture = 1005;
constexpr unsigned NewPictureNote = 1006;
constexpr unsigned AboutCaption = 100;
constexpr unsigned AboutText = 1100;
constexpr unsigned AboutButton = 1101;
constexpr unsigned NoScreenGrab = 1200;
} // namespace ids

QString text(unsigned id) {
    return QString::fromStdString(corvanta::resources::loadString(id));
}

QLabel* instruction(unsigned id, QWidget* parent) {
    auto* label = new QLabel(text(id), parent);
    // A label's object name is its string id, e.g. "1000" for the first step.
    label->setObjectName(QString::number(id));
    label->setWordWrap(true);
    return label;
}

} // namespace

CCaptureDlg::CCaptureDlg(QWidget* parent) : QDialog(parent) {
    initSnaptorResources();
    setObjectName(QString::number(TemplateId));
    setWindowTitle(text(ids::Caption));
    setWindowIcon(QIcon(QStringLiteral(":/snaptor/128.png")));

    // Everything of the normal window sits on one page, hidden while the picture covers the screen.
    m_content = new QWidget(this);
    m_start = new CFlatButton(text(ids::Start), m_content);
    // Names "1" and "2" equal the values of ids::Start and ids::Leave, keeping the same id-based
    // naming as the labels.
    m_start->setObjectName(QStringLiteral("1"));
    m_start->setDefault(true);
    m_leave = new CFlatButton(text(ids::Leave), m_content);
    m_leave->setObjectName(QStringLiteral("2"));
    for (CFlatButton* button : {m_start, m_leave})
        button->setMinimumSize(96, 30);
    m_newPicture = new QCheckBox(text(ids::NewPicture), m_content);
    m_newPicture->setObjectName(QString::number(ids::NewPicture));
    connect(m_start, &QPushButton::clicked, this, &CCaptureDlg::OnStart);
    connect(m_leave, &QPushButton::clicked, this, &CCaptureDlg::OnLeave);

    auto* steps = new QVBoxLayout;
    for (unsigned id : ids::Steps)
        steps->addWidget(instruction(id, m_content));
    steps->addWidget(instruction(ids::NewPictureNote, m_content));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_leave);
    buttons->addSpacing(6);
    buttons->addWidget(m_newPicture);
    buttons->addStretch(1);
    auto* content = new QGridLayout(m_content);
    content->setContentsMargins(12, 10, 12, 10);
    content->setHorizontalSpacing(16);
    content->addLayout(steps, 0, 0);
    content->addLayout(buttons, 0, 1);
    content->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    setMinimumWidth(640);

    // Called last because it sets the check box and takes the first picture, so every member it
    // touches must already exist.
    OnInitDialog();
}

CCaptureDlg::~CCaptureDlg() = default;

void CCaptureDlg::OnInitDialog() {
    m_newPicture->setChecked(false);
    m_selecting = false;
    m_dragging = false;
    // OnInitDialog is public and resets the window to unticked and not selecting; a failed first
    // grab is reported through a zero timer so the warning shows once the event loop runs, not
    // inside the constructor.
    m_startPoint = m_endPoint = QPoint();
    // The picture the tool works with unless the user asks for a new one.
    if (!m_snapshot.Capture())
        QTimer::singleShot(0, this, &CCaptureDlg::ReportNoScreenGrab);
}

void CCaptureDlg::ReportNoScreenGrab() {
    QMessageBox::warning(this, windowTitle(), text(ids::NoScreenGrab));
}

void CCaptureDlg::OnStart() {
    // Unticked, the picture already held is reused and taken again only when it is empty.
    if (!m_newPicture->isChecked()) {
        if (m_snapshot.isEmpty() && !m_snapshot.Capture()) {
            ReportNoScreenGrab();
            return;
        }
        EnterSelectionMode();
        return;
    }
    // The new picture must not show this window: hide it and give the desktop a moment to paint
    // what it covered.
    hide();
    // The window is still hidden when this runs, so a failed grab shows it again before warning.
    QTimer::singleShot(m_repaintDelayMs, this, [this] {
        m_snapshot = CScreenSnapshot();
        const bool taken = m_snapshot.Capture();
        if (!taken) {
            show();
            ReportNoScreenGrab();
            return;
        }
        EnterSelectionMode();
    });
}

void CCaptureDlg::EnterSelectionMode() {
    // Saved before the flags change, because LeaveSelectionMode restores it after showNormal.
    m_normalGeometry = geometry();
    m_selecting = true;
    m_dragging = false;
    m_start->setEnabled(false);
    m_leave->setEnabled(false);
    m_content->hide();
    setCursor(Qt::CrossCursor);
    // The picture covers the whole screen, from its top-left corner, without a frame.
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // With no primary screen the geometry is left alone and showFullScreen sizes the window.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->geometry());
    showFullScreen();
    raise();
    activateWindow();
    update();
    Q_EMIT selectionModeChanged(true);
}

void CCaptureDlg::LeaveSelectionMode() {
    m_startPoint = m_endPoint = QPoint();
    m_dragging = false;
    m_selecting = false;
    unsetCursor();
    // Changing window flags hides a shown widget in Qt, so showNormal has to follow them to bring
    // it back.
    setWindowFlag(Qt::FramelessWindowHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    showNormal();
    // Still invalid only if selection mode was never entered.
    if (m_normalGeometry.isValid())
        setGeometry(m_normalGeometry);
    m_content->show();
    m_start->setEnabled(true);
    m_leave->setEnabled(true);
    raise();
    activateWindow();
    update();
    Q_EMIT selectionModeChanged(false);
}

void CCaptureDlg::paintEvent(QPaintEvent* event) {
    if (!m_selecting) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter dc(this);
    m_snapshot.Paint(dc, rect(), rect());
    if (m_dragging)
        DrawRubberBand(dc);
}

void CCaptureDlg::DrawRubberBand(QPainter& dc) const {
    // An inverted outline shows on any picture.
    dc.save();
    // NotDestination inverts each pixel under the pen, so the pen colour does not matter; the
    // picture is repainted first on each paint, so the outline never cancels itself.
    dc.setCompositionMode(QPainter::RasterOp_NotDestination);
    dc.setPen(QPen(Qt::black, 1));
    dc.setBrush(Qt::NoBrush);
    // Five points close the outline at the start: start (10,10) and end (50,30) give
    // (10,10),(50,10),(50,30),(10,30),(10,10), in either drag direction.
    const QPoint corners[] = {m_startPoint, QPoint(m_endPoint.x(), m_startPoint.y()), m_endPoint,
                              QPoint(m_startPoint.x(), m_endPoint.y()), m_startPoint};
    dc.drawPolyline(corners, 5);
    dc.restore();
}

void CCaptureDlg::mousePressEvent(QMouseEvent* event) {
    if (!m_selecting) {
        QDialog::mousePressEvent(event);
        return;
    }
    // contextMenuEvent returns while selecting, so this press is the only effect of a right click
    // here.
    if (event->button() == Qt::RightButton) {
        CancelSelection();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Keeps move and release events coming to this window even if the pointer leaves it;
    // EndSelection and CancelSelection both release it.
    grabMouse();
    m_startPoint = m_endPoint = event->position().toPoint();
    m_dragging = true;
    update();
}

void CCaptureDlg::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selecting || !m_dragging) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    m_endPoint = event->position().toPoint();
    update();
}

void CCaptureDlg::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no recorded press, or of another button, goes to QDialog, so it never copies.
    if (!m_selecting || !m_dragging || event->button() != Qt::LeftButton) {
        QDialog::mouseReleaseEvent(event);
        return;
    }
    EndSelection(event->position().toPoint());
}

void CCaptureDlg::EndSelection(const QPoint& end) {
    m_endPoint = end;
    // A click without movement passes two equal points.
    CopySelectionToClipboard(m_snapshot, SelectionRect(m_startPoint, m_endPoint));
    releaseMouse();
    LeaveSelectionMode();
}

void CCaptureDlg::CancelSelection() {
    // Only a started drag holds the mouse grab.
    if (m_dragging)
        releaseMouse();
    LeaveSelectionMode();
}

void CCaptureDlg::contextMenuEvent(QContextMenuEvent* event) {
    // A right click while selecting cancels (handled as a press); otherwise it opens the
    // window's menu with the About item.
    if (m_selecting)
        return;
    QMenu menu(this);
    QAction* about = menu.addAction(text(ids::AboutItem));
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(AboutCommand); });
    menu.exec(event->globalPos());
}

void CCaptureDlg::OnSysCommand(int command) {
    // The low four bits are ignored: 16 and 17 open the box, 32 does not.
    if ((command & 0xFFF0) != AboutCommand)
        return;
    CAboutDlg about(text(ids::AboutCaption), text(ids::AboutText), text(ids::AboutButton), windowIcon(), this);
    about.exec();
}

void CCaptureDlg::OnLeave() {
    // reject() emits QDialog::finished, which ends the loop in RunWindow.
    m_snapshot = CScreenSnapshot();
    reject();
}
