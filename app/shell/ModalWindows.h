#pragma once
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace corvanta::shell {

// The windows that hold the user-interface thread in a loop of their own or in a piece of work: modal
// dialogs (message boxes and file dialogs too) and popup menus. A request from outside to end the
// program ends them one at a time, innermost first, as the user's Escape would; the program's window
// may close only once each has returned to the code that opened it, for that code still holds the
// window (often as the dialog's parent), its devices and whatever it was working on.
//
// A dialog has returned when its exec() has given back the modality it took, or, made modal before it
// was shown, once its owner has let it go; a popup menu once the event loop it was shown from runs
// again. For that each popup and modal window is noted with the event-loop level it was shown at by
// an event filter on the application: every window counts however it was opened (runModal, a static
// QMessageBox or QFileDialog helper, a page's own exec()).
class ModalWindows : public QObject {
    Q_OBJECT
public:
    explicit ModalWindows(QObject* parent = nullptr);
    ~ModalWindows() override;

    // What a step of a close request came to.
    enum class Step {
        Done,    // no popup or modal window is open and none still runs its loop: the window may close
        Going,   // something is still open or on its way back (call again later)
        GivenUp, // the user kept what a window holds: the request is over and the program runs on
    };

    // Ends the innermost open popup or modal window as Escape would, unless one ended before has not
    // yet returned to its caller.
    //
    // A window that the end of another opens (a dialog's question whether to save what it holds) is
    // ended in its turn while that end still runs, as Escape would end it. A window whose end came
    // back with the window still open is ended again.
    //
    // A question about the user's unsaved work whose Escape would throw that work away (marked with
    // leaveToUser()) is never ended: the request waits for the user's answer, and for whatever that
    // answer opens (why the save failed). An end that so asked the user and came back with its window
    // still open kept what could not be saved at the user's word: the request is given up.
    Step endNext();

    // Marks a question about the user's unsaved work, whose Escape answer would throw that work away,
    // before it is shown: a close request leaves it, and what its answer opens, to the user.
    static void leaveToUser(QWidget* window);
    static bool leftToUser(const QWidget* window);

    // The event-loop level of the calling thread (how many loops of its own it runs inside).
    static int loopLevel();
    // True while a popup or modal window is open that was shown at `level` or deeper: code that ran
    // at that level opened it and still runs (in the window's loop, or in the work the window belongs
    // to). A window shown while no watch was on counts as shown outside every level.
    static bool openSince(int level);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One end of a window (its Escape). Shared, for the list may change while it runs.
    struct Ending {
        bool runs = true;       // what opens meanwhile was opened by it
        bool askedUser = false; // it opened a question left to the user, which the user answers
    };
    struct Ended {
        QPointer<QWidget> window;
        int shownAt = 0;
        std::shared_ptr<Ending> ending;
    };
    static bool returned(const Ended& ended);
    // Ends the window as Escape would, noted as ended.
    void end(QWidget* window);
    // True while the user answers a question left to them, or reads what the answer opened: every
    // window shown since at the question's level or deeper. The ends that run now asked the user.
    bool userAnswers(QWidget* innermost);

    std::vector<Ended> m_ended;
    std::optional<int> m_userAnswersAt; // the loop level of the question left to the user
};

} // namespace corvanta::shell
