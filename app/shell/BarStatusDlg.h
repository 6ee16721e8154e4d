#pragma once
#include "controls/ImageList.h"

#include <QDialog>

#include <vector>

class CFlatButton;
class CImageComboBox;
class CViewSettings;
namespace corvanta {
class DisplayHost;
}

// The "Bar Status Dialog" of a time-bar measurement: the channel it measures (entry 0: no channel),
// the two time bars, and the measurement type. Filled from the devices' logic signals and the view
// settings' time bars when it opens; read back with GetResult after OK.
class CBarStatusDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 199;
    static constexpr int IDC_CHANNEL = 4051;
    static constexpr int IDC_TYPE = 1039;
    static constexpr int IDC_SECOND_BAR = 1038;
    static constexpr int IDC_FIRST_BAR = 1037;
    // The dialog's own texts in the language bundle.
    static constexpr unsigned IdsCaption = 20400; // ids::BarStatusTitle
    static constexpr unsigned IdsChannel = 20401;
    static constexpr unsigned IdsFirstBar = 20402;
    static constexpr unsigned IdsSecondBar = 20403;
    static constexpr unsigned IdsType = 20404;
    static constexpr unsigned IdsNoChannel = 61523;

    // host gives the devices and the view settings (not owned).
    explicit CBarStatusDlg(corvanta::DisplayHost* host, QWidget* parent = nullptr);
    ~CBarStatusDlg() override;

    void SetValues(int device, int channel, int firstBar, int secondBar, int type);
    // After the dialog ended with OK.
    void GetResult(int& device, int& channel, int& firstBar, int& secondBar, int& type) const;

    CImageComboBox* channelCombo() const { return m_channel; }
    CImageComboBox* firstBarCombo() const { return m_firstBar; }
    CImageComboBox* secondBarCombo() const { return m_secondBar; }
    CImageComboBox* typeCombo() const { return m_type; }

    // OnInitDialog: fills the lists and selects the values (runs when the dialog is shown; tests
    // may call it directly).
    void OnInitDialog();
    void accept() override; // OnOK

protected:
    void showEvent(QShowEvent* event) override;

private:
    corvanta::DisplayHost* m_host;
    CImageComboBox* m_channel = nullptr;
    CFlatButton* m_cancel = nullptr;
    CFlatButton* m_ok = nullptr;
    CImageComboBox* m_type = nullptr;
    CImageComboBox* m_secondBar = nullptr;
    CImageComboBox* m_firstBar = nullptr;
    corvanta::ImageList m_markers;
    bool m_initialised = false;
    int m_device = -1;
    int m_channelIndex = -1;
    int m_firstBarIndex = 0;
    int m_secondBarIndex = 0;
    int m_typeIndex = 0;
};
