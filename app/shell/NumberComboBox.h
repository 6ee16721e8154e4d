#pragma once
#include <QComboBox>

#include <functional>

namespace corvanta {
class DisplayHost;
}

// The editable combo box of the zoom and edit toolbars (a list of time texts). Its keyboard hands
// the focus back to the waveform view: Escape and Enter ask for the view's focus (focusToView),
// Tab moves to the toolbar's next tab stop, and Up or Down without Alt or Ctrl opens the list.
// Typing never adds an entry; a typed text that is no entry selects nothing.
class CNumberComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int TextLimit = 32;

    explicit CNumberComboBox(QWidget* parent = nullptr);

    // The entry whose text the combo shows, or -1 when the text is none of them (typed).
    int GetValidSelection() const;
    // Empties the list, then lists the view settings' time/div steps as time texts in table order;
    // no entry is selected.
    void FillTimePerDiv(corvanta::DisplayHost* host);

    // Escape and Enter: the view takes the keyboard focus (WMU_VIEW_SET_FOCUS to the active view).
    std::function<void()> focusToView;
    // Escape, before the focus goes: the toolbar puts its own text back.
    std::function<void()> cancelled;
    // The keyboard focus left the combo (not for its own list).
    std::function<void()> focusLost;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The key handling before the key reaches the control; true when it was consumed.
    bool preTranslateKey(QKeyEvent* event);
};
