#pragma once
// The user's clicks on a probe page, for the widget tests of every instrument's bar: a cell of its
// channel list and one of its buttons.
#include "kit/pages/ChannelListCtrl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

namespace corvanta::test {

// A click in the middle of a cell, scrolled into view first.
inline void clickListCell(CChannelListCtrl* list, int row, int column, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_GE(row, 0);
    list->scrollToItem(list->item(row, column));
    QRect r;
    ASSERT_TRUE(list->GetCellRect(row, column, CCellListCtrl::LVIR_BOUNDS, &r));
    QTest::mouseClick(list->viewport(), button, {}, r.center());
    QCoreApplication::processEvents();
}

// A click on an enabled button.
inline void pressButton(QWidget* widget) {
    auto* b = qobject_cast<QPushButton*>(widget);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    QCoreApplication::processEvents();
}

} // namespace corvanta::test
