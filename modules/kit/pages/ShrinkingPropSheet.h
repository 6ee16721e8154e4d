#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class CColorTabCtrl;

namespace corvanta {
class PropertyPage;
}

// The property sheet of a device's control bar: a row of tabs (CColorTabCtrl) over the pages of
// the device. Pages are added before or after the sheet is created; the sheet shows one at a time
// and never owns them. When it is created it takes exactly the size of its first active page's
// designed size (PropertyPage::templateSize) instead of the size of its largest page.
//
// Layout inside the sheet: the tab control takes the whole rectangle; the active page sits below
// the tab row, 5 pixels short of the right and bottom edges (where the sheet is larger than 5
// pixels that way).
class CShrinkingPropSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int PageMargin = 5;

    explicit CShrinkingPropSheet(const QString& caption = {}, QWidget* parent = nullptr, int firstPage = 0);
    ~CShrinkingPropSheet() override;

    // Appends a page (its tab too, once the sheet exists). Null or a page already shown is ignored.
    void AddPage(corvanta::PropertyPage* page);
    // Takes the page out; it is hidden and no longer a child of the sheet.
    void RemovePage(corvanta::PropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    corvanta::PropertyPage* GetPage(int index) const;
    int GetPageIndex(const corvanta::PropertyPage* page) const;
    corvanta::PropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    // Switches to the page (leaving the current one only when its OnKillActive agrees).
    bool SetActivePage(int index);

    // Creates the sheet in parent: the tab control, the tabs and the first active page, then runs
    // OnInitDialog. False when it exists already.
    bool Create(QWidget* parent);
    bool IsWindow() const { return m_created; }
    CColorTabCtrl* GetTabControl() const { return m_tabCtrl; }

    // Places the tab control and the active page in the sheet's rectangle (see above).
    void LayoutChildren();

    QSize sizeHint() const override;

protected:
    // Colours the tab row and fits the sheet to the first page's designed size; the base part
    // (laying the sheet out for its largest page) runs first and its result is returned.
    virtual bool OnInitDialog();

    void resizeEvent(QResizeEvent* event) override;

private:
    bool initialiseSheet();
    void activate(int index);
    void onTabChanged(int index);
    QSize largestPage() const;

    std::vector<QPointer<corvanta::PropertyPage>> m_pages;
    CColorTabCtrl* m_tabCtrl = nullptr;
    int m_firstPage = 0;
    int m_active = -1;
    bool m_created = false;
    bool m_switching = false;
};
