// The rest of a pane's user interface: the keyboard, the context menu, the commands on the signal
// trees, the deletion of signal labels and the hover tooltip with the value under the pointer.
#include "Y_WriterView.h"

#include "DisplayGate.h"
#include "DisplayHost.h"
#include "InstrumentTreeCtrl.h"
#include "ScrollCode.h"
#include "SignalGrouping.h"
#include "ValueAtPosition.h"
#include "ValueToolTip.h"
#include "ViewMenus.h"

#include "kernel/Event.h"
#include "kernel/Mutex.h"
#include "kit/SignalLabel.h"
#include "messages/Messages.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"
#include "store/StoreHandOver.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>

#include <algorithm>
#include <cstdlib>

using namespace corvanta;

namespace {

// The tooltip closes when the pointer leaves the 3 x 3 pixels around where it was asked for.
constexpr int kToolTipSlack = 1;
// The tooltip's window lies this far below the pointer.
constexpr int kToolTipBelow = 20;

// True for the four mouse-mode commands; the context menu shows only these as checkable entries,
// ticked by IsCommandChecked.
bool isModeCommand(unsigned id) {
    return id == ID_MODE_NORMAL || id == ID_MODE_ZOOM_RECT || id == ID_MODE_ZOOM_CLICK || id == ID_MODE_PAN;
}

} // namespace

// ---- Commands -----------------------------------------------------------------------------------------

