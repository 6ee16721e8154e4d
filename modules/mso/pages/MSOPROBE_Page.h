#pragma once
#include "device/MsoDeviceSetting.h"
#include "kit/pages/PropertyPage.h"

#include <QString>

class CVemora_MApp;
class QTreeWidget;
class QTreeWidgetItem;
struct SignalLabel;

// The probe page of the mixed-signal device's control bar (layout 106), page 1 of its sheet: a
// list of the device's signals, buses, bus bits and trigger inputs with the logic channel each is
// wired to and the trigger condition of each channel.
//
// Columns: 0 the row's name, 1 its attribute ("Normal", "Bus", "DSO", "Bus Bit %d", "Trigger In",
// "Ext Clock In"), 2 its trigger condition (for a logic bus the pattern of its bits, most
// significant first), 3 to 20 the logic channels 17 down to 0 (column = 20 - channel), titled by
// the channel's number within its pod. A condition shows as its pattern character: 'x' any level,
// '1' high, '0' low, 'R' rising edge, 'L' falling edge, 'M' either edge; an input whose trigger is
// off shows nothing.
//
// The rows of a logic bus are its bits (children of the bus row), ordered by bit index from 0 up
// to the first index no allowed member has. The analog bus has a row of its own; its bits have
// none. Signals the device's sampling mode does not allow are left out.
//
// User-interface thread only.
class MSOPROBE_Page : public corvanta::PropertyPage {
    Q_OBJECT
public:
    static constexpr int IDD = 106;
    static constexpr int IDC_PROBE_LIST = 1013;
    static constexpr int ChannelCount = 18;
    static constexpr int FirstChannelColumn = 3;
    static constexpr int ChannelColumnWidth = 20;
    // How long a fill waits for the device's "Free" mutex.
    static constexpr int FreeMutexWaitMs = 100000;

    // What a row is, kept in the item (Qt::UserRole + n).
    enum RowKind { SignalRow = 0, BusRow = 1, BitRow = 2 };
    enum RowSource { LogicSource = 0, AnalogSource = 1, ExtTriggerSource = 2, ExtClockSource = 3 };
    static constexpr int RoleKind = 0x0100 + 1;    // Qt::UserRole + 1
    static constexpr int RoleSource = 0x0100 + 2;  // Qt::UserRole + 2
    static constexpr int RoleChannel = 0x0100 + 3; // -1 for none
    static constexpr int RoleSignal = 0x0100 + 4;  // the SignalLabel*, as quintptr

    MSOPROBE_Page();
    ~MSOPROBE_Page() override;

    void SetThisDeviceApp(CVemora_MApp* device);
    CVemora_MApp* GetThisDeviceApp() const { return m_device; }

    // Builds the rows from the device's signals (with the columns first when withColumns is set).
    // When the device's "Free" mutex cannot be had in time no row is added and the list stays
    // frozen until the next fill.
    void FillProbeList(int withColumns);
    // Deletes every row and fills the list again.
    void ReloadProbeList();

    QTreeWidget* list() const { return m_list; }
    // 20 - channel; -1 for a negative channel.
    static int ChannelToColumn(int channel);
    // The pattern character of an instrument's trigger condition code; empty for a code that
    // switches the trigger off (or any other).
    static QString TriggerCodeText(int code);

    QSize templateSize() const override;
    bool OnInitDialog() override;
    bool OnSetActive() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text(unsigned int id) const;
    void setColumns();
    QTreeWidgetItem* addRow(QTreeWidgetItem* parent, const QString& name, int kind, int source, int channel,
                            const SignalLabel* label);
    void setChannelCell(QTreeWidgetItem* row, QTreeWidgetItem* busRow, int channel);
    void addBusBits(QTreeWidgetItem* busRow, const SignalLabel* bus);
    QString rowName(const SignalLabel* label) const;

    CVemora_MApp* m_device = nullptr;
    MsoDeviceSetting m_setting; // the device's settings as the list was last filled
    QTreeWidget* m_list = nullptr;
};
