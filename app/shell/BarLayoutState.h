#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What a saved layout of the main window's bars names: the toolbars and the docking bars that the
// window's layout state (QMainWindow::saveState) lists, in the order it lists them.
//
// The state is read whole, by the layout format of Qt's main window (stream version Qt 5.0): a
// state that ends early, holds a block or marker the format has not, or a count, area or size no
// window can have, is no layout (nullopt). A layout that Qt would take only in part (it skips what
// it cannot read) is found out here before it is applied.
struct BarLayoutNames {
    QStringList toolBars;
    QStringList dockBars;
    int count() const { return static_cast<int>(toolBars.size() + dockBars.size()); }
};

std::optional<BarLayoutNames> ReadBarLayoutNames(const QByteArray& state, int version);
