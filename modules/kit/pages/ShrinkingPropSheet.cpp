/*
 * Keeps a list of guarded page pointers and a tab control whose tab indices match that list one
 * for one. Pages added before Create are only hidden; Create then parents them and builds one tab
 * each, while AddPage after Create adds the tab itself. Create runs OnInitDialog, which sizes the
 * sheet for the largest page, activates the first page, then grows or shrinks sheet, tab control
 * and page by the gap between the active page's size and its templateSize. Tab clicks go through
 * onTabChanged to SetActivePage, which asks the old page's OnKillActive before activate switches
 * pages. The code blocks the tab control's signals whenever it moves tabs itself, so no switch
 * re-enters.
 */
#include "kit/pages/ShrinkingPropSheet.h"

#include "controls/SystemColors.h"
#include "kit/pages/ColorTabCtrl.h"
#include "kit/pages/PropertyPage.h"

#include <QResizeEvent>
#include <QSignalBlocker>
#include <algorithm>

using corvanta::PropertyPage;

CShrinkingPropSheet::CShrinkingPropSheet(const QString& caption, QWidget* parent, int firstPage)
    : QWidget(parent), m_firstPage(std::max(firstPage, 0)) {
    setWindowTitle(caption);
}

CShrinkingPropSheet::~CShrinkingPropSheet() {
    // The pages belong to their makers: they must survive the sheet.
    for (const auto& page : m_pages) {
        // Entries whose page was deleted elsewhere read null through QPointer and are skipped; the
        // others are unparented so Qt does not delete them along with the sheet.
        if (page) {
            page->m_sheet = nullptr;
            page->hide();
            page->setParent(nullptr);
        }
    }
}

PropertyPage* CShrinkingPropSheet::GetPage(int index) const {
    // Out of range gives null, and so does a held page that was deleted elsewhere, because its
    // QPointer reads null.
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)].data();
}

int CShrinkingPropSheet::GetPageIndex(const PropertyPage* page) const {
    for (int i = 0; i < GetPageCount(); ++i) {
        if (m_pages[static_cast<std::size_t>(i)].data() == page)
            return i;
    }
    return -1;
}

PropertyPage* CShrinkingPropSheet::GetActivePage() const {
    // With no active page (m_active is -1) the range check in GetPage gives null.
    return GetPage(m_active);
}

void CShrinkingPropSheet::AddPage(PropertyPage* page) {
    // A page that any sheet already holds (m_sheet set) is refused, so adding the same page twice
    // does nothing.
    if (page == nullptr || page->m_sheet != nullptr)
        return;
    page->m_sheet = this;
    m_pages.emplace_back(page);
    // The index is looked up on every caption change because it shifts when earlier pages are
    // removed.
    connect(page, &PropertyPage::captionChanged, this, [this, page](const QString& caption) {
        const int index = GetPageIndex(page);
        if (m_tabCtrl != nullptr && index >= 0)
            m_tabCtrl->setTabText(index, caption);
    });
    // Before Create there is no tab control, so the tab is built later, in Create.
    if (!m_created) {
        page->hide();
        return;
    }
    page->hide();
    page->setParent(this);
    // Blocked so that the tab bar's currentChanged on its first tab does not reach onTabChanged;
    // the first page is activated explicitly just below.
    const QSignalBlocker block(m_tabCtrl);
    m_tabCtrl->addTab(page->caption());
    if (m_active < 0)
        activate(GetPageCount() - 1);
}

void CShrinkingPropSheet::RemovePage(PropertyPage* page) {
    RemovePage(GetPageIndex(page));
}

void CShrinkingPropSheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return;
    PropertyPage* page = m_pages[static_cast<std::size_t>(index)].data();
    m_pages.erase(m_pages.begin() + index);
    if (page != nullptr) {
        // Drops the captionChanged connection and any other connection from the page to the sheet.
        disconnect(page, nullptr, this, nullptr);
        page->m_sheet = nullptr;
        page->hide();
        // A page that was reparented elsewhere in the meantime is left with its new parent.
        if (page->parentWidget() == this)
            page->setParent(nullptr);
    }
    if (m_tabCtrl != nullptr) {
        const QSignalBlocker block(m_tabCtrl);
        // Removing the tab at the same index keeps tabs and m_pages aligned; blocked so the tab
        // bar's own change of current tab activates nothing.
        m_tabCtrl->removeTab(index);
    }
    // Example: four pages with 2 active. Removing page 1 makes the same page index 1. Removing
    // page 2 activates min(2, 2), the page formerly at 3. Removing page 3 while it is active
    // activates min(3, 2) = 2.
    if (index < m_active) {
        --m_active;
    } else if (index == m_active) {
        // The removed page was the active one: the page now at its place (or the last) follows.
        m_active = -1;
        // Before Create nothing is activated; initialiseSheet chooses the page then.
        if (m_created && GetPageCount() > 0)
            activate(std::min(index, GetPageCount() - 1));
    }
}

bool CShrinkingPropSheet::Create(QWidget* parent) {
    if (m_created)
        return false;
    if (parent != nullptr)
        setParent(parent);
    m_tabCtrl = new CColorTabCtrl(0, this);
    {
        const QSignalBlocker block(m_tabCtrl);
        for (const auto& page : m_pages) {
            if (page) {
                page->setParent(this);
                page->hide();
            }
            // A deleted page still gets an empty tab, so tab indices keep matching page indices.
            m_tabCtrl->addTab(page ? page->caption() : QString());
        }
    }
    // Connected only after the tabs exist, so building them switches no pages.
    connect(m_tabCtrl, &QTabBar::currentChanged, this, &CShrinkingPropSheet::onTabChanged);
    // Set before OnInitDialog so that pages added or removed from there take the created path.
    m_created = true;
    OnInitDialog();
    show();
    return true;
}

QSize CShrinkingPropSheet::largestPage() const {
    QSize largest(0, 0);
    for (const auto& page : m_pages) {
        // Each page counts with the larger of its sizeHint and minimumSizeHint per dimension, and
        // the maximum is taken over pages; pages of 300x200 and 250x260 give 300x260.
        if (page)
            largest = largest.expandedTo(page->sizeHint().expandedTo(page->minimumSizeHint()));
    }
    return largest;
}

bool CShrinkingPropSheet::initialiseSheet() {
    // As a property sheet does: room for the largest page below the tab row, then the first page.
    const QSize page = largestPage();
    // The tab row's height is read from the first tab; 0 without tabs.
    const int tabHeight = m_tabCtrl->count() > 0 ? m_tabCtrl->tabRect(0).height() : 0;
    // Example: largest page 300x260 and a tab height of 24 give a sheet of 305x289.
    resize(page.width() + PageMargin, tabHeight + page.height() + PageMargin);
    if (GetPageCount() > 0)
        activate(std::min(m_firstPage, GetPageCount() - 1));
    LayoutChildren();
    return true;
}

bool CShrinkingPropSheet::OnInitDialog() {
    const bool result = initialiseSheet();

    const corvanta::COLORREF bar = corvanta::systemColor(corvanta::SystemColor::MenuBar);
    m_tabCtrl->SetBackColor(bar);
    m_tabCtrl->SetFaceColor(bar);
    m_tabCtrl->SetDrawMode(2);
    // Called on the class, not on this tab control.
    CColorTabCtrl::SetLookFlags(true, CColorTabCtrl::LookFlat | CColorTabCtrl::LookBackground);
    if (!result)
        return result;

    PropertyPage* page = GetActivePage();
    if (page == nullptr)
        return result;
    const QSize designed = page->templateSize();
    if (!designed.isValid())
        return result; // no design to fit: the sheet keeps the size it chose
    // Positive excess: the page area is larger than the design; negative: smaller (the sheet grows).
    const QSize excess = page->size() - designed;
    if (excess.isNull())
        return result;
    // The same excess comes off page, tab control and sheet, so the tab row and margins stay as
    // laid out. Example: page 300x236, design 280x240, excess 20x-4: the page becomes 280x240, the
    // sheet 20 narrower and 4 taller.
    page->resize(page->size() - excess);
    m_tabCtrl->resize(m_tabCtrl->size() - excess);
    resize(size() - excess);
    return result;
}

