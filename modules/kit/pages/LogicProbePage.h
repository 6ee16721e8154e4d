#pragma once
#include "controls/ImageList.h"
#include "kit/DeviceBlock.h"
#include "kit/pages/PropertyPage.h"

#include <QString>

#include <memory>
#include <vector>

class CChannelListCtrl;
class CFlatButton;
struct ChannelListRowInfo;
struct SharedMemControlHandle;
struct SignalLabel;

namespace corvanta {

class LanguageBundle;

// What a probe page reads of its device and does to it. Settings are written under the device's
// settings lock; the signal list under its "Free" mutex.
class ProbePageDevice {
public:
    virtual ~ProbePageDevice() = default;
    virtual SharedMemControlHandle* block() const = 0;
    virtual std::shared_ptr<const LanguageBundle> bundle() const = 0;
    virtual bool lockSignals(int timeoutMs) const = 0;
    virtual void unlockSignals() const = 0;
    // The device's signal list (null without a device).
    virtual const std::vector<SignalLabel*>* signals() const = 0;
    // Whether a label (a channel) may be enabled in the present sample mode.
    virtual bool signalAllowed(const SignalLabel* label) const = 0;
    virtual bool channelAllowed(int channel) const = 0;
    virtual bool setSignalEnable(SignalLabel* label, bool on) = 0;
    virtual void setSignalChannel(SignalLabel* label, int channel) = 0;
    // The trigger code of a logic channel (the list's state - 1).
    virtual int logicTriggerCode(int channel) const = 0;
    virtual void setLogicTriggerCode(int channel, int code) = 0;
    virtual int triggerSource() const = 0;
    virtual void setTriggerSource(int source) = 0;
    virtual int extTriggerCode() const = 0;
    virtual void setExtTriggerCode(int code) = 0;
    // The external clock row's cell state: the edge the instrument takes.
    virtual int extClockState() const = 0;
    virtual bool extClockMode() const = 0;
    // The acquisition reprograms the instrument before its next capture.
    virtual void reprogram() = 0;
    // The signal trees and the device's first page are told of a change.
    virtual void refreshSignalTrees() = 0;
    virtual void refreshNormalPage() = 0;
};

// The probe page of a logic-capable device's control bar (layout 106): the device's signals,
// buses, bus bits and trigger inputs in a channel list (CChannelListCtrl), where the user wires
// logic signals to channels and sets the trigger state of every logic channel and of the external
// trigger input (a model may add rows of its own, the mixed-signal instrument its analog channel);
// with buttons for the trigger source, the number format of bus patterns, resetting the triggers,
// reloading and applying.
//
// Nothing reaches the device until Apply: then channels, enables and trigger codes go into the
// device's signals and settings, the acquisition reprograms the instrument before its next capture,
// and the signal trees and the first page are told. Leaving the page with changes not applied asks
// first.
//
// The page's texts come from the device's bundle by the ids below (the trigger sources' names by
// sourceText). User-interface thread only.
class CLogicProbePage : public PropertyPage {
    Q_OBJECT
public:
    static constexpr int IDD = 106;
    static constexpr int IDC_PROBE_LIST = 1013;
    static constexpr int IDC_APPLY = 1035;
    static constexpr int IDC_RELOAD = 1036;
    static constexpr int IDC_TRIGGER_SOURCE = 1056;
    static constexpr int IDC_VALUE_TYPE = 1069;
    static constexpr int IDC_RESET_TRIGGERS = 1073;
    static constexpr int FirstChannelColumn = 3;
    static constexpr int ChannelColumnWidth = 20;
    // How long a fill waits for the device's "Free" mutex (tests shorten it).
    static constexpr int FreeMutexWaitMs = 100000;
    void SetFreeMutexWaitMs(int ms) { m_freeMutexWaitMs = ms; }
    // The strip under the list that holds the buttons, and their row.
    static constexpr int ButtonStrip = 50;
    static constexpr int ButtonGap = 30;
    // String ids of the device's bundle: apply, reload, the list's columns ("title,width" entries
    // joined by ';'), the value types' names (4), the question on leaving with changes, the page's
    // caption and the reset button.
    static constexpr unsigned int IdsApply = 1099;
    static constexpr unsigned int IdsReload = 1100;
    static constexpr unsigned int IdsColumns = 1101;
    static constexpr unsigned int IdsValueTypeFirst = 1206;
    static constexpr unsigned int IdsLeaveWithChanges = 1210;
    static constexpr unsigned int IdsCaption = 5101;
    static constexpr unsigned int IdsResetTriggers = 5102;

