#pragma once
#include <QLineEdit>
#include <QPointer>

// The in-place editor over a signal tree's row while the user renames signals. Enter, and losing
// the focus, tell the owner that editing is done (posted, so the owner reads the text after the
// key has been handled); Escape closes the editor without a rename. Tab, Up and Down do nothing,
// so the focus never wanders off while a name is typed.
class CTreeLabelEdit : public QLineEdit {
    Q_OBJECT
public:
    // `owner` receives onDone (a queued call of its slot `slot`, no arguments) and onCancel.
    CTreeLabelEdit(QWidget* parent, QObject* owner, const char* doneSlot, const char* cancelSlot);

    // Enter and focus loss: the owner's done slot is posted.
    void Commit();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPointer<QObject> m_owner;
    const char* m_doneSlot;
    const char* m_cancelSlot;
};
