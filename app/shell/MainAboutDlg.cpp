#include "shell/MainAboutDlg.h"

#include "shell/LinkStatic.h"
#include "shell/ProgramPaths.h"
#include "shell/DialogButtons.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/VersionInfo.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace corvanta::shell;

CMainAboutDlg::CMainAboutDlg(QWidget* parent) : QDialog(parent) {
    // Object names carry the dialog and control ids: 100 for the dialog and 1064 for the link.
    setObjectName(QStringLiteral("100"));
    setWindowTitle(loadText(ids::AboutTitle));

    auto* product = new QLabel(loadText(ids::AboutProduct), this);
    QFont bold = product->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    product->setFont(bold);

    // The version is read from the executable's file version. An empty result falls back to the
    // CORVANTA_VERSION the program was built with.
    QString version =
        QString::fromStdString(ReadFileVersionString(QCoreApplication::applicationFilePath().toStdString()));
    if (version.isEmpty())
        version = QStringLiteral(CORVANTA_VERSION);
    auto* versionLabel = new QLabel(loadText(ids::AboutVersion) + QLatin1Char(' ') + version, this);
    auto* copyright = new QLabel(loadText(ids::AboutCopyright), this);
    m_link = new CLinkStatic(loadText(ids::AboutLink), this);
    m_link->setObjectName(QStringLiteral("1064"));

    auto* text = new QVBoxLayout;
    text->addWidget(product);
    text->addWidget(versionLabel);
    text->addWidget(copyright);
    text->addWidget(m_link);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addLayout(text);
    layout->addSpacing(8);
    layout->addLayout(makeDialogButtons(*this, false).row);
}