void CShrinkingPropSheet::activate(int index) {
    PropertyPage* page = GetPage(index);
    if (page == nullptr)
        return;
    // No OnKillActive here: SetActivePage asks first, while the initial activation and removal
    // call this directly.
    if (PropertyPage* old = GetActivePage(); old != nullptr && old != page)
        old->hide();
    m_active = index;
    // Synced silently so that the change does not come back through onTabChanged.
    if (m_tabCtrl != nullptr && m_tabCtrl->currentIndex() != index) {
        const QSignalBlocker block(m_tabCtrl);
        m_tabCtrl->setCurrentIndex(index);
    }
    // A page's OnInitDialog runs once, on its first activation, not when it is added.
    if (!page->m_created) {
        page->m_created = true;
        page->OnInitDialog();
    }
    page->OnSetActive();
    // Laid out before show, so the page appears at its final geometry.
    LayoutChildren();
    page->show();
    page->raise();
}

bool CShrinkingPropSheet::SetActivePage(int index) {
    if (GetPage(index) == nullptr)
        return false;
    // Choosing the active page again calls neither OnKillActive nor OnSetActive.
    if (index == m_active)
        return true;
    if (PropertyPage* old = GetActivePage(); old != nullptr && !old->OnKillActive()) {
        // The click has already moved the tab bar, so a refused switch puts it back on the active
        // tab.
        if (m_tabCtrl != nullptr) {
            const QSignalBlocker block(m_tabCtrl);
            m_tabCtrl->setCurrentIndex(m_active);
        }
        return false;
    }
    activate(index);
    return true;
}

void CShrinkingPropSheet::onTabChanged(int index) {
    // Guards against a nested currentChanged raised while the pages handle the switch.
    if (m_switching)
        return;
    m_switching = true;
    SetActivePage(index);
    m_switching = false;
}

void CShrinkingPropSheet::LayoutChildren() {
    if (m_tabCtrl == nullptr)
        return;
    const QRect whole = rect();
    // The tab control covers the whole sheet, and the page is raised above it.
    m_tabCtrl->setGeometry(whole);
    PropertyPage* page = GetActivePage();
    if (page == nullptr)
        return;
    const int tabHeight = m_tabCtrl->count() > 0 ? m_tabCtrl->tabRect(0).height() : 0;
    QRect area(whole.left(), whole.top() + tabHeight, whole.width(), whole.height() - tabHeight);
    // Example: a 400x300 sheet with a tab height of 24 puts the page at (0,24), 395x271; a side of
    // 5 or less is not shortened.
    if (area.width() > PageMargin)
        area.setWidth(area.width() - PageMargin);
    if (area.height() > PageMargin)
        area.setHeight(area.height() - PageMargin);
    page->setGeometry(area);
    page->raise();
}

void CShrinkingPropSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutChildren();
}

QSize CShrinkingPropSheet::sizeHint() const {
    PropertyPage* page = GetActivePage();
    if (page == nullptr || m_tabCtrl == nullptr)
        return QWidget::sizeHint();
    // Built from the designed size, not the page's current size, with the same tab row and margins
    // as the layout.
    const QSize designed = page->templateSize();
    const int tabHeight = m_tabCtrl->count() > 0 ? m_tabCtrl->tabRect(0).height() : 0;
    return QSize(designed.width() + PageMargin, tabHeight + designed.height() + PageMargin);
}
