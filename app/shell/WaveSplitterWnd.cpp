/*
 * Holds up to two rows of waveform panes as a vertical QSplitter of horizontal QSplitters, one per
 * row, with each pane a CY_WriterView supplied by the Hooks. Two SplitBox strips sit along the top
 * and left edges; a drag or double click on one calls SplitRow or SplitColumn, and placeSplitBoxes
 * re-lays boxes and panes after every structural change and resize. Column sizes are copied across
 * rows whenever a row's splitter is dragged, guarded by m_syncing. The active pane follows focus
 * through an event filter and a QPointer, so a deleted pane falls back to the first. Deleting a
 * row or column first stops a running render chain.
 */
#include "shell/WaveSplitterWnd.h"

#include "display/Y_WriterView.h"
#include "kernel/Event.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>

#include <algorithm>

// A split box: a thin strip along one edge; dragging from it and releasing splits there, a double
// click splits in the middle.
class CWaveSplitterWnd::SplitBox : public QWidget {
public:
    SplitBox(CWaveSplitterWnd* splitter, Qt::Orientation orientation)
        : QWidget(splitter), m_splitter(splitter), m_orientation(orientation) {
        // The vertical box lies along the top edge and splits the rows; the horizontal one lies
        // along the left edge and splits the columns.
        setCursor(orientation == Qt::Vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
        setToolTip(orientation == Qt::Vertical ? QStringLiteral("Drag to split the panes into two rows")
                                               : QStringLiteral("Drag to split the panes into two columns"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter dc(this);
        dc.fillRect(rect(), palette().color(QPalette::Button));
        dc.setPen(palette().color(QPalette::Dark));
        if (m_orientation == Qt::Vertical)
            dc.drawLine(0, height() - 1, width(), height() - 1);
        else
            dc.drawLine(width() - 1, 0, width() - 1, height());
    }
    // Accepting the press makes the release come to this box even when it happens outside it.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The global position is mapped into the splitter, so the split point counts from the
        // splitter's edge.
        const QPoint at = m_splitter->mapFromGlobal(event->globalPosition().toPoint());
        split(m_orientation == Qt::Vertical ? at.y() : at.x());
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        split(m_orientation == Qt::Vertical ? m_splitter->height() / 2 : m_splitter->width() / 2);
    }

private:
    void split(int at) {
        const int extent = m_orientation == Qt::Vertical ? m_splitter->height() : m_splitter->width();
        // E.g. with a height of 300 only 10 to 290 splits; a release at 3, on the box itself, does
        // nothing.
        if (at < MinPaneSize || at > extent - MinPaneSize)
            return; // released on the box itself or outside: no split
        if (m_orientation == Qt::Vertical)
            m_splitter->SplitRow(at);
        else
            m_splitter->SplitColumn(at);
    }

    CWaveSplitterWnd* m_splitter;
    Qt::Orientation m_orientation;
};

CWaveSplitterWnd::CWaveSplitterWnd(Hooks hooks, QWidget* parent) : QWidget(parent), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("CWaveSplitterWnd"));
    m_rows = new QSplitter(Qt::Vertical, this);
    // Panes can never be dragged down to nothing.
    m_rows->setChildrenCollapsible(false);
    m_rowBox = new SplitBox(this, Qt::Vertical);
    m_columnBox = new SplitBox(this, Qt::Horizontal);
}

CWaveSplitterWnd::~CWaveSplitterWnd() = default;

bool CWaveSplitterWnd::CreateFirstPane() {
    // True when a pane already exists; false when there is none and no factory to make one.
    if (GetRowCount() > 0 || !m_hooks.createView)
        return GetRowCount() > 0;
    auto* row = new QSplitter(Qt::Horizontal);
    row->setChildrenCollapsible(false);
    // Dragging this row's divider copies its sizes to the other rows.
    connect(row, &QSplitter::splitterMoved, this, [this, row] { syncColumns(row); });
    CY_WriterView* view = m_hooks.createView(row);
    if (!view) {
        // Deleting the row also deletes anything made as its child.
        delete row;
        return false;
    }
    view->setObjectName(QString::number(FirstPaneId));
    adoptPane(view);
    row->addWidget(view);
    m_rows->addWidget(row);
    // The first pane is active before any pane has had the focus.
    m_active = view;
    placeSplitBoxes();
    return true;
}

