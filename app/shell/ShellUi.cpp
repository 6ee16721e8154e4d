/*
 * Keeps the auto-answer switch, its delay and the message-box observer in file-local state. Every
 * dialog and message box is routed through them. With auto-answer on, a single-shot timer tied to
 * the dialog answers it once exec() has entered its loop and the delay has passed.
 */
#include "shell/ShellUi.h"

#include "shell/ModalWindows.h"

#include "resources/Resources.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace corvanta::shell {

namespace {
bool g_autoAnswer = false;
int g_autoAnswerDelay = 0;
MessageBoxObserver g_observer;
} // namespace

QString loadText(unsigned id) {
    return QString::fromStdString(resources::loadString(id));
}

bool findText(unsigned id, QString& out) {
    const auto bundle = resources::current();
    std::string text;
    if (!bundle || !bundle->findString(id, text))
        return false;
    out = QString::fromStdString(text);
    return true;
}

void setAutoAnswer(bool on, int delayMs) {
    g_autoAnswer = on;
    // A negative delay is clamped to 0, so the timer fires on the first pass of the dialog's event
    // loop.
    g_autoAnswerDelay = std::max(delayMs, 0);
}

bool autoAnswer() {
    return g_autoAnswer;
}

int runModal(QDialog& dialog, const std::function<void(QDialog&)>& answer) {
    if (g_autoAnswer) {
        // The guard and the visibility test make the timer do nothing if the dialog was closed or
        // deleted before the delay ran out.
        QPointer<QDialog> guard(&dialog);
        QTimer::singleShot(g_autoAnswerDelay, &dialog, [guard, answer] {
            if (!guard || !guard->isVisible())
                return;
            if (answer)
                answer(*guard);
            else
                guard->accept();
        });
    }
    return dialog.exec();
}

QMessageBox::StandardButton showMessageBox(QWidget* parent, const MessageBoxRequest& request) {
    // An observer replaces the box entirely: nothing is shown and the observer's result is the
    // answer.
    if (g_observer)
        return g_observer(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, parent);
    box.setDefaultButton(request.defaultButton);
    if (request.leftToUser)
        ModalWindows::leaveToUser(&box);
    if (g_autoAnswer) {
        QPointer<QMessageBox> guard(&box);
        QTimer::singleShot(g_autoAnswerDelay, &box, [guard, request] {
            if (guard && guard->isVisible())
                guard->done(request.defaultButton);
        });
    }
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    // A box closed with no button clicked, including one ended by the auto-answer timer's done(),
    // reports NoButton. That case becomes the default button.
    return clicked == QMessageBox::NoButton ? request.defaultButton : clicked;
}

void setMessageBoxObserver(MessageBoxObserver observer) {
    g_observer = std::move(observer);
}

} // namespace corvanta::shell
