/*
 * Runs a work function on a worker thread behind a modal progress dialog. Run builds a fresh
 * context and window, queues startWorker for the first pass of exec(), and blocks in exec(). The
 * worker reaches the window only through the context's atomic flags and PostMessage, which queues
 * each message for handle() on the relay's thread. The dialog ends on the worker's
 * WMU_PROGRESS_END, on a failed thread start, or on cancel. finishRun must run before a context is
 * replaced and before destruction, because the worker holds a raw pointer to it.
 */
#include "shell/ThreadProgressDlg.h"

#include "controls/FlatButton.h"
#include "messages/Messages.h"
#include "resources/Resources.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

using corvanta::WMU_PROGRESS_CANCEL;
using corvanta::WMU_PROGRESS_DISABLE_CANCEL;
using corvanta::WMU_PROGRESS_END;
using corvanta::WMU_PROGRESS_SETPOS;
using corvanta::WMU_PROGRESS_SETTEXT;

namespace {

// Waits up to the given time for the worker's running flag to drop.
bool waitForWorker(const ThreadProgressContext& context, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Polls every 5 ms. With 100 ms it gives up after about 20 polls and returns false while the
    // worker still runs.
    while (context.running.load()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

// The dialog window: Cancel, the close box and Escape all become WMU_PROGRESS_CANCEL.
class ThreadProgressWindow : public QDialog {
public:
    ThreadProgressWindow(CThreadProgressDlg& owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    // Escape arrives here and is turned into a cancel request instead of a close, so a disabled
    // Cancel also blocks Escape.
    void reject() override { m_owner.handle(WMU_PROGRESS_CANCEL, 0, QString()); }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The close is refused here; the window ends only through done() in handle(), cancel() or
        // a failed start.
        event->ignore();
        m_owner.handle(WMU_PROGRESS_CANCEL, 0, QString());
    }

private:
    CThreadProgressDlg& m_owner;
};

void ThreadProgressSetPos(ThreadProgressContext* context, int position) {
    // Updates are dropped after a cancel request or once the window is gone, so late calls from
    // the worker post nothing.
    if (context && context->dialog && !context->cancelRequested.load() && context->windowAlive.load())
        context->dialog->PostMessage(WMU_PROGRESS_SETPOS, static_cast<unsigned long long>(position));
}

void ThreadProgressSetText(ThreadProgressContext* context, const QString& text) {
    if (context && context->dialog && !context->cancelRequested.load() && context->windowAlive.load())
        context->dialog->PostMessage(WMU_PROGRESS_SETTEXT, 0, text);
}

CThreadProgressDlg::CThreadProgressDlg(QWidget* owner, std::shared_ptr<const corvanta::LanguageBundle> resource,
                                       std::function<int(ThreadProgressContext*)> work, void* userData,
                                       const QString& caption, bool allowCancel)
    : m_owner(owner), m_resource(std::move(resource)), m_work(std::move(work)), m_userData(userData),
      m_caption(caption.left(255)), m_allowCancel(allowCancel), m_relay(std::make_unique<QObject>()) {
    // A thread that cannot be created is reported as false instead of letting std::system_error
    // escape; setThreadStarter can replace this starter.
    m_starter = [](std::thread& thread, std::function<void()> body) {
        try {
            thread = std::thread(std::move(body));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
}

CThreadProgressDlg::~CThreadProgressDlg() {
    finishRun();
}

void CThreadProgressDlg::setThreadStarter(std::function<bool(std::thread&, std::function<void()>)> starter) {
    m_starter = std::move(starter);
}

void CThreadProgressDlg::finishRun() {
    if (m_context) {
        // The cancel flag lets a worker that checks it stop early. join() then waits for the
        // thread even past the bounded wait.
        m_context->cancelRequested = 1;
        if (m_context->running.load())
            waitForWorker(*m_context, CancelWaitMs);
    }
    // The worker still reads the context: wait for it before the context goes.
    if (m_thread.joinable())
        m_thread.join();
    m_context.reset();
}

int CThreadProgressDlg::Run() {
    finishRun();
    m_context = std::make_unique<ThreadProgressContext>();
    m_context->dialog = this;
    m_context->userData = m_userData;
    m_context->resource = m_resource;
    m_context->work = m_work;
    m_ended = false;

    // Makes the dialog's bundle current while the window's texts, such as the Cancel caption, are
    // loaded; without one, the current bundle is kept.
    corvanta::ResourceScope scope(m_resource ? m_resource : corvanta::resources::current());
    ThreadProgressWindow window(*this, m_owner);
    window.setObjectName(QStringLiteral("145"));
    // These pointers refer to this call's stack window and its children. They are cleared after
    // exec() so that later messages are ignored in handle().
    m_window = &window;
    m_status = new QLabel(&window);
    m_status->setObjectName(QStringLiteral("1026"));
    m_status->setMinimumWidth(300);
    m_progress = new QProgressBar(&window);
    m_progress->setObjectName(QStringLiteral("1018"));
    m_progress->setRange(0, 100);
    m_cancel = new CFlatButton(corvanta::shell::loadText(corvanta::shell::ids::ButtonCancel), &window);
    m_cancel->setObjectName(QStringLiteral("2"));
    m_cancel->setMinimumSize(std::max(m_cancel->sizeHint().width(), 88), 28);
    QObject::connect(m_cancel, &QPushButton::clicked, &window, [this] { handle(WMU_PROGRESS_CANCEL, 0, QString()); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    // Initialisation.
    if (!m_allowCancel)
        handle(WMU_PROGRESS_DISABLE_CANCEL, 0, QString());
    m_status->clear();
    m_progress->setValue(0);
    window.setWindowTitle(m_caption);
    // Set before the worker starts so its first messages are not dropped.
    m_context->windowAlive = true;
    // The worker starts only once exec() runs, so even an immediate END from a fast worker finds
    // the loop it ends.
    QTimer::singleShot(0, &window, [this] { startWorker(); });

    const int result = window.exec();
    // Dropping this flag first makes PostMessage refuse anything more from this run.
    m_context->windowAlive = false;
    m_ended = true;
    m_window = nullptr;
    m_status = nullptr;
    m_progress = nullptr;
    m_cancel = nullptr;
    return result;
}

void CThreadProgressDlg::startWorker() {
    ThreadProgressContext* context = m_context.get();
    context->running = 1;
    const bool started = m_starter(m_thread, [this, context] {
        // A cancel before the body runs skips the work. Only a return of exactly 1 gives
        // ResultSuccess; 0 or 2 give ResultFailure.
        int result = ResultFailure;
        if (!context->cancelRequested.load()) {
            corvanta::ResourceScope scope(context->resource);
            result = context->work && context->work(context) == 1 ? ResultSuccess : ResultFailure;
        }
        // The flag is read before running drops. A cancelled run posts no END, because cancel()
        // ends the dialog itself with ResultCancelled.
        const bool cancelled = context->cancelRequested.load();
        context->running = 0;
        if (!cancelled)
            PostMessage(WMU_PROGRESS_END, static_cast<unsigned long long>(result));
    });
    // If no thread started, the dialog ends at once with ResultFailure.
    if (!started) {
        context->running = 0;
        if (m_window)
            m_window->done(ResultFailure);
    }
}

bool CThreadProgressDlg::PostMessage(unsigned message, unsigned long long wParam, const QString& text) {
    // Returns false before any Run or once windowAlive drops. The call runs on the relay object's
    // thread, the one that built this object.
    if (!m_context || !m_context->windowAlive.load())
        return false;
    return QMetaObject::invokeMethod(
        m_relay.get(), [this, message, wParam, text] { handle(message, wParam, text); }, Qt::QueuedConnection);
}

void CThreadProgressDlg::handle(unsigned message, unsigned long long wParam, const QString& text) {
    // Queued messages arriving after the end are ignored.
    if (!m_window || m_ended)
        return;
    switch (message) {
    case WMU_PROGRESS_DISABLE_CANCEL:
        // The close box goes with Cancel (a shown window keeps its frame: its close is refused).
        if (!m_window->isVisible())
            m_window->setWindowFlag(Qt::WindowCloseButtonHint, false);
        m_cancel->setEnabled(false);
        break;
    case WMU_PROGRESS_END:
        m_ended = true;
        m_window->done(static_cast<int>(wParam));
        break;
    case WMU_PROGRESS_SETPOS:
        // Values above 100 are held at 100, so 250 shows as 100, matching the bar's 0 to 100
        // range.
        m_progress->setValue(static_cast<int>(std::min<unsigned long long>(wParam, 100)));
        break;
    case WMU_PROGRESS_SETTEXT:
        m_status->setText(text);
        break;
    case WMU_PROGRESS_CANCEL:
        // With Cancel disabled, the button, the close box and Escape do nothing. A second cancel
        // is ignored because cancel() disables the button.
        if (m_cancel->isEnabled())
            cancel();
        break;
    default:
        break;
    }
}

void CThreadProgressDlg::cancel() {
    m_context->cancelRequested = 1;
    m_status->setText(QStringLiteral("Termination Initiated.."));
    m_cancel->setEnabled(false);
    // The GUI thread blocks here for up to two waits. If the worker still runs after both, the
    // dialog ends anyway and finishRun joins the thread later.
    if (m_context->running.load() && !waitForWorker(*m_context, CancelWaitMs)) {
        m_status->setText(QStringLiteral("Termination Complete ..Shutting Down !!"));
        waitForWorker(*m_context, CancelWaitMs);
    }
    m_ended = true;
    m_window->done(ResultCancelled);
}
