// The analysis bar itself: creation, the controls and their layout, the bottom strip with its
// grip and scroll bars, page switching, messages and the paint of the client area. The spectrum
// page is in AnalysisBarSpectrum.cpp, the measurement page in AnalysisBarMeasure.cpp.
#include "shell/AnalysisBar.h"

#include "controls/FlatButton.h"
#include "controls/SystemColors.h"
#include "display/ScrollCode.h"
#include "display/analysis/SpectrumWindow.h"
#include "messages/Messages.h"
#include "shell/AnalysisHost.h"
#include "shell/AnalysisTabCtrl.h"
#include "shell/ShellUi.h"
#include "shell/SingleCheckTreeCtrl.h"
#include "text/ColorRefQt.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QChildEvent>
#include <QStyle>

#include <algorithm>
#include <array>

using namespace corvanta;
using namespace corvanta::bars;
using corvanta::shell::loadText;

// The bar's client area: paints the pages and the grip, follows the pointer for the crosshair and
// the grip drag, and lays the controls out when it changes size.
class CAnalysisBar::Client : public QWidget {
public:
    // Mouse tracking delivers moves with no button held, which the crosshair and the grip's cursor
    // need.
    explicit Client(CAnalysisBar* bar, QWidget* parent) : QWidget(parent), m_bar(bar) {
        setMouseTracking(true);
        // paintClient fills the whole update area with the menu-bar colour before drawing, so Qt
        // does not have to erase the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // The painter and the damaged rectangle go to the bar, which does all of the drawing.
    void paintEvent(QPaintEvent* event) override {
        QPainter dc(this);
        m_bar->paintClient(dc, event->rect());
    }
    // A new client size changes the plot rectangle and the bottom row, and layoutControls
    // recreates the bitmap if the plot size differs.
    void resizeEvent(QResizeEvent*) override { m_bar->layoutControls(); }
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        // A left press on the grip starts the drag. Any other press gives the client the focus and
        // is accepted only inside the spectrum plot.
        if (event->button() == Qt::LeftButton && m_bar->gripRect().contains(p)) {
            m_bar->m_gripDrag = true;
            // The grab keeps moves and the release coming here even when the pointer leaves the
            // client during the drag.
            grabMouse();
            event->accept();
            return;
        }
        setFocus();
        // Inside the spectrum plot a click does nothing; elsewhere it is the bar's.
        event->setAccepted(m_bar->page() == SpectrumPage && m_bar->m_plotRect.contains(p));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        // During a drag, moves only resize the strip; the crosshair and the cursor shape are left
        // as they are.
        if (m_bar->m_gripDrag) {
            m_bar->DragGripTo(p.x());
            return;
        }
        // The resize cursor marks the grip whenever the pointer is over it.
        setCursor(m_bar->gripRect().contains(p) ? Qt::SizeHorCursor : Qt::ArrowCursor);
        m_bar->OnPointerMove(p);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only the left button ends a drag, so releasing another button leaves the drag and the
        // grab running.
        if (m_bar->m_gripDrag && event->button() == Qt::LeftButton) {
            m_bar->m_gripDrag = false;
            releaseMouse();
        }
    }
    // Leaving the client ends the crosshair.
    void leaveEvent(QEvent*) override { m_bar->OnPointerLeave(); }
    // A pointer that moves from the page straight onto a control brings the client no move and no
    // leave of its own; the control's enter ends the crosshair instead.
    void childEvent(QChildEvent* event) override {
        // Each widget child gets this filter as it is added, so the buttons, combos, bars and tabs
        // all report their enter events.
        if (event->added() && event->child()->isWidgetType())
            event->child()->installEventFilter(this);
        QWidget::childEvent(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter)
            m_bar->OnPointerLeave();
        // The filter never consumes anything, so the control still receives its own enter.
        return QWidget::eventFilter(watched, event);
    }

private:
    CAnalysisBar* m_bar;
};

