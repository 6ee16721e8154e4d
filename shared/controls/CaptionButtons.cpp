/*
 * Draws and runs the close and pin buttons at the right end of a frame's caption. Attach installs
 * the object as an event filter on the frame. Activation events turn the buttons' active state on
 * and off, and left-button and move events go to HitButton for each button in turn. HitButton
 * keeps each button's hot, pushed and checked flags, asks the frame to repaint, and emits
 * hitCapButton on a release. The frame calls SetCaptionRect whenever its caption moves and calls
 * PaintButtons while it paints. Both compute the button rectangles from that caption rectangle.
 */
#include "controls/CaptionButtons.h"

#include "controls/FillGradientRect.h"
#include "controls/SCBButtons.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

// The pin pictures, 17x17, '#' a black pixel.
constexpr const char* kPinned[17] = {
    ".................", ".................", ".................", "........###......", ".......#####.....",
    ".......######....", ".....#.#######...", "....##.#######...", "...###..######...", "...####..####....",
    "...####..........", "....#####........", "....#######......", "...#..####.......", "..#..............",
    ".................", ".................",
};
constexpr const char* kUnpinned[17] = {
    ".................", ".................", ".................", ".......#......#..", ".......##....##..",
    ".......##....##..", ".......########..", ".......########..", "###############..", ".......########..",
    ".......########..", ".......##....##..", ".......##....##..", ".......#......#..", ".................",
    ".................", ".................",
};

constexpr corvanta::COLORREF kFaceTop = 0x000000;
constexpr corvanta::COLORREF kFaceBottom = 0xAFAF4B;

} // namespace

CCaptionButtons::CCaptionButtons() = default;

CCaptionButtons::~CCaptionButtons() {
    // m_frame is a QPointer, so a frame that has already been destroyed reads as null here and is
    // left alone.
    if (m_frame)
        m_frame->removeEventFilter(this);
}

bool CCaptionButtons::Attach(QWidget* frame) {
    // The filter is taken off the previous frame first, so one object never watches two frames;
    // Attach(nullptr) only detaches.
    if (m_frame)
        m_frame->removeEventFilter(this);
    m_frame = frame;
    if (frame == nullptr)
        return false;
    m_frame->installEventFilter(this);
    return true;
}

void CCaptionButtons::SetButton(int index, int normalPicture, int checkedPicture, bool toggle) {
    if (index < 0 || index >= ButtonCount)
        return;
    Button& b = m_buttons[index];
    b.normalPicture = normalPicture;
    // A checked picture of 0 falls back to the normal picture, so the button always has both set.
    b.checkedPicture = checkedPicture != 0 ? checkedPicture : normalPicture;
    b.toggle = toggle;
}

void CCaptionButtons::SetButtonState(int index, bool checked) {
    if (index < 0 || index >= ButtonCount)
        return;
    m_buttons[index].checked = checked;
    repaint();
}

const CCaptionButtons::Button& CCaptionButtons::button(int index) const {
    // An index out of range gives button 0 rather than failing, so callers always get a valid
    // reference.
    return m_buttons[index < 0 || index >= ButtonCount ? 0 : index];
}

void CCaptionButtons::SetCaptionRect(const QRect& caption) {
    m_caption = caption;
    // The stored rectangles are refreshed here, and HitButton recomputes its own before each test.
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i].rect = GetButtonRect(i);
}

QRect CCaptionButtons::GetButtonRect(int index) const {
    if (m_caption.isEmpty() || index < 0 || index >= ButtonCount)
        return {};
    // Square buttons at the caption's right end: the close button last, the pin left of it.
    const int h = std::max(8, m_caption.height() - 4);
    const int w = h + 2;
    const int right = m_caption.right() - 3 - index * w;
    return QRect(right - w + 3, m_caption.top() + (m_caption.height() - h) / 2, w - 2, h);
}

void CCaptionButtons::SetActive(bool active) {
    // Skipping an unchanged state avoids a repaint on every activation event.
    if (m_active == active)
        return;
    m_active = active;
    repaint();
}

void CCaptionButtons::repaint() const {
    // update() only schedules a paint of the frame, so several flag changes in one event give a
    // single paint.
    if (m_frame)
        m_frame->update();
}

