#pragma once
#include "core/ConditionEntry.h"
#include "core/FinderSetValue.h"

#include "controls/ImageList.h"

#include <QDialog>

class CFlatButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The condition editor: one condition chosen and given its values — the type (rise, fall, either
// edge, high, low, bus value, time, loop), the signal or bus it watches (from a tree of every
// device's signals and buses), and by type an operator with one or two bus values or times, or the
// step a loop goes back to with its count. OK checks the entries (ConditionEntry.h), composes the
// value text and hands the item record back; a failed check says why and keeps the dialog open.
// Its texts come from the finder's bundle, which is current while it is shown.
class CConditionEditorDlg : public QDialog {
    Q_OBJECT
public:
    // `record` is the condition to edit (a fresh one for a new condition); loops may go back to
    // the steps 1 .. loopLimit - 1.
    CConditionEditorDlg(const SetOK& record, int loopLimit, QWidget* parent = nullptr);
    ~CConditionEditorDlg() override;

    // The record as the dialog leaves it (the checked result after OK).
    const SetOK& record() const { return m_record; }

    // Controls, for the finder dialog's tests.
    QListWidget* typeList() const { return m_types; }
    QTreeWidget* signalTree() const { return m_tree; }
    QComboBox* busOperator() const { return m_busOp; }
    QLineEdit* busValue1() const { return m_busValue1; }
    QLineEdit* busValue2() const { return m_busValue2; }
    QComboBox* timeOperator() const { return m_timeOp; }
    QLineEdit* time1() const { return m_time1; }
    QLineEdit* time2() const { return m_time2; }
    QComboBox* loopStep() const { return m_loopStep; }
    QLineEdit* loopCount() const { return m_loopCount; }
    QLabel* rangeHint() const { return m_rangeValue; }
    CFlatButton* okButton() const { return m_ok; }
    CFlatButton* cancelButton() const { return m_cancel; }

    // Selects the tree item of the device's signal with that name; false when there is none.
    bool selectSignal(int device, const QString& name);
    int selectedType() const;

private:
    void buildTree(bool busMode);
    void showControlsOfType(int type);
    // An operator with one or two values and their labels (strings from firstLabel on).
    struct ComparisonControls {
        QLabel* operatorLabel;
        QComboBox* operatorCombo;
        QLabel* label1;
        QLineEdit* edit1;
        QLabel* label2;
        QLineEdit* edit2;
        unsigned firstLabel;
    };
    static void showComparisonControls(const ComparisonControls& controls, bool on);
    void showBusControls(bool on);
    void showTimeControls(bool on);
    void showLoopControls(bool on);
    void updateRangeHint();
    void selectFirstSuitableItem();
    bool itemSuits(const QTreeWidgetItem* item, int type) const;
    void fillFromValueText();
    void onTypeChanged();
    void onOk();
    corvanta::finder::ConditionEntry entry() const;
    static SignalLabel* labelOf(const QTreeWidgetItem* item);
    static int deviceOf(const QTreeWidgetItem* item);

    SetOK m_record;
    int m_loopLimit;
    bool m_busMode = false;
    bool m_treeBuilt = false;
    // The record names a device or signal that is absent: the tree offers no signal of its own
    // accord, whatever the type; OK asks for one until the user picks it.
    bool m_choiceAwaited = false;
    corvanta::ImageList m_typeImages;

    QListWidget* m_types;
    QTreeWidget* m_tree;
    QLabel* m_compareLabel;
    QLabel* m_busOpLabel;
    QComboBox* m_busOp;
    QLabel* m_busLabel1;
    QLineEdit* m_busValue1;
    QLabel* m_busLabel2;
    QLineEdit* m_busValue2;
    QLabel* m_timeOpLabel;
    QComboBox* m_timeOp;
    QLabel* m_timeLabel1;
    QLineEdit* m_time1;
    QLabel* m_timeLabel2;
    QLineEdit* m_time2;
    QLabel* m_loopStepLabel;
    QComboBox* m_loopStep;
    QLabel* m_loopCountLabel;
    QLineEdit* m_loopCount;
    QLabel* m_rangeLabel;
    QLabel* m_rangeValue;
    CFlatButton* m_ok;
    CFlatButton* m_cancel;
};
