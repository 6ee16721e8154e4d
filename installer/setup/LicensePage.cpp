/*
 * Builds the licence page: a side picture next to a read-only text view filled from the licence
 * file, and a tick box. The tick box's state is mirrored into the shared setup state and decides
 * whether the wizard's Next button is enabled. The file is read once, when the page is created. A
 * file that cannot be opened, exceeds the size cap or fails to read shows an error box, and page
 * creation returns 0.
 */
#include "LicensePage.h"

#include "SetupContext.h"
#include "SetupPictures.h"
#include "WizardDlg.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// Size cap for the licence file: 1 << 20 = 1,048,576 bytes. A larger file is refused before any of
// it is read.
constexpr qint64 MaxLicenseBytes = 1 << 20;
}

BOOL CLicensePage::OnCreatePage() {
    usePageColours();
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("137"));
    picture->setPixmap(setup_pictures::SidePicture(150, 300));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("1004"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_accept = new QCheckBox(QStringLiteral("我同意 (I Accept the Agreement)"), this);
    m_accept->setObjectName(QStringLiteral("1005"));
    auto* column = new QVBoxLayout;
    column->addWidget(m_text, 1);
    column->addWidget(m_accept);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(10);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(column, 1);

    const QString path = QString::fromStdString(m_context.licenseFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_context.ui.message(
            QStringLiteral("Error accessing file: %1 Installation Critical Error").arg(path).toStdString(), true);
        frame()->Abandon();
        return 0;
    }
    if (file.size() > MaxLicenseBytes) {
        m_context.ui.message("Error allocating memory for license text. Installation Critical Error", true);
        frame()->Abandon();
        return 0;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_context.ui.message(
            QStringLiteral("Installation Critical Error,Error reading license file: %1").arg(path).toStdString(), true);
        return 0;
    }
    m_text->setPlainText(QString::fromUtf8(bytes));
    m_text->setFocus();
    // The tick and Next start from the recorded answer. Setting the tick before the connection
    // below keeps this first set from reaching acceptChanged.
    m_accept->setChecked(m_context.state.bLicenseAccepted != 0);
    connect(m_accept, &QCheckBox::toggled, this, &CLicensePage::acceptChanged);
    frame()->EnableNext(m_context.state.bLicenseAccepted != 0);
    return 1;
}

void CLicensePage::acceptChanged() {
    m_context.state.bLicenseAccepted = m_accept->isChecked() ? 1 : 0;
    frame()->EnableNext(m_context.state.bLicenseAccepted != 0);
}

// Each time the page is shown, the tick and Next are taken again from the state rather than from
// the widget.
void CLicensePage::OnSetActive() {
    m_accept->setChecked(m_context.state.bLicenseAccepted != 0);
    frame()->EnableNext(m_context.state.bLicenseAccepted != 0);
}

// Leaving the page writes the tick into the state once more. Returning 1 means the page never
// holds the user back.
BOOL CLicensePage::OnKillActive() {
    m_context.state.bLicenseAccepted = m_accept->isChecked() ? 1 : 0;
    return 1;
}
