#pragma once
#include <QObject>
#include <QPointer>
#include <memory>

class CCaptionButtons;
class CSizingControlBar;
class QMouseEvent;
class QWidget;

// What a floating docking bar does beyond floating: a close and a pin button in its caption and a
// pin state. Unpinned (the start) the bar may dock anywhere and hides itself as soon as it loses
// activation, like a pop-up panel; pinned, docking is off and it stays. The floating size follows
// the user's resizing, never below the bar's floating minimum.
//
// A floating Qt dock widget is its own window, so this object does not contain the bar: the bar
// makes one when it starts floating and drops it when it docks again.
class CSCBMiniDockFrameWnd : public QObject {
    Q_OBJECT
public:
    explicit CSCBMiniDockFrameWnd(CSizingControlBar* bar);
    ~CSCBMiniDockFrameWnd() override;

    // Sets the caption buttons up (close: push button; pin: toggle, not pinned) and makes the
    // frame dockable. False when there is no bar.
    bool Create(QWidget* parent, unsigned int barStyle);
    CSizingControlBar* GetSizingBar() const { return m_bar; }
    CCaptionButtons* GetCaptionButtons() const { return m_captionButtons.get(); }

    // Stops watching the bar: the bar docked again and this object goes (later, as it may be
    // the one handling the event that docked the bar).
    void Detach();

    // Pinned: docking off, stays open on deactivation. Unpinned: may dock on every side.
    void SetPinned(bool pinned);
    bool IsPinned() const { return !m_dockable; }
    bool IsDockable() const { return m_dockable; }
    bool WasActivated() const { return m_activatedOnce; }

    // Window events of the floating bar, callable directly.
    void OnActivate(bool active);
    // The caption-button message: wParam 0 close, 1 pin (lParam the new pinned state).
    long OnHitCapButton(unsigned long long wParam, long long lParam);
    void OnNcLButtonDblClk();
    // The floating bar's size changed.
    void OnSize(int cx, int cy);
    // The smallest size the floating bar may take.
    QSize GetMinTrackSize() const;

    // While one lives, the floating bar that holds `inside` stays open when a window of its own
    // page (a message, the wait window of a procedure) takes the activation from it; such a window
    // is no turning elsewhere. When the last one ends, a bar that was active at the start is
    // activated again, so that the keyboard goes back to where the user was (the edit that a
    // refused value left the focus in).
    class KeepOpen {
    public:
        explicit KeepOpen(QWidget* inside);
        ~KeepOpen();
        KeepOpen(const KeepOpen&) = delete;
        KeepOpen& operator=(const KeepOpen&) = delete;

    private:
        QPointer<QWidget> m_bar;
        bool m_wasActive = false;
    };
    // A KeepOpen of the bar lives.
    static bool IsKeptOpen(const QWidget* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeFrame();
    // A left click on a caption button: true; an inactive caption becomes active first.
    bool activateForCaptionButton(const QMouseEvent* mouse);

    QPointer<CSizingControlBar> m_bar;
    std::unique_ptr<CCaptionButtons> m_captionButtons;
    bool m_dockable = false;
    bool m_activatedOnce = false;
};
