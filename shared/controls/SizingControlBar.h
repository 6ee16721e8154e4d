#pragma once
#include "controls/BarStyles.h"
#include "controls/SCBButtons.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <memory>
#include <string>
#include <vector>

class QRubberBand;
class CSCBMiniDockFrameWnd;

namespace corvanta {
class SizingBarTitle;
class SizingBarClient;
} // namespace corvanta

// The base of every resizable docking bar: the device list, wave status, instrument tree,
// analysis and output bars of the main window, the device manager's bar and every device's control
// bar. It docks on any side of a QMainWindow or floats, the user drags its thickness at the edge
// that faces the frame's client area (a rubber-band line follows the mouse; the bars are resized
// when the button is released), and the sizing bars of one dock row share the row's length.
//
// Around the contained window (clientArea()) the bar draws its own frame:
// - a gripper strip at the row's start side with a small close button that hides the bar (bars
//   created with a gripper only);
// - an optional collapse button, 70 by 12 pixels (12 by 70 on a left or right bar), centred on the
//   edge that faces the frame's client area: one click collapses every sizing bar of the row to
//   its minimum thickness, the next one expands them all to the maximum; its arrow shows the next
//   action;
// - a minimum and a maximum size, kept with the sizes in the profile; the maximum follows the size
//   the user last dragged to.
// A floating bar shows a caption with a pin and a close button instead (CSCBMiniDockFrameWnd).
//
// The process keeps one list of sizing bars (the bar list): every created bar enters it and
// leaves it when destroyed; bars that another library created can be entered with AddToBarList.
// Only bars in the list take part in the row operations (collapse, expand, row sharing).
//
// Sizes follow the docked side: sizeHorz for a top or bottom bar (height = thickness, width =
// length in the row), sizeVert for a left or right bar (width = thickness), sizeFloat while floating.
class CSizingControlBar : public QDockWidget {
    Q_OBJECT
public:
    // Width of a sizing edge for hit-testing, the strip taken by the gripper, and the space the
    // edge towards the client area takes from the bar.
    static constexpr int EdgeWidth = 5;
    static constexpr int GripperSize = 12;
    static constexpr int SizingEdgeSpace = 10;
    static constexpr int NonClientInset = 5;
    // Bit of edgeFlags that gives the sizing edges client space and a raised frame.
    static constexpr unsigned int ShowEdges = 0x10;
    // The longest profile section name ("%s-%d" with the profile name and the bar id).
    static constexpr std::size_t MaxSectionName = 255;

    explicit CSizingControlBar(QWidget* parent = nullptr);
    ~CSizingControlBar() override;

    // Creates the bar in the frame: title, default size (docked and floating), gripper with close
    // button, collapse button, bar id (the profile section's number) and style (control-bar bits
    // CBRS_* kept as the bar style; WS_VISIBLE shows it once docked). The caller then sets the
    // sizes (SetMaxSize, SetMinSize), enables docking, loads the state and docks or floats the bar.
    // False when the bar exists already, has no frame, or its creation (OnCreate) fails.
    virtual bool Create(const QString& title, QMainWindow* parent, QSize defaultSize, bool hasGripper,
                        bool hasCollapseButton, unsigned int id, unsigned int style);
    // The bar was created and not destroyed.
    bool IsWindow() const { return m_created; }
    // Takes the bar out of the bar list and out of its frame; the object stays until deleted.
    virtual bool DestroyWindow();
    unsigned int GetDlgCtrlID() const { return m_nID; }
    unsigned int GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(unsigned int style);
    // The sides the bar may dock on (CBRS_ALIGN_* bits; 0 forbids docking).
    void EnableDocking(unsigned int alignment);
    unsigned int GetEnabledAlignment() const { return m_enabledAlignment; }
    // The frame the bar docks in; null once the frame is gone (or going).
    QMainWindow* GetDockingFrame() const { return qobject_cast<QMainWindow*>(m_frame.data()); }

    // Minimum size in both orientations, each side at least 20.
    void SetMinSize(int cx, int cy);
    // Expanded size: at least the minimum, plus the collapse button's size when the bar has one.
    void SetMaxSize(int cx, int cy);

    // The sizes in the profile section "<profileName>-<bar id>" of Profile::current(); nothing
    // without a current profile. LoadState keeps the minimum and maximum set by the caller as
    // lower bounds and raises every stored size below the minimum to it.
    virtual void LoadState(const std::string& profileName);
    virtual void SaveState(const std::string& profileName);
    // The section name LoadState and SaveState use (at most 255 characters).
    std::string StateSectionName(const std::string& profileName) const;

    // The process's bar list.
    static void AddToBarList(CSizingControlBar* bar);
    // Removes every occurrence of each bar and lays the dock rows out again.
    void RemoveFromBarList(const std::vector<CSizingControlBar*>& bars);
    // out becomes the whole list, in order.
    static void CopyBarList(std::vector<CSizingControlBar*>& out);
    // Replaces the list by the array's bars, in order.
    static void SetBarArray(const std::vector<CSizingControlBar*>& bars);
    // Index in the list, -1 when absent.
    static int IndexInBarList(const CSizingControlBar* bar);
    static std::size_t BarListSize();

