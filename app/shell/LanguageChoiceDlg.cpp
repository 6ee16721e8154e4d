/*
 * Shows a modal combo of the three languages and maps the dialog's outcome back to an index: the
 * combo's index after OK, otherwise the index it was given.
 */
#include "shell/LanguageChoiceDlg.h"

#include "shell/DialogButtons.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace corvanta::shell;

CLanguageChoiceDlg::CLanguageChoiceDlg(int currentIndex, QWidget* parent) : QDialog(parent), m_current(currentIndex) {
    setWindowTitle(loadText(ids::LanguageTitle));
    m_combo = new QComboBox(this);
    // Each language by its own name, in index order 0, 1, 2.
    for (unsigned id : {ids::LanguageNameCht, ids::LanguageNameEnu, ids::LanguageNameChs})
        m_combo->addItem(loadText(id));
    // An index outside 0..2 preselects entry 1. For example, with -1 the combo shows entry 1, but
    // a cancel still returns -1.
    m_combo->setCurrentIndex(currentIndex >= 0 && currentIndex <= 2 ? currentIndex : 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(loadText(ids::LanguagePrompt), this));
    layout->addWidget(m_combo);
    layout->addLayout(makeDialogButtons(*this).row);
}

int CLanguageChoiceDlg::chosenIndex() const {
    return result() == QDialog::Accepted ? m_combo->currentIndex() : m_current;
}

int CLanguageChoiceDlg::Choose(int currentIndex, QWidget* parent) {
    CLanguageChoiceDlg dialog(currentIndex, parent);
    // The callback handed to runModal rejects the dialog, and a rejected result makes chosenIndex
    // return currentIndex unchanged.
    runModal(dialog, [](QDialog& d) { d.reject(); });
    return dialog.chosenIndex();
}
