/*
 * Implements the wait window shown during unattended runs, and the About box it shares with the
 * wizard. Its bar starts as a busy indicator and turns into a measured one once progress arrives.
 */
#include "WaitDlg.h"

#include "AboutDlg.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QVBoxLayout>

void ShowSetupAbout(QWidget* parent, const QIcon& icon) {
    CAboutDlg about(QStringLiteral("關於 Setup"), QStringLiteral("Setup Version 1.0"), QStringLiteral("確定"), icon,
                    parent);
    about.exec();
}

CWaitDlg::CWaitDlg(const QIcon& icon, QWidget* parent) : QDialog(parent), m_icon(icon) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Tervalon Corvanta Setup"));
    setWindowIcon(icon);
    auto* text = new QLabel(QStringLiteral("請稍候...................."), this);
    m_progress = new QProgressBar(this);
    // A 0..0 range shows the busy indicator until setProgress gives a real total.
    m_progress->setRange(0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(text);
    layout->addWidget(m_progress);
    setMinimumWidth(320);
}

void CWaitDlg::setProgress(int done, int total) {
    // A total of 0 brings the busy indicator back.
    m_progress->setRange(0, total);
    m_progress->setValue(done);
}

void CWaitDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // The About box is modal, parented to this window, and shows the icon kept at construction.
    menu.addAction(QStringLiteral("關於 Setup(&A)..."), this, [this] { ShowSetupAbout(this, m_icon); });
    menu.exec(event->globalPos());
}

void CWaitDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}
