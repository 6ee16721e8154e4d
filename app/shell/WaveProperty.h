#pragma once
#include "controls/ImageList.h"
#include "shell/PropertySetupSession.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class CPropertyListCtrl;

namespace corvanta {
class DisplayHost;
}

// The page of the "Property Setup" sheet: device settings as a table. The rows come from the
// modules' settings texts, read through the grid's rules; see PropertySetupSession for the two
// modes. A click on an enabled value or colour cell opens its editor; in one-device mode every
// edit is checked by the module at once. Leaving the page with changes gives the grid back to the
// device (or to every device) and keeps the page open on a row the module refused.
class CWaveProperty : public QWidget {
    Q_OBJECT
public:
    static constexpr int GridId = 1026;
    static constexpr const char* GridColumns = "Item,300;Pixel/Value,100;Color,100";
    static constexpr unsigned AppliedMessageId = 61456;

    // host: the main frame (trees, messages; may be null); devices: where the texts come from.
    CWaveProperty(corvanta::DisplayHost* host, corvanta::shell::SettingsTextDevices* devices,
                  QWidget* parent = nullptr);
    ~CWaveProperty() override;

    // 1 one-device mode with the device's index, 0 selected-labels mode.
    void SetMode(int mode, int deviceIndex);
    int GetMode() const { return m_mode; }
    int GetDeviceIndex() const { return m_deviceIndex; }

    // Makes the image lists and reads the settings texts into the grid.
    bool OnInitDialog();
    // Gives the changed grid back; false keeps the page open (a refused row is selected).
    bool OnKillActive();

    void ReadSettingsText(const std::string& text);
    std::string WriteSettingsText() const;
    std::string WriteCheckText(int row, int column) const;

    CPropertyListCtrl* grid() const { return m_grid; }
    // The pane whose selected signals selected-labels mode shows: 0 or 1 after a tree's context
    // menu, -1 otherwise.
    int pane() const { return m_pane; }
    const corvanta::ImageList* firstImageList() const { return m_images1 ? &*m_images1 : nullptr; }
    const corvanta::ImageList* secondImageList() const { return m_images2 ? &*m_images2 : nullptr; }

private:
    void ensureColumns();
    void onGridClick(const QPoint& position);
    void onEditRequested(int row);
    void onEditEnd(int row, int column);
    int activePane() const;
    bool waitGate(const char* tag);
    void refreshTrees();

    corvanta::DisplayHost* m_host;
    corvanta::shell::SettingsTextDevices* m_devices;
    CPropertyListCtrl* m_grid = nullptr;
    int m_mode = corvanta::shell::PropertySetupSession::SelectedLabels;
    int m_deviceIndex = -1;
    int m_pane = -1;
    std::optional<corvanta::ImageList> m_images1;
    std::optional<corvanta::ImageList> m_images2;
    std::unique_ptr<corvanta::shell::PropertySetupSession> m_session;
};
