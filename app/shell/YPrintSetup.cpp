/*
 * Builds a two-tab dialog (print range and page edge) over one CViewSettings. Only OK has each
 * page write its values back; Cancel leaves the settings as they were.
 */
#include "shell/YPrintSetup.h"

#include "shell/PrintRange.h"
#include "shell/DialogButtons.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace corvanta::shell;

CYPrintSetup::CYPrintSetup(const QString& title, QWidget* parent, int firstPage, CViewSettings& settings,
                           PrinterOrientationAccess printer)
    : QDialog(parent) {
    setWindowTitle(title);
    m_tabs = new QTabWidget(this);
    m_range = new CPrintRange(settings, m_tabs);
    m_edge = new CPrintEdge(settings, std::move(printer), m_tabs);
    m_tabs->addTab(m_range, loadText(ids::PrintRangeTitle));
    m_tabs->addTab(m_edge, loadText(ids::PrintEdgeTitle));
    // A page number outside the tabs, such as -1 or 5, opens the first tab.
    m_tabs->setCurrentIndex(firstPage >= 0 && firstPage < m_tabs->count() ? firstPage : 0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(makeDialogButtons(*this).row);
}

// Each page writes its values before the dialog closes, the range page first.
void CYPrintSetup::accept() {
    m_range->OnOK();
    m_edge->OnOK();
    QDialog::accept();
}
