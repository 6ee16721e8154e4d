#pragma once
#include "ScreenSnapshot.h"

#include <QDialog>
#include <QPoint>

class CFlatButton;
class QCheckBox;
class QWidget;

// The capture tool's window: instructions, "開始" and "離開", and the "抓取新圖" check box. Start
// shows the screen picture over the whole screen (selection mode); the user drags a rectangle with
// the left button, and on release that part goes to the clipboard and the window comes back. A
// right click leaves selection mode without touching the clipboard. Texts come from the current
// resource bundle (the tool's own, "Snaptor").
class CCaptureDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int TemplateId = 102;
    static constexpr int AboutCommand = 16;

    explicit CCaptureDlg(QWidget* parent = nullptr);
    ~CCaptureDlg() override;

    void OnInitDialog();
    void OnStart();
    void OnLeave();
    // Opens the About box (the window menu's command 16; here the window's context menu).
    void OnSysCommand(int command);

    bool inSelectionMode() const { return m_selecting; }
    bool isDragging() const { return m_dragging; }
    const CScreenSnapshot& snapshot() const { return m_snapshot; }
    CFlatButton* startButton() const { return m_start; }
    CFlatButton* leaveButton() const { return m_leave; }
    QCheckBox* newPictureBox() const { return m_newPicture; }
    // How long the desktop gets to repaint what this window covered before a new picture is
    // taken (the window hides first); tests set 0.
    void setRepaintDelayMs(int ms) { m_repaintDelayMs = ms; }

Q_SIGNALS:
    // Selection mode began (the picture covers the screen) or ended.
    void selectionModeChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void EnterSelectionMode();
    void EndSelection(const QPoint& end);
    void CancelSelection();
    void LeaveSelectionMode();
    void DrawRubberBand(QPainter& dc) const;
    void ReportNoScreenGrab();

    CFlatButton* m_start = nullptr;
    CFlatButton* m_leave = nullptr;
    QCheckBox* m_newPicture = nullptr;
    QWidget* m_content = nullptr;
    CScreenSnapshot m_snapshot;
    bool m_selecting = false;
    bool m_dragging = false;
    QPoint m_startPoint;
    QPoint m_endPoint;
    QRect m_normalGeometry;
    int m_repaintDelayMs = 400;
};
