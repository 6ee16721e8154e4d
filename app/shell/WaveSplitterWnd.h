#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class CY_WriterView;
class QSplitter;
namespace corvanta {
class Event;
}

// The main frame's splitter of waveform panes: up to 2 x 2 panes (CY_WriterView), one signal tree
// per pane row. Beyond a plain splitter it keeps what the render pipeline and the trees need while
// panes come and go: before a split every pane drops its mouse mode; before a row or column goes,
// a render chain that runs is told to stop (its abort event), and the row's tree is removed.
//
// The panes' columns line up across the rows. A thin split box along the top edge (one row) and
// along the left edge (one column) splits where it is dragged to.
class CWaveSplitterWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxRows = 2;
    static constexpr int MaxColumns = 2;
    static constexpr int MinPaneSize = 10;
    static constexpr int FirstPaneId = 0xE900;
    static constexpr int SplitBoxSize = 5;

    struct Hooks {
        // Makes a pane (the splitter takes it as a child).
        std::function<CY_WriterView*(QWidget* parent)> createView;
        // A pane made by a split, once it is in place: its initial update.
        std::function<void(CY_WriterView* view)> viewCreated;
        // CInstrumentTreeBar::RemoveTree of the row being deleted.
        std::function<void(int row)> removeTree;
        // CMainFrame::UpdatePaneRows with the deleted row's index.
        std::function<void(int mode)> updatePaneRows;
        // The error box of a failed wait: string 61447 and the place's tag.
        std::function<void(const std::string& tag)> showWaitError;
        // The frame's busy and abort events of the render chain (not owned).
        corvanta::Event* busyEvent = nullptr;
        corvanta::Event* abortEvent = nullptr;
    };

    explicit CWaveSplitterWnd(Hooks hooks, QWidget* parent = nullptr);
    ~CWaveSplitterWnd() override;

    // OnCreateClient: the first pane. False when no pane could be made.
    bool CreateFirstPane();

    int GetRowCount() const;
    int GetColumnCount() const;
    // The pane at (row, column); null outside the splitter.
    CY_WriterView* GetPane(int row, int column) const;
    // The pane that last had the focus (the first pane until then); null without panes.
    CY_WriterView* GetActivePane() const;

    // Splits the rows (columns) with the first part `size` pixels high (wide). False when the
    // splitter has its maximum already.
    bool SplitRow(int height);
    bool SplitColumn(int width);
    // Deletes a row (column) with its panes. False for a row (column) that does not exist or the
    // last one.
    bool DeleteRow(int row);
    bool DeleteColumn(int column);
    // Deletes one pane under its memory-DC lock; a lock that cannot be had reports "Delete View 0"
    // and the pane stays. Nothing for a pane that does not exist.
    bool DeleteView(int row, int column);
    // Command 32876: two rows lose the second row, two columns the second column.
    void Unsplit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class SplitBox;
    QSplitter* rowSplitter(int row) const;
    void dropMouseModes();
    void stopRenderChain();
    void adoptPane(CY_WriterView* view);
    void syncColumns(QSplitter* source);
    void placeSplitBoxes();

    Hooks m_hooks;
    QSplitter* m_rows = nullptr;
    QPointer<CY_WriterView> m_active;
    SplitBox* m_rowBox = nullptr;
    SplitBox* m_columnBox = nullptr;
    bool m_syncing = false;
};
