/*
 * Each state has a StateRecord in m_states, indexed by m_currentState, and painting reads the
 * current record for background, icon and text colour. SetState may pass the request through a
 * translator and ignores a state that is already shown. When flashing is on (non-zero timer id),
 * it restarts a single-shot QTimer whose timeout calls SetState with the rest state. A palette
 * change resets every state's colours to the desktop ones, replacing those set with
 * SetStateColors.
 */
#include "controls/LedButton.h"

#include "controls/SystemColors.h"
#include "resources/Resources.h"
#include "text/ColorRefQt.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>

using corvanta::COLORREF;
using corvanta::systemColor;
using corvanta::SystemColor;
using corvanta::toQColor;

CLedButton::CLedButton(QWidget* parent) : QPushButton(parent) {
    m_flashTimer = new QTimer(this);
    m_flashTimer->setSingleShot(true);
    // The id is checked again at timeout because flashing may have been switched off after the
    // timer started.
    connect(m_flashTimer, &QTimer::timeout, this, [this] {
        if (m_flashTimerId != 0)
            SetState(m_restState, 0);
    });
    // Two states by default, with no repaint while the button is being built.
    SetStateCount(2, false);
}

CLedButton::CLedButton(const QString& caption, QWidget* parent) : CLedButton(parent) {
    setText(caption);
}

CLedButton::~CLedButton() {
    killFlashTimer();
}

void CLedButton::killFlashTimer() {
    if (m_flashTimer != nullptr)
        m_flashTimer->stop();
}

bool CLedButton::isFlashTimerRunning() const {
    return m_flashTimer != nullptr && m_flashTimer->isActive();
}

void CLedButton::SetStateCount(int count, bool repaint) {
    // A negative count gives no states; every existing record, icon included, is replaced.
    m_states.assign(static_cast<std::size_t>(std::max(count, 0)), StateRecord{});
    ResetStateColors(repaint);
}

void CLedButton::SetState(int state, int parameter) {
    if (m_translator != nullptr)
        state = m_translator->translate(state, m_currentState, parameter);
    // Compared after translation, so a translator that maps a request to the current state turns
    // the call into a no-op: no repaint and no timer restart.
    if (state == m_currentState)
        return;
    // A state outside the list (negative or too large) keeps the current one, but still repaints.
    if (static_cast<unsigned int>(state) < static_cast<unsigned int>(m_states.size()))
        m_currentState = state;
    // Example: with rest state 0, SetState(1) starts the interval; its timeout calls SetState(0,
    // 0), which reaches the rest state and starts no timer. The timeout's request also goes
    // through the translator.
    if (m_flashTimerId != 0) {
        killFlashTimer();
        if (m_currentState != m_restState) {
            // The interval is read at each start, so setFlashInterval takes effect from the next
            // change.
            m_flashTimer->setInterval(m_flashInterval);
            m_flashTimer->start();
        }
    }
    update();
}

