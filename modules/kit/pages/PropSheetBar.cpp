/*
 * A docking bar that carries one property sheet in its client area. OnCreate gives the sheet its
 * window there after the base bar is created, and each resize refits the sheet to that area.
 * ShowBar switches the bar between shown and hidden. On teardown the pages are removed from the
 * sheet and the sheet is detached, so deleting the bar's widgets deletes neither.
 */
#include "kit/pages/PropSheetBar.h"

#include "kit/pages/ColorTabCtrl.h"
#include "kit/pages/PropertyPage.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

// The sheet starts with an empty caption, no parent and 0. It gets its window only in OnCreate.
CPropSheetBar::CPropSheetBar() : sheet(QString(), nullptr, 0) {}

CPropSheetBar::~CPropSheetBar() {
    // The sheet goes before the bar's widgets; its pages stay with the module that made them.
    sheet.setParent(nullptr);
}

int CPropSheetBar::OnCreate() {
    // A -1 from the base bar, or a failed sheet Create, makes the whole creation fail with -1.
    if (CSizingControlBar::OnCreate() == -1)
        return -1;
    sheet.setWindowTitle(QString::fromLatin1(SheetTitle));
    if (!sheet.Create(clientArea()))
        return -1;
    return 0;
}

void CPropSheetBar::OnSize(int cx, int cy) {
    CSizingControlBar::OnSize(cx, cy);
    // Without a client area the empty rectangle skips the layout, as does a bar without a window.
    const QRect client = clientArea() != nullptr ? clientArea()->contentsRect() : QRect();
    if (IsWindow() && client.width() > 0 && client.height() > 0)
        LayoutSheet();
}

bool CPropSheetBar::LayoutSheet() {
    if (clientArea() == nullptr || !sheet.IsWindow())
        return true;
    const QRect client = clientArea()->contentsRect();
    sheet.setGeometry(client);
    sheet.LayoutChildren();
    return true;
}

void CPropSheetBar::ShowMessage(const QString& text) {
    QMessageBox::information(GetDockingFrame(), QString(), text, QMessageBox::Ok);
}

void CPropSheetBar::ShowBar() {
    if (!IsWindow()) {
        ShowMessage(QString::fromLatin1(NotCreatedText));
        return;
    }
    if (isVisible() && IsFloating() && isMinimized()) {
        showNormal();
        return;
    }
    EnsureFloatingOnScreen();
    setVisible(!isVisible());
}

void CPropSheetBar::RemoveAllPages() {
    // Removing index 0 until the count reaches 0 empties a sheet of any size.
    while (sheet.GetPageCount() > 0)
        sheet.RemovePage(0);
}

void CPropSheetBar::SetGlobalBarArray(const std::vector<CSizingControlBar*>& bars) {
    CSizingControlBar::SetBarArray(bars);
}
