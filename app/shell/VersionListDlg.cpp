/*
 * Builds the version list dialog: a read-only table with one row per file from ListVersionFiles,
 * showing its name and the version ReadFileVersionString finds in it. The constructor sets up the
 * columns from ColumnText, sizes the table to them, and then fills it. The two static helpers
 * forward to the shell functions of the same names.
 */
#include "shell/VersionListDlg.h"

#include "shell/ProgramPaths.h"
#include "shell/DialogButtons.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/VersionInfo.h"
#include "text/Numbers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace corvanta::shell;

CVersionListDlg::CVersionListDlg(QWidget* parent, const std::string& programFolder) : QDialog(parent) {
    setObjectName(QStringLiteral("210"));
    setWindowTitle(loadText(ids::VersionListTitle));

    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("1057"));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // "name,width;name,width"
    const QStringList columns = QString::fromLatin1(ColumnText).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_list->setColumnCount(static_cast<int>(columns.size()));
    int totalWidth = 0;
    for (int c = 0; c < columns.size(); ++c) {
        const QString name = columns[c].section(QLatin1Char(','), 0, 0);
        // The text after the first ',' is the width; whatever leadingInt reads is raised to at
        // least 20 pixels.
        const int width = corvanta::text::leadingInt(columns[c].section(QLatin1Char(','), 1, 1).toStdString());
        m_list->setHorizontalHeaderItem(c, new QTableWidgetItem(name));
        m_list->setColumnWidth(c, std::max(width, 20));
        totalWidth += std::max(width, 20);
    }
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Each row is at least 15 pixels high; otherwise it is the font height plus 4.
    m_list->verticalHeader()->setDefaultSectionSize(std::max(15, fontMetrics().height() + 4));
    // With widths 300 and 100, totalWidth is 400 and the table's minimum width is 424.
    m_list->setMinimumSize(totalWidth + 24, 260);
    // fill runs before the layout exists because it needs only m_list.
    fill(programFolder.empty() ? programDirectory() : programFolder);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(makeDialogButtons(*this).row);
}

void CVersionListDlg::fill(const std::string& programFolder) {
    const auto files = ListVersionFiles(programFolder);
    m_list->setRowCount(static_cast<int>(files.size()));
    // The palette colours are read once, so every item shows window text on the base colour.
    const QColor text = palette().color(QPalette::WindowText);
    const QColor back = palette().color(QPalette::Base);
    for (int row = 0; row < static_cast<int>(files.size()); ++row) {
        const auto& file = files[static_cast<std::size_t>(row)];
        auto* name = new QTableWidgetItem(QString::fromStdString(file.name));
        // Each listed file is opened and scanned here; a file that cannot be read or carries no
        // marker shows an empty version.
        auto* version = new QTableWidgetItem(QString::fromStdString(corvanta::shell::ReadFileVersionString(file.path)));
        for (QTableWidgetItem* item : {name, version}) {
            item->setForeground(text);
            item->setBackground(back);
        }
        m_list->setItem(row, 0, name);
        m_list->setItem(row, 1, version);
    }
}

std::string CVersionListDlg::ReadFileVersionString(const std::string& path) {
    return corvanta::shell::ReadFileVersionString(path);
}

int CVersionListDlg::CompareVersionStrings(const std::string& a, const std::string& b) {
    return corvanta::shell::CompareVersionStrings(a, b);
}
