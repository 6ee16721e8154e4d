#pragma once
#include "shell/PrintEdge.h"

#include <QDialog>

class CPrintRange;
class CViewSettings;
class QTabWidget;

// The "Print Setup" sheet: the range page and the page-layout page. OK writes both pages' values
// into the view settings.
class CYPrintSetup : public QDialog {
    Q_OBJECT
public:
    CYPrintSetup(const QString& title, QWidget* parent, int firstPage, CViewSettings& settings,
                 PrinterOrientationAccess printer);

    CPrintRange* rangePage() const { return m_range; }
    CPrintEdge* edgePage() const { return m_edge; }
    QTabWidget* tabs() const { return m_tabs; }

    void accept() override;

private:
    QTabWidget* m_tabs = nullptr;
    CPrintRange* m_range = nullptr;
    CPrintEdge* m_edge = nullptr;
};
