/*
 * Makes a QLabel behave as a hyperlink. Every change of state (target, underline mode, visited,
 * auto-size or hover) goes through applyLook, which sets the underline, the text color and, when
 * fitting, the minimum size. Hovering starts on enter or on mouse movement and ends on leave, or
 * when the 100 ms timer finds the cursor outside the label. A left-button release inside the label
 * opens m_url through m_opener and turns the outcome into a result code, where anything above 32
 * counts as success.
 */
#include "shell/LinkStatic.h"

#include "shell/ShellUi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

CLinkStatic::CLinkStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setInterval(HoverTimerMs);
    connect(m_hoverTimer, &QTimer::timeout, this, [this] {
        // The timer reads the cursor position directly, so hovering also ends when no leave event
        // arrives.
        if (!rect().contains(mapFromGlobal(QCursor::pos())))
            endHover();
    });
    // fromUserInput also accepts text without a scheme and turns it into a URL.
    m_opener = [](const QString& url) { return QDesktopServices::openUrl(QUrl::fromUserInput(url)); };
    // Setting an empty target makes the label's text the target and applies the first look.
    SetURL(QString());
}

CLinkStatic::~CLinkStatic() {
    m_hoverTimer->stop();
}

void CLinkStatic::SetURL(const QString& url) {
    m_url = url;
    // Each takes the other when empty.
    if (m_url.isEmpty())
        m_url = text();
    // For example, a label made with empty text that then gets a target shows the target as its
    // text.
    if (text().isEmpty())
        setText(m_url);
    setToolTip(m_url);
    applyLook();
}

void CLinkStatic::SetUnderline(int mode) {
    m_underline = mode;
    applyLook();
}

void CLinkStatic::SetVisited(bool visited) {
    m_visited = visited;
    applyLook();
}

void CLinkStatic::SetAutoSize(bool fit) {
    m_fit = fit;
    applyLook();
}

QColor CLinkStatic::CurrentColor() const {
    if (m_hovering)
        return HoverColor();
    return m_visited ? VisitedColor() : LinkColor();
}

void CLinkStatic::applyLook() {
    // setFont and setPalette raise change events; the flag stops changeEvent from fitting the size
    // again and stops applyLook from running again while a look is being applied.
    if (m_applying)
        return;
    m_applying = true;
    QFont f = font();
    f.setUnderline(m_underline == 1 || (m_underline == -1 && m_hovering));
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, CurrentColor());
    setPalette(p);
    if (m_fit)
        fitToText();
    update();
    m_applying = false;
}

void CLinkStatic::fitToText() {
    // The text is measured with underlining on, so the minimum size is the same whether or not the
    // link is underlined at the moment.
    QFont underlined = font();
    underlined.setUnderline(true);
    const QSize size = QFontMetrics(underlined).size(Qt::TextSingleLine, text());
    setMinimumSize(size);
}

void CLinkStatic::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A font set from outside refits the size; the setFont call made by applyLook itself is
    // skipped.
    if (event->type() == QEvent::FontChange && !m_applying && m_fit)
        fitToText();
}

void CLinkStatic::startHover() {
    if (m_hovering)
        return;
    m_hovering = true;
    applyLook();
    m_hoverTimer->start();
}

void CLinkStatic::endHover() {
    m_hoverTimer->stop();
    if (!m_hovering)
        return;
    m_hovering = false;
    applyLook();
}

void CLinkStatic::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    startHover();
}

void CLinkStatic::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    endHover();
}

void CLinkStatic::mouseMoveEvent(QMouseEvent* event) {
    QLabel::mouseMoveEvent(event);
    startHover();
}

void CLinkStatic::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release over the label opens the link; a press that is dragged off and
    // released outside does nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // Hovering ends first, so the label shows its normal color while the link opens and while any
    // error box is up.
    endHover();
    const int result = GotoURL(m_url);
    // For example, an opener that returns true gives 33, a success; one that returns false gives
    // 31, the text about no associated application; an empty target gives 2.
    const bool success = result > 32;
    // A failed open also clears the visited state, so a link that was visited turns blue again.
    m_visited = success;
    applyLook();
    if (!success) {
        QApplication::beep();
        corvanta::shell::MessageBoxRequest box;
        box.icon = QMessageBox::Warning;
        box.caption = QApplication::applicationDisplayName();
        box.text = QStringLiteral("Unable to open hyperlink:\n\n") + ErrorText(result);
        corvanta::shell::showMessageBox(this, box);
    }
    Q_EMIT linkOpened(success);
}

int CLinkStatic::GotoURL(const QString& url) {
    if (url.isEmpty())
        return 2; // nothing to open: "not found"
    // A missing opener counts as a failure and gives 31.
    return m_opener && m_opener(url) ? 33 : 31;
}

QString CLinkStatic::ErrorText(int result) {
    switch (result) {
    case 0:
        return QStringLiteral("The operating system is out\nof memory or resources.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred. ");
    case 27:
        return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28:
        return QStringLiteral("The DDE transaction could not\nbe completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not\nbe completed because other DDE transactions\nwere being "
                              "processed.");
    case 31:
        return QStringLiteral("There is no application associated\nwith the given filename extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return QStringLiteral("Unknown Error (%1) occurred.").arg(result);
    }
}
