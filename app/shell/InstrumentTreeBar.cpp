/*
 * Builds the content of the left docking bar: an Area widget fills the client area and is the
 * parent of every signal tree and of the device tab strip. AddTree and RemoveTree keep m_trees in
 * pane-row order, and the first AddTree also makes the strip. OnCreate and OnSize keep the Area at
 * the client area's contents rect, and OnSize then calls clientResized so the owner can place the
 * trees again. Trees are deleted by the bar itself, either one by one inside the display gate or
 * all at once in the destructor.
 */
#include "shell/InstrumentTreeBar.h"

#include "shell/BundleImages.h"

#include "display/DisplayGate.h"
#include "display/DisplayHost.h"
#include "display/InstrumentTreeCtrl.h"
#include "kernel/Event.h"
#include "resources/Resources.h"
#include "settings/ViewSettings.h"
#include "shell/DeviceTabCtrl.h"

#include "controls/SystemColors.h"
#include "text/ColorRefQt.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

using namespace corvanta;

// The client area: the button-face background; clicks on it neither drag nor dock the bar.
class CInstrumentTreeBar::Area : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter(this).fillRect(event->rect(), toQColor(systemColor(SystemColor::ButtonFace)));
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

CInstrumentTreeBar::CInstrumentTreeBar(DisplayHost* host, QWidget* parent)
    : CSizingControlBar(parent), m_host(host), m_images(QSize(27, 11)) {
    m_area = new Area(clientArea());
    loadImages();
}

CInstrumentTreeBar::~CInstrumentTreeBar() {
    // Deleting a tree also removes it from the Area's children, so the Area does not delete it a
    // second time when it is destroyed afterwards.
    RemoveAllTrees();
}

void CInstrumentTreeBar::loadImages() {
    corvanta::shell::addSignalImages(m_images);
}

QWidget* CInstrumentTreeBar::treeParent() const {
    return m_area;
}

int CInstrumentTreeBar::OnCreate() {
    if (CSizingControlBar::OnCreate() == -1)
        return -1;
    // The Area is sized only once the base bar has its client area, and OnSize repeats this on
    // every resize.
    m_area->setGeometry(clientArea()->contentsRect());
    m_area->show();
    return 0;
}

void CInstrumentTreeBar::OnSize(int cx, int cy) {
    CSizingControlBar::OnSize(cx, cy);
    m_area->setGeometry(clientArea()->contentsRect());
    if (clientResized)
        clientResized();
}

CInstrumentTreeCtrl* CInstrumentTreeBar::AddTree() {
    auto* tree = new CInstrumentTreeCtrl(m_host, m_area);
    // The object name carries the control id, so every tree is named "105".
    tree->setObjectName(QString::number(TreeControlId));
    tree->EnableOwnerHandling(true);
    m_trees.push_back(tree);
    tree->setGeometry(m_area->rect());
    tree->show();
    tree->UpdateTreeIndex();
    // Only the first tree creates the strip; every later tree shares it, and the selection handler
    // reaches all trees through m_trees as it stands at that moment.
    if (!m_tabs) {
        // Without a host the strip is given no view settings, and the stored tab index below is
        // skipped.
        m_tabs = new CDeviceTabCtrl(m_host ? &m_host->viewSettings() : nullptr, m_area);
        m_tabs->setGeometry(0, 0, 200, 30);
        // Every tree shows the tab's rows from a position within them, and repaints.
        m_tabs->selectionChanged = [this] {
            for (CInstrumentTreeCtrl* t : m_trees)
                t->OnDeviceTabChanged();
        };
        m_tabs->AddTab(QStringLiteral("All"), nullptr);
        m_tabs->setCurrentIndex(0);
        if (m_host)
            m_host->viewSettings().SetDeviceTabIndex(0);
        m_tabs->show();
    }
    return tree;
}

void CInstrumentTreeBar::RemoveTree(int n) {
    const std::shared_ptr<Event> gate = displayGate();
    // wait(-1) waits with no time limit. When it fails, the list is left untouched and the gate is
    // not set again.
    if (!gate->wait(-1)) {
        if (m_host)
            m_host->showWaitError("ShowLogicWaveEvent16");
        return;
    }
    // An index out of range changes nothing, but the gate is still set again below.
    if (n >= 0 && n < GetTreeCount()) {
        CInstrumentTreeCtrl* tree = m_trees[static_cast<std::size_t>(n)];
        m_trees.erase(m_trees.begin() + n);
        delete tree;
        // For example, removing tree 0 of two leaves the old tree 1 alone, and it updates its
        // index to match its new place.
        if (m_trees.size() == 1)
            m_trees.front()->UpdateTreeIndex();
    }
    gate->set();
}

void CInstrumentTreeBar::RemoveAllTrees() {
    // Unlike RemoveTree, this does not take the display gate.
    for (CInstrumentTreeCtrl* tree : m_trees)
        delete tree;
    m_trees.clear();
}

CInstrumentTreeCtrl* CInstrumentTreeBar::GetTree(int n) const {
    // Null for any index outside 0 to count - 1.
    return n >= 0 && n < GetTreeCount() ? m_trees[static_cast<std::size_t>(n)] : nullptr;
}

void CInstrumentTreeBar::AddDeviceTab(const QString& text, SharedMemControlHandle* device) {
    if (m_tabs)
        m_tabs->AddTab(text, device);
}

TreeItem* CInstrumentTreeBar::InsertSignalItem(CInstrumentTreeCtrl* tree, TreeItem* parent, const std::string& text,
                                               int image, SignalLabel* label) {
    if (!tree)
        return nullptr;
    TreeItem* item = tree->InsertItem(parent, text, label, image, image);
    tree->SetItemChecked(item, false);
    return item;
}
