#pragma once
#include <QWidget>

class CWizardDlg;
using BOOL = int;

// One page of the installer's wizard: a child of the wizard's frame, placed over its page area.
// Its controls are made when it is first shown (OnCreatePage); the frame asks it before it is
// left, finished or cancelled.
class CWizardPage : public QWidget {
    Q_OBJECT
public:
    explicit CWizardPage(int templateId, QWidget* parent = nullptr);

    int templateId() const { return m_templateId; }
    bool isCreated() const { return m_created; }
    bool isActive() const { return m_active; }
    CWizardDlg* frame() const { return m_frame; }

    // Once, right after the page was made; FALSE stops the page change.
    virtual BOOL OnCreatePage() { return 1; }
    virtual void OnDestroyPage() {}
    // When the page is left (page change, Finish, the frame's end); FALSE keeps it.
    virtual BOOL OnKillActive() { return 1; }
    virtual void OnSetActive() {}
    virtual BOOL OnQueryCancel() { return 1; }
    // A template id, 0 for the previous or next page of the list, -1 to stay.
    virtual int GetPrevPage() { return 0; }
    virtual int GetNextPage() { return 0; }
    virtual BOOL OnWizardFinish() { return 1; }

protected:
    // White page with black text, as every page of the wizard.
    void usePageColours();

private:
    friend class CWizardDlg;
    int m_templateId;
    bool m_created = false;
    bool m_active = false;
    CWizardDlg* m_frame = nullptr;
};
