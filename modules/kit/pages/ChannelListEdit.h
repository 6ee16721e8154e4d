#pragma once
#include "controls/InPlaceEdit.h"

// The edit box the channel list opens over a bus pattern. Enter ends the edit, Escape drops it;
// either gives the focus back to the list. When the focus goes, a changed text is checked in the
// value type (binary 0/1/x, hexadecimal with x, decimal; text takes anything): a valid one ends the
// edit (WMU_INPLACE_EDIT_END to the list), an invalid one asks the list to show the error
// (WMU_LIST_EDIT_ERROR with the string id) and the box stays open. An unchanged text or Escape
// closes the box without a word.
class CChannelListEdit : public CInPlaceEdit {
    Q_OBJECT
public:
    enum State : int { StateFocusLost = 0, StateEnter = 1, StateEscape = 2 };
    static constexpr unsigned int IdsInvalidPattern = 1217;

    explicit CChannelListEdit(QWidget* parent = nullptr);
    ~CChannelListEdit() override;

    // State back to 0 and the value type (0 binary, 1 hexadecimal, 2 decimal, 3 text).
    void SetValueType(int type);
    int GetValueType() const { return m_valueType; }
    int GetState() const { return m_state; }
    // The longest text for a pattern of that many bits: binary one character per bit, the other
    // types one per four bits (rounded up); no limit for another type.
    void LimitTextByBits(int bits);
    bool IsValidText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void giveFocusToList();

    int m_state = StateFocusLost;
    int m_valueType = 0;
    // An error was reported and the box waits for the focus to come back: losing it meanwhile (to
    // the message box) reports nothing again.
    bool m_errorPending = false;
    bool m_focusLeft = false;
};
