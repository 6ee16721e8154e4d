#pragma once
#include <QDialog>

#include <string>

class QTableWidget;

// The file versions of the suite's own programs and libraries (list control 1057).
class CVersionListDlg : public QDialog {
    Q_OBJECT
public:
    // The list's column text: a name and a width per column.
    static constexpr const char* ColumnText = "Soft ware\\Hard ware,300;Version,100";

    // programFolder: where the program lives; empty gives the running program's folder.
    explicit CVersionListDlg(QWidget* parent = nullptr, const std::string& programFolder = {});

    QTableWidget* list() const { return m_list; }

    // The helpers the update check uses too.
    static std::string ReadFileVersionString(const std::string& path);
    static int CompareVersionStrings(const std::string& a, const std::string& b);

private:
    void fill(const std::string& programFolder);

    QTableWidget* m_list = nullptr;
};
