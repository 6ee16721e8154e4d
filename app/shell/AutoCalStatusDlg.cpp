/*
 * Lets the user pick, for one analysis-bar entry, an automatic-measurement result and a type taken
 * from the view settings' names. SetSelection stores the current pair and refills both combos, and
 * fill selects the matching entries. accept reads the combos back into the pair and the
 * apply-to-all flag, which GetSelection and GetApplyToAll then report. The remove button ends the
 * dialog with RemoveEntry instead.
 */
#include "shell/AutoCalStatusDlg.h"

#include "controls/FlatButton.h"
#include "controls/ImageComboBox.h"
#include "controls/ImageList.h"
#include "settings/ViewSettings.h"
#include "shell/DialogButtons.h"
#include "shell/MarkerImages.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace corvanta::shell;

CAutoCalStatusDlg::CAutoCalStatusDlg(CViewSettings& settings, QWidget* parent, std::vector<AutoCalResultEntry> results)
    : QDialog(parent), m_settings(settings), m_entries(std::move(results)) {
    setObjectName(QStringLiteral("204"));
    setWindowTitle(loadText(ids::AutoCalTitle));
    setToolTip(QStringLiteral("Auto Cal Status Dialog"));

    // The marker list is owned by the dialog through m_markers; the results combo is given only
    // its address.
    m_markers = std::make_unique<corvanta::ImageList>(markerImageListFor(settings));
    m_results = new CImageComboBox(this);
    m_results->setObjectName(QStringLiteral("1042"));
    m_results->SetItemStyle(CImageComboBox::StyleImageAndText);
    m_results->SetImageList(m_markers.get());
    m_results->SetNotifyOwner(false);
    m_results->setMinimumContentsLength(32);
    m_results->setToolTip(loadText(1042));
    m_types = new CImageComboBox(this);
    m_types->setObjectName(QStringLiteral("1044"));
    m_types->SetItemStyle(CImageComboBox::StyleText);
    m_types->SetNotifyOwner(false);
    m_types->setToolTip(loadText(1044));
    m_applyBox = new QCheckBox(loadText(ids::AutoCalApplyAll), this);
    m_applyBox->setObjectName(QStringLiteral("1048"));

    auto* form = new QFormLayout;
    form->addRow(loadText(ids::AutoCalResult), m_results);
    form->addRow(loadText(ids::AutoCalType), m_types);
    form->addRow(QString(), m_applyBox);

    auto* remove = new CFlatButton(loadText(ids::ButtonRemove), this);
    remove->setObjectName(QStringLiteral("1046"));
    sizeDialogButton(*remove);
    // This ends the dialog with code 1046 through done(), so accept() does not run and the stored
    // selection and apply-to-all flag stay as they were.
    connect(remove, &QPushButton::clicked, this, [this] { done(RemoveEntry); });
    QHBoxLayout* buttons = makeDialogButtons(*this).row;
    // Index 0 puts the remove button first in the row, left of the buttons that makeDialogButtons
    // added.
    buttons->insertWidget(0, remove);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The combos are filled again by each SetSelection, so a selection set after construction is
    // shown.
    fill();
}

CAutoCalStatusDlg::~CAutoCalStatusDlg() = default;

void CAutoCalStatusDlg::SetSelection(AutoCalResultStatus* result, int type) {
    m_result = result;
    m_type = type;
    fill();
}

void CAutoCalStatusDlg::GetSelection(AutoCalResultStatus*& result, int& type) const {
    result = m_result;
    type = m_type;
}

void CAutoCalStatusDlg::fill() {
    m_results->clear();
    int selected = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_results->addItem(QString::fromStdString(m_entries[i].text));
        // When several entries hold the same result, the last of them is selected; when none
        // matches, entry 0 stays selected.
        if (m_entries[i].result == m_result)
            selected = static_cast<int>(i);
    }
    if (m_results->count() > 0)
        m_results->setCurrentIndex(selected);

    m_types->clear();
    for (const std::string& name : m_settings.GetAutoCalTypeNames())
        m_types->addItem(QString::fromStdString(name));
    if (m_types->count() > 0)
        m_types->setCurrentIndex(m_type >= 0 && m_type < m_types->count() ? m_type : m_types->count() - 1);
    m_applyBox->setChecked(false);
}

void CAutoCalStatusDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The box is cleared at every showing, so a tick from an earlier showing of the same dialog
    // does not carry over.
    m_applyBox->setChecked(false);
}

void CAutoCalStatusDlg::accept() {
    const int entry = m_results->currentIndex();
    // An empty or unselected results combo keeps the result given to SetSelection.
    if (!m_entries.empty() && entry >= 0 && entry < static_cast<int>(m_entries.size()))
        m_result = m_entries[static_cast<std::size_t>(entry)].result;
    if (m_types->currentIndex() >= 0)
        m_type = m_types->currentIndex();
    // This is set only here, so Rejected or RemoveEntry leave the flag as it was (false for a new
    // dialog).
    m_applyToAll = m_applyBox->isChecked();
    QDialog::accept();
}
