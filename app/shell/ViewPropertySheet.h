#pragma once
#include <QDialog>

class CViewPropertyPage;
class CViewSettings;
class QTabWidget;

// The view settings sheet: one page (CViewPropertyPage) over the global view settings. OK writes
// the changed values into the settings; Cancel changes nothing.
class CViewPropertySheet : public QDialog {
    Q_OBJECT
public:
    CViewPropertySheet(const QString& title, QWidget* parent, int firstPage, CViewSettings& settings);
    ~CViewPropertySheet() override;

    CViewPropertyPage* page() const { return m_page; }

    void accept() override;

private:
    QTabWidget* m_tabs = nullptr;
    CViewPropertyPage* m_page = nullptr;
};
