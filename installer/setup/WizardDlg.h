#pragma once
#include <QDialog>
#include <QIcon>

#include <vector>

class CFlatButton;
class CWizardPage;
class QFrame;
using BOOL = int;

// The installer's wizard: one frame with Back, Next, Finish and Cancel and a page area over which
// the current page is shown. Pages are added in order before it runs; each decides where Back
// and Next lead. It ends with ResultFinish after Finish, with Rejected after Cancel.
//
// While Finish runs (the pages' OnWizardFinish: the wait for the suite's programs to end, the
// engine's run, their boxes) the wizard takes no input: its buttons and pages are disabled, and
// Back, Next, Finish, Cancel, Escape and the close box do nothing, whether clicked, keyed or
// called. The boxes Finish shows are windows of their own and stay usable. When Finish returns
// without ending the wizard, everything is as it was before.
class CWizardDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultFinish = 1002;
    static constexpr int BackId = 1000;
    static constexpr int NextId = 1001;
    static constexpr int FinishId = 1002;
    static constexpr int CancelId = 2;
    static constexpr int PageAreaId = 1010;
    // One dialog unit of the frame's layout in pixels.
    static constexpr int Unit = 2;

    explicit CWizardDlg(QWidget* parent = nullptr);
    ~CWizardDlg() override;

    void AddPage(CWizardPage* page, int templateId);
    BOOL ShowPage(CWizardPage* page);
    // Shows the first page and sets the buttons; exec() does it too.
    void Start();
    int exec() override;

    void OnBack();
    void OnNext();
    void OnFinish();
    void OnCancel();
    // WM_SETUP_ENABLE_NEXT from a page.
    void EnableNext(bool enable);
    // The wizard ends without asking the pages (a page found the installer's files broken).
    void Abandon();

    CWizardPage* activePage() const { return m_active; }
    const std::vector<CWizardPage*>& pages() const { return m_pages; }
    CFlatButton* button(int id) const;
    QWidget* pageArea() const;
    void reject() override { OnCancel(); }
    // Finish is running.
    bool finishing() const { return m_finishing; }

private:
    class FinishHold;
    int indexOf(CWizardPage* page) const;
    CWizardPage* pageById(int id) const;

    std::vector<CWizardPage*> m_pages;
    CWizardPage* m_active = nullptr;
    QFrame* m_area = nullptr;
    CFlatButton* m_back = nullptr;
    CFlatButton* m_next = nullptr;
    CFlatButton* m_finish = nullptr;
    CFlatButton* m_cancel = nullptr;
    bool m_started = false;
    bool m_finishing = false;
};
