#include "SummaryPage.h"

#include "SetupContext.h"
#include "SetupPictures.h"
#include "WizardDlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace corvanta::setup;

BOOL CSummaryPage::OnCreatePage() {
    usePageColours();
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("130"));
    picture->setPixmap(setup_pictures::SummaryPicture(150, 300));
    auto* done = new QLabel(QStringLiteral("已完成精靈設定，最後按下\"完成\"即開始安裝。"), this);
    done->setObjectName(QStringLiteral("1020"));
    done->setWordWrap(true);
    auto* heading = new QLabel(QStringLiteral("總結:"), this);
    heading->setObjectName(QStringLiteral("1021"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("1019"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(2);
    const QString itemTitle = QStringLiteral("   項目   ");
    m_list->setHeaderLabels({itemTitle, QStringLiteral("說明")});
    m_list->header()->resizeSection(0, 2 * QFontMetrics(m_list->font()).horizontalAdvance(itemTitle) + 40);
    m_list->header()->setStretchLastSection(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setVisible(false);
    // The bar reports the run, during which the wizard holds its pages disabled: it keeps the
    // colours of a live one.
    QPalette colours = m_progress->palette();
    for (auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text, QPalette::Button,
                      QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Disabled, role, colours.color(QPalette::Active, role));
    m_progress->setPalette(colours);

    auto* column = new QVBoxLayout;
    column->addWidget(done);
    column->addWidget(heading);
    column->addWidget(m_list, 1);
    column->addWidget(m_progress);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(10);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(column, 1);
    return 1;
}

void CSummaryPage::OnSetActive() {
    if (!m_list->isEnabled())
        return;
    const CSetupState& s = m_context.state;
    m_list->clear();
    const auto add = [this](const QString& label, const QString& value) {
        new QTreeWidgetItem(m_list, {label, value});
    };
    static const QString actions[] = {QStringLiteral("安裝"), QStringLiteral("更新"), QStringLiteral("解除安裝")};
    add(QStringLiteral("執行:"), s.nSetupMode >= 0 && s.nSetupMode <= 2 ? actions[s.nSetupMode] : QString());
    if (s.nSetupMode == ModeInstall)
        add(QStringLiteral("安裝選擇:"), s.nInstallType == 1 ? QStringLiteral("自訂安裝") : QStringLiteral("預設安裝"));
    add(QStringLiteral("路徑:"), QString::fromStdString(s.szDestination));
    if (s.nSetupMode == ModeInstall) {
        add(QStringLiteral("使用者選擇:"),
            s.nUserScope == 1 ? QStringLiteral("目前使用者") : QStringLiteral("所有使用者"));
        add(QStringLiteral("在桌面建立捷徑:"), s.bDesktopShortcut ? QStringLiteral("是") : QStringLiteral("否"));
        add(QStringLiteral("開機載入儀器裝置管理程式:"),
            s.bStartupShortcut ? QStringLiteral("是") : QStringLiteral("否"));
    }
    // Twice the heading's width at least; wider where a label needs it, so none is cut.
    const int minimum = m_list->header()->sectionSize(0);
    m_list->resizeColumnToContents(0);
    m_list->header()->resizeSection(0, std::max(minimum, m_list->header()->sectionSize(0) + 12));
}

// A failed run has already put everything back (the engine journals its changes), so it is not
// followed by a removal run: that would take away the installation an update failed to replace.
// The engine gets a copy of the state as the summary shows it when Finish is pressed: what it
// changes (an update becomes an install) stays within its run, so a failed update retried runs
// as an update again, and nothing done while the run waits can change what it carries out.
BOOL CSummaryPage::OnWizardFinish() {
    CSetupState task = m_context.state;
    if (task.nSetupMode == ModeNone || !m_context.runEngine)
        return 1;
    // A suite program may have started while the wizard was open.
    if (m_context.closePrograms && !m_context.closePrograms()) {
        frame()->Abandon();
        return 0;
    }
    m_progress->setVisible(true);
    m_progress->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BOOL result = m_context.runEngine(task);
    QApplication::restoreOverrideCursor();
    m_progress->setVisible(false);
    return result;
}
