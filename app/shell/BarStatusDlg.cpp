/*
 * Runs the time-bar measurement dialog. SetValues stores a device, a channel, two bar indexes and
 * a type. On the first show, OnInitDialog fills the combos from the host's devices and view
 * settings and selects the stored values. accept reads the selections back into the same fields
 * for GetResult. Channel entries carry their device and label index packed in a QPoint, which
 * accept unpacks. m_initialised keeps the filling to one run per dialog.
 */
#include "shell/BarStatusDlg.h"

#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "display/DisplayHost.h"
#include "kit/SignalLabel.h"
#include "settings/MarkerImageList.h"
#include "settings/ViewSettings.h"
#include "shell/ShellUi.h"
#include "store/SharedMemControlHandle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace corvanta;
using corvanta::shell::loadText;

namespace {

// Item data of a channel entry: the device and the label's index in its list.
QVariant channelData(int device, int channel) {
    // Packed as a QPoint so that accept can recover both numbers with toPoint(); the no-channel
    // entry stores (-1, -1).
    return QVariant(QPoint(device, channel));
}

// The entry to select: `index` when it lies in the list, else the last entry.
int entryOrLast(int index, int count) {
    // With 5 entries, 2 gives 2 while 7 or -1 gives 4; with no entries it gives -1, which leaves
    // the combo with no selection.
    return index >= 0 && index < count ? index : count - 1;
}

} // namespace

CBarStatusDlg::CBarStatusDlg(DisplayHost* host, QWidget* parent) : QDialog(parent), m_host(host) {
    setObjectName(QString::number(IDD));
    setWindowTitle(loadText(IdsCaption));
    setToolTip(QStringLiteral("Bar Status Dialog"));

    m_channel = new CImageComboBox(this);
    m_channel->setObjectName(QString::number(IDC_CHANNEL));
    m_channel->SetItemStyle(CImageComboBox::StyleText);
    m_type = new CImageComboBox(this);
    m_type->setObjectName(QString::number(IDC_TYPE));
    m_type->SetItemStyle(CImageComboBox::StyleText);
    m_secondBar = new CImageComboBox(this);
    m_secondBar->setObjectName(QString::number(IDC_SECOND_BAR));
    m_firstBar = new CImageComboBox(this);
    m_firstBar->setObjectName(QString::number(IDC_FIRST_BAR));
    // Both bar combos show marker pictures beside the names. They are editable but their line
    // edits are read-only, so the chosen name shows in an edit field capped at 32 characters.
    for (CImageComboBox* combo : {m_firstBar, m_secondBar}) {
        combo->SetItemStyle(CImageComboBox::StyleImageAndText);
        // The combos get the address of m_markers, which is still empty here and is filled in
        // OnInitDialog.
        combo->SetImageList(&m_markers);
        combo->setEditable(true);
        combo->lineEdit()->setMaxLength(32);
        combo->lineEdit()->setReadOnly(true);
    }
    for (CImageComboBox* combo : {m_channel, m_type, m_firstBar, m_secondBar})
        combo->SetNotifyOwner(false);

    // Tool tips: the channel and first-bar combos share string 1037.
    m_channel->setToolTip(loadText(1037));
    m_firstBar->setToolTip(loadText(1037));
    m_secondBar->setToolTip(loadText(1038));
    m_type->setToolTip(loadText(1039));

    m_ok = new CFlatButton(loadText(20210), this);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    m_cancel = new CFlatButton(loadText(20211), this);
    m_cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(m_ok, &QAbstractButton::clicked, this, &CBarStatusDlg::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &CBarStatusDlg::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(loadText(IdsChannel), this), 0, 0);
    grid->addWidget(m_channel, 0, 1);
    grid->addWidget(new QLabel(loadText(IdsFirstBar), this), 1, 0);
    grid->addWidget(m_firstBar, 1, 1);
    grid->addWidget(new QLabel(loadText(IdsSecondBar), this), 2, 0);
    grid->addWidget(m_secondBar, 2, 1);
    grid->addWidget(new QLabel(loadText(IdsType), this), 3, 0);
    grid->addWidget(m_type, 3, 1);
    grid->setColumnMinimumWidth(1, 220);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

CBarStatusDlg::~CBarStatusDlg() = default;

void CBarStatusDlg::SetValues(int device, int channel, int firstBar, int secondBar, int type) {
    m_device = device;
    m_channelIndex = channel;
    m_firstBarIndex = firstBar;
    m_secondBarIndex = secondBar;
    m_typeIndex = type;
}

void CBarStatusDlg::GetResult(int& device, int& channel, int& firstBar, int& secondBar, int& type) const {
    device = m_device;
    channel = m_channelIndex;
    firstBar = m_firstBarIndex;
    secondBar = m_secondBarIndex;
    type = m_typeIndex;
}

void CBarStatusDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The lists are filled only at the first showing; later showings keep the lists and selections
    // as they stand, even after a new SetValues.
    if (!m_initialised)
        OnInitDialog();
}