QSplitter* CWaveSplitterWnd::rowSplitter(int row) const {
    if (row < 0 || row >= m_rows->count())
        return nullptr;
    return qobject_cast<QSplitter*>(m_rows->widget(row));
}

int CWaveSplitterWnd::GetRowCount() const {
    return m_rows->count();
}

int CWaveSplitterWnd::GetColumnCount() const {
    const QSplitter* first = rowSplitter(0);
    // The first row stands for all rows; splits add panes to every row.
    return first ? first->count() : 0;
}

CY_WriterView* CWaveSplitterWnd::GetPane(int row, int column) const {
    const QSplitter* r = rowSplitter(row);
    if (!r || column < 0 || column >= r->count())
        return nullptr;
    return qobject_cast<CY_WriterView*>(r->widget(column));
}

CY_WriterView* CWaveSplitterWnd::GetActivePane() const {
    if (m_active)
        return m_active;
    return GetPane(0, 0);
}

void CWaveSplitterWnd::adoptPane(CY_WriterView* view) {
    view->setMinimumSize(MinPaneSize, MinPaneSize);
    // The filter lets a focus change on a pane make it the active one.
    view->installEventFilter(this);
}

bool CWaveSplitterWnd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* view = qobject_cast<CY_WriterView*>(watched))
            m_active = view;
    // The filter never consumes an event.
    return QWidget::eventFilter(watched, event);
}

void CWaveSplitterWnd::dropMouseModes() {
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (CY_WriterView* view = GetPane(r, c); view && view->isVisible())
                view->CancelMouseMode();
}

bool CWaveSplitterWnd::SplitRow(int height) {
    // Only one row can be split, which keeps the limit at two rows.
    if (GetRowCount() != 1 || !m_hooks.createView)
        return false;
    dropMouseModes();
    // The height is measured before the new row takes space.
    const int total = m_rows->height();
    auto* row = new QSplitter(Qt::Horizontal);
    row->setChildrenCollapsible(false);
    connect(row, &QSplitter::splitterMoved, this, [this, row] { syncColumns(row); });
    std::vector<CY_WriterView*> created;
    for (int c = 0; c < GetColumnCount(); ++c) {
        CY_WriterView* view = m_hooks.createView(row);
        if (!view)
            break;
        adoptPane(view);
        row->addWidget(view);
        created.push_back(view);
    }
    if (created.empty()) {
        delete row;
        return false;
    }
    m_rows->addWidget(row);
    // The new row copies the first row's column widths so the columns line up.
    row->setSizes(rowSplitter(0)->sizes());
    // E.g. total 400 and height 150 gives 150 and 250; height 5 gives 10 and 390.
    const int first = std::clamp(height, MinPaneSize, std::max(total - MinPaneSize, MinPaneSize));
    m_rows->setSizes({first, std::max(total - first, MinPaneSize)});
    placeSplitBoxes();
    // New panes get their initial update only after the boxes and panes are laid out.
    if (m_hooks.viewCreated)
        for (CY_WriterView* view : created)
            m_hooks.viewCreated(view);
    return true;
}

bool CWaveSplitterWnd::SplitColumn(int width) {
    if (GetColumnCount() != 1 || !m_hooks.createView)
        return false;
    dropMouseModes();
    const int total = rowSplitter(0)->width();
    // The same first width is used for every row, so the columns stay aligned.
    const int first = std::clamp(width, MinPaneSize, std::max(total - MinPaneSize, MinPaneSize));
    std::vector<CY_WriterView*> created;
    for (int r = 0; r < GetRowCount(); ++r) {
        QSplitter* row = rowSplitter(r);
        CY_WriterView* view = m_hooks.createView(row);
        // A row whose pane cannot be made is skipped; the split counts if at least one pane was
        // made.
        if (!view)
            continue;
        adoptPane(view);
        row->addWidget(view);
        row->setSizes({first, std::max(total - first, MinPaneSize)});
        created.push_back(view);
    }
    placeSplitBoxes();
    if (m_hooks.viewCreated)
        for (CY_WriterView* view : created)
            m_hooks.viewCreated(view);
    return !created.empty();
}