// The client is a child of the sizing bar's client area. The timer is only configured here;
// OnCreate starts it.
CAnalysisBar::CAnalysisBar(AnalysisHost* host, QWidget* parent) : CSizingControlBar(parent), m_host(host) {
    m_client = new Client(this, clientArea());
    m_refreshTimer.setInterval(RefreshPeriodMs);
    // A tick only sets the refresh flag. The measurement page repaints at the next
    // WMU_ANALYSIS_REFRESH that finds the flag set.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { OnRefreshTimer(); });
}

CAnalysisBar::~CAnalysisBar() {
    // The timer is stopped first so a tick cannot reach a bar that is being destroyed.
    m_refreshTimer.stop();
}

QWidget* CAnalysisBar::client() const {
    return m_client;
}

void CAnalysisBar::ShowOrCreate(QMainWindow* frame) {
    // When the bar already exists, the command toggles it. A hidden floating bar is first brought
    // back on screen, and setVisible(isHidden()) shows a hidden bar and hides a shown one.
    if (IsWindow()) {
        if (isHidden() && IsFloating())
            EnsureFloatingOnScreen();
        setVisible(isHidden());
        RecalcLayout();
        return;
    }
    // Without a frame, or when Create fails, nothing is docked and the command does nothing more.
    if (!frame || !Create(loadText(IdsTitle), frame, QSize(180, 180), true, true, BarId,
                          WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM | CBRS_BORDER_BOTTOM))
        return;
    EnableDocking(CBRS_ALIGN_ANY);
    DockAt(AFX_IDW_DOCKBAR_BOTTOM);
    setFocus();
}

int CAnalysisBar::OnCreate() {
    if (CSizingControlBar::OnCreate() == -1)
        return -1;
    // The client gets its size before the controls are made. The resize this causes reaches
    // layoutControls while m_tabs is still null, so that call returns at once.
    m_client->setGeometry(clientArea()->contentsRect());
    createMeasurementControls();
    createSpectrumControls();

    // Both scroll bars start with an empty range, disabled and hidden. Their object names carry
    // the bar ids.
    m_hBar = new QScrollBar(Qt::Horizontal, m_client);
    m_hBar->setObjectName(QString::number(HorizontalBarId));
    m_vBar = new QScrollBar(Qt::Vertical, m_client);
    m_vBar->setObjectName(QString::number(VerticalBarId));
    for (QScrollBar* bar : {m_hBar, m_vBar}) {
        bar->setRange(0, 0);
        bar->setEnabled(false);
        bar->hide();
    }
    // The slider has moved for the action already; the handlers decide where it ends.
    const auto code = [](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return SB_LINEUP;
        case QAbstractSlider::SliderSingleStepAdd:
            return SB_LINEDOWN;
        case QAbstractSlider::SliderPageStepSub:
            return SB_PAGEUP;
        case QAbstractSlider::SliderPageStepAdd:
            return SB_PAGEDOWN;
        case QAbstractSlider::SliderMove:
            return SB_THUMBTRACK;
        default:
            return SB_ENDSCROLL;
        }
    };
    // sliderPosition is read after Qt has applied the action, so the thumb passed is where the
    // action moved it.
    connect(m_hBar, &QAbstractSlider::actionTriggered, this,
            [this, code](int action) { OnHScroll(code(action), m_hBar->sliderPosition()); });
    connect(m_vBar, &QAbstractSlider::actionTriggered, this,
            [this, code](int action) { OnVScroll(code(action), m_vBar->sliderPosition()); });

    // currentChanged is connected only after the initial selection, so setting the measurement tab
    // here does not run SelectPage.
    m_tabs = new CAnalysisTabCtrl(m_client);
    m_tabs->addTab(loadText(IdsMeasurementsTab));
    m_tabs->addTab(loadText(IdsSpectrumTab));
    m_tabs->setCurrentIndex(MeasurementPage);
    m_stripWidth = MinStripWidth;
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { SelectPage(index); });

    recreatePlotBitmap();
    // The flag is cleared before the timer starts, so no measurement repaint happens through a
    // refresh until the first tick.
    m_refreshFlag = false;
    m_refreshTimer.start();
    m_client->show();
    // This is the first layout that does anything, now that the tabs exist.
    layoutControls();
    return 0;
}