bool CCaptionButtons::HitButton(int index, const QPoint& point, bool moving, bool released) {
    // While the caption is inactive no button takes a point, so every mouse event reaches the
    // frame.
    if (!m_active || index < 0 || index >= ButtonCount)
        return false;
    Button& b = m_buttons[index];
    b.rect = GetButtonRect(index);
    // Leaving the rectangle clears hot and pushed, so a press dragged off the button and released
    // outside gives no click.
    if (!b.rect.contains(point)) {
        if (b.hot) {
            b.hot = false;
            b.pushed = false;
            repaint();
        }
        return false;
    }
    if (moving) {
        // Only the first move into a button is taken; later moves over it return false and reach
        // the frame.
        if (b.hot)
            return false;
        b.hot = true;
        repaint();
        return true;
    }
    // Press and double click both arrive with released false and push the button.
    if (!released) {
        b.hot = false;
        b.pushed = true;
        repaint();
        return true;
    }
    // The release toggles any button inside whose rectangle it falls, including the close button,
    // and reports 1 or 0 for the new checked state.
    b.hot = false;
    b.pushed = false;
    b.checked = !b.checked;
    repaint();
    Q_EMIT hitCapButton(index, b.checked ? 1 : 0);
    return true;
}

// Each row string must hold at least 17 characters; every '#' becomes a black pixel and everything
// else stays white.
QImage CCaptionButtons::PinPicture(bool pinned) {
    QImage image(17, 17, QImage::Format_RGB32);
    image.fill(Qt::white);
    const char* const* rows = pinned ? kPinned : kUnpinned;
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 17; ++x) {
            if (rows[y][x] == '#')
                image.setPixel(x, y, qRgb(0, 0, 0));
        }
    }
    return image;
}

void CCaptionButtons::PaintButtons(QPainter& dc) const {
    for (int i = 0; i < ButtonCount; ++i)
        PaintButton(dc, i);
}

void CCaptionButtons::PaintButton(QPainter& dc, int index) const {
    // The rectangle comes from the caption, not from the stored one, so nothing is painted before
    // SetCaptionRect gets a non-empty caption.
    const QRect r = GetButtonRect(index);
    if (r.isEmpty())
        return;
    const Button& b = m_buttons[index];
    dc.save();
    FillGradientRect(&dc, r, kFaceTop, kFaceBottom, true);
    if (index == CloseButton) {
        // The glyph string depends on m_minimised, so SetMinimised takes effect on the next paint.
        corvanta::drawBarGlyph(&dc, r.adjusted(2, 2, -2, -2), m_minimised ? QStringLiteral("2") : QStringLiteral("7"),
                               Qt::white);
    } else {
        // The pin's black pixels come out white on the face; its white pixels leave the face.
        QImage picture = PinPicture(b.checked);
        // Ink pixels (red 0) become white at alpha 255, or 150 while inactive. All other pixels
        // become fully transparent, so only the pin is drawn over the gradient face.
        QImage mask(picture.size(), QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const bool ink = qRed(picture.pixel(x, y)) == 0;
                // Washed out while the caption is inactive.
                const int alpha = ink ? (m_active ? 255 : 150) : 0;
                mask.setPixel(x, y, qRgba(255, 255, 255, alpha));
            }
        }
        dc.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The 17x17 mask is scaled to the button's rectangle, which is smoothed because of the
        // render hint.
        dc.drawImage(r, mask);
    }
    // The frame is chosen in order pushed, hot, active, inactive. Pushed inverts the whole button
    // through the NOT raster operation instead of drawing an edge.
    if (b.pushed) {
        dc.setCompositionMode(QPainter::RasterOp_NotDestination);
        dc.fillRect(r, Qt::white);
        dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (b.hot) {
        corvanta::draw3dRect(&dc, r, Qt::black, Qt::black);
    } else if (m_active) {
        corvanta::draw3dRect(&dc, r, QColor(0xEB, 0xEB, 0xEB),
                             b.toggle && b.checked ? QColor(Qt::black) : QColor(0x96, 0x96, 0x96));
    } else {
        corvanta::draw3dRect(&dc, r, QColor(0xE6, 0xE6, 0xE6), QColor(0xE9, 0xE9, 0xE9));
    }
    dc.restore();
}

bool CCaptionButtons::eventFilter(QObject* watched, QEvent* event) {
    // Events of any other watched object pass through untouched.
    if (watched != m_frame)
        return false;
    switch (event->type()) {
    case QEvent::WindowActivate:
        SetActive(true);
        // Activation changes are noted but never consumed, so the frame still gets them.
        return false;
    case QEvent::WindowDeactivate:
        SetActive(false);
        return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Presses, releases and double clicks of buttons other than the left one go to the frame
        // unchanged.
        if (event->type() != QEvent::MouseMove && mouse->button() != Qt::LeftButton)
            return false;
        const QPoint point = mouse->position().toPoint();
        const bool moving = event->type() == QEvent::MouseMove;
        const bool released = event->type() == QEvent::MouseButtonRelease;
        for (int i = 0; i < ButtonCount; ++i) {
            // The first button that takes the point ends the loop, and the event is consumed.
            if (HitButton(i, point, moving, released))
                return true;
        }
        // A press on a button that the mouse left before the release must not reach the frame's
        // drag handling half-way.
        return false;
    }
    default:
        return false;
    }
}
