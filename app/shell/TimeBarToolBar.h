#pragma once
#include "shell/NewToolBar.h"

#include "controls/ImageList.h"

class CImageComboBox;
class QWidgetAction;
namespace corvanta {
class DisplayHost;
}

// The time-bar toolbar: add and remove a bar, add and remove a measurement, and a combo box listing
// every time bar ("A->1.25us", with the bar's marker) that scrolls the active pane to the bar
// chosen.
class CTimeBarToolBar : public CNewToolBar {
    Q_OBJECT
public:
    static constexpr unsigned ComboId = 126;
    static constexpr int ComboWidth = 130;
    static constexpr int ComboDropHeight = 200;

    // host: the view settings and the active pane (not owned).
    explicit CTimeBarToolBar(corvanta::DisplayHost* host, QWidget* parent = nullptr);

    CImageComboBox* combo() const { return m_combo; }
    void PlaceComboBoxes() override;
    // The idle update: the list follows the settings' bars, its selection the current bar (and the
    // dragged one while a drag runs). Nothing while the combo has the keyboard focus.
    void OnIdleUpdate();
    // A bar chosen in the combo (its end-of-selection message).
    void OnChoice();

private:
    void refill();

    corvanta::DisplayHost* m_host;
    CImageComboBox* m_combo = nullptr;
    QWidgetAction* m_comboAction = nullptr;
    corvanta::ImageList m_markers;
};
