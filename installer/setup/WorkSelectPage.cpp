/*
 * Lets the user pick install, update or remove and, for an install, default or custom, keeping the
 * shared setup state in step with the ticks. The five radio buttons are not auto-exclusive: a
 * click goes to chooseAction or chooseType, which tick only the clicked button of its group, then
 * storeChoice writes the ticks into the state and enableTypes ties the type buttons to the mode.
 * OnSetActive goes the other way, from the state to the buttons, so OnCreatePage must have made
 * them.
 */
#include "WorkSelectPage.h"

#include "SetupContext.h"
#include "SetupPictures.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace corvanta::setup;

namespace {
// Radio buttons that the page checks one at a time itself: none checked is a state too.
QRadioButton* radio(QWidget* parent, int id, const QString& text) {
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setAutoExclusive(false);
    return button;
}
} // namespace

BOOL CWorkSelectPage::OnCreatePage() {
    usePageColours();
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("137"));
    picture->setPixmap(setup_pictures::SidePicture(150, 300));

    auto* work = new QGroupBox(QStringLiteral("選擇進行的工作"), this);
    work->setObjectName(QStringLiteral("1015"));
    m_install = radio(work, 1012, QStringLiteral("安裝Tervalon Corvanta 程式"));
    m_update = radio(work, 1013, QStringLiteral("更新Tervalon Corvanta程式"));
    m_remove = radio(work, 1014, QStringLiteral("移除Tervalon Corvanta程式"));
    auto* workLayout = new QVBoxLayout(work);
    for (QRadioButton* b : {m_install, m_update, m_remove})
        workLayout->addWidget(b);
    auto* type = new QGroupBox(QStringLiteral("安裝選項"), this);
    m_default = radio(type, 1023, QStringLiteral("預設安裝"));
    m_custom = radio(type, 1024, QStringLiteral("自訂安裝"));
    auto* typeLayout = new QVBoxLayout(type);
    typeLayout->addWidget(m_default);
    typeLayout->addWidget(m_custom);

    auto* column = new QVBoxLayout;
    column->addWidget(work);
    column->addWidget(type);
    column->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 12, 6);
    layout->setSpacing(14);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(column, 1);

    for (QRadioButton* b : {m_install, m_update, m_remove})
        connect(b, &QRadioButton::clicked, this, [this, b] { chooseAction(b); });
    for (QRadioButton* b : {m_default, m_custom})
        connect(b, &QRadioButton::clicked, this, [this, b] { chooseType(b); });
    return 1;
}

// Looks up by the numeric object name; nullptr for an unknown id, or before OnCreatePage, when all
// five are null.
QRadioButton* CWorkSelectPage::button(int id) const {
    for (QRadioButton* b : {m_install, m_update, m_remove, m_default, m_custom})
        if (b && b->objectName() == QString::number(id))
            return b;
    return nullptr;
}

void CWorkSelectPage::OnSetActive() {
    CSetupState& state = m_context.state;
    // The install state decides which actions are offered: 0 offers update and remove and keeps
    // the stored mode, 1 offers only install and forces it, any other value offers only remove and
    // forces it.
    switch (state.nInstallState) {
    case 0:
        m_install->setEnabled(false);
        m_update->setEnabled(true);
        m_remove->setEnabled(true);
        break;
    case 1:
        m_install->setEnabled(true);
        m_update->setEnabled(false);
        m_remove->setEnabled(false);
        state.nSetupMode = ModeInstall;
        break;
    default:
        m_install->setEnabled(false);
        m_update->setEnabled(false);
        m_remove->setEnabled(true);
        state.nSetupMode = ModeUninstall;
        break;
    }
    m_install->setChecked(state.nSetupMode == ModeInstall);
    m_update->setChecked(state.nSetupMode == ModeUpdate);
    m_remove->setChecked(state.nSetupMode == ModeUninstall);
    m_default->setChecked(state.nInstallType == 0);
    m_custom->setChecked(state.nInstallType == 1);
    enableTypes();
}

// A click on an action button unticks the others first, as radio buttons do; an update that is
// not newer and that the user declines then leaves no action at all.
void CWorkSelectPage::chooseAction(QRadioButton* chosen) {
    for (QRadioButton* b : {m_install, m_update, m_remove})
        b->setChecked(b == chosen);
    // Asked only for update and only when nVersionCompare is 0 or below; for a newer version the
    // && stops before the question.
    if (chosen == m_update && m_context.state.nVersionCompare <= 0 &&
        !AskSetupQuestion(m_context.ui, m_context.strings.get(), ids::UpdateNotNewer))
        m_update->setChecked(false);
    storeChoice();
}

void CWorkSelectPage::chooseType(QRadioButton* chosen) {
    m_default->setChecked(chosen == m_default);
    m_custom->setChecked(chosen == m_custom);
    storeChoice();
}

void CWorkSelectPage::storeChoice() {
    CSetupState& state = m_context.state;
    // Install wins over update, update over remove; none ticked gives ModeNone.
    state.nSetupMode = m_install->isChecked()  ? ModeInstall
                       : m_update->isChecked() ? ModeUpdate
                       : m_remove->isChecked() ? ModeUninstall
                                               : ModeNone;
    state.nInstallType = m_custom->isChecked() ? 1 : 0;
    enableTypes();
}

// The install type is a choice of an install only.
void CWorkSelectPage::enableTypes() {
    const bool install = m_context.state.nSetupMode == ModeInstall;
    m_default->setEnabled(install);
    m_custom->setEnabled(install);
    // Leaving install resets the type to default in the state and on the buttons, e.g. custom then
    // remove gives nInstallType 0 with default ticked.
    if (!install) {
        m_context.state.nInstallType = 0;
        m_default->setChecked(true);
        m_custom->setChecked(false);
    }
}

BOOL CWorkSelectPage::OnKillActive() {
    // Never refuses; storing on leave puts the ticks into the state even when nothing was clicked
    // on this visit.
    storeChoice();
    return 1;
}