void CAnalysisBar::createSpectrumControls() {
    const QFontMetrics metrics(m_client->font());
    // Each button is sized from its caption plus 10 pixels each way; a 60-pixel caption at a
    // 13-pixel font gives 70 x 23. NoFocus means a click leaves the focus where it was.
    const auto sized = [&metrics](QPushButton* button) {
        const QString caption = button->text();
        button->setFixedSize(metrics.horizontalAdvance(caption) + 10, metrics.height() + 10);
        button->setFocusPolicy(Qt::NoFocus);
    };
    m_chooserButton = new CFlatButton(loadText(IdsChannels), m_client);
    m_chooserButton->setObjectName(QString::number(ChooserButtonId));
    sized(m_chooserButton);
    // Sized for the longer of its two captions, so the row does not move when it toggles.
    m_zoomAxisButton = new CFlatButton(loadText(IdsFrequencyAxis), m_client);
    m_zoomAxisButton->setObjectName(QString::number(ZoomAxisId));
    const int axisWidth = std::max(metrics.horizontalAdvance(loadText(IdsFrequencyAxis)),
                                   metrics.horizontalAdvance(loadText(IdsValueAxis))) +
                          10;
    m_zoomAxisButton->setFixedSize(axisWidth, metrics.height() + 10);
    m_zoomAxisButton->setFocusPolicy(Qt::NoFocus);
    // The button was sized with the frequency-axis caption but starts showing the value-axis
    // caption.
    m_zoomAxisButton->setText(loadText(IdsValueAxis));
    m_zoomInButton = new QPushButton(loadText(IdsZoomIn), m_client);
    m_zoomInButton->setObjectName(QString::number(ZoomInId));
    sized(m_zoomInButton);
    m_zoomOutButton = new QPushButton(loadText(IdsZoomOut), m_client);
    m_zoomOutButton->setObjectName(QString::number(ZoomOutId));
    sized(m_zoomOutButton);

    // The combos are editable but use NoInsert, so typed text is never added as an entry. They
    // hold at most 32 characters and start on their first entry.
    const auto combo = [this, &metrics](int id, int width, const auto& entries) {
        auto* box = new QComboBox(m_client);
        box->setObjectName(QString::number(id));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->lineEdit()->setMaxLength(32);
        box->setMaxVisibleItems(10);
        for (const char* entry : entries)
            box->addItem(QString::fromLatin1(entry));
        box->setCurrentIndex(0);
        box->setFixedSize(width, metrics.height() + 10);
        return box;
    };
    // The window combo gets no handler here; only the unit combo reports its changes.
    m_windowCombo = combo(WindowComboId, 150, SpectrumWindowNames());
    const std::array<const char*, SpectrumUnitCount> units = {SpectrumUnitName(UnitRms), SpectrumUnitName(UnitDbvRms),
                                                              SpectrumUnitName(UnitVpp)};
    m_unitCombo = combo(UnitComboId, 100, units);
    // A new window takes effect at the next computation; a new unit resets the value bar.
    connect(m_unitCombo, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(); });

    connect(m_chooserButton, &QPushButton::clicked, this, [this] { OpenChannelChooser(); });
    connect(m_zoomAxisButton, &QPushButton::clicked, this, [this] { OnZoomAxisToggle(); });
    connect(m_zoomInButton, &QPushButton::clicked, this, [this] { OnZoomIn(); });
    connect(m_zoomOutButton, &QPushButton::clicked, this, [this] { OnZoomOut(); });
    // Every button and combo is the font height plus 10 tall, so the chooser's height serves as
    // the row height. It is also the plot's top edge.
    m_buttonRowHeight = m_chooserButton->height();
    updateZoomButtons();
    // The bar starts on the measurement page, so the spectrum controls start hidden.
    setSpectrumControlsVisible(false);
}

void CAnalysisBar::setSpectrumControlsVisible(bool show) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_chooserButton, m_zoomAxisButton, m_zoomInButton,
                                                      m_zoomOutButton, m_windowCombo, m_unitCombo})
        if (w)
            w->setVisible(show);
}

void CAnalysisBar::OnSize(int cx, int cy) {
    CSizingControlBar::OnSize(cx, cy);
    if (m_client)
        m_client->setGeometry(clientArea()->contentsRect());
}

