/*
 * Implements the device manager's docking bar: a sizing control bar whose client area holds a
 * tabbed sheet of pages. The sheet is made in the constructor but only sized and shown in
 * OnCreate, after the base bar exists, and OnSize keeps it filling the client area. ShowBar
 * toggles visibility, restores a minimised floating frame instead of toggling, and then
 * recalculates the layout.
 */
#include "ui/KivaroBar.h"

#include "ui/KivaroBarStrings.h"
#include "ui/KivaroBarUi.h"

#include "core/KivaroStrings.h"

#include <QTabWidget>

CKivaroBar::CKivaroBar(QWidget* parent) : CSizingControlBar(parent) {
    m_sheet = new QTabWidget(clientArea());
    m_sheet->setObjectName(QStringLiteral("KivaroSheet"));
    m_sheet->setDocumentMode(true);
}

CKivaroBar::~CKivaroBar() = default;

void CKivaroBar::AddPage(QWidget* page) {
    if (page)
        m_sheet->addTab(page, page->windowTitle());
}

void CKivaroBar::RemoveAllPages() {
    // Index 0 is taken each time, since every removal shifts the remaining tabs down.
    while (m_sheet->count() > 0) {
        QWidget* page = m_sheet->widget(0);
        m_sheet->removeTab(0);
        if (page)
            page->setParent(nullptr);
    }
}

int CKivaroBar::GetPageCount() const {
    return m_sheet->count();
}

void CKivaroBar::SetGlobalBarArray(const std::vector<CSizingControlBar*>& bars) {
    CSizingControlBar::SetBarArray(bars);
}

int CKivaroBar::OnCreate() {
    // A failed base creation returns -1 before the sheet is laid out.
    if (CSizingControlBar::OnCreate() == -1)
        return -1;
    m_sheet->setGeometry(clientArea()->contentsRect());
    m_sheet->show();
    return 0;
}

void CKivaroBar::OnSize(int cx, int cy) {
    CSizingControlBar::OnSize(cx, cy);
    m_sheet->setGeometry(clientArea()->contentsRect());
}

void CKivaroBar::ShowBar() {
    if (!IsWindow()) {
        KivaroBarUi::showMessage(parentWidget(), KivaroBarStrings::text(KivaroBarStrings::IdsBarNotCreated),
                                 KivaroBarStrings::kivaroText(KivaroStrings::IdsMessage, KivaroStrings::Message));
        return;
    }
    if (isVisible() && IsFloating()) {
        QWidget* frame = window();
        if (frame && frame->isMinimized()) {
            frame->showNormal();
            return;
        }
    }
    if (isVisible()) {
        hide();
    } else {
        if (IsFloating())
            EnsureFloatingOnScreen();
        show();
    }
    RecalcLayout();
}
