#include "controls/SCBMiniDockFrameWnd.h"

#include "controls/CaptionButtons.h"
#include "controls/SizingBarTitle.h"
#include "controls/SizingControlBar.h"

#include <QEvent>
#include <QMouseEvent>

using namespace corvanta::bars;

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
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        SetPinned(!m_dockable);
        return;
    }
    // Unpinned, the frame is a pop-up panel: it goes away when the user turns elsewhere.
    if (!active && m_bar && !m_bar->isMinimized() && m_dockable)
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
