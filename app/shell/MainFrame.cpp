#include "shell/MainFrame.h"

#include "shell/DeviceSelectDlg.h"
#include "shell/MenuTemplates.h"
#include "shell/NewMenu.h"
#include "shell/NewStatusBar.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/SingleInstance.h"
#include "shell/ViewSettings.h"
#include "shell/YPrintSetup.h"
#include "shell/YWriterApp.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>

using namespace corvanta::shell;

CMainFrame::CMainFrame(CY_WriterApp* app, QWidget* parent) : CNewFrameWnd(parent), m_app(app) {
    setObjectName(QString::fromLatin1(SingleInstance::CorvantaWindowClass));
    setAttribute(Qt::WA_DeleteOnClose);
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::Create() {
    if (!LoadFrame(FrameMenuId))
        return false;
    GetSystemMenu()->SetMenuTitle(QStringLiteral("Corvanta"), 0x62, -1);

    m_statusBar = new CNewStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("59393")); // 0xE801
    m_statusBar->SetIndicators({0, 59137, 59138, 59140, 129, 194});
    setStatusBar(m_statusBar);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("59648")); // 0xE900, where the panes go
    central->setAutoFillBackground(true);
    setCentralWidget(central);

    // Centred on the desktop.
    resize(1024, 700);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    if (m_app && m_app->viewSettings)
        m_app->viewSettings->BuildMarkerImageList();
    EnableDocking(Qt::AllDockWidgetAreas);

    for (QAction* action : GetDefaultMenu()->actions())
        if (QMenu* popup = action->menu())
            connect(popup, &QMenu::aboutToShow, this, &CMainFrame::RefreshRecentFileMenu);
    RefreshRecentFileMenu();

    if (m_app && m_app->startWorkRequested)
        QTimer::singleShot(0, this, &CMainFrame::OnFindDevices);
    return true;
}

void CMainFrame::UpdateTitle() {
    QString document;
    if (m_app && !m_app->GetDocumentPath().empty())
        document = QFileInfo(QString::fromStdString(m_app->GetDocumentPath())).fileName();
    else
        document = loadText(ids::UntitledDocument) + QStringLiteral(".ywv");
    setWindowTitle(document + QStringLiteral(" - Corvanta"));
    RefreshRecentFileMenu();
}

void CMainFrame::OnTimeUnitChanged() {}

void CMainFrame::OnFindDevices() {
    ++m_findDevicesRequests;
}

bool CMainFrame::CanHandleCommand(unsigned id) const {
    switch (id) {
    case cmd::PrintSetupSheet:
    case cmd::PropertySetup:
        return true;
    case cmd::FilePrint:
    case cmd::FilePrintPreview:
        return false; // printing comes with the waveform view
    default:
        return m_app && m_app->HandlesCommand(id);
    }
}

bool CMainFrame::OnCommand(unsigned id) {
    switch (id) {
    case cmd::PrintSetupSheet:
        OnPrintSetup();
        return true;
    case cmd::PropertySetup:
        OnPropertySetup();
        return true;
    default:
        if (m_app && m_app->OnCommand(id))
            return true;
        return CNewFrameWnd::OnCommand(id);
    }
}

void CMainFrame::OnUpdateCommand(unsigned id, QAction* action) {
    if (id == cmd::EditToolBar) {
        action->setEnabled(false); // the edit toolbar cannot be shown
        return;
    }
    CNewFrameWnd::OnUpdateCommand(id, action);
}

void CMainFrame::OnPrintSetup() {
    if (!m_app || !m_app->viewSettings)
        return;
    PrinterOrientationAccess printer;
    printer.isLandscape = [this] { return m_app->IsPrinterLandscape() != 0; };
    printer.setLandscape = [this](bool landscape) { m_app->SetPrinterOrientation(landscape ? 1 : 0); };
    CYPrintSetup sheet(QStringLiteral("Print Setup"), this, 0, *m_app->viewSettings, std::move(printer));
    runModal(sheet, [](QDialog& d) { d.reject(); });
}

void CMainFrame::OnPropertySetup() {
    CDeviceSelectDlg dialog(this);
    if (runModal(dialog, [](QDialog& d) { d.reject(); }) != QDialog::Accepted || dialog.GetChoice() < 0)
        return;
    // The device's property sheet is opened here once the settings-text editor exists.
}

void CMainFrame::RefreshRecentFileMenu() {
    QAction* first = FindMenuCommand(cmd::FileMruFirst);
    if (!first || !m_app)
        return;
    QMenu* menu = nullptr;
    for (QAction* action : GetDefaultMenu()->actions())
        if (action->menu() && action->menu()->actions().contains(first))
            menu = action->menu();
    if (!menu)
        return;
    // Drop the entries of the last refresh, keep the first as the place holder.
    for (QAction* action : menu->actions()) {
        const unsigned id = CNewMenu::CommandId(action);
        if (action != first && id > cmd::FileMruFirst && id < cmd::FileMruFirst + 4) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    const std::vector<std::string> names = m_app->recentFiles.Names();
    if (names.empty()) {
        first->setText(loadText(20009));
        first->setEnabled(false);
        return;
    }
    QAction* after = first;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(names[i]));
        if (i == 0) {
            first->setText(text);
            first->setEnabled(true);
            continue;
        }
        auto* action = new QAction(text, menu);
        action->setData(cmd::FileMruFirst + static_cast<unsigned>(i));
        const QList<QAction*> all = menu->actions();
        const int at = static_cast<int>(all.indexOf(after));
        menu->insertAction(at + 1 < all.size() ? all[at + 1] : nullptr, action);
        after = action;
    }
}
