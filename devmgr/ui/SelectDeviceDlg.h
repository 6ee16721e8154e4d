#pragma once
#include "store/UsbDeviceAllId.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

// The Select Device dialog: the connected instruments a list entry can stand for. It is given the
// display names and identities found (parallel lists) and shows the names with the last one found
// first. OK with exactly one row selected reduces both lists to that row's entry; the caller takes
// the first entry of the lists, so OK without a selection chooses the first instrument found.
class CSelectDeviceDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 2005;
    static constexpr int IDC_DEVICE_LIST = 2007;

    CSelectDeviceDlg(std::vector<std::string> names, std::vector<USB_DEVICE_ALL_ID> ids, QWidget* parent = nullptr);

    // The lists as they stand (after OK: the chosen entry only, or all when none was chosen).
    const std::vector<std::string>& names() const { return m_names; }
    const std::vector<USB_DEVICE_ALL_ID>& ids() const { return m_ids; }
    // For each entry of the lists, its position in the lists the dialog was given.
    const std::vector<int>& positions() const { return m_positions; }

    QListWidget* list() const { return m_list; }

    void accept() override;

private:
    std::vector<std::string> m_names;
    std::vector<USB_DEVICE_ALL_ID> m_ids;
    std::vector<int> m_positions;
    QListWidget* m_list = nullptr;
};
