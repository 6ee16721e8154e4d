#pragma once
#include "controls/ImageList.h"
#include "controls/SizingControlBar.h"

#include <functional>
#include <string>
#include <vector>

class CDeviceTabCtrl;
class CInstrumentTreeCtrl;
struct SharedMemControlHandle;
struct SignalLabel;
namespace corvanta {
class DisplayHost;
struct TreeItem;
} // namespace corvanta

// The docking bar at the left of the main frame, titled "BUS_Signal Bar": one signal tree per row of
// waveform panes (index = splitter row) and, above them, the tab strip of the devices ("All" first).
// The bar makes and destroys the trees and the strip; the panes move them into place beside their
// rows, and the trees paint and edit themselves.
class CInstrumentTreeBar : public CSizingControlBar {
    Q_OBJECT
public:
    static constexpr const char* Title = "BUS_Signal Bar";
    static constexpr unsigned BarId = 0xE822;
    static constexpr int TreeControlId = 105;
    static constexpr int ItemHeight = 26;
    static constexpr int Indent = 5;
    // The trees' images: 27 x 11, bitmap 8000 followed by bitmaps 151 to 164, white transparent.
    static constexpr unsigned FirstImageBitmap = 8000;
    static constexpr unsigned FurtherImageBitmaps = 151; // .. 164

    // host: what the trees need of the main frame (not owned).
    explicit CInstrumentTreeBar(corvanta::DisplayHost* host, QWidget* parent = nullptr);
    ~CInstrumentTreeBar() override;

    // A new tree for the next pane row. The first call makes the tab strip too, with "All" selected
    // (and index 0 stored in the view settings).
    CInstrumentTreeCtrl* AddTree();
    // Destroys tree n inside the display gate; a single tree left takes row 0. A failed wait of
    // the gate reports "ShowLogicWaveEvent16" and changes nothing.
    void RemoveTree(int n);
    void RemoveAllTrees();
    CInstrumentTreeCtrl* GetTree(int n) const;
    int GetTreeCount() const { return static_cast<int>(m_trees.size()); }

    CDeviceTabCtrl* GetTabCtrl() const { return m_tabs; }
    // Appends a tab with the text and the device as its data (null for "All").
    void AddDeviceTab(const QString& text, SharedMemControlHandle* device);
    // Inserts an item into the tree with its check box cleared; the new item.
    corvanta::TreeItem* InsertSignalItem(CInstrumentTreeCtrl* tree, corvanta::TreeItem* parent, const std::string& text,
                                         int image, SignalLabel* label);

    // The trees' image at an index (null when none).
    QImage treeImage(int index) const { return m_images.image(index); }
    const corvanta::ImageList& images() const { return m_images; }
    // The widget the trees and the tab strip are children of.
    QWidget* treeParent() const;

    // The client area changed size: the panes place the trees again. Set by the main frame.
    std::function<void()> clientResized;

Q_SIGNALS:
    // Every tree holds a device's signals now (the main frame's fill).
    void treesFilled(int device);

protected:
    int OnCreate() override;
    void OnSize(int cx, int cy) override;

private:
    class Area;
    void loadImages();

    corvanta::DisplayHost* m_host;
    Area* m_area = nullptr;
    std::vector<CInstrumentTreeCtrl*> m_trees;
    CDeviceTabCtrl* m_tabs = nullptr;
    corvanta::ImageList m_images;
};