bool CLedButton::SetStateIcon(int state, unsigned int iconId, int width, int height) {
    if (state < 0 || state >= GetStateCount())
        return false;
    QImage image = corvanta::resources::loadImage(iconId);
    if (image.isNull())
        return false;
    // Scaled only when both sizes are positive; a zero in either keeps the image's own size.
    if (width > 0 && height > 0 && image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return SetStateIconHandle(state, image);
}

bool CLedButton::SetStateIconHandle(int state, const QImage& icon) {
    if (state < 0 || state >= GetStateCount())
        return false;
    StateRecord& record = m_states[static_cast<std::size_t>(state)];
    record.icon = icon;
    // The cached size is what DrawItem draws the icon at.
    record.iconWidth = icon.isNull() ? 0 : icon.width();
    record.iconHeight = icon.isNull() ? 0 : icon.height();
    update();
    return true;
}

bool CLedButton::SetStateIcons(unsigned int iconState0, unsigned int iconState1) {
    // With no states the call succeeds without loading anything; with one state a non-zero id for
    // state 1 makes it fail.
    if (m_states.empty())
        return true;
    if (iconState0 != 0 && !SetStateIcon(0, iconState0))
        return false;
    if (iconState1 != 0 && !SetStateIcon(1, iconState1))
        return false;
    return true;
}

void CLedButton::ClearStateIcon(int state) {
    if (state < 0 || state >= GetStateCount())
        return;
    StateRecord& record = m_states[static_cast<std::size_t>(state)];
    record.icon = QImage();
    record.iconWidth = 0;
    record.iconHeight = 0;
    update();
}

void CLedButton::ResetStateColors(bool repaint) {
    const COLORREF text = systemColor(SystemColor::ButtonText);
    const COLORREF face = systemColor(SystemColor::ButtonFace);
    for (StateRecord& record : m_states) {
        record.textColor = text;
        record.backColor = face;
    }
    if (repaint)
        update();
}

bool CLedButton::SetStateColors(int state, COLORREF textColor, COLORREF backColor) {
    if (state < 0 || state >= GetStateCount())
        return false;
    m_states[static_cast<std::size_t>(state)].textColor = textColor;
    m_states[static_cast<std::size_t>(state)].backColor = backColor;
    update();
    return true;
}

// The button face stands in for an out-of-range state, so a button with no states still paints a
// background.
COLORREF CLedButton::GetStateBackColor(int state) const {
    if (state < 0 || state >= GetStateCount())
        return systemColor(SystemColor::ButtonFace);
    return m_states[static_cast<std::size_t>(state)].backColor;
}

const CLedButton::StateRecord* CLedButton::stateRecord(int state) const {
    if (state < 0 || state >= GetStateCount())
        return nullptr;
    return &m_states[static_cast<std::size_t>(state)];
}

void CLedButton::setLeftText(bool leftText) {
    m_leftText = leftText;
    update();
}

void CLedButton::setTextAlignment(Qt::Alignment alignment) {
    // Only horizontal bits are kept; DrawItem always centres the caption vertically.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

bool CLedButton::event(QEvent* event) {
    // The base class handles the event before the colours are reset.
    const bool result = QPushButton::event(event);
    // A change of the desktop's colours replaces every state's colours by the new desktop ones.
    // (The application's palette reaches top-level widgets as ApplicationPaletteChange and the
    // others as PaletteChange.)
    if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) &&
        !m_resettingColors) {
        // The guard keeps a palette change raised during the reset from starting another reset.
        m_resettingColors = true;
        ResetStateColors(true);
        m_resettingColors = false;
    }
    return result;
}

void CLedButton::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    DrawItem(dc, rect());
}

void CLedButton::DrawStateBackground(QPainter& dc, const QRect& rect) {
    dc.fillRect(rect, toQColor(GetStateBackColor(m_currentState)));
}

void CLedButton::DrawItem(QPainter& dc, const QRect& rect) {
    // Recorded at each paint for lastDrawnDisabled.
    m_disabled = !isEnabled();
    DrawStateBackground(dc, rect);

    const StateRecord* record = stateRecord(m_currentState);
    const COLORREF textColour = record != nullptr ? record->textColor : systemColor(SystemColor::ButtonText);
    QRect textArea = rect;
    if (record != nullptr && !record->icon.isNull()) {
        const int w = record->iconWidth;
        const int h = record->iconHeight;
        // QRect::right() is left + width - 1, hence the + 1: in a rectangle from 0 to 99, a
        // 16-wide icon starts at 84 and the text area ends at 80; without leftText the text starts
        // at 19.
        const int x = m_leftText ? rect.right() - w + 1 : rect.left();
        const int y = rect.top() + (rect.height() - h) / 2;
        QPixmap pixmap = QPixmap::fromImage(record->icon);
        // The cached size comes from the image itself, so this scaling only runs when the two
        // disagree.
        if (pixmap.size() != QSize(w, h))
            pixmap = pixmap.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (m_disabled) {
            QStyleOption option;
            option.initFrom(this);
            pixmap = style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
        }
        dc.drawPixmap(x, y, pixmap);
        if (m_leftText)
            textArea.setRight(x - IconGap - 1);
        else
            textArea.setLeft(x + w + IconGap);
    }
    const QString caption = text();
    // A large icon can leave a text area of zero or negative width; nothing is drawn then.
    if (caption.isEmpty() || textArea.width() <= 0)
        return;
    const int flags = static_cast<int>(m_alignment) | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    dc.setFont(font());
    // Disabled text is embossed: a highlight copy offset by one pixel, with the shadow-coloured
    // text drawn over it.
    if (m_disabled) {
        dc.setPen(toQColor(systemColor(SystemColor::ButtonHighlight)));
        dc.drawText(textArea.translated(1, 1), flags, caption);
        dc.setPen(toQColor(systemColor(SystemColor::ButtonShadow)));
        dc.drawText(textArea, flags, caption);
    } else {
        dc.setPen(toQColor(textColour));
        dc.drawText(textArea, flags, caption);
    }
}
