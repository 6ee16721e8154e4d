/*
 * Builds the Property Setup dialog around one CWaveProperty tab. The page gets its mode and device
 * index before OnInitDialog fills it, and an Apply button is added to the standard button row.
 * Apply and OK both run the page's OnKillActive, and OK closes the dialog only when that returns
 * true.
 */
#include "shell/Property.h"

#include "shell/DialogButtons.h"
#include "shell/PropertyListCtrl.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/WaveProperty.h"

#include "controls/FlatButton.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace corvanta::shell;

CProperty::CProperty(const QString& title, QWidget* parent, int firstPage, int mode, int deviceIndex,
                     corvanta::DisplayHost* host, SettingsTextDevices* devices)
    : QDialog(parent) {
    setWindowTitle(title);
    m_tabs = new QTabWidget(this);
    m_page = new CWaveProperty(host, devices, m_tabs);
    m_page->SetMode(mode, deviceIndex);
    m_tabs->addTab(m_page, loadText(ids::PropertySetupPage));
    // A first page index outside the tabs falls back to the first tab, so with the single tab
    // every value ends on tab 0.
    m_tabs->setCurrentIndex(firstPage >= 0 && firstPage < m_tabs->count() ? firstPage : 0);
    m_page->OnInitDialog();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    DialogButtons buttons = makeDialogButtons(*this);
    m_apply = new CFlatButton(loadText(ids::ButtonApply), this);
    m_apply->setObjectName(QStringLiteral("12321"));
    sizeDialogButton(*m_apply);
    buttons.row->addWidget(m_apply);
    connect(m_apply, &QPushButton::clicked, this, [this] { m_page->OnKillActive(); });
    layout->addLayout(buttons.row);
    // Wide enough for the three columns, high enough for a good part of a device's items.
    const CPropertyListCtrl* grid = m_page->grid();
    int width = 0;
    for (int column = 0; column < grid->columnCount(); ++column)
        width += grid->columnWidth(column);
    // The width is the sum of the grid's column widths plus 60, but at least 460. Columns of 120,
    // 150 and 200 give 530 by 560.
    resize(std::max(width + 60, 460), 560);
}

CProperty::~CProperty() = default;

void CProperty::accept() {
    if (!m_page->OnKillActive())
        return;
    QDialog::accept();
}
