#include "kit/pages/KnobCtrl.h"

#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

using corvanta::SystemColor;
using corvanta::systemColor;
using corvanta::toQColor;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTicks = 24;
constexpr int kMargin = 4;              // room for the scale ticks around the dial
constexpr double kPointerCircle = 0.72; // the pointer's distance from the centre, of the dial's radius
// The value is written on one line, centred on the dial.
constexpr int kValueFlags = Qt::AlignCenter | Qt::TextSingleLine;

// The radius of the pointer's dot on a dial of that radius.
double pointerDot(double radius) {
    return std::max(2.0, radius / 8.0);
}

double normalised(double degrees) {
    double d = std::fmod(degrees, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

} // namespace

CKnobCtrl::CKnobCtrl(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    m_valueFont = font();
}

CKnobCtrl::~CKnobCtrl() = default;

void CKnobCtrl::SetRange(int minimum, int maximum) {
    if (minimum > maximum)
        std::swap(minimum, maximum);
    m_min = minimum;
    m_max = maximum;
    SetPos(m_pos);
}

void CKnobCtrl::SetPos(int position) {
    const int limited = std::clamp(position, m_min, m_max);
    if (limited == m_pos)
        return;
    m_pos = limited;
    update();
}

void CKnobCtrl::SetStartAngle(int degrees) {
    m_startAngle = degrees;
    update();
}

void CKnobCtrl::SetReversed(bool reversed) {
    m_reversed = reversed;
    update();
}

void CKnobCtrl::SetValueFont(const QFont& font) {
    m_valueFont = font;
    update();
}

void CKnobCtrl::SetValueColor(corvanta::COLORREF colour) {
    m_valueColor = colour;
    update();
}

void CKnobCtrl::SetValueFormatter(std::function<QString(int)> formatter) {
    m_formatter = std::move(formatter);
    update();
}

void CKnobCtrl::SetValueText(const QString& text) {
    m_valueText = text;
    m_hasValueText = true;
    update();
}

QString CKnobCtrl::ValueText() const {
    if (m_hasValueText)
        return m_valueText;
    return m_formatter ? m_formatter(m_pos) : QString::number(m_pos);
}

void ShowKnobValue(CKnobCtrl& knob, QLineEdit& edit, int position, const QString& text) {
    knob.SetPos(position);
    knob.SetValueText(text);
    edit.setText(text);
}

// ---- Geometry ------------------------------------------------------------------------------------

QRectF CKnobCtrl::dialRect() const {
    const double side = std::max(0, std::min(width(), height()) - 2 * kMargin);
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

double CKnobCtrl::angleOf(int position) const {
    const double span = m_max > m_min ? static_cast<double>(m_max - m_min) : 1.0;
    const double sweep = (position - m_min) / span * 360.0;
    return m_reversed ? m_startAngle + sweep : m_startAngle - sweep;
}

QPointF CKnobCtrl::PointOf(int position) const {
    const QRectF dial = dialRect();
    const double a = angleOf(std::clamp(position, m_min, m_max)) * kPi / 180.0;
    const double r = dial.width() / 2.0 * kPointerCircle;
    return dial.center() + QPointF(r * std::cos(a), -r * std::sin(a));
}

int CKnobCtrl::PositionAt(const QPointF& point) const {
    const QPointF c = dialRect().center();
    const double theta = std::atan2(-(point.y() - c.y()), point.x() - c.x()) * 180.0 / kPi;
    const double delta = normalised(m_reversed ? theta - m_startAngle : m_startAngle - theta);
    return m_min + static_cast<int>(std::lround(delta / 360.0 * (m_max - m_min)));
}

QRectF CKnobCtrl::valueLayout(const QString& text) const {
    return QFontMetricsF(m_valueFont, this).boundingRect(dialRect(), kValueFlags, text);
}

QRectF CKnobCtrl::ValueTextRect() const {
    const QString text = ValueText();
    const QRectF layout = valueLayout(text);
    // A slanted glyph reaches past its advance: the rectangle holds the ink as well.
    const QFontMetricsF metrics(m_valueFont, this);
    return layout.united(metrics.tightBoundingRect(text).translated(layout.left(), layout.top() + metrics.ascent()));
}

bool CKnobCtrl::IsOnFace(const QPointF& point) const {
    const QRectF dial = dialRect();
    const double radius = dial.width() / 2.0;
    const QPointF d = point - dial.center();
    if (std::hypot(d.x(), d.y()) < radius * kPointerCircle - pointerDot(radius))
        return true;
    // A page's value is often wider than that circle; where it is written a click means the value,
    // not an angle. The pointer's dot stays a handle even where it lies on the text.
    return ValueTextRect().contains(point) && !isOnPointer(point);
}

bool CKnobCtrl::isOnPointer(const QPointF& point) const {
    const QPointF t = point - PointOf(m_pos);
    return std::hypot(t.x(), t.y()) <= pointerDot(dialRect().width() / 2.0);
}

// ---- Input ---------------------------------------------------------------------------------------

void CKnobCtrl::moveTo(int position, int code) {
    position = std::clamp(position, m_min, m_max);
    const bool changed = position != m_pos;
    m_pos = position;
    if (changed)
        update();
    Q_EMIT scrolled(code, m_pos);
}

void CKnobCtrl::step(int amount, bool page) {
    // Clockwise is the growing direction unless reversed.
    const int signedAmount = m_reversed ? -amount : amount;
    const int size = page ? m_page : m_line;
    int code = 0;
    if (page)
        code = signedAmount > 0 ? SB_PAGERIGHT : SB_PAGELEFT;
    else
        code = signedAmount > 0 ? SB_LINERIGHT : SB_LINELEFT;
    moveTo(m_pos + signedAmount * size, code);
    Q_EMIT scrolled(SB_ENDSCROLL, m_pos);
}

void CKnobCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
    // Near the centre an angle means nothing: a click on the written value does not turn the knob.
    if (IsOnFace(event->position()))
        return;
    m_dragging = true;
    // The pointer is already where it points: a press on its dot turns nothing until the pointer
    // is dragged from there (a pixel can be a large step of a fine range).
    m_dragPending = isOnPointer(event->position());
    m_pressPoint = event->position();
    if (!m_dragPending)
        moveTo(PositionAt(event->position()), SB_THUMBTRACK);
}

void CKnobCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    if (m_dragPending) {
        if ((event->position() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragPending = false;
    }
    int position = PositionAt(event->position());
    // The two ends meet at the start angle: a drag across that point stops at the end it came
    // from instead of jumping to the other one.
    if (std::abs(position - m_pos) > (m_max - m_min) / 2)
        position = m_pos - m_min < m_max - m_pos ? m_min : m_max;
    moveTo(position, SB_THUMBTRACK);
}

void CKnobCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    event->accept();
    // A press on the pointer's dot that never became a drag changed nothing to report.
    if (std::exchange(m_dragPending, false))
        return;
    Q_EMIT released();
}

void CKnobCtrl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        step(1, false);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        step(-1, false);
        break;
    case Qt::Key_PageUp:
        step(1, true);
        break;
    case Qt::Key_PageDown:
        step(-1, true);
        break;
    case Qt::Key_Home:
        moveTo(m_min, SB_LEFT);
        Q_EMIT scrolled(SB_ENDSCROLL, m_pos);
        break;
    case Qt::Key_End:
        moveTo(m_max, SB_RIGHT);
        Q_EMIT scrolled(SB_ENDSCROLL, m_pos);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CKnobCtrl::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        event->ignore();
        return;
    }
    step(notches, false);
    event->accept();
}

