#pragma once
#include <QDialog>

class CLinkStatic;

// The About box: the product, its version and the maker's home page as a link (control 1064).
class CMainAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMainAboutDlg(QWidget* parent = nullptr);
    CLinkStatic* link() const { return m_link; }

private:
    CLinkStatic* m_link = nullptr;
};
