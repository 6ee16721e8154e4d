#include "controls/SCBMiniDockFrameWnd.h"

#include "controls/CaptionButtons.h"
#include "controls/SizingBarTitle.h"
#include "controls/SizingControlBar.h"

#include <QEvent>
#include <QVariant>

#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

using namespace corvanta::bars;

namespace {
// The number of KeepOpen scopes of a bar, kept on the bar itself, and how many more times the bar
// takes its activation back after the last one ended (see OnActivate).
constexpr const char* kKeepOpenProperty = "corvantaKeepOpen";
constexpr const char* kReactivatingProperty = "corvantaReactivating";
constexpr int kReactivations = 3;
// How long the activation must hold before the bar is a pop-up panel again.
constexpr int kSettleMs = 500;

CSizingControlBar* barHolding(QWidget* inside) {
    for (QWidget* w = inside; w != nullptr; w = w->parentWidget())
        if (auto* bar = qobject_cast<CSizingControlBar*>(w))
            return bar;
    return nullptr;
}
} // namespace

CSCBMiniDockFrameWnd::KeepOpen::KeepOpen(QWidget* inside) : m_bar(barHolding(inside)) {
    if (!m_bar)
        return;
    m_wasActive = m_bar->isWindow() && m_bar->isActiveWindow();
    m_bar->setProperty(kKeepOpenProperty, m_bar->property(kKeepOpenProperty).toInt() + 1);
}

CSCBMiniDockFrameWnd::KeepOpen::~KeepOpen() {
    if (!m_bar)
        return;
    const int left = std::max(m_bar->property(kKeepOpenProperty).toInt() - 1, 0);
    m_bar->setProperty(kKeepOpenProperty, left);
    // The bar may still count as active here: the activation changes the page's window caused
    // can be on their way yet.
    if (left == 0 && m_wasActive && m_bar->isWindow() && m_bar->isVisible()) {
        // The deactivation that the page's window caused may reach the program only now (a
        // procedure lets no window-system events through), and the window manager may hand the
        // focus on to the main window after it closed the page's window: neither closes the bar.
        m_bar->setProperty(kReactivatingProperty, kReactivations);
        m_bar->raise();
        m_bar->activateWindow();
        // Still active after a moment (nothing was on its way): a pop-up panel again.
        QTimer::singleShot(kSettleMs, m_bar, [bar = m_bar] {
            if (bar && bar->isActiveWindow())
                bar->setProperty(kReactivatingProperty, 0);
        });
    }
}

bool CSCBMiniDockFrameWnd::IsKeptOpen(const QWidget* bar) {
    return bar != nullptr &&
           (bar->property(kKeepOpenProperty).toInt() > 0 || bar->property(kReactivatingProperty).toInt() > 0);
}

CSCBMiniDockFrameWnd::CSCBMiniDockFrameWnd(CSizingControlBar* bar) : m_bar(bar) {}

CSCBMiniDockFrameWnd::~CSCBMiniDockFrameWnd() {
    if (m_bar)
        m_bar->removeEventFilter(this);
    m_captionButtons.reset();
}

bool CSCBMiniDockFrameWnd::Create(QWidget*, unsigned int) {
    if (!m_bar)
        return false;
    m_captionButtons = std::make_unique<CCaptionButtons>();
    // Installed after the caption buttons, this object sees the frame's events first: a click that
    // activates the frame reaches the buttons as active (see eventFilter).
    const bool attached = m_captionButtons->Attach(m_bar);
    m_bar->installEventFilter(this);
    if (attached) {
        m_captionButtons->SetButton(CCaptionButtons::CloseButton, 1, 1, false);
        m_captionButtons->SetButton(CCaptionButtons::PinButton, 1, 1, true);
        connect(m_captionButtons.get(), &CCaptionButtons::hitCapButton, this,
                [this](int index, int checked) { OnHitCapButton(static_cast<unsigned long long>(index), checked); });
    }
    m_dockable = true;
    m_captionButtons->SetButtonState(CCaptionButtons::PinButton, false);
    if (m_bar->m_title != nullptr)
        m_captionButtons->SetCaptionRect(m_bar->m_title->geometry());
    return true;
}

void CSCBMiniDockFrameWnd::Detach() {
    if (m_bar)
        m_bar->removeEventFilter(this);
    if (m_captionButtons)
        m_captionButtons->Attach(nullptr);
    m_bar = nullptr;
}

