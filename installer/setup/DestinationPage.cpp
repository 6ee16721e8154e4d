/*
 * Shows the setup wizard's destination page: a read-only folder field with a browse button, a
 * choice between all users and the current user, and two shortcut boxes. OnSetActive fills these
 * from the shared CSetupState each time the page is entered. OnKillActive writes the choices back
 * when the page is left, while the folder is stored at once by takeDestination whenever browsing
 * picks one. Editing is enabled only for a new install of type 1. Widgets carry numeric object
 * names so that control(id) can find them.
 */
#include "DestinationPage.h"

#include "SetupContext.h"
#include "SetupPictures.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace corvanta::setup;

BOOL CDestinationPage::OnCreatePage() {
    usePageColours();
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("137"));
    picture->setPixmap(setup_pictures::SidePicture(150, 300));
    auto* prompt = new QLabel(QStringLiteral("選擇安裝路徑:"), this);
    prompt->setObjectName(QStringLiteral("1016"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("1017"));
    // Read-only, so the destination changes only through browsing and the check in
    // takeDestination.
    m_edit->setReadOnly(true);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("1018"));
    m_browse->setFixedWidth(32);
    auto* users = new QGroupBox(QStringLiteral("選擇使用者"), this);
    m_allUsers = new QRadioButton(QStringLiteral("此電腦所有使用者皆可使用"), users);
    m_allUsers->setObjectName(QStringLiteral("1025"));
    m_currentUser = new QRadioButton(QStringLiteral("僅目前使用者可使用"), users);
    m_currentUser->setObjectName(QStringLiteral("1026"));
    // Turning off auto-exclusion lets OnSetActive clear both buttons. The click handlers below
    // then keep exactly one checked by hand.
    for (QRadioButton* b : {m_allUsers, m_currentUser})
        b->setAutoExclusive(false);
    auto* usersLayout = new QVBoxLayout(users);
    usersLayout->addWidget(m_allUsers);
    usersLayout->addWidget(m_currentUser);
    m_desktop = new QCheckBox(QStringLiteral("在桌面上建立捷徑"), this);
    m_desktop->setObjectName(QStringLiteral("1027"));
    m_startup = new QCheckBox(QStringLiteral("開機載入儀器裝置管理程式"), this);
    m_startup->setObjectName(QStringLiteral("1028"));

    auto* path = new QHBoxLayout;
    path->addWidget(m_edit, 1);
    path->addWidget(m_browse);
    auto* column = new QVBoxLayout;
    column->addWidget(prompt);
    column->addLayout(path);
    column->addSpacing(8);
    column->addWidget(users);
    column->addWidget(m_desktop);
    column->addWidget(m_startup);
    column->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 12, 6);
    layout->setSpacing(14);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(column, 1);

    connect(m_browse, &QPushButton::clicked, this, &CDestinationPage::OnBrowse);
    // Without auto-exclusion, clicking a checked button would uncheck it; forcing it checked keeps
    // one choice selected.
    connect(m_allUsers, &QRadioButton::clicked, this, [this] {
        m_allUsers->setChecked(true);
        m_currentUser->setChecked(false);
    });
    connect(m_currentUser, &QRadioButton::clicked, this, [this] {
        m_currentUser->setChecked(true);
        m_allUsers->setChecked(false);
    });
    return 1;
}

QWidget* CDestinationPage::control(int id) const {
    // Finds the first descendant named with the number, or returns null when none exists.
    return findChild<QWidget*>(QString::number(id));
}

void CDestinationPage::OnSetActive() {
    const CSetupState& state = m_context.state;
    const bool custom = state.nSetupMode == ModeInstall && state.nInstallType == 1;
    m_edit->setText(QString::fromStdString(state.szDestination));
    m_edit->setModified(false);
    m_edit->setEnabled(custom);
    m_browse->setEnabled(custom);
    // Only root can write the folders every user reads.
    m_allUsers->setChecked(false);
    m_currentUser->setChecked(false);
    m_allUsers->setEnabled(custom && m_context.systemWide);
    m_currentUser->setEnabled(custom);
    (state.nUserScope == 1 ? m_currentUser : m_allUsers)->setChecked(true);
    m_desktop->setChecked(state.bDesktopShortcut != 0);
    m_startup->setChecked(state.bStartupShortcut != 0);
    m_desktop->setEnabled(custom);
    m_startup->setEnabled(custom);
}

bool CDestinationPage::takeDestination(const QString& text) {
    // An empty or relative path is refused with a non-error message, and the state stays as it
    // was.
    if (text.isEmpty() || !QDir::isAbsolutePath(text)) {
        m_context.ui.message("路徑錯誤!,請重新設定安裝路徑", false);
        return false;
    }
    // cleanPath drops "..", doubled separators and a trailing slash. For example,
    // "/opt//x/../Corvanta/" becomes "/opt/Corvanta", and that cleaned form goes to both the state
    // and the field.
    m_context.state.szDestination = QDir::cleanPath(text).toStdString();
    m_edit->setText(QString::fromStdString(m_context.state.szDestination));
    m_edit->setModified(false);
    return true;
}

void CDestinationPage::OnBrowse() {
    m_edit->setFocus();
    if (!m_context.chooseFolder)
        return;
    // The chooser starts at the process's current directory, not at the current destination. An
    // empty answer, such as a cancel, changes nothing.
    const std::string chosen = m_context.chooseFolder(QDir::currentPath().toStdString());
    if (!chosen.empty())
        takeDestination(QString::fromStdString(chosen));
}

BOOL CDestinationPage::OnKillActive() {
    CSetupState& state = m_context.state;
    // When neither button is checked, the previous scope stays. The shortcut choices are always
    // written, and returning 1 never holds the user on the page.
    if (m_allUsers->isChecked())
        state.nUserScope = 0;
    else if (m_currentUser->isChecked())
        state.nUserScope = 1;
    state.bDesktopShortcut = m_desktop->isChecked() ? 1 : 0;
    state.bStartupShortcut = m_startup->isChecked() ? 1 : 0;
    return 1;
}
