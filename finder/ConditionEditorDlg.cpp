/*
 * A dialog that edits one search condition record: a list of condition types, a tree of each
 * device's digital signals, and comparison, loop and range controls shown according to the type.
 * The constructor lays out the widgets, then fills them from the record in a fixed order: type,
 * loop steps, stored value text, visible controls and tree, then the saved signal. Tree items hold
 * a device index and a SignalLabel pointer in their data roles, which labelOf and deviceOf read
 * back. On OK, entry gathers the controls into a ConditionEntry, checkConditionEntry checks it
 * against the record, and the record is replaced when the check accepts or resets it.
 */
#include "ConditionEditorDlg.h"

#include "FinderStrings.h"
#include "FinderUi.h"

#include "controls/FlatButton.h"
#include "core/ConditionText.h"
#include "core/DeviceFacades.h"
#include "core/Kivaro.h"
#include "kit/SignalLabel.h"
#include "resources/Resources.h"
#include "store/SharedMemControlHandle.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace corvanta;
using namespace corvanta::finder;

namespace {

// Tree-item data roles: the device index, and the SignalLabel pointer stored as an integer.
constexpr int DeviceRole = Qt::UserRole;
constexpr int LabelRole = Qt::UserRole + 1;
// How long listing the labels may wait for a device's Free mutex (a render holds it briefly).
constexpr int FreeWaitMs = 100000;

QLabel* label(unsigned id, QWidget* parent) {
    return new QLabel(finderText(id), parent);
}

void setLabelText(QLabel* l, unsigned id) {
    // An id of 0 blanks the label with a single space instead of a resource text.
    l->setText(id ? finderText(id) : QStringLiteral(" "));
}

} // namespace

