/*
 * Shows a bitmap in a frameless, always-on-top splash dialog sized to the bitmap and centred on
 * the primary screen's available area, with a one-pixel border painted over it.
 */
#include "shell/SplashDlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

CSplashDlg::CSplashDlg(QWidget* parent, const QString& bitmapPath)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("224"));
    resize(TemplateWidth, TemplateHeight);
    // If loading fails, the dialog keeps the template size and paints only the border.
    if (!m_bitmap.load(bitmapPath))
        return; // initialisation ends here: the template's size, no caption
    setWindowTitle(QStringLiteral("Welcome"));
    setFixedSize(m_bitmap.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void CSplashDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_bitmap.isNull())
        painter.drawPixmap(0, 0, m_bitmap);
    painter.setPen(palette().color(QPalette::Mid));
    // With a one-pixel pen, drawRect covers width+1 pixels, so the rect is shrunk by one to keep
    // the border inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1)); // the border
}