// ---- Painting ------------------------------------------------------------------------------------

void CKnobCtrl::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    dc.setRenderHint(QPainter::Antialiasing);
    const QRectF dial = dialRect();
    if (dial.width() <= 0)
        return;
    const QPointF c = dial.center();
    const double radius = dial.width() / 2.0;

    // Scale ticks around the rim.
    dc.setPen(QPen(toQColor(systemColor(SystemColor::ButtonShadow)), 1));
    for (int i = 0; i < kTicks; ++i) {
        const double a = (m_startAngle + i * 360.0 / kTicks) * kPi / 180.0;
        const QPointF dir(std::cos(a), -std::sin(a));
        const double inner = i == 0 ? radius - 1 : radius + 1;
        dc.drawLine(c + dir * inner, c + dir * (radius + kMargin - 1));
    }

    // The body: a lit dome.
    QRadialGradient body(c - QPointF(radius / 3, radius / 3), radius * 1.4);
    body.setColorAt(0.0, QColor(250, 250, 250));
    body.setColorAt(1.0, toQColor(systemColor(SystemColor::ButtonShadow)));
    dc.setBrush(body);
    dc.setPen(
        QPen(hasFocus() ? toQColor(systemColor(SystemColor::Highlight)) : QColor(96, 96, 96), hasFocus() ? 2 : 1));
    dc.drawEllipse(dial.adjusted(1, 1, -1, -1));

    // The pointer.
    const QPointF tip = PointOf(m_pos);
    dc.setPen(Qt::NoPen);
    dc.setBrush(isEnabled() ? QColor(200, 0, 0) : QColor(128, 128, 128));
    const double dot = pointerDot(radius);
    dc.drawEllipse(tip, dot, dot);

    // The value.
    dc.setFont(m_valueFont);
    dc.setPen(isEnabled() ? toQColor(m_valueColor) : toQColor(systemColor(SystemColor::ButtonShadow)));
    // Laid out as a press on it is tested (ValueTextRect).
    const QString text = ValueText();
    dc.drawText(valueLayout(text), kValueFlags, text);
}
