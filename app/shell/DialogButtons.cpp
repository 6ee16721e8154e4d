/*
 * Builds the button row for a dialog. Each button is created with the dialog as its parent, so the
 * dialog owns and deletes it. The returned layout has no parent until the caller adds it to one of
 * the dialog's layouts.
 */
#include "shell/DialogButtons.h"

#include "controls/FlatButton.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"

#include <QDialog>
#include <QHBoxLayout>

#include <algorithm>

namespace corvanta::shell {

void sizeDialogButton(CFlatButton& button) {
    // Width follows the button's text but never drops below 88: a 60-pixel hint gives 88, and a
    // 120-pixel hint keeps 120. The height minimum is always 28.
    button.setMinimumSize(std::max(button.sizeHint().width(), 88), 28);
}

DialogButtons makeDialogButtons(QDialog& dialog, bool withCancel) {
    DialogButtons b;
    b.ok = new CFlatButton(loadText(ids::ButtonOk), &dialog);
    b.ok->setObjectName(QStringLiteral("1"));
    b.ok->setDefault(true);
    sizeDialogButton(*b.ok);
    QObject::connect(b.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    b.row = new QHBoxLayout;
    // The stretch goes in first, so it takes the spare width on the left and pushes the buttons to
    // the right edge. OK is added before Cancel, so it stands to its left.
    b.row->addStretch(1);
    b.row->addWidget(b.ok);
    if (withCancel) {
        b.cancel = new CFlatButton(loadText(ids::ButtonCancel), &dialog);
        b.cancel->setObjectName(QStringLiteral("2"));
        sizeDialogButton(*b.cancel);
        QObject::connect(b.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        b.row->addWidget(b.cancel);
    }
    return b;
}

} // namespace corvanta::shell