void CY_WriterView::PostCommand(int id) {
    // The command is queued on the event loop, so OnCommand runs after the current handler returns
    // and after anything this object posted earlier.
    QMetaObject::invokeMethod(
        this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

// Gathers the host's trees for pane rows 0 and 1 and skips rows that have none; the list is empty
// when there is no host.
std::vector<CInstrumentTreeCtrl*> CY_WriterView::allTrees() const {
    std::vector<CInstrumentTreeCtrl*> trees;
    for (int r = 0; m_host && r < 2; ++r)
        if (CInstrumentTreeCtrl* tree = m_host->paneTree(r))
            trees.push_back(tree);
    return trees;
}

// Returns true for every signal-tree command, even when no tree exists and nothing happens, so the
// caller stops there; false hands the id on to other handlers.
bool CY_WriterView::OnSignalCommand(int id) {
    CInstrumentTreeCtrl* tree = GetPaneTree();
    switch (id) {
    case ID_SELECT_ALL:
        if (tree) {
            tree->CheckAllShown();
            tree->NotifyCheckChanged();
            tree->update();
        }
        return true;
    case ID_RENAME_SIGNALS:
        if (tree) {
            tree->BeginRename(nullptr);
            tree->NotifyCheckChanged();
            tree->hLabelRewriteRequest.set();
        }
        return true;
    case ID_CREATE_BUS:
        if (tree)
            tree->CreateBusFromChecked();
        return true;
    case ID_REVERSE_BUS:
    // Sort and reverse act on the checked children of every tree, but only the first tree's
    // label-rewrite request is set.
    case ID_SORT_BUS: {
        const std::vector<CInstrumentTreeCtrl*> trees = allTrees();
        if (!trees.empty())
            trees.front()->hLabelRewriteRequest.set();
        for (CInstrumentTreeCtrl* t : trees) {
            if (id == ID_SORT_BUS)
                t->SortCheckedChildren();
            else
                t->ReverseCheckedChildren();
        }
        return true;
    }
    // Dissolving needs the current pane's tree; the trees are refreshed only when at least one bus
    // was dissolved, so a count of 0 changes nothing on screen.
    case ID_DELETE_BUSES: {
        const std::vector<CInstrumentTreeCtrl*> trees = allTrees();
        if (!tree || trees.empty())
            return true;
        std::vector<SignalTree*> models;
        for (CInstrumentTreeCtrl* t : trees)
            models.push_back(&t->model());
        if (DissolveCheckedBuses(models, tree->model(), tree->groupingServices()) > 0) {
            for (CInstrumentTreeCtrl* t : trees) {
                t->hLabelRewriteRequest.set();
                t->NotifyCheckChanged();
                t->update();
            }
        }
        return true;
    }
    case ID_FIND_NEXT:
    case ID_FIND_PREVIOUS:
        OnFindCommand(id);
        return true;
    default:
        return false;
    }
}

// Removes a label from every tree first and only then from its device, so no tree item still
// points at it when the device drops it.
void CY_WriterView::OnDeleteSignalLabel(int device, SignalLabel* label) {
    if (!m_host || !label)
        return;
    // Only a label that its device still lists is taken: a stale message (its label may be gone)
    // changes nothing and never looks at the label.
    SharedMemControlHandle* d = m_host->device(device);
    if (!d)
        return;
    {
        // The device's label lock is held only while searching its list and is released before the
        // trees are touched.
        DeviceLabelLock hold(d);
        const auto& list = d->SignalLabelArray;
        if (std::find(list.begin(), list.end(), label) == list.end())
            return;
    }
    for (CInstrumentTreeCtrl* tree : allTrees()) {
        // The lookup repeats because one label can stand behind more than one item of a tree; each
        // pass deletes one item until none is left.
        while (TreeItem* item = tree->FindSignalItem(device, label)) {
            // A bus item still standing for it lets its members go to the top level first.
            LiftChildren(tree->model(), item);
            tree->DeleteItem(item);
        }
    }
    DeleteSignalLabel(d, label);
    // The document is marked modified only when the label was really found and deleted.
    m_host->setDocumentModified();
    if (CInstrumentTreeCtrl* tree = GetPaneTree())
        tree->hLabelRewriteRequest.set();
}

// ---- Keyboard -----------------------------------------------------------------------------------------

bool CY_WriterView::event(QEvent* event) {
    // Ctrl with a bar's letter places that bar: it must reach keyPressEvent before any shortcut
    // of the frame (Ctrl+C is the bar C here, not a copy).
    if (event->type() == QEvent::ShortcutOverride) {
        // A ShortcutOverride event is a key event, so the cast reads its key and modifiers.
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        // Accepting the override makes Qt deliver Ctrl+A..J and Ctrl+T as ordinary key presses;
        // every other key goes on to the base class.
        if ((key->modifiers() & Qt::ControlModifier) && ((k >= Qt::Key_A && k <= Qt::Key_J) || k == Qt::Key_T)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Returns true when the key was turned into a command or a scroll, so keyPressEvent accepts it.
bool CY_WriterView::commandKey(QKeyEvent* event) {
    const int k = event->key();
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    // Both steps are queued, so the pointer position is stored before the place command runs. For
    // example, Ctrl+C gives letter 3 and posts ID_PLACE_TIME_BAR_FIRST + 3 after the store
    // message.
    auto storePointThen = [this](int command) {
        QMetaObject::invokeMethod(
            this, [this] { windowMessage(WMU_STORE_MOUSE_POINT, 0, 0); }, Qt::QueuedConnection);
        PostCommand(command);
    };
    if (k >= Qt::Key_A && k <= Qt::Key_J) {
        // Key_A gives 1 and Key_J gives 10, so the lettered bars take ids first + 1 to first + 10.
        const int letter = k - Qt::Key_A + 1; // bar 0 is T, the lettered bars follow
        if (ctrl)
            storePointThen(ID_PLACE_TIME_BAR_FIRST + letter);
        else
            PostCommand(ID_GO_TO_TIME_BAR_FIRST + letter);
        return true;
    }
    if (k == Qt::Key_T) {
        if (ctrl)
            storePointThen(ID_PLACE_TIME_BAR_FIRST);
        else
            PostCommand(ID_GO_TO_TIME_BAR_FIRST);
        return true;
    }
    static const struct {
        int key;
        int command;
    } functionKeys[] = {
        {Qt::Key_F1, ID_ZOOM_OUT},       {Qt::Key_F2, ID_ZOOM_IN},          {Qt::Key_F3, ID_ZOOM_TO_FIT},
        {Qt::Key_F4, ID_MODE_ZOOM_RECT}, {Qt::Key_F5, ID_MODE_ZOOM_CLICK},  {Qt::Key_F6, ID_MODE_PAN},
        {Qt::Key_F7, ID_MODE_NORMAL},    {Qt::Key_F8, ID_FIND_PREVIOUS},    {Qt::Key_F9, ID_FIND_NEXT},
        {Qt::Key_F10, ID_ADD_TIME_BAR},  {Qt::Key_F11, ID_REMOVE_TIME_BAR},
    };
    // Modifiers are not checked here, so Ctrl+F4 posts the same command as F4.
    for (const auto& f : functionKeys)
        if (f.key == k) {
            PostCommand(f.command);
            return true;
        }
    // The scroll keys call the scroll handlers directly instead of queuing them, so the pane moves
    // before this call returns.
    switch (k) {
    case Qt::Key_PageUp:
        OnVScroll(SB_PAGEUP, 0);
        return true;
    case Qt::Key_PageDown:
        OnVScroll(SB_PAGEDOWN, 0);
        return true;
    case Qt::Key_Left:
        OnHScroll(SB_LINEUP, 0);
        return true;
    case Qt::Key_Right:
        OnHScroll(SB_LINEDOWN, 0);
        return true;
    case Qt::Key_Up:
        OnVScroll(SB_LINEUP, 0);
        return true;
    case Qt::Key_Down:
        OnVScroll(SB_LINEDOWN, 0);
        return true;
    case Qt::Key_Home:
        OnHScroll(SB_TOP, 0); // the start stays; the pane renders again
        return true;
    case Qt::Key_End:
        OnHScroll(SB_BOTTOM, 0);
        return true;
    case Qt::Key_Insert:
        m_insert = !m_insert;
        return true;
    default:
        return false;
    }
}

void CY_WriterView::keyPressEvent(QKeyEvent* event) {
    // Escape is consumed even when no drag was running.
    if (event->key() == Qt::Key_Escape) {
        CancelDrags();
        event->accept();
        return;
    }
    if (commandKey(event)) {
        event->accept();
        return;
    }
    // Only keys that commandKey does not take reach the base class.
    QAbstractScrollArea::keyPressEvent(event);
}

// ---- Context menu -------------------------------------------------------------------------------------

void CY_WriterView::contextMenuEvent(QContextMenuEvent* event) {
    // The event is accepted first, so none of the early returns below passes it on to the parent.
    event->accept();
    if (!m_host || !m_mouseActive)
        return;
    // A true result means a drag was ended; that right click opens no menu.
    if (CancelDrags())
        return; // the right button ended a drag
    // Only a mouse-triggered menu is suppressed in the zoom modes; the keyboard's menu key still
    // opens it.
    if (event->reason() == QContextMenuEvent::Mouse && (m_mouseMode == MouseZoomRect || m_mouseMode == MouseZoomClick))
        return; // the right button zooms out in these modes
    hideValueToolTip();
    ReShow(2);
    // While this flag is set, viewportEvent shows no value tooltip; it is cleared as soon as exec
    // returns.
    m_menuTracking = true;
    updatePointerShape();

    const CViewSettings& settings = m_host->viewSettings();
    const int bars = settings.GetTimeBarCount();
    const CInstrumentTreeCtrl* tree = GetPaneTree();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("180"));
    for (const ViewMenuEntry& e : PaneContextMenu()) {
        // An entry whose textId is 0 is a separator.
        if (!e.textId) {
            menu.addSeparator();
            continue;
        }
        const QString text = QString::fromStdString(m_host->loadString(e.textId));
        QAction* action = nullptr;
        // With bars, each time-bar entry becomes a submenu with one action per bar. For example, 3
        // bars give ids first, first + 1 and first + 2, each labelled with the string of the same
        // id. With no bars the entry is a plain action that the code below disables.
        if ((e.commandId == ID_PLACE_TIME_BAR_MENU || e.commandId == ID_GO_TO_TIME_BAR_MENU) && bars > 0) {
            QMenu* sub = menu.addMenu(text);
            const int first = e.commandId == ID_PLACE_TIME_BAR_MENU ? ID_PLACE_TIME_BAR_FIRST : ID_GO_TO_TIME_BAR_FIRST;
            for (int i = 0; i < bars; ++i)
                sub->addAction(QString::fromStdString(m_host->loadString(static_cast<unsigned>(first + i))))
                    ->setData(first + i);
            action = sub->menuAction();
        } else {
            action = menu.addAction(text);
            action->setData(e.commandId);
        }
        // The enabled state is decided in order: time-bar menus by the bar count, then
        // SignalCommandState if it knows the command, then timeBarCommandEnabled, and last
        // IsCommandEnabled.
        bool enabled = true;
        if (e.commandId == ID_PLACE_TIME_BAR_MENU || e.commandId == ID_GO_TO_TIME_BAR_MENU)
            enabled = bars > 0;
        else if (tree && SignalCommandState(tree->model(), e.commandId, &enabled))
            ;
        else if (!timeBarCommandEnabled(static_cast<int>(e.commandId), &enabled))
            enabled = IsCommandEnabled(static_cast<int>(e.commandId));
        action->setEnabled(enabled);
        if (isModeCommand(e.commandId)) {
            action->setCheckable(true);
            action->setChecked(IsCommandChecked(static_cast<int>(e.commandId)));
        }
    }
    // exec runs a nested loop until the menu closes. The chosen action's data holds the command
    // id, which runs at once rather than being queued.
    QAction* chosen = menu.exec(event->globalPos());
    m_menuTracking = false;
    updatePointerShape();
    if (chosen && chosen->data().isValid())
        OnCommand(chosen->data().toInt());
}

// ---- Tooltip ------------------------------------------------------------------------------------------

std::string CY_WriterView::ToolTipTextAt(const QPoint& pixel) {
    // An empty string means no tooltip; every failure below returns one.
    if (!m_host)
        return {};
    SignalLabel* label = labelAtPixelY(pixel.y());
    if (!label)
        return {};
    SharedMemControlHandle* d = m_host->device(label->DeviceIndex);
    // A value is read only when the device has its shared memory and all three synchronisation
    // handles.
    if (!d || !d->pSharedMem || !d->hFreeMutex || !d->hExecEvent || !d->hDoneEvent)
        return {};
    const std::int64_t t = positionAtPixel(pixel.x());
    // On this path the gate is set again after the read, whether or not a value was found.
    if (!m_gate->wait(-1)) {
        m_host->showWaitError("ShowLogicWaveEvent5");
        return {};
    }
    ValueAtTime value;
    {
        MutexLocker hold(*d->hFreeMutex);
        // A device that writes its store gives no value: the tooltip never waits for it.
        if (StoreHandOver::tryTakeBoth(d)) {
            value = ValueAtPosition(*d->pSharedMem, d->SignalLabelArray, *label, t);
            StoreHandOver::releaseAfterRead(d);
        }
    }
    m_gate->set();
    if (!value.found)
        return {};
    return ValueToolTipText(m_host->formatTime(t), m_host->formatTime(value.width), value.value, label->Name);
}

void CY_WriterView::showValueToolTip(const QPoint& pixel, const QPoint& global) {
    const std::string text = ToolTipTextAt(pixel);
    // Text that cannot be had also hides a tooltip already showing.
    if (text.empty()) {
        hideValueToolTip();
        return;
    }
    // The tooltip is created once, and its font is taken from the settings only at that moment.
    if (!m_toolTip) {
        m_toolTip = new CValueToolTip(this);
        if (m_host) {
            const CViewSettings& settings = m_host->viewSettings();
            // The separate tooltip font is preferred when it is set. The height's sign is dropped
            // and at least 8 pixels are used, so -12 gives 12 px and 5 gives 8 px. A weight of 600
            // or more is bold.
            const LogFont& lf = settings.tooltipFont ? *settings.tooltipFont : settings.tooltipLogFont;
            QFont font(QString::fromStdString(lf.lfFaceName));
            font.setPixelSize(std::max(std::abs(lf.lfHeight), 8));
            font.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
            m_toolTip->setFont(font);
        }
    }
    // The pixel where the tooltip was asked for is remembered for the slack test in viewportEvent.
    m_toolTipPointer = pixel;
    m_toolTip->ShowAt(global + QPoint(0, kToolTipBelow), QString::fromStdString(text));
}

void CY_WriterView::hideValueToolTip() {
    if (m_toolTip && m_toolTip->isVisible())
        m_toolTip->Pop();
}

bool CY_WriterView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    // Returning true keeps Qt's own tooltip from showing; while the menu is open no value tooltip
    // appears.
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        if (!m_menuTracking)
            showValueToolTip(help->pos(), help->globalPos());
        return true;
    }
    case QEvent::MouseMove:
        if (m_toolTip && m_toolTip->isVisible()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint d = mouse->position().toPoint() - m_toolTipPointer;
            // With a slack of 1, a move from (10,10) to (11,9) keeps the tooltip, while (12,10) or
            // a held left button hides it.
            if ((mouse->buttons() & Qt::LeftButton) || std::abs(d.x()) > kToolTipSlack ||
                std::abs(d.y()) > kToolTipSlack)
                hideValueToolTip();
        }
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            hideValueToolTip();
        break;
    case QEvent::Leave:
        hideValueToolTip();
        break;
    default:
        break;
    }
    // Every event except ToolTip still reaches the base class, so the mouse handlers see the moves
    // and presses.
    return QAbstractScrollArea::viewportEvent(event);
}
