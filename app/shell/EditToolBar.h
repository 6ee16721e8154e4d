#pragma once
#include "shell/NewToolBar.h"

class CNumberComboBox;
class QWidgetAction;
namespace corvanta {
class DisplayHost;
}

// The edit toolbar (hidden, its show command always disabled): a position combo box that carries
// the time/div steps and stays disabled, since the view never reports an edit selection.
class CEditToolBar : public CNewToolBar {
    Q_OBJECT
public:
    static constexpr unsigned ComboId = 1012;
    static constexpr int ComboWidth = 100;

    explicit CEditToolBar(corvanta::DisplayHost* host, QWidget* parent = nullptr);

    CNumberComboBox* combo() const { return m_combo; }
    void PlaceComboBoxes() override;
    void FillComboBox();
    void OnIdleUpdate();

private:
    corvanta::DisplayHost* m_host;
    CNumberComboBox* m_combo = nullptr;
    QWidgetAction* m_comboAction = nullptr;
};
