#pragma once
#include "shell/DeviceNames.h"

#include <QDialog>

#include <vector>

class QTreeWidget;

// Which device's settings the property sheet shows: a list (control 1055) of the devices with
// their display name, type and short name. A device with an empty name gets no row.
class CDeviceSelectDlg : public QDialog {
    Q_OBJECT
public:
    // devices: the rows to offer; by default the device manager's devices.
    explicit CDeviceSelectDlg(QWidget* parent = nullptr, std::vector<corvanta::shell::DeviceNameRow> devices =
                                                             corvanta::shell::CurrentDeviceNames());

    // After OK: the index of the one selected row, -1 when none or several were selected.
    int GetChoice() const { return m_choice; }
    QTreeWidget* list() const { return m_list; }

    void accept() override;

private:
    QTreeWidget* m_list = nullptr;
    int m_choice = -1;
};