void CWaveSplitterWnd::stopRenderChain() {
    // Without a busy event, or when the chain is not running, nothing is stopped.
    if (m_hooks.busyEvent && m_hooks.busyEvent->wait(0)) {
        // The zero wait took the busy state: it stays set for the chain, which now stops.
        m_hooks.busyEvent->set();
        if (m_hooks.abortEvent)
            m_hooks.abortEvent->set();
    }
}

bool CWaveSplitterWnd::DeleteView(int row, int column) {
    CY_WriterView* view = GetPane(row, column);
    if (!view)
        return false;
    // A lock that cannot be had reports the error, and the pane is kept.
    if (!view->LockMemoryDC()) {
        if (m_hooks.showWaitError)
            m_hooks.showWaitError("Delete View 0");
        return false;
    }
    // A render worker keeps its own share of the lock and of the bitmap; the pane itself goes.
    view->UnlockMemoryDC();
    if (m_active == view)
        m_active = nullptr;
    // Deleting the pane widget also takes it out of its row splitter.
    delete view;
    return true;
}

bool CWaveSplitterWnd::DeleteRow(int row) {
    if (GetRowCount() < 2 || row < 0 || row >= GetRowCount())
        return false;
    // The hooks are given the row's index while that row still exists, before its panes go.
    stopRenderChain();
    if (m_hooks.removeTree)
        m_hooks.removeTree(row);
    if (m_hooks.updatePaneRows)
        m_hooks.updatePaneRows(row);
    QSplitter* doomed = rowSplitter(row);
    // Going backwards keeps the indices of the panes not yet deleted valid.
    for (int c = doomed->count() - 1; c >= 0; --c)
        DeleteView(row, c);
    if (doomed->count() > 0)
        return false; // a pane could not be let go
    // Rows after this one move up one index.
    delete doomed;
    placeSplitBoxes();
    return true;
}

bool CWaveSplitterWnd::DeleteColumn(int column) {
    if (GetColumnCount() < 2 || column < 0 || column >= GetColumnCount())
        return false;
    stopRenderChain();
    bool all = true;
    for (int r = 0; r < GetRowCount(); ++r)
        all = DeleteView(r, column) && all;
    placeSplitBoxes();
    return all;
}

void CWaveSplitterWnd::Unsplit() {
    if (GetRowCount() == 2)
        DeleteRow(1);
    if (GetColumnCount() == 2)
        DeleteColumn(1);
    update();
}

void CWaveSplitterWnd::syncColumns(QSplitter* source) {
    // The guard keeps sizes set on other rows from syncing back in a loop.
    if (m_syncing)
        return;
    m_syncing = true;
    const QList<int> sizes = source->sizes();
    for (int r = 0; r < GetRowCount(); ++r)
        if (QSplitter* row = rowSplitter(r); row != source && row->count() == source->count())
            row->setSizes(sizes);
    m_syncing = false;
}

void CWaveSplitterWnd::placeSplitBoxes() {
    // A box shows only while its direction can still be split, and the panes are inset by its
    // width; e.g. in 500 x 300 with both boxes the panes get (5, 5, 495, 295).
    const bool rowBox = GetRowCount() == 1;
    const bool columnBox = GetColumnCount() == 1;
    const int top = rowBox ? SplitBoxSize : 0;
    const int left = columnBox ? SplitBoxSize : 0;
    m_rowBox->setVisible(rowBox);
    m_columnBox->setVisible(columnBox);
    m_rowBox->setGeometry(left, 0, std::max(width() - left, 0), SplitBoxSize);
    m_columnBox->setGeometry(0, 0, SplitBoxSize, height());
    m_rows->setGeometry(left, top, std::max(width() - left, 0), std::max(height() - top, 0));
}

void CWaveSplitterWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The boxes and panes follow every resize.
    placeSplitBoxes();
}
