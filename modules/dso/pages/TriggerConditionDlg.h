#pragma once
#include <QDialog>

class DsoPageDevice;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The pulse-width comparison of the oscilloscope's trigger (layout 5000, "觸發內容"): the
// comparison (">", "<", "=", ">=", "<=", "!=" against one time; inside, outside the range, "or"
// against two) and the times. OK takes the comparison and both texts as typed into the device's
// settings; the control page then has the acquisition program them into the trigger registers.
//
// A time is a number and "s" with an optional prefix n, u, m or k, between 10 ns and 167 ms (what
// the trigger's 24-bit counter of 10 ns steps holds). OK refuses, with the focus on the control to
// mend and the dialog open: no comparison chosen (a message); a first time that is empty or is not
// such a time (a message unless empty); for the two-time comparisons a second time that is empty or
// no time text at all, or one that does not convert or lies outside the range (a message). Cancel
// changes nothing.
//
// User-interface thread only; run modally with exec().
class CTriggerConditionDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 5000;
    static constexpr int IDC_COMPARE_LABEL = 17019;
    static constexpr int IDC_COMPARE = 17020;
    static constexpr int IDC_TIME1 = 17021;
    static constexpr int IDC_TIME2 = 17022;
    static constexpr int IDC_TIME1_LABEL = 17023;
    static constexpr int IDC_TIME2_LABEL = 17024;
    static constexpr int Comparisons = 9;
    // The comparisons from here on take two times.
    static constexpr int FirstRangeComparison = 6;
    static constexpr const char* LowestTime = "10ns";
    static constexpr const char* HighestTime = "167mS";

    explicit CTriggerConditionDlg(QWidget* parent = nullptr);
    ~CTriggerConditionDlg() override;

    // The device whose settings the dialog shows and sets; before the dialog runs.
    void SetDevice(DsoPageDevice* device);

    // The comparison list and its label shown (show set) or hidden; the first time's row shown and
    // enabled with a comparison chosen, the second time's only for the two-time comparisons.
    void ShowTimeRows(bool show);

    QComboBox* comparison() const { return m_compare; }
    QLineEdit* time1() const { return m_time[0]; }
    QLineEdit* time2() const { return m_time[1]; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

public Q_SLOTS:
    void accept() override;

private:
    QString text(unsigned int id) const;
    void tell(unsigned int id, const QString& appended);

    DsoPageDevice* m_device = nullptr;
    QLabel* m_compareLabel = nullptr;
    QComboBox* m_compare = nullptr;
    QLabel* m_timeLabel[2] = {};
    QLineEdit* m_time[2] = {};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
