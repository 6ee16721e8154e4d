#pragma once
// Working the "Property Setup" sheets as the user does, from program tests: modal dialogs answered
// from the event loop they run in, and the sheet's grid cells clicked, chosen in and typed over.
#include "FrameTestSupport.h"

#include "shell/PropertyListCtrl.h"
#include "shell/PropertyListEdit.h"

#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>

namespace sheettest {

// Acts on the next modal dialog of type T once it shows, from the event loop it runs in. A dialog
// that does not come within fifteen seconds is given up (the test then fails on its result).
template <class T> void whenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, polls, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && ++*polls < 1500)
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            act(dialog);
    });
    timer->start(10);
}

inline void pressOk(QDialog* dialog) {
    QTest::mouseClick(dialog->findChild<CFlatButton*>(QStringLiteral("1")), Qt::LeftButton);
}

// A click in the middle of a grid cell, scrolled into view first.
inline void clickCell(CPropertyListCtrl* grid, int row, int column) {
    QRect rect;
    ASSERT_TRUE(grid->GetCellRect(row, column, CPropertyListCtrl::LVIR_BOUNDS, &rect));
    grid->scrollToItem(grid->item(row, column));
    ASSERT_TRUE(grid->GetCellRect(row, column, CPropertyListCtrl::LVIR_BOUNDS, &rect));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}

// The list cell's in-place list opened, `key` pressed `presses` times, Enter.
inline void pickInCell(CPropertyListCtrl* grid, int row, Qt::Key key, int presses = 1) {
    clickCell(grid, row, 1);
    CImageComboBox* list = grid->GetInPlaceList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([list] { return list->view()->isVisible(); }, 15000));
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(list->view(), key);
    QTest::keyClick(list->view(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([grid] { return !grid->GetInPlaceList(); }, 15000));
}

// The list cell's in-place list opened, `steps` entries down (up when negative), Enter.
inline void chooseInCell(CPropertyListCtrl* grid, int row, int steps) {
    pickInCell(grid, row, steps > 0 ? Qt::Key_Down : Qt::Key_Up, std::abs(steps));
}

// The window made active and kept so for a moment (a window closed just before may still take
// the activation back).
inline bool activate(QWidget* window) {
    // On a desktop with a window manager, asked of the manager as a task bar asks it: an
    // application's own request falls under the manager's rules against focus stealing, and on a
    // loaded machine it was refused for the whole wait.
    const bool desktop = QGuiApplication::platformName() == QLatin1String("xcb");
    return waitUntil(
        [window, desktop] {
            if (desktop)
                QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("windowactivate"), QString::number(window->winId())});
            else
                window->activateWindow();
            if (!QTest::qWaitForWindowActive(window, 1000))
                return false;
            frametest::settle(10);
            return window->isActiveWindow();
        },
        15000);
}

// The edit cell typed over and Enter; the module's check answers before it returns.
inline void typeInCell(CPropertyListCtrl* grid, int row, const QString& text) {
    // The edit ends when it loses the focus, which only the active window's widgets do: the sheet
    // is made active and stays so.
    ASSERT_TRUE(activate(grid->window()));
    clickCell(grid, row, 1);
    CPropertyListEdit* edit = grid->GetInPlaceEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(waitUntil([edit] { return edit->hasFocus(); }, 15000));
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([grid] { return !grid->GetInPlaceEdit(); }, 15000));
    frametest::settle(5);
}

} // namespace sheettest
