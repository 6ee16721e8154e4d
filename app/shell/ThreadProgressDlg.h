#pragma once
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CThreadProgressDlg;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
namespace corvanta {
class LanguageBundle;
}

// What the work function of a progress dialog receives. It reports through
// ThreadProgressSetPos/SetText, which send nothing once the user cancelled or the dialog has
// ended; it should return soon after cancelRequested becomes 1.
struct ThreadProgressContext {
    CThreadProgressDlg* dialog = nullptr;
    void* userData = nullptr;
    std::atomic<char> running{0};
    std::atomic<char> cancelRequested{0};
    std::atomic<bool> windowAlive{false};
    std::shared_ptr<const corvanta::LanguageBundle> resource;
    std::function<int(ThreadProgressContext*)> work; // 1 is success
};

void ThreadProgressSetPos(ThreadProgressContext* context, int position);
void ThreadProgressSetText(ThreadProgressContext* context, const QString& text);

// Runs a function on its own thread while a modal dialog (template 145: status text 1026,
// progress bar 1018, Cancel) shows its progress. The work talks to the dialog only through
// messages delivered on the user-interface thread. Run gives 1 when the work returned 1, 2 when it
// returned anything else or no thread could be started, 0x10002 when the user cancelled.
class CThreadProgressDlg {
public:
    static constexpr int ResultSuccess = 1;
    static constexpr int ResultFailure = 2;
    static constexpr int ResultCancelled = 0x10002;
    static constexpr int CancelWaitMs = 500;

    CThreadProgressDlg(QWidget* owner, std::shared_ptr<const corvanta::LanguageBundle> resource,
                       std::function<int(ThreadProgressContext*)> work, void* userData, const QString& caption,
                       bool allowCancel);
    ~CThreadProgressDlg(); // finishes a run whose worker still runs (waits for it)
    CThreadProgressDlg(const CThreadProgressDlg&) = delete;
    CThreadProgressDlg& operator=(const CThreadProgressDlg&) = delete;

    int Run();

    // Delivers a progress message (WMU_PROGRESS_*) to the dialog on the user-interface thread;
    // callable from any thread. False once the dialog has ended.
    bool PostMessage(unsigned message, unsigned long long wParam, const QString& text = QString());

    // While Run shows it (tests).
    QDialog* window() const { return m_window; }
    QLabel* statusText() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Tests can make the thread start fail.
    void setThreadStarter(std::function<bool(std::thread&, std::function<void()>)> starter);

private:
    friend class ThreadProgressWindow;
    void finishRun();
    void startWorker();
    void handle(unsigned message, unsigned long long wParam, const QString& text);
    void cancel();

    QPointer<QWidget> m_owner;
    std::shared_ptr<const corvanta::LanguageBundle> m_resource;
    std::function<int(ThreadProgressContext*)> m_work;
    void* m_userData;
    QString m_caption;
    bool m_allowCancel;

    std::unique_ptr<ThreadProgressContext> m_context;
    std::thread m_thread;
    std::unique_ptr<QObject> m_relay; // lives on the user-interface thread, receives the messages
    QDialog* m_window = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_ended = false;
    std::function<bool(std::thread&, std::function<void()>)> m_starter;
};
