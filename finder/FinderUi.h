#pragma once
#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// How the pattern finder asks the user: its message boxes and modal dialogs. A host program that
// answers its own dialogs (a run without a user) or a test that drives them sets handlers; without
// them boxes and dialogs are shown and run as usual.
namespace corvanta::finder {

struct FinderMessage {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    // A question whose No throws the user's unsaved work away: a host that ends its windows by
    // itself (a request to end the program) leaves it to the user.
    bool leftToUser = false;
};
using MessageBoxHandler = std::function<QMessageBox::StandardButton(QWidget* parent, const FinderMessage&)>;
using ModalRunner = std::function<int(QDialog&)>;

void setMessageBoxHandler(MessageBoxHandler handler);
void setModalRunner(ModalRunner runner);

// Shows the box (captioned with the application's name) and returns the button chosen.
QMessageBox::StandardButton showFinderMessage(QWidget* parent, const FinderMessage& message);
// An information box with the finder's string (or "Error Loading String: %d" without the addition).
void informationBox(QWidget* parent, unsigned id, const QString& addition = {});
// A yes/no question with the finder's string (or "Error Loading String: %d,Continue ?"); true for yes.
bool questionBox(QWidget* parent, unsigned id);
// questionBox() for the question whether to save the user's changes (left to the user).
bool saveChangesBox(QWidget* parent, unsigned id);
// Runs the dialog modally; its end code.
int runModal(QDialog& dialog);

// A string of the current language bundle, or "Error Loading String: %d".
QString finderText(unsigned id);

} // namespace corvanta::finder
