#pragma once
#include "shell/NewToolBar.h"

class CNumberComboBox;
class QWidgetAction;
namespace corvanta {
class DisplayHost;
}

// The zoom toolbar: zoom out, zoom in, fit, the mouse modes, and a combo box of the time/div steps
// that shows the active pane's time per division; an entry chosen from its list zooms that pane.
class CZoomToolBar : public CNewToolBar {
    Q_OBJECT
public:
    static constexpr unsigned ComboId = 109;
    static constexpr int ComboWidth = 150;
    static constexpr int ComboDropHeight = 200;

    // host: the view settings, the units helper's texts and the active pane (not owned).
    explicit CZoomToolBar(corvanta::DisplayHost* host, QWidget* parent = nullptr);
    // The combo outlives this part of the toolbar while the base class deletes its children, and
    // may lose the keyboard focus then (and report its edit as an entry chosen): its handlers and
    // connections, which call into this toolbar, go first.
    ~CZoomToolBar() override;

    CNumberComboBox* combo() const { return m_combo; }
    void PlaceComboBoxes() override;
    // The time/div steps as time texts, in table order; no entry selected. Again after the time
    // unit changed.
    void FillComboBox();
    // The idle update: while the focus is elsewhere the combo shows the active pane's time per
    // division.
    void OnIdleUpdate();

private:
    void onFocusLost();
    void focusToView();

    corvanta::DisplayHost* m_host;
    CNumberComboBox* m_combo = nullptr;
    QWidgetAction* m_comboAction = nullptr;
};
