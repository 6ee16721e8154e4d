#pragma once
#include <QObject>
#include <QPointer>

#include <memory>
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

    // Ends the innermost open popup or modal window as Escape would, unless one ended before has not
    // yet returned to its caller. True while something is still open or on its way back (call again
    // later); false once no such window is open and none still runs its loop.
    //
    // A window that the end of another opens (a dialog's question whether to save what it holds) is
    // ended in its turn while that end still runs, as Escape would end it. A window whose end came
    // back with the window still open (it kept what could not be saved) is ended again.
    bool endNext();

    // The event-loop level of the calling thread (how many loops of its own it runs inside).
    static int loopLevel();
    // True while a popup or modal window is open that was shown at `level` or deeper: code that ran
    // at that level opened it and still runs (in the window's loop, or in the work the window belongs
    // to). A window shown while no watch was on counts as shown outside every level.
    static bool openSince(int level);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Ended {
        QPointer<QWidget> window;
        int shownAt = 0;
        // Its end (the Escape) still runs: what opens meanwhile was opened by it. Shared, for the
        // list may change while it runs.
        std::shared_ptr<bool> ending;
    };
    static bool returned(const Ended& ended);
    // Ends the window as Escape would, noted as ended.
    void end(QWidget* window);

    std::vector<Ended> m_ended;
};

} // namespace corvanta::shell