    // channels: the device's logic channels; sources: how many trigger sources the button steps
    // through; highLevelState: the list's state of a high level (CChannelListCtrl).
    CLogicProbePage(int channels, int sources, int highLevelState);
    ~CLogicProbePage() override;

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
    int ChannelToColumn(int channel) const;
    // Number of labels of the list that are member bits of the bus.
    static int GetUnderBusChildAmount(const std::vector<SignalLabel*>& labels, const SignalLabel* bus);

    QSize templateSize() const override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

protected:
    // The device the page works on (null until the module's page sets one).
    void setDevice(ProbePageDevice* device);
    ProbePageDevice* device() const { return m_device; }
    QString text(unsigned int id) const;
    // The caption of the trigger source button for a source.
    virtual QString sourceText(int source) const = 0;
    // A bus of a class other than the logic one (the mixed-signal instrument's analog channel): its
    // row is made; the model fills it. Nothing by default.
    virtual void fillOtherBus(int row, SignalLabel* bus) {}
    // Apply of such a row. Nothing by default.
    virtual void applyOtherRow(int row, const ChannelListRowInfo& info) {}
    int addRow(const QString& name, int kind, int source, int busRow, int bitIndex, int bitNumber, int channel,
               bool expanded, SignalLabel* label);
    void showState(int row, int column, int state);
    // The state in a cell (0 when it cannot be read).
    int stateAt(int row, int column) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void loadTexts();

private:
    void applyLogicRow(SignalLabel* label, int channel, int state, int labelCount);
    QString rowName(const SignalLabel* label) const;
    void nextValueType();
    void nextTriggerSource();
    void layoutControls();

    const int m_channels;
    const int m_sources;
    ProbePageDevice* m_device = nullptr;
    CChannelListCtrl* m_list = nullptr;
    int m_freeMutexWaitMs = FreeMutexWaitMs;
    CFlatButton* m_apply = nullptr;
    CFlatButton* m_reload = nullptr;
    CFlatButton* m_valueType = nullptr;
    CFlatButton* m_triggerSource = nullptr;
    CFlatButton* m_reset = nullptr;
    ImageList m_images;
};

} // namespace corvanta

namespace corvanta {

class InstrumentPageDevice;

// The parts of a probe page's device that every instrument answers alike, through the model's page
// device (InstrumentPageDevice): its control block, bundle, signal list and its lock, the
// reconfigure event, and the refreshes of the signal trees and of the device's first page (its
// NormalPageWindow). A model adds the rest.
class InstrumentProbeDevice : public ProbePageDevice {
public:
    // The page device must outlive this one. refresh is what the model's signal-tree refresh asks.
    explicit InstrumentProbeDevice(InstrumentPageDevice* page, SignalTreesRefresh refresh = TreesRepaint)
        : m_page(page), m_treesRefresh(refresh) {}

    SharedMemControlHandle* block() const override;
    std::shared_ptr<const LanguageBundle> bundle() const override;
    bool lockSignals(int timeoutMs) const override;
    void unlockSignals() const override;
    const std::vector<SignalLabel*>* signals() const override;
    // Under the device's settings lock.
    void setSignalChannel(SignalLabel* label, int channel) override;
    void reprogram() override;
    void refreshSignalTrees() override;
    void refreshNormalPage() override;

private:
    InstrumentPageDevice* m_page;
    SignalTreesRefresh m_treesRefresh;
};

} // namespace corvanta
