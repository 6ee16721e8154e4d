#include "shell/ModalWindows.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace corvanta::shell {

namespace {

constexpr const char* ShownAtProperty = "corvantaShownAtLoopLevel";
constexpr const char* LeftToUserProperty = "corvantaLeftToUser";

bool holdsALoop(const QWidget* window) {
    return window->isWindow() && (window->isModal() || window->windowType() == Qt::Popup);
}

// What the user's Escape does: a popup closes, a dialog takes its Cancel (a message box its escape
// button). True when the window is still open after it.
bool pressEscape(QWidget* window) {
    QPointer<QWidget> guard(window);
    if (window->windowType() == Qt::Popup) {
        window->close();
        return guard && guard->isVisible();
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &escape);
    return guard && guard->isVisible();
}

// A window that keeps itself open at Escape is rejected (closed) all the same.
void closeAnyway(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

int shownAt(const QWidget* window) {
    const QVariant level = window->property(ShownAtProperty);
    return level.isValid() ? level.toInt() : 0;
}

} // namespace

int ModalWindows::loopLevel() {
    return QThread::currentThread()->loopLevel();
}

bool ModalWindows::openSince(int level) {
    if (QApplication::activePopupWidget() == nullptr && QApplication::activeModalWidget() == nullptr)
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [level](const QWidget* window) {
        const QVariant shownAt = window->property(ShownAtProperty);
        return window->isVisible() && holdsALoop(window) && shownAt.isValid() && shownAt.toInt() >= level;
    });
}

ModalWindows::ModalWindows(QObject* parent) : QObject(parent) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

ModalWindows::~ModalWindows() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool ModalWindows::eventFilter(QObject* watched, QEvent* event) {
    // exec() shows the window before it enters its loop: the level now is the caller's.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (holdsALoop(window))
            window->setProperty(ShownAtProperty, loopLevel());
    }
    return false;
}

bool ModalWindows::returned(const Ended& ended) {
    // Its caller has let it go (most such windows live on their caller's stack).
    QWidget* window = ended.window;
    if (!window)
        return true;
    if (window->isVisible())
        return false;
    // A dialog's exec() gives back the modality it took as it returns. A dialog made modal before it
    // was shown (a progress window inside a long piece of work) belongs to code that runs until it
    // lets the dialog go.
    if (qobject_cast<QDialog*>(window))
        return !window->testAttribute(Qt::WA_ShowModal);
    // A popup menu's exec() has returned once the loop it was shown from runs again.
    return loopLevel() <= ended.shownAt;
}

void ModalWindows::leaveToUser(QWidget* window) {
    window->setProperty(LeftToUserProperty, true);
}

bool ModalWindows::leftToUser(const QWidget* window) {
    return window->property(LeftToUserProperty).toBool();
}

bool ModalWindows::userAnswers(QWidget* innermost) {
    if (!m_userAnswersAt && innermost && leftToUser(innermost))
        m_userAnswersAt = shownAt(innermost);
    if (!m_userAnswersAt)
        return false;
    // The question's own code goes on at its level once the user has answered (it writes what the
    // user chose to save, and tells why that failed): what it shows there is the answer's too.
    if (!openSince(*m_userAnswersAt)) {
        m_userAnswersAt.reset();
        return false;
    }
    for (const Ended& ended : m_ended)
        if (ended.ending->runs)
            ended.ending->askedUser = true;
    return true;
}

ModalWindows::Step ModalWindows::endNext() {
    QWidget* innermost = QApplication::activePopupWidget();
    if (!innermost)
        innermost = QApplication::activeModalWidget();
    if (userAnswers(innermost))
        return Step::Going;
    bool waiting = false;
    bool endRuns = false;
    bool innermostEnded = false;
    for (const Ended& ended : m_ended) {
        if (ended.window == innermost)
            innermostEnded = true;
        if (returned(ended))
            continue;
        waiting = true;
        endRuns = endRuns || ended.ending->runs;
        if (!ended.ending->runs && ended.window == innermost) {
            // Its end came back and it stayed in front. Having asked the user, it keeps what the
            // user chose to save and could not: the user's word ends the request.
            if (ended.ending->askedUser) {
                m_ended.clear();
                return Step::GivenUp;
            }
            // Ended again, it may ask anew.
            end(innermost);
            return Step::Going;
        }
    }
    if (waiting) {
        // Opened by an end that still runs (the question whether to save, or why a save failed):
        // that end goes on once this window has gone.
        if (endRuns && innermost && !innermostEnded)
            end(innermost);
        return Step::Going;
    }
    m_ended.clear();
    if (!innermost)
        return Step::Done;
    end(innermost);
    return Step::Going;
}

void ModalWindows::end(QWidget* window) {
    const auto ending = std::make_shared<Ending>();
    const auto noted =
        std::find_if(m_ended.begin(), m_ended.end(), [window](const Ended& e) { return e.window == window; });
    if (noted != m_ended.end())
        noted->ending = ending;
    else
        m_ended.push_back({window, shownAt(window), ending});
    QPointer<QWidget> guard(window);
    // Kept open at the user's answer, it stays so.
    if (pressEscape(window) && guard && !ending->askedUser)
        closeAnyway(guard);
    ending->runs = false;
}

} // namespace corvanta::shell
