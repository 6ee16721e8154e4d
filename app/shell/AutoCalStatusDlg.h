#pragma once
#include "shell/DeviceNames.h"

#include <QDialog>

#include <memory>
#include <vector>

class CFlatButton;
class CImageComboBox;
class CViewSettings;
class QCheckBox;
namespace corvanta {
class ImageList;
}

// Which automatic-measurement result an entry of the analysis bar shows, and as which type.
// Controls: results combo 1042, types combo 1044, check box 1048 (every entry), remove button
// 1046. End codes: Accepted (use the selection), RemoveEntry (remove the entry), Rejected.
class CAutoCalStatusDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int RemoveEntry = 1046;

    // results: the results to offer; by default those of all devices.
    explicit CAutoCalStatusDlg(
        CViewSettings& settings, QWidget* parent = nullptr,
        std::vector<corvanta::shell::AutoCalResultEntry> results = corvanta::shell::CurrentAutoCalResults());
    ~CAutoCalStatusDlg() override;

    void SetSelection(AutoCalResultStatus* result, int type);
    void GetSelection(AutoCalResultStatus*& result, int& type) const;
    // The check box: apply the choice to every entry.
    bool GetApplyToAll() const { return m_applyToAll; }

    CImageComboBox* resultCombo() const { return m_results; }
    CImageComboBox* typeCombo() const { return m_types; }
    QCheckBox* applyToAllBox() const { return m_applyBox; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();

    CViewSettings& m_settings;
    std::vector<corvanta::shell::AutoCalResultEntry> m_entries;
    std::unique_ptr<corvanta::ImageList> m_markers;
    CImageComboBox* m_results = nullptr;
    CImageComboBox* m_types = nullptr;
    QCheckBox* m_applyBox = nullptr;
    AutoCalResultStatus* m_result = nullptr;
    int m_type = 0;
    bool m_applyToAll = false;
};
