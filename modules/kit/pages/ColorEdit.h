#pragma once
#include "text/ColorRef.h"

#include <QLineEdit>

// An edit box of the control pages with colours of its own. Enter and Escape both hand the
// keyboard focus back (to the parent, else nowhere), so that the page's end-of-edit handler runs;
// Escape marks the edit cancelled, and the handler then puts the shown value back instead of
// taking the typed one. The mark lasts until the box gets the focus again.
//
// The end of an edit is the killFocus() signal: the focus went to another control of the window (a
// popup menu or another window taking it for a while ends nothing).
class CColorEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CColorEdit(QWidget* parent = nullptr);
    ~CColorEdit() override;

    void SetTextColor(corvanta::COLORREF colour);
    void SetBkColor(corvanta::COLORREF colour);
    corvanta::COLORREF GetTextColor() const { return m_text; }
    corvanta::COLORREF GetBkColor() const { return m_back; }
    // The last edit ended with Escape.
    bool IsEditCancelled() const { return m_cancelled; }

Q_SIGNALS:
    void killFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyColours();
    void giveFocusAway();

    corvanta::COLORREF m_text;
    corvanta::COLORREF m_back;
    bool m_cancelled = false;
    bool m_focusLeft = false;
};

namespace corvanta {

// A value typed into the edit was refused (its message, if any, already shown): the edit takes the
// keyboard focus back with its whole text selected, so that the next value typed replaces the
// refused one instead of being appended to it. The text stays selected, whatever activation changes
// come on the way back from the message, until the user types, clicks or turns to another control.
void focusRefusedText(QLineEdit* edit);

} // namespace corvanta
