/*
 * Turns the setup engine's messages and yes/no questions into message boxes over the current owner
 * window. Progress goes to whatever callback the running window has set, and pending non-input
 * events are then handled so the window can repaint during a long step.
 */
#include "DialogSetupUi.h"

#include "shell/ShellUi.h"

#include <QCoreApplication>

using corvanta::shell::MessageBoxRequest;

void DialogSetupUi::message(const std::string& text, bool error) {
    MessageBoxRequest box;
    box.icon = error ? QMessageBox::Critical : QMessageBox::Information;
    box.caption = QString::fromLatin1(corvanta::setup::SetupCaption);
    box.text = QString::fromStdString(text);
    corvanta::shell::showMessageBox(m_owner, box);
}

bool DialogSetupUi::question(const std::string& text) {
    MessageBoxRequest box;
    box.icon = QMessageBox::Question;
    box.caption = QString::fromLatin1(corvanta::setup::SetupCaption);
    box.text = QString::fromStdString(text);
    box.buttons = QMessageBox::Yes | QMessageBox::No;
    box.defaultButton = QMessageBox::Yes;
    return corvanta::shell::showMessageBox(m_owner, box) == QMessageBox::Yes;
}

void DialogSetupUi::progress(int done, int total) {
    if (onProgress)
        onProgress(done, total);
    // User input stays excluded, so nothing can be clicked in the middle of a step while paints
    // and timers still run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