    bool IsFloating() const;
    bool IsDockedTopBottom() const;
    bool IsDockedLeftRight() const;
    unsigned int GetDockBarID() const { return dockBarId; }
    // Before a hidden floating bar is shown again: moves it so that its top-left corner lies at
    // least one menu height inside the screen.
    void EnsureFloatingOnScreen();
    // The next row layout may change this bar's length again.
    void ReleaseHeldSize() { holdSize = false; }

    // Docks the bar in its frame on a side (a dock bar id); the bar starts a new row behind the
    // side's rows, or shares the row of `beside` when given.
    void DockAt(unsigned int dockBarIdToUse, CSizingControlBar* beside = nullptr);
    // Floats the bar with its top-left corner at the point (screen coordinates), shown or hidden.
    void FloatAt(const QPoint& topLeft, bool show);
    // Asks the frame for a layout of the dock rows once the current event is handled.
    void RecalcLayout();

    // The area the contained window fills; subclasses put their window in it.
    QWidget* clientArea() const;
    // The client rectangle in the bar's coordinates.
    QRect clientRectInBar() const { return m_clientRect; }
    // The floating frame while the bar floats, else null.
    CSCBMiniDockFrameWnd* GetMiniFrame() const { return m_miniFrame.get(); }

    // Frame geometry and mouse handling (window coordinates of the bar).
    int OnNcHitTest(const QPoint& point) const;
    bool CalcEdgeRect(const QRect& windowRect, int hitCode, QRect& out) const;
    // The thickness is below the maximum's (the collapse button would expand the row).
    bool IsBelowMaximum() const;
    // The visible sizing bars of this bar's dock row, in row order (this bar included when docked
    // and visible).
    std::vector<CSizingControlBar*> CollectRowBars() const;
    // Clicks of the collapse button, for callers and tests: collapse (HTMINBUTTON) or expand
    // (HTMAXBUTTON) the row.
    void OnCollapseButton(int hitCode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Sizes and state. Public, as the bars that build on this base and the frame read them.
    QSize sizeHorz{200, 200};
    QSize sizeVert{200, 200};
    QSize sizeFloat{200, 200};
    unsigned int edgeFlags = 0;
    int trackEdge = 0;
    QSize sizeMin{20, 20};
    QSize sizeMax{50, 50};
    QSize trackMin;
    QSize trackMax;
    QSize trackStartSize;
    QPoint trackStartPoint;
    bool isTracking = false;
    bool holdSize = false;
    bool parentSizing = false;
    bool dragShowContent = false;
    unsigned int dockBarId = 0;
    int edgeWidth = EdgeWidth;
    int gripperSize = 0;
    CSCBCloseButton closeButton;
    CSCBCollapseButton collapseButton;
    bool hasCollapseButton = false;
    QPoint collapsePos;
    QSize floatMinTrack{100, 100};

protected:
    // After the window exists: reads and switches off the full-window-drag setting and enters the
    // bar in the bar list. Subclasses create their contained window here; -1 fails the creation.
    virtual int OnCreate();
    // The client area changed size.
    virtual void OnSize(int cx, int cy);

    virtual void StartEdgeTracking(int hitCode);
    virtual void StopEdgeTracking();
    // The mouse is at `globalPoint` while an edge is dragged.
    virtual void TrackEdgeTo(const QPoint& globalPoint);
    // Shows (or moves) the tracking line where the dragged edge would go; hides it when `erase`.
    virtual void InvertTrackingLine(bool erase = false);
    virtual void PaintGripper(QPainter* dc, const QRect& clientRect);
    // The client rectangle of a window rectangle for a dock bar id (the close button is placed too).
    virtual QRect CalcNonClientRect(const QRect& windowRect, unsigned int dockBarIdToUse);
    void PlaceCollapseButton();
    void UpdateButtonStates(int hitCode, bool leftDown);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Mouse events go to the frame handling first (buttons, edges), then to the dock widget's
    // (dragging from the gripper or caption).
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class corvanta::SizingBarClient;
    friend class CSCBMiniDockFrameWnd;

    bool dispatchMouse(QEvent* event);
    bool ncMousePress(QMouseEvent* event);
    bool ncMouseMove(QMouseEvent* event);
    bool ncMouseRelease(QMouseEvent* event);
    void ncDoubleClick(QMouseEvent* event);
    void refreshDockState();
    void recalcNonClient();
    void applyDockSideInsets(QRect& r);
    void applyConstraints();
    void onTopLevelChanged(bool floating);
    QSize dockedSize() const;
    void setDockedSize(const QSize& size);
    QSize clientContentHint() const;
    void syncSizesFromGeometry();
    bool inClientWindow(const QPoint& point) const;
    static void layoutDockRows(QMainWindow* frame);

    bool m_created = false;
    unsigned int m_nID = 0;
    unsigned int m_dwStyle = 0;
    unsigned int m_enabledAlignment = 0;
    QPointer<QWidget> m_frame; // the QMainWindow given to Create
    corvanta::SizingBarTitle* m_title = nullptr;
    corvanta::SizingBarClient* m_client = nullptr;
    QRect m_clientRect;
    std::unique_ptr<CSCBMiniDockFrameWnd> m_miniFrame;
    QRubberBand* m_trackingLine = nullptr;
    bool m_applyingLayout = false;
    bool m_layoutPending = false;
    int m_pressedHit = 0;
    unsigned int m_windowStyle = 0;
    QPointer<CSizingControlBar> m_trackNeighbour;
    bool m_trackWithinRow = false;
};
