#pragma once
#include <QLineEdit>
#include <QPointer>

// The edit box a grid opens over one of its cells. When the edit ends it tells its owner (the grid,
// else its parent) with WMU_INPLACE_EDIT_END and no parameters, posted: the ownerMessage signal,
// delivered from the event loop after the current event, as the owner-drawn combo box does.
class CInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CInPlaceEdit(QWidget* parent = nullptr);
    ~CInPlaceEdit() override;

    void SetOwner(QWidget* owner) { m_owner = owner; }
    // The owner, else the parent.
    QWidget* GetNotifyTarget() const;

    // Posts WMU_INPLACE_EDIT_END to the target.
    void NotifyEditEnd();
    // Posts any message to the target.
    void PostToOwner(unsigned int message, quintptr wParam, qintptr lParam);

Q_SIGNALS:
    void ownerMessage(QWidget* target, unsigned int message, quintptr wParam, qintptr lParam);

private:
    QPointer<QWidget> m_owner;
};
