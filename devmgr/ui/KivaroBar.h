#pragma once
#include "controls/SizingControlBar.h"

#include <QString>

#include <vector>

class QTabWidget;

// The device manager's docking bar: a sizing bar holding a tabbed sheet of pages (the status page).
// Pages are added before the bar is created and removed before they are destroyed.
class CKivaroBar : public CSizingControlBar {
    Q_OBJECT
public:
    explicit CKivaroBar(QWidget* parent = nullptr);
    ~CKivaroBar() override;

    // Adds a page to the sheet under its window title; the sheet takes the page as its child.
    void AddPage(QWidget* page);
    // Takes every page out of the sheet (each is left without a parent, for its owner to delete).
    void RemoveAllPages();
    int GetPageCount() const;
    QTabWidget* sheet() const { return m_sheet; }

    // After the caller appended the bar to its list of docking bars: that list becomes the list the
    // docking rows are negotiated over.
    static void SetGlobalBarArray(const std::vector<CSizingControlBar*>& bars);

    // Shows a hidden bar and hides a shown one; a visible floating bar whose frame is minimised is
    // restored instead. A bar that was not created tells the user "The Bar not yet Created".
    void ShowBar();

protected:
    int OnCreate() override;
    void OnSize(int cx, int cy) override;

private:
    QTabWidget* m_sheet = nullptr;
};