void CAnalysisBar::layoutControls() {
    // Nothing is laid out until the tab strip exists.
    if (!m_tabs)
        return;
    const int w = m_client->width();
    const int h = m_client->height();
    // The scroll-bar extent serves both as the height of the bottom row and as the width of the
    // vertical bar.
    const int hs = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int vs = hs;
    const int row = m_buttonRowHeight;

    // Example: a 600 x 300 client with a 16-pixel extent and a 23-pixel row gives a plot of (0,
    // 23, 584, 261). Each side is kept at least 1.
    const QRect plot(0, row, std::max(w - vs, 1), std::max(h - hs - row, 1));
    // The bitmap is recreated only when the plot size changes. m_plotRect is assigned first so the
    // new bitmap takes that size.
    if (plot.size() != m_plotRect.size()) {
        m_plotRect = plot;
        recreatePlotBitmap();
    }
    m_plotRect = plot;
    // Keeps the strip no wider than the client minus the grip, but never below 120. With a client
    // 400 wide, a 500-pixel strip becomes 392; with a client 100 wide it stays 120.
    m_stripWidth = std::max(std::min(m_stripWidth, w - GripWidth), MinStripWidth);

    // The spectrum controls are lined up left to right along the top, only on the spectrum page.
    if (page() == SpectrumPage) {
        int x = 0;
        for (QWidget* c : std::initializer_list<QWidget*>{m_chooserButton, m_zoomAxisButton, m_zoomInButton,
                                                          m_zoomOutButton, m_windowCombo, m_unitCombo}) {
            c->move(x, 0);
            x += c->width();
        }
    }
    // Bottom row, left to right: the tabs across the strip width, the grip (painted, not a
    // widget), then the horizontal bar filling the rest.
    m_tabs->SetStripWidth(m_stripWidth);
    m_tabs->setGeometry(0, h - hs, m_stripWidth, hs);
    m_hBar->setGeometry(m_stripWidth + GripWidth, h - hs, std::max(w - m_stripWidth - GripWidth, 1), hs);
    m_vBar->setGeometry(w - vs, row, vs, std::max(h - hs - row, 1));
    // On the measurement page the page area is everything above the bottom row, including the
    // button row.
    m_pageArea = page() == SpectrumPage ? m_plotRect : QRect(0, 0, w, std::max(h - hs, 1));
    // The next paint repaints the tab strip and redraws the bitmap from every device.
    m_stripRepaint = true;
    m_plotDirty = true;
    m_client->update();
}

QRect CAnalysisBar::gripRect() const {
    // No grip exists until both the client and the tabs do; the empty rectangle makes paintGrip
    // and the hit tests do nothing.
    if (!m_client || !m_tabs)
        return {};
    const int hs = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QRect(m_stripWidth, m_client->height() - hs, GripWidth, hs);
}

void CAnalysisBar::DragGripTo(int x) {
    // The same clamp as in layoutControls: x = 50 gives 120, and x = 395 in a 400-pixel client
    // gives 392.
    const int width = std::max(std::min(x, m_client->width() - GripWidth), MinStripWidth);
    if (width == m_stripWidth)
        return;
    m_stripWidth = width;
    const int h = m_client->height();
    const int hs = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Only the bottom row moves and is repainted; the rest of the layout is not redone.
    m_tabs->SetStripWidth(m_stripWidth);
    m_tabs->setGeometry(0, h - hs, m_stripWidth, hs);
    m_hBar->setGeometry(m_stripWidth + GripWidth, h - hs, std::max(m_client->width() - m_stripWidth - GripWidth, 1),
                        hs);
    m_stripRepaint = true;
    m_client->update(QRect(0, h - hs, m_client->width(), hs));
}

int CAnalysisBar::page() const {
    // Before the tabs exist, the measurement page counts as current.
    return m_tabs ? m_tabs->currentIndex() : MeasurementPage;
}

