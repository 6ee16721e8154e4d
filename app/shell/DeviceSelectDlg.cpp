/*
 * Builds the device choice dialog from the rows handed in and, on OK, turns the selection into one
 * row index. The object names carry the dialog's and the list's control ids.
 */
#include "shell/DeviceSelectDlg.h"

#include "shell/DialogButtons.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "text/UnitText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace corvanta::shell;

CDeviceSelectDlg::CDeviceSelectDlg(QWidget* parent, std::vector<DeviceNameRow> devices) : QDialog(parent) {
    setObjectName(QStringLiteral("209"));
    setWindowTitle(loadText(ids::DeviceSelectTitle));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("1055"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAllColumnsShowFocus(true);
    const QStringList headers = {loadText(ids::DeviceColumnName), loadText(ids::DeviceColumnType),
                                 loadText(ids::DeviceColumnShortName)};
    m_list->setHeaderLabels(headers);
    int width = 0;
    for (int c = 0; c < headers.size(); ++c) {
        // Each column is its header's width plus 24; the list's minimum width is their sum plus 8,
        // at least 320: headers of 40, 30 and 60 pixels give 64 + 54 + 84 = 202, so 320.
        const int w = fontMetrics().horizontalAdvance(headers[c]) + 24;
        m_list->setColumnWidth(c, w);
        width += w;
    }
    for (const DeviceNameRow& device : devices) {
        // A skipped device gets no row, so the chosen index counts only shown rows and can differ
        // from the device's position in devices.
        if (device.showName.empty() || device.sketchName.empty())
            continue;
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromStdString(device.showName));
        item->setText(1, QString::fromStdString(corvanta::StripDigits(device.sketchName)));
        item->setText(2, QString::fromStdString(device.sketchName));
    }
    m_list->setMinimumWidth(std::max(width + 8, 320));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(makeDialogButtons(*this).row);
}

void CDeviceSelectDlg::accept() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // Stored before QDialog::accept, so GetChoice holds it when exec returns; the list allows
    // several rows, and several give -1.
    m_choice = selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
    QDialog::accept();
}
