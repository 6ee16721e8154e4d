#pragma once
#include "controls/ImageList.h"
#include "kit/pages/PropertyPage.h"
#include "pages/MsoPageDevice.h"

#include <QString>

class CChannelListCtrl;
class CFlatButton;
class CVemora_MApp;
struct SignalLabel;

// The probe page of the mixed-signal device's control bar (layout 106), page 1 of its sheet: the
// device's signals, buses, bus bits and trigger inputs in a channel list (CChannelListCtrl), where
// the user wires logic signals to channels and sets the trigger state of every logic channel, of
// the analog channel and of the external trigger input; with buttons for the trigger source, the
// number format of bus patterns, resetting the triggers, reloading and applying.
//
// Nothing reaches the device until Apply: then channels, enables and trigger codes go into the
// device's signals and settings, the acquisition reprograms the instrument before its next
// capture, and the signal trees and the Normal page are told. Leaving the page with changes not
// applied asks first.
//
// The instrument's trigger code is the list's state minus one (0 don't care, 1 high, 2 low, 3
// rising, 4 falling, 5 either edge; 0xFF off). The clock row shows the edge the instrument takes.
//
// User-interface thread only.
class MSOPROBE_Page : public corvanta::PropertyPage {
    Q_OBJECT
public:
    static constexpr int IDD = 106;
    static constexpr int IDC_PROBE_LIST = 1013;
    static constexpr int IDC_APPLY = 1035;
    static constexpr int IDC_RELOAD = 1036;
    static constexpr int IDC_TRIGGER_SOURCE = 1056;
    static constexpr int IDC_VALUE_TYPE = 1069;
    static constexpr int IDC_RESET_TRIGGERS = 1073;
    static constexpr int ChannelCount = 18;
    static constexpr int FirstChannelColumn = 3;
    static constexpr int ChannelColumnWidth = 20;
    // How long a fill waits for the device's "Free" mutex.
    static constexpr int FreeMutexWaitMs = 100000;
    // The strip under the list that holds the buttons, and their row.
    static constexpr int ButtonStrip = 50;
    static constexpr int ButtonGap = 30;

    MSOPROBE_Page();
    ~MSOPROBE_Page() override;

    void SetThisDeviceApp(CVemora_MApp* device);
    CVemora_MApp* GetThisDeviceApp() const { return m_dev.app(); }

    // Builds the rows from the device's signals (with the columns first when withColumns is set).
    // When the device's "Free" mutex cannot be had in time no row is added and the list stays
    // frozen until the next fill.
    void FillProbeList(int withColumns);
    // Deletes every row and fills the list again.
    void ReloadProbeList();
    // Writes the list to the device (button 1035).
    void OnApply();
    void ClearModified();
    void UpdateTriggerSourceControls();

    CChannelListCtrl* list() const { return m_list; }
    QWidget* GetDlgItem(int id) const;
    // 20 - channel; -1 for a negative channel.
    static int ChannelToColumn(int channel);
    // The list's state of the external clock row for an edge code: the edge the instrument takes.
    static int ClockEdgeState(int code);
    // Number of labels of the list that are member bits of the bus.
    static int GetUnderBusChildAmount(const std::vector<SignalLabel*>& labels, const SignalLabel* bus);

    QSize templateSize() const override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text(unsigned int id) const;
    void loadTexts();
    int addRow(const QString& name, int kind, int source, int busRow, int bitIndex, int bitNumber, int channel,
               bool expanded, SignalLabel* label);
    void showState(int row, int column, int state);
    void applyLogicRow(SignalLabel* label, int channel, int state, int labelCount);
    QString rowName(const SignalLabel* label) const;
    void nextValueType();
    void nextTriggerSource();
    void layoutControls();

    MsoPageDevice m_dev;
    CChannelListCtrl* m_list = nullptr;
    CFlatButton* m_apply = nullptr;
    CFlatButton* m_reload = nullptr;
    CFlatButton* m_valueType = nullptr;
    CFlatButton* m_triggerSource = nullptr;
    CFlatButton* m_reset = nullptr;
    corvanta::ImageList m_images;
};
