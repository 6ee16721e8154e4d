#pragma once
#include "controls/InPlaceEdit.h"

// The edit box the property grid opens over a kind 1 cell. Enter ends the edit and Escape drops
// it; either gives the focus back to the grid. When the focus goes, the edit is reported to the
// grid (WMU_INPLACE_EDIT_END) unless it was dropped or, where a change is required, nothing was
// typed; then the box only closes.
class CPropertyListEdit : public CInPlaceEdit {
    Q_OBJECT
public:
    enum EndReason : int { EndNone = 0, EndEnter = 1, EndEscape = 2 };

    explicit CPropertyListEdit(QWidget* parent = nullptr);
    ~CPropertyListEdit() override;

    int GetEndReason() const { return m_endReason; }
    void ResetEndReason() { m_endReason = EndNone; }
    // On by default: an untouched text ends the edit without a report. The grid switches it off.
    void SetRequireModification(bool on) { m_requireModification = on; }
    bool GetRequireModification() const { return m_requireModification; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_endReason = EndNone;
    bool m_requireModification = true;
};
