/*
 * Builds the device choice dialog over parallel name and identity lists and, on OK, narrows those
 * lists to the chosen row. Each row stores under Qt::UserRole its position in the trimmed lists,
 * so the order of rows on screen does not matter to accept(). m_positions maps each kept entry
 * back to its position in the lists the dialog was given.
 */
#include "ui/SelectDeviceDlg.h"

#include "ui/KivaroBarStrings.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CSelectDeviceDlg::CSelectDeviceDlg(std::vector<std::string> names, std::vector<USB_DEVICE_ALL_ID> ids,
                                   QWidget* parent)
    : QDialog(parent), m_names(std::move(names)), m_ids(std::move(ids)) {
    using namespace KivaroBarStrings;
    // Only entries that have both a name and an identity can be chosen.
    const std::size_t count = std::min(m_names.size(), m_ids.size());
    m_names.resize(count);
    m_ids.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        m_positions.push_back(static_cast<int>(i));

    setObjectName(QStringLiteral("CSelectDeviceDlg"));
    setWindowTitle(text(IdsSelectDevice));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("DeviceList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (std::size_t i = 0; i < count; ++i) {
        auto* row = new QListWidgetItem(QString::fromStdString(m_names[i]));
        row->setData(Qt::UserRole, static_cast<int>(i));
        // Inserting at row 0 reverses the order, so names {A, B, C} show as C, B, A while each row
        // still carries its own position.
        m_list->insertItem(0, row);
    }

    auto* box = new QDialogButtonBox(this);
    box->addButton(text(IdsOk), QDialogButtonBox::AcceptRole);
    box->addButton(text(IdsCancel), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &CSelectDeviceDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CSelectDeviceDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(box);
}

void CSelectDeviceDlg::accept() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // With no row or more than one row selected, the lists stay whole, and QDialog::accept still
    // runs, so the caller sees OK with every entry.
    if (selected.size() == 1) {
        const int position = selected.front()->data(Qt::UserRole).toInt();
        if (position >= 0 && position < static_cast<int>(m_names.size())) {
            // Example: selecting B from {A, B, C} leaves the names {B}, the matching identity and
            // the positions {1}.
            m_names = {m_names[static_cast<std::size_t>(position)]};
            m_ids = {m_ids[static_cast<std::size_t>(position)]};
            m_positions = {m_positions[static_cast<std::size_t>(position)]};
        }
    }
    QDialog::accept();
}