void CAnalysisBar::SelectPage(int index) {
    if (!m_tabs)
        return;
    // A different index only switches the tab. currentChanged brings the call back here with
    // matching indices, so the rest runs once per switch.
    if (m_tabs->currentIndex() != index) {
        m_tabs->setCurrentIndex(index); // comes back here through currentChanged
        return;
    }
    // Both pages start without the vertical bar, with a reset value range and no crosshair.
    // m_rescale asks the spectrum page to rescale.
    m_vBar->hide();
    m_valueRange = SpectrumValueRange{};
    m_crosshair = false;
    if (index == SpectrumPage) {
        ShowMeasurementButtons(false);
        setSpectrumControlsVisible(true);
    } else {
        setSpectrumControlsVisible(false);
        ShowMeasurementButtons(true);
    }
    m_rescale = true;
    layoutControls();
}

// ---- Messages ----------------------------------------------------------------------------------

qlonglong CAnalysisBar::windowMessage(uint message, qulonglong wParam, qlonglong) {
    // Other messages are ignored; the return value is always 0.
    switch (message) {
    case WMU_ANALYSIS_REFRESH:
        // A wParam with every bit set arrives as -1, the repaint-everything case.
        OnAnalysisRefresh(static_cast<std::int64_t>(wParam));
        break;
    case WMU_SIGNAL_NAMES_CHANGED:
        OnSignalNamesChanged();
        break;
    default:
        break;
    }
    return 0;
}

void CAnalysisBar::OnAnalysisRefresh(std::int64_t device) {
    // Refreshes that arrive before the bar exists, or while its client is missing, are dropped.
    if (!m_client || !IsWindow())
        return;
    if (device == -1) {
        // The bitmap is marked for a full redraw from every device, so the spectrum page repaints
        // entirely.
        m_plotDirty = true;
        if (page() == SpectrumPage) {
            m_stripRepaint = true;
            m_client->update();
            return;
        }
        // The measurement page shows no device of its own, only the entries, and an entry's
        // button repaints itself when what it shows changes (a result of a removed device).
        // Opening a file changes none of it: no repaint of the whole bar.
        LayoutMeasurements();
        return;
    }
    if (page() == SpectrumPage) {
        // Device numbers outside the host's range are ignored. Only the plot is repainted, and
        // only when a spectrum was drawn.
        if (device >= 0 && device < m_host->deviceCount() && DrawDeviceSpectra(static_cast<int>(device)))
            m_client->update(m_plotRect);
        return;
    }
    // The measurement page: at most one repaint per timer period.
    if (m_refreshFlag) {
        // Clearing the flag makes further refreshes in the same period skip the repaint until the
        // next tick sets it again.
        m_refreshFlag = false;
        m_client->update(m_pageArea);
    }
}

// ---- Paint -------------------------------------------------------------------------------------

void CAnalysisBar::paintClient(QPainter& dc, const QRect& area) {
    // The damaged area is filled first, as promised by WA_OpaquePaintEvent. m_pagePaints is what
    // paintCount reports.
    dc.fillRect(area, toQColor(systemColor(SystemColor::MenuBar)));
    ++m_pagePaints;
    if (page() == SpectrumPage)
        paintSpectrumPage(dc);
    else
        LayoutMeasurements();
    paintGrip(dc);
    // The tab strip is repainted once after each layout or grip drag, not on every paint.
    if (m_stripRepaint) {
        m_stripRepaint = false;
        m_tabs->update();
    }
}

void CAnalysisBar::paintGrip(QPainter& dc) {
    const QRect grip = gripRect();
    // Nothing is drawn before the client and the tabs exist.
    if (grip.isEmpty())
        return;
    dc.fillRect(grip, toQColor(GripColour));
    const QColor light = toQColor(systemColor(SystemColor::ButtonHighlight));
    const QColor dark = toQColor(systemColor(SystemColor::ButtonShadow));
    // Raised edges left and right, a flat raised border top and bottom.
    dc.setPen(light);
    dc.drawLine(grip.topLeft(), grip.bottomLeft());
    dc.drawLine(grip.topLeft(), grip.topRight());
    dc.setPen(dark);
    dc.drawLine(grip.topRight(), grip.bottomRight());
    dc.drawLine(grip.bottomLeft(), grip.bottomRight());
}
