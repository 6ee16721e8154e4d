/*
 * Shows the finder's message boxes and modal dialogs and loads its texts, with hooks that let a
 * caller replace the message box and the modal run. Each hook is kept in a function-local static,
 * and an empty one means the standard Qt behaviour.
 */
#include "FinderUi.h"

#include "resources/Resources.h"

#include <QApplication>
#include <QDialog>

namespace corvanta::finder {

namespace {
MessageBoxHandler& handler() {
    static MessageBoxHandler h;
    return h;
}
ModalRunner& runner() {
    static ModalRunner r;
    return r;
}
} // namespace

void setMessageBoxHandler(MessageBoxHandler h) {
    handler() = std::move(h);
}

void setModalRunner(ModalRunner r) {
    runner() = std::move(r);
}

QMessageBox::StandardButton showFinderMessage(QWidget* parent, const FinderMessage& message) {
    // A set handler answers in place of the box, so no window is shown.
    if (handler())
        return handler()(parent, message);
    QMessageBox box(message.icon, QApplication::applicationDisplayName(), message.text, message.buttons, parent);
    box.setDefaultButton(message.defaultButton);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    // When no standard button was clicked, the default button is returned, so callers always get
    // one of the message's answers.
    return clicked == QMessageBox::NoButton ? message.defaultButton : clicked;
}

QString finderText(unsigned id) {
    return QString::fromStdString(resources::loadString(id));
}

void informationBox(QWidget* parent, unsigned id, const QString& addition) {
    std::string text;
    const bool found = resources::loadStringOrError(id, text);
    QString shown = QString::fromStdString(text);
    // The addition is appended only when the string was found.
    if (found)
        shown += addition;
    showFinderMessage(parent, {QMessageBox::Information, shown, QMessageBox::Ok, QMessageBox::Ok});
}

namespace {
bool yesNoBox(QWidget* parent, unsigned id, bool leftToUser) {
    const QString text = QString::fromStdString(resources::loadQuestionString(id));
    // Yes is the default answer, and leftToUser is set only for the save-changes question.
    FinderMessage question{QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
    question.leftToUser = leftToUser;
    return showFinderMessage(parent, question) == QMessageBox::Yes;
}
} // namespace

bool questionBox(QWidget* parent, unsigned id) {
    return yesNoBox(parent, id, false);
}

bool saveChangesBox(QWidget* parent, unsigned id) {
    return yesNoBox(parent, id, true);
}

int runModal(QDialog& dialog) {
    return runner() ? runner()(dialog) : dialog.exec();
}

} // namespace corvanta::finder
