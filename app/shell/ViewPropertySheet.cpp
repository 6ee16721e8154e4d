/*
 * Shows the view settings page in a one-tab dialog and passes OK on to it. The constructor fills
 * the page at once and sizes the dialog from the filled grid's columns and rows. accept lets the
 * page store its rows before the dialog closes.
 */
#include "shell/ViewPropertySheet.h"

#include "shell/DialogButtons.h"
#include "shell/PropertyListCtrl.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/ViewPropertyPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace corvanta::shell;

CViewPropertySheet::CViewPropertySheet(const QString& title, QWidget* parent, int firstPage, CViewSettings& settings)
    : QDialog(parent) {
    setWindowTitle(title);
    m_tabs = new QTabWidget(this);
    m_page = new CViewPropertyPage(settings, m_tabs);
    m_tabs->addTab(m_page, loadText(ids::ViewSettingsPage));
    // There is only one tab, so any firstPage other than 0 falls back to 0.
    m_tabs->setCurrentIndex(firstPage >= 0 && firstPage < m_tabs->count() ? firstPage : 0);
    // The page is filled before it is measured, because the size below comes from the grid's
    // columns and row count.
    m_page->OnInitDialog();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(makeDialogButtons(*this).row);
    const CPropertyListCtrl* grid = m_page->grid();
    int width = 0;
    for (int column = 0; column < grid->columnCount(); ++column)
        width += grid->columnWidth(column);
    const int height =
        grid->horizontalHeader()->sizeHint().height() + grid->rowCount() * grid->verticalHeader()->defaultSectionSize();
    // Columns totalling 250 pixels give the minimum width of 360; columns totalling 400 give 460.
    resize(std::max(width + 60, 360), height + 140);
}

CViewPropertySheet::~CViewPropertySheet() = default;

void CViewPropertySheet::accept() {
    // The rows are stored before QDialog::accept closes the dialog; a cancel never gets here, so
    // it leaves the settings unchanged.
    m_page->OnOK();
    QDialog::accept();
}
