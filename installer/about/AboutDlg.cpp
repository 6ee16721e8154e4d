/*
 * Builds a fixed-size About dialog laid out as one grid row: the icon, the selectable version text
 * and a default button that accepts the dialog. The three controls are kept in members so callers
 * and tests reach them through the header's accessors.
 */
#include "AboutDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int IconSize = 32;
}

CAboutDlg::CAboutDlg(const QString& caption, const QString& versionText, const QString& buttonText, const QIcon& icon,
                     QWidget* parent)
    : QDialog(parent) {
    // Object names carry the dialog's and controls' numbers, so tests and helpers find them alike
    // in every program that opens the box.
    setObjectName(QStringLiteral("100"));
    setWindowTitle(caption);
    // A null icon falls back to the application's window icon; if that is null too, the label
    // below stays blank but still keeps its 32 by 32 space.
    const QIcon shown = icon.isNull() ? QApplication::windowIcon() : icon;
    setWindowIcon(shown);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("128"));
    m_icon->setFixedSize(IconSize, IconSize);
    if (!shown.isNull())
        m_icon->setPixmap(shown.pixmap(IconSize, IconSize));

    m_version = new QLabel(versionText, this);
    m_version->setObjectName(QStringLiteral("versionText"));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_ok = new QPushButton(buttonText, this);
    m_ok->setObjectName(QStringLiteral("1"));
    // As the default button it is pressed by Return, which closes the dialog as accepted.
    m_ok->setDefault(true);
    m_ok->setMinimumWidth(80);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setHorizontalSpacing(16);
    layout->addWidget(m_icon, 0, 0, Qt::AlignTop);
    layout->addWidget(m_version, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(m_ok, 0, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(300);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
