#pragma once
#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// What every window of the shell uses to ask the user: the language bundle's texts, modal
// dialogs and message boxes. A run without a user (the offscreen platform, or the option
// --auto-answer) gives every modal question its default answer, so the program never waits
// for a click that cannot come.
namespace corvanta::shell {

// A string of the current language bundle ("Error Loading String: %d" when missing).
QString loadText(unsigned id);
// The string when the current bundle has it; false (out unchanged) when not.
bool findText(unsigned id, QString& out);

void setAutoAnswer(bool on, int delayMs = 0);
bool autoAnswer();

// Runs the dialog modally. With auto-answer on, `answer` is called on it once it shows (accept()
// when none is given). Returns the dialog's end code.
int runModal(QDialog& dialog, const std::function<void(QDialog&)>& answer = {});

// A message box; with auto-answer on it takes its default button. Tests may watch the boxes
// instead of showing them: the observer then gets each box and its result is the box's answer.
struct MessageBoxRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    // A question about the user's unsaved work whose Escape answer throws that work away: a close
    // request leaves it to the user (ModalWindows::leaveToUser).
    bool leftToUser = false;
};
QMessageBox::StandardButton showMessageBox(QWidget* parent, const MessageBoxRequest& request);
using MessageBoxObserver = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;
void setMessageBoxObserver(MessageBoxObserver observer);

} // namespace corvanta::shell
