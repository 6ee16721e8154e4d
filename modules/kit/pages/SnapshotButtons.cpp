/*
 * The buttons' state lives in the device's shared block (bShowSnapshot, bSnapshotValid,
 * hSharedSaveMem), and m_copy holds the copy begun by snapshot::startCopy. Save hides the
 * snapshot, disables both buttons and starts the copy; OnSnapshotSaved, called by the page, marks
 * the snapshot valid, drops the copy and enables the buttons again. Show toggles the show flag and
 * tells the main window.
 */
#include "kit/pages/SnapshotButtons.h"

#include "kit/ModuleHost.h"
#include "kit/Snapshot.h"
#include "messages/Messages.h"
#include "store/SharedMemControlHandle.h"

#include <QAbstractButton>

#include <utility>

namespace snapshot = corvanta::snapshot;

CSnapshotButtons::CSnapshotButtons(SharedMemControlHandle* block, corvanta::MessageTarget page, QAbstractButton* save,
                                   QAbstractButton* show, QString hideText, QString showText)
    : m_block(block), m_page(page), m_save(save), m_show(show), m_hideText(std::move(hideText)),
      m_showText(std::move(showText)) {
    // Caption and enabled state are taken from the block at once.
    UpdateSnapshotButton();
}

CSnapshotButtons::~CSnapshotButtons() {
    if (m_copy)
        m_copy->abandoned = true;
}

void CSnapshotButtons::setTexts(QString hideText, QString showText) {
    m_hideText = std::move(hideText);
    m_showText = std::move(showText);
    UpdateSnapshotButton();
}

bool CSnapshotButtons::copying() const {
    // A copy whose finished flag is set no longer counts, even before OnSnapshotSaved resets it.
    return m_copy && !m_copy->finished;
}

void CSnapshotButtons::UpdateSnapshotButton() {
    const bool shown = m_block && m_block->bShowSnapshot == 1;
    m_show->setText(shown ? m_hideText : m_showText);
    // Show stays disabled without a block, before the first complete snapshot, and while a copy
    // runs.
    m_show->setEnabled(m_block && m_block->bSnapshotValid == 1 && !copying());
}

void CSnapshotButtons::OnSaveSnapshot() {
    if (!m_block || copying())
        return;
    // The shared save memory is made on the first save; if that fails, nothing is changed.
    if (!m_block->hSharedSaveMem && !snapshot::CreateSharedSaveMem(m_block))
        return;
    // No pane draws the snapshot while it is rewritten.
    m_block->bShowSnapshot = 0;
    m_save->setEnabled(false);
    m_show->setEnabled(false);
    m_copy = snapshot::startCopy(m_block, m_page);
    UpdateSnapshotButton();
    // When the copy fails to start, Save is enabled again; UpdateSnapshotButton has already
    // enabled Show if an older snapshot is valid, though it is no longer shown.
    if (!m_copy)
        m_save->setEnabled(true);
}

void CSnapshotButtons::OnSnapshotSaved() {
    if (!m_block)
        return;
    // The snapshot is not shown on its own: bShowSnapshot stays 0 until Show is pressed.
    m_block->bSnapshotValid = 1;
    m_copy.reset();
    UpdateSnapshotButton();
    m_save->setEnabled(true);
}

void CSnapshotButtons::OnShowSnapshot() {
    if (!m_block)
        return;
    // Any nonzero value counts as shown and becomes 0.
    m_block->bShowSnapshot = m_block->bShowSnapshot ? 0 : 1;
    UpdateSnapshotButton();
    corvanta::ModuleHost::postToMainWindow(corvanta::WMU_DEVICE_SETTING_CHANGED, 1, 0);
}