CConditionEditorDlg::CConditionEditorDlg(const SetOK& record, int loopLimit, QWidget* parent)
    : QDialog(parent), m_record(record), m_loopLimit(loopLimit) {
    setWindowTitle(finderText(IddConditionEditor));
    // Cuts the type strip into 32-by-32 images; a type whose image is null gets no icon.
    m_typeImages = ImageList(QSize(32, 32));
    m_typeImages.addStrip(resources::loadImage(IdbConditionTypes));

    m_types = new QListWidget(this);
    m_types->setIconSize(QSize(32, 32));
    m_types->setFixedWidth(170);
    for (int t = 0; t < EditorTypeCount; ++t) {
        auto* item = new QListWidgetItem(QString::fromLatin1(conditionTypeText(t)), m_types);
        const QImage picture = m_typeImages.image(t);
        if (!picture.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(picture)));
    }
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(260);

    m_compareLabel = label(IdcCompareLabel, this);
    m_busOpLabel = label(IdsBusOperatorLabel, this);
    m_busOp = new QComboBox(this);
    m_timeOpLabel = label(IdsTimeOperatorLabel, this);
    m_timeOp = new QComboBox(this);
    for (int op = 0; op < OperatorCount; ++op) {
        m_busOp->addItem(finderText(IdsFirstOperator + op));
        m_timeOp->addItem(finderText(IdsFirstOperator + op));
    }
    // No operator is chosen at first, so the value editors stay hidden until one is picked or read
    // from the record.
    m_busOp->setCurrentIndex(-1);
    m_timeOp->setCurrentIndex(-1);
    m_busLabel1 = new QLabel(this);
    m_busValue1 = new QLineEdit(this);
    m_busLabel2 = new QLabel(this);
    m_busValue2 = new QLineEdit(this);
    m_timeLabel1 = new QLabel(this);
    m_time1 = new QLineEdit(this);
    m_timeLabel2 = new QLabel(this);
    m_time2 = new QLineEdit(this);
    m_loopStepLabel = label(IdsLoopStepLabel, this);
    m_loopStep = new QComboBox(this);
    m_loopCountLabel = label(IdsLoopCountLabel, this);
    m_loopCount = new QLineEdit(QStringLiteral("1"), this);
    m_rangeLabel = new QLabel(this);
    m_rangeValue = new QLabel(this);
    for (QLineEdit* edit : {m_busValue1, m_busValue2, m_time1, m_time2, m_loopCount})
        edit->setMaxLength(64);

    m_ok = new CFlatButton(finderText(IdsOk), this);
    m_cancel = new CFlatButton(finderText(IdsCancel), this);
    m_ok->setDefault(true);

    auto* values = new QGridLayout;
    values->addWidget(m_compareLabel, 0, 0, 1, 2);
    values->addWidget(m_busOpLabel, 1, 0);
    values->addWidget(m_busOp, 1, 1);
    values->addWidget(m_busLabel1, 2, 0);
    values->addWidget(m_busValue1, 2, 1);
    values->addWidget(m_busLabel2, 3, 0);
    values->addWidget(m_busValue2, 3, 1);
    values->addWidget(m_timeOpLabel, 4, 0);
    values->addWidget(m_timeOp, 4, 1);
    values->addWidget(m_timeLabel1, 5, 0);
    values->addWidget(m_time1, 5, 1);
    values->addWidget(m_timeLabel2, 6, 0);
    values->addWidget(m_time2, 6, 1);
    values->addWidget(m_loopStepLabel, 7, 0);
    values->addWidget(m_loopStep, 7, 1);
    values->addWidget(m_loopCountLabel, 8, 0);
    values->addWidget(m_loopCount, 8, 1);
    values->addWidget(m_rangeLabel, 9, 0);
    values->addWidget(m_rangeValue, 9, 1);
    values->setRowStretch(10, 1);
    values->setColumnMinimumWidth(1, 180);

    auto* typeColumn = new QVBoxLayout;
    typeColumn->addWidget(label(IdsTypeListTitle, this));
    typeColumn->addWidget(m_types);
    auto* treeColumn = new QVBoxLayout;
    treeColumn->addWidget(label(IdsSignalTreeTitle, this));
    treeColumn->addWidget(m_tree);
    auto* top = new QHBoxLayout;
    top->addLayout(typeColumn);
    top->addLayout(treeColumn, 1);
    top->addLayout(values);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(800, 460);

    // Opening: the record's type, the loop steps below the limit, the values of its text, the
    // controls of the type, the tree and the record's signal.
    const int type = record.nFindType >= 0 && record.nFindType < EditorTypeCount ? record.nFindType : 0;
    // A record type outside 0 to EditorTypeCount-1 falls back to type 0.
    m_types->setCurrentRow(type);
    // Steps run from 1 to loopLimit-1, so a limit of 4 offers 1, 2 and 3; a limit of 1 or less
    // leaves the combo empty and nothing selected.
    for (int step = 1; step < m_loopLimit; ++step)
        m_loopStep->addItem(QString::number(step));
    m_loopStep->setCurrentIndex(m_loopLimit > 1 ? 0 : -1);
    // Value text is read before showControlsOfType, so the restored operator already decides which
    // editors show; the tree is built there, so the signal lookup must follow.
    fillFromValueText();
    showControlsOfType(type);
    // A condition whose device or signal is absent keeps the names it was saved with: no signal
    // stands in for it unasked (one of another device looks the same in the grid), so the user
    // picks one, or cancels and the condition stays as it was.
    m_choiceAwaited = !record.pSignal && (!record.strSavedSignal.empty() || record.nSavedDeviceOrdinal >= 0);
    // The saved signal is looked up by device index and case-insensitive name; failing that, the
    // first suitable item is chosen only when no choice is awaited.
    if (!(record.pSignal && selectSignal(record.nDeviceIndex, QString::fromStdString(record.pSignal->Name))) &&
        !m_choiceAwaited)
        selectFirstSuitableItem();
    updateRangeHint();

    // Connected only after the initial fill, so the setCurrentRow and setCurrentIndex calls above
    // run none of these handlers.
    connect(m_types, &QListWidget::currentRowChanged, this, [this] { onTypeChanged(); });
    connect(m_busOp, &QComboBox::currentIndexChanged, this, [this] { showBusControls(true); });
    connect(m_timeOp, &QComboBox::currentIndexChanged, this, [this] { showTimeControls(true); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { updateRangeHint(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CConditionEditorDlg::~CConditionEditorDlg() = default;

int CConditionEditorDlg::selectedType() const {
    return m_types->currentRow();
}

// Reads back the pointer stored under LabelRole; a null item or a device's root row gives null.
SignalLabel* CConditionEditorDlg::labelOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<SignalLabel*>(item->data(0, LabelRole).value<quintptr>()) : nullptr;
}

// An item without a device index, such as a device's root row, gives -1.
int CConditionEditorDlg::deviceOf(const QTreeWidgetItem* item) {
    return item && item->data(0, DeviceRole).isValid() ? item->data(0, DeviceRole).toInt() : -1;
}

// One root per device, named sketch name=show name, holds its digital labels (Class 0). In bus
// mode only buses are listed; otherwise each bus carries its members as children and other signals
// sit under the root, so each member appears once. Clearing the tree also drops its current item.
void CConditionEditorDlg::buildTree(bool busMode) {
    m_tree->clear();
    m_busMode = busMode;
    m_treeBuilt = true;
    const int count = GetTotalDeviceSize();
    for (int d = 0; d < count; ++d) {
        SharedMemControlHandle* handle = GetDevicePtr(d);
        if (!handle)
            continue;
        auto* root = new QTreeWidgetItem(m_tree);
        root->setText(0, QString::fromStdString(handle->strSketchName + "=" + handle->strShowName));
        // A device with a Free mutex has its labels read only under that lock; if the wait times
        // out, the device keeps an empty root.
        std::unique_ptr<MutexLocker> lock;
        if (handle->hFreeMutex) {
            lock = std::make_unique<MutexLocker>(*handle->hFreeMutex, FreeWaitMs);
            if (!lock->locked())
                continue;
        }
        // Each signal item stores its device index and its label pointer for labelOf and deviceOf.
        const auto add = [d](QTreeWidgetItem* parent, SignalLabel* l) {
            auto* item = new QTreeWidgetItem(parent);
            item->setText(0, QString::fromStdString(l->Name));
            item->setData(0, DeviceRole, d);
            item->setData(0, LabelRole, QVariant::fromValue(reinterpret_cast<quintptr>(l)));
            return item;
        };
        for (SignalLabel* l : handle->SignalLabelArray) {
            if (!l || l->Class != 0)
                continue; // analog channels are not searched
            if (busMode) {
                if (l->IsBus)
                    add(root, l);
            } else if (l->IsBus) {
                QTreeWidgetItem* bus = add(root, l);
                for (SignalLabel* member : handle->SignalLabelArray)
                    if (member && member->IsBusMember && member->pBus == l)
                        add(bus, member);
            } else if (!l->IsBusMember) {
                add(root, l);
            }
        }
    }
    m_tree->expandAll();
}

bool CConditionEditorDlg::itemSuits(const QTreeWidgetItem* item, int type) const {
    // A bus-value condition needs a bus and every other type a non-bus signal; unlabelled roots
    // never suit.
    const SignalLabel* l = labelOf(item);
    if (!l)
        return false;
    return type == TypeBusValue ? l->IsBus != 0 : l->IsBus == 0;
}

void CConditionEditorDlg::selectFirstSuitableItem() {
    const int type = selectedType();
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it)
        if (labelOf(*it) && (type == TypeBusValue || itemSuits(*it, type))) {
            m_tree->setCurrentItem(*it);
            return;
        }
}

bool CConditionEditorDlg::selectSignal(int device, const QString& name) {
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (deviceOf(*it) == device && labelOf(*it) && (*it)->text(0).compare(name, Qt::CaseInsensitive) == 0) {
            m_tree->setCurrentItem(*it);
            return true;
        }
    return false;
}

void CConditionEditorDlg::showComparisonControls(const ComparisonControls& c, bool on) {
    c.operatorLabel->setVisible(on);
    c.operatorCombo->setVisible(on);
    const int op = c.operatorCombo->currentIndex();
    const bool valid = on && op >= 0 && op < OperatorCount;
    const bool two = valid && op >= OpBetween;
    c.label1->setVisible(valid);
    c.edit1->setVisible(valid);
    c.label2->setVisible(two);
    c.edit2->setVisible(two);
    // For bus values, whose first label is IdsFirstEditorLabel, an either operator shows labels
    // IdsFirstEditorLabel+3 and +4; time values start at +5, so theirs run from +5 to +9.
    if (valid) {
        // One value: the first label; between and outside: the next two; either value: the last two.
        setLabelText(c.label1, c.firstLabel + (op < OpBetween ? 0 : op < OpEither ? 1 : 3));
        setLabelText(c.label2, op < OpBetween ? 0 : c.firstLabel + (op < OpEither ? 2 : 4));
    }
}

void CConditionEditorDlg::showBusControls(bool on) {
    showComparisonControls(
        {m_busOpLabel, m_busOp, m_busLabel1, m_busValue1, m_busLabel2, m_busValue2, IdsFirstEditorLabel}, on);
    // The range hint belongs to bus values only.
    m_rangeLabel->setVisible(on);
    m_rangeValue->setVisible(on);
}

void CConditionEditorDlg::showTimeControls(bool on) {
    showComparisonControls(
        {m_timeOpLabel, m_timeOp, m_timeLabel1, m_time1, m_timeLabel2, m_time2, IdsFirstEditorLabel + 5}, on);
}

void CConditionEditorDlg::showLoopControls(bool on) {
    // Loop controls are disabled as well as hidden when off.
    for (QWidget* w : std::initializer_list<QWidget*>{m_loopStepLabel, m_loopStep, m_loopCountLabel, m_loopCount}) {
        w->setVisible(on);
        w->setEnabled(on);
    }
}

void CConditionEditorDlg::showControlsOfType(int type) {
    const bool bus = type == TypeBusValue;
    const bool time = type == TypeTime;
    const bool loop = type == TypeLoop;
    // Time and loop conditions use no signal, so the tree is disabled for them.
    m_tree->setEnabled(!time && !loop);
    showBusControls(bus);
    showTimeControls(time);
    showLoopControls(loop);
    m_compareLabel->setVisible(bus || time);
    // Rebuilt only when never built, when its bus mode differs from the type, or when empty;
    // switching between two non-bus types keeps the tree and its current item.
    if (!m_treeBuilt || m_busMode != bus || m_tree->topLevelItemCount() == 0)
        buildTree(bus);
}

void CConditionEditorDlg::updateRangeHint() {
    const QTreeWidgetItem* item = m_tree->currentItem();
    const SignalLabel* l = labelOf(item);
    // The bit width is asked only for a bus on a bus-value condition; a width of 0 blanks the
    // hint.
    const int width = selectedType() == TypeBusValue && l && l->IsBus ? GetBusBitsSize(deviceOf(item), l) : 0;
    const std::string hint = composeRangeHint(finderText(IdsRangeHint).toStdString(), width);
    m_rangeLabel->setText(QStringLiteral(" "));
    m_rangeValue->setText(width > 0 ? QString::fromStdString(hint) : QStringLiteral(" "));
}

// Reads the value text by the record's type, not the type shown: comparisons restore operator and
// values unless the text is unshaped or its operator out of range; loop text selects its step if
// still offered, else tells the user it is gone, and fills the count either way.
void CConditionEditorDlg::fillFromValueText() {
    const int type = m_record.nFindType;
    if (type == TypeBusValue || type == TypeTime) {
        const ComparisonText text = parseComparisonText(m_record.strValue);
        if (!text.shaped || text.op < 0 || text.op >= OperatorCount)
            return;
        QComboBox* op = type == TypeBusValue ? m_busOp : m_timeOp;
        op->setCurrentIndex(text.op);
        (type == TypeBusValue ? m_busValue1 : m_time1)->setText(QString::fromStdString(text.value1));
        (type == TypeBusValue ? m_busValue2 : m_time2)->setText(QString::fromStdString(text.value2));
    } else if (type == TypeLoop) {
        const LoopText loop = parseLoopText(m_record.strValue);
        const int at = m_loopStep->findText(QString::fromStdString(loop.stepToken));
        if (at >= 0)
            m_loopStep->setCurrentIndex(at);
        else
            informationBox(this, IdsLoopStepGone);
        m_loopCount->setText(QString::fromStdString(loop.countToken));
    }
}

void CConditionEditorDlg::onTypeChanged() {
    const int type = selectedType();
    showControlsOfType(type);
    if (!itemSuits(m_tree->currentItem(), type)) {
        // While the saved signal awaits a choice, nothing is picked for the user: the current item
        // and selection are cleared.
        if (m_choiceAwaited) {
            m_tree->setCurrentItem(nullptr);
            m_tree->clearSelection();
        } else {
            selectFirstSuitableItem();
        }
    }
    updateRangeHint();
}

ConditionEntry CConditionEditorDlg::entry() const {
    ConditionEntry e;
    e.type = selectedType();
    const QTreeWidgetItem* item = m_tree->currentItem();
    e.itemSelected = item != nullptr;
    e.signal = labelOf(item);
    // itemHasRecord is false for a root row; deviceListed holds only when the label pointer is
    // still among that device's labels, and only then is the bus width read.
    e.itemHasRecord = e.signal != nullptr;
    e.deviceIndex = deviceOf(item);
    SharedMemControlHandle* handle = GetDevicePtr(e.deviceIndex);
    e.deviceListed = handle && e.signal &&
                     std::find(handle->SignalLabelArray.begin(), handle->SignalLabelArray.end(), e.signal) !=
                         handle->SignalLabelArray.end();
    e.busWidth = e.deviceListed && e.signal->IsBus ? GetBusBitsSize(e.deviceIndex, e.signal) : 0;
    e.busOperator = m_busOp->currentIndex();
    e.busValue1 = m_busValue1->text().toStdString();
    e.busValue2 = m_busValue2->text().toStdString();
    e.timeOperator = m_timeOp->currentIndex();
    e.time1 = m_time1->text().toStdString();
    e.time2 = m_time2->text().toStdString();
    e.loopStep = m_loopStep->currentText().toStdString();
    // Only the loop count is trimmed before checking.
    e.loopCount = m_loopCount->text().trimmed().toStdString();
    e.loopLimit = m_loopLimit;
    return e;
}

// Every message of the check is shown first, range messages composed from resource strings and the
// maximum; the record takes the checked record when accepted or reset, but the dialog closes only
// when accepted, so a reset leaves it open.
void CConditionEditorDlg::onOk() {
    const EntryCheck check = checkConditionEntry(entry(), m_record);
    for (const EntryCheck::Message& message : check.messages) {
        if (message.range) {
            const auto text = [](unsigned id) { return resources::loadString(id); };
            showFinderMessage(this, {QMessageBox::Information,
                                     QString::fromStdString(composeRangeMessage(text, message.rangeMax)),
                                     QMessageBox::Ok, QMessageBox::Ok});
        } else {
            informationBox(this, message.id, QString::fromStdString(message.addition));
        }
    }
    if (check.accepted || check.reset)
        m_record = check.record;
    if (check.accepted)
        accept();
}