void CSCBMiniDockFrameWnd::SetPinned(bool pinned) {
    m_dockable = !pinned;
    if (!m_bar)
        return;
    m_bar->EnableDocking(pinned ? 0 : CBRS_ALIGN_ANY);
    if (m_captionButtons && m_captionButtons->button(CCaptionButtons::PinButton).checked != pinned)
        m_captionButtons->SetButtonState(CCaptionButtons::PinButton, pinned);
}

void CSCBMiniDockFrameWnd::closeFrame() {
    if (m_bar)
        m_bar->setVisible(false);
}

void CSCBMiniDockFrameWnd::OnActivate(bool active) {
    if (active && m_bar && m_bar->property(kReactivatingProperty).toInt() > 0) {
        // Back after the page's own window: once the activation has held a moment, the bar is a
        // pop-up panel again.
        QTimer::singleShot(kSettleMs, this, [this] {
            if (m_bar && m_bar->isActiveWindow())
                m_bar->setProperty(kReactivatingProperty, 0);
        });
    }
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        SetPinned(!m_dockable);
        return;
    }
    if (active || !m_bar || m_bar->isMinimized() || !m_dockable)
        return;
    // A message or wait window of the bar's own page is no turning elsewhere (KeepOpen).
    if (m_bar->property(kKeepOpenProperty).toInt() > 0)
        return;
    if (const int left = m_bar->property(kReactivatingProperty).toInt(); left > 0) {
        m_bar->setProperty(kReactivatingProperty, left - 1);
        m_bar->activateWindow();
        return;
    }
    // Unpinned, the frame is a pop-up panel: it goes away when the user turns elsewhere.
    closeFrame();
}

long CSCBMiniDockFrameWnd::OnHitCapButton(unsigned long long wParam, long long lParam) {
    if (!m_bar)
        return 0;
    if (wParam == CCaptionButtons::CloseButton) {
        if (m_bar->isMinimized())
            m_bar->showNormal();
        else
            closeFrame();
    } else if (wParam == CCaptionButtons::PinButton) {
        // Activated before and after, so that the click does not leave the frame inactive.
        m_bar->activateWindow();
        SetPinned(lParam != 0);
        m_bar->activateWindow();
    }
    return 0;
}

void CSCBMiniDockFrameWnd::OnNcLButtonDblClk() {
    if (!m_bar)
        return;
    if (m_dockable) {
        m_bar->setFloating(false); // docks the bar where it was; this frame goes with it
        return;
    }
    if (m_bar->isMinimized())
        m_bar->showNormal();
    else
        closeFrame();
}

void CSCBMiniDockFrameWnd::OnSize(int cx, int cy) {
    if (m_bar && m_bar->isVisible())
        m_bar->sizeFloat = QSize(cx, cy);
    if (m_captionButtons && m_bar && m_bar->m_title != nullptr)
        m_captionButtons->SetCaptionRect(m_bar->m_title->geometry());
}

QSize CSCBMiniDockFrameWnd::GetMinTrackSize() const {
    return m_bar ? m_bar->floatMinTrack : QSize(100, 100);
}

bool CSCBMiniDockFrameWnd::activateForCaptionButton(const QMouseEvent* mouse) {
    if (!m_captionButtons || mouse->button() != Qt::LeftButton)
        return false;
    const QPoint point = mouse->position().toPoint();
    bool onButton = false;
    for (int i = 0; i < CCaptionButtons::ButtonCount; ++i)
        onButton = onButton || m_captionButtons->GetButtonRect(i).contains(point);
    if (!onButton)
        return false;
    // A click activates the window it lands on before the window handles it; the window system
    // may tell of the activation only after the click, so the caption takes the click as active.
    if (!m_captionButtons->IsActive()) {
        m_captionButtons->SetActive(true);
        m_bar->activateWindow();
    }
    return true;
}

bool CSCBMiniDockFrameWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_bar)
        return false;
    switch (event->type()) {
    case QEvent::WindowActivate:
        OnActivate(true);
        return false;
    case QEvent::WindowDeactivate:
        OnActivate(false);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        activateForCaptionButton(static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (activateForCaptionButton(mouse))
            return false; // the caption button takes it as a press
        if (mouse->button() == Qt::LeftButton && m_bar->m_title != nullptr &&
            m_bar->m_title->geometry().contains(mouse->position().toPoint())) {
            OnNcLButtonDblClk();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