void CBarStatusDlg::OnInitDialog() {
    m_initialised = true;
    // 1. The channels: entry 0 stands for none; then the logic signals of every device.
    m_channel->clear();
    m_channel->addItem(loadText(IdsNoChannel), channelData(-1, -1));
    int selected = 0;
    // Without a host there are no devices, so only the no-channel entry is offered, and it is
    // selected.
    const int devices = m_host ? m_host->deviceCount() : 0;
    for (int d = 0; d < devices; ++d) {
        const SharedMemControlHandle* device = m_host->device(d);
        if (!device)
            continue;
        for (std::size_t i = 0; i < device->SignalLabelArray.size(); ++i) {
            const SignalLabel* label = device->SignalLabelArray[i];
            // Only labels with Type 1 that are not buses and whose Class is not 1 are listed.
            // Skipped labels still use up their index i, so stored indexes point into the device's
            // full label array.
            if (!label || label->Type != 1 || label->IsBus || label->Class == 1)
                continue;
            m_channel->addItem(QString::fromStdString(label->Name), channelData(d, static_cast<int>(i)));
            // The entry matching the stored device and label index is selected; when none matches,
            // entry 0 (no channel) stays selected.
            if (d == m_device && static_cast<int>(i) == m_channelIndex)
                selected = m_channel->count() - 1;
        }
    }
    m_channel->setCurrentIndex(selected);

    // 2. and 3. The time bars and the types.
    CViewSettings* settings = m_host ? &m_host->viewSettings() : nullptr;
    const int bars = settings ? settings->GetTimeBarCount() : 0;
    // Rebuilt as a 9 x 9 copy of the settings' markers. The list is assigned in place, so the
    // address the bar combos were given stays the same.
    m_markers = ImageList(QSize(9, 9));
    if (settings && settings->GetMarkerImageList())
        for (int i = 0; i < settings->GetMarkerImageList()->count(); ++i)
            m_markers.add(settings->GetMarkerImageList()->image(i));
    // With no time bars, both bar combos are emptied and the function returns before the type
    // combo is filled.
    if (bars == 0) {
        m_firstBar->clear();
        m_secondBar->clear();
        return;
    }
    for (CImageComboBox* combo : {m_firstBar, m_secondBar}) {
        // A combo that already holds as many entries as there are bars keeps its names.
        if (combo->count() != bars) {
            combo->clear();
            for (int i = 0; i < bars; ++i)
                combo->addItem(QString::fromStdString(settings->GetTimeBarName(i)));
        }
    }
    m_firstBar->setCurrentIndex(entryOrLast(m_firstBarIndex, bars));
    m_secondBar->setCurrentIndex(entryOrLast(m_secondBarIndex, bars));
    m_type->clear();
    for (const std::string& name : settings->GetMeasurementTypeNames())
        m_type->addItem(QString::fromStdString(name));
    m_type->setCurrentIndex(entryOrLast(m_typeIndex, m_type->count()));
}

void CBarStatusDlg::accept() {
    const QPoint channel = m_channel->currentData().toPoint();
    // The channel is taken only when an entry is selected; choosing entry 0 writes (-1, -1) back.
    if (m_channel->currentIndex() >= 0) {
        m_device = channel.x();
        m_channelIndex = channel.y();
    }
    // Bar and type indexes are taken as they are, which is -1 when a combo is empty.
    m_firstBarIndex = m_firstBar->currentIndex();
    m_secondBarIndex = m_secondBar->currentIndex();
    m_typeIndex = m_type->currentIndex();
    QDialog::accept();
}
