/*
 * Runs the installer's wizard frame: a fixed-size page area over Back, Next, Finish and Cancel,
 * whose handlers move between the pages in m_pages. ShowPage makes a page on its first showing,
 * reparented into the area, and asks the page being left through OnKillActive. Back and Next take
 * a template id, or 0 for the neighbour in the list, from the active page. Finish and Cancel ask
 * each created page in list order and end the dialog only if none refuses; FinishHold keeps input
 * out while Finish runs.
 */
#include "WizardDlg.h"

#include "WizardPage.h"
#include "controls/FlatButton.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <array>

// Finish runs loops of its own (the wait for the suite's programs pumps events; the boxes run
// theirs): what the user does there must neither end the wizard under the run nor change what the
// run carries out. The hold disables the buttons and the page area, not the frame, whose boxes
// would be disabled with it; the handlers refuse on their own, for keys, the close box and
// direct calls.
class CWizardDlg::FinishHold {
public:
    // The focus widget is taken before anything is disabled, since disabling the focused button
    // moves the focus away; m_finishing is set first, so a handler reached from the run's own
    // loops returns at once.
    explicit FinishHold(CWizardDlg& wizard) : m_wizard(wizard), m_focus(QApplication::focusWidget()) {
        m_wizard.m_finishing = true;
        for (std::size_t i = 0; i < m_buttons.size(); ++i) {
            m_enabled[i] = m_buttons[i]->isEnabled();
            m_buttons[i]->setEnabled(false);
        }
        m_areaEnabled = m_wizard.m_area->isEnabled();
        m_wizard.m_area->setEnabled(false);
    }
    ~FinishHold() {
        m_wizard.m_area->setEnabled(m_areaEnabled);
        for (std::size_t i = 0; i < m_buttons.size(); ++i)
            m_buttons[i]->setEnabled(m_enabled[i]);
        // The old focus comes back only if the widget still exists (QPointer clears itself on
        // deletion), is in this wizard, is enabled again and the wizard is still shown; after
        // done() the wizard is hidden and nothing is focused.
        if (m_focus && m_focus->window() == &m_wizard && m_focus->isEnabled() && m_wizard.isVisible())
            m_focus->setFocus();
        m_wizard.m_finishing = false;
    }
    FinishHold(const FinishHold&) = delete;
    FinishHold& operator=(const FinishHold&) = delete;

private:
    CWizardDlg& m_wizard;
    QPointer<QWidget> m_focus;
    // Declared after m_wizard, so its initializer reads a bound reference: members are initialized
    // in declaration order.
    const std::array<CFlatButton*, 4> m_buttons{m_wizard.m_back, m_wizard.m_next, m_wizard.m_finish, m_wizard.m_cancel};
    std::array<bool, 4> m_enabled{};
    bool m_areaEnabled = true;
};

CWizardDlg::CWizardDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Tervalon_CorvantaSetupWindow"));
    setWindowTitle(QStringLiteral("Tervalon Setup"));
    m_area = new QFrame(this);
    m_area->setObjectName(QString::number(PageAreaId));
    // With Unit 2 the area is 562 by 316 pixels, and the fixed-size dialog follows from it.
    m_area->setFixedSize(281 * Unit, 158 * Unit);
    m_area->setFrameShape(QFrame::NoFrame);

    m_back = new CFlatButton(QStringLiteral("< 上一步"), this);
    m_next = new CFlatButton(QStringLiteral("下一步 >"), this);
    m_finish = new CFlatButton(QStringLiteral("完成"), this);
    m_cancel = new CFlatButton(QStringLiteral("取消"), this);
    const std::pair<CFlatButton*, int> ids[] = {
        {m_back, BackId}, {m_next, NextId}, {m_finish, FinishId}, {m_cancel, CancelId}};
    // Enter is Next's alone: a button that holds the focus does not take it over (on the summary
    // page, where Next is off, the focus passes to Cancel, and Enter would end the setup).
    for (const auto& [button, id] : ids) {
        button->setObjectName(QString::number(id));
        button->setFixedSize(50 * Unit, 14 * Unit);
        button->setAutoDefault(false);
    }
    m_next->setDefault(true);
    connect(m_back, &QPushButton::clicked, this, &CWizardDlg::OnBack);
    connect(m_next, &QPushButton::clicked, this, &CWizardDlg::OnNext);
    connect(m_finish, &QPushButton::clicked, this, &CWizardDlg::OnFinish);
    connect(m_cancel, &QPushButton::clicked, this, &CWizardDlg::OnCancel);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 6);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addSpacing(6);
    buttons->addWidget(m_finish);
    buttons->addSpacing(6);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_area);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The frame's end: every created page that lets go is destroyed.
CWizardDlg::~CWizardDlg() {
    // OnKillActive is asked of every created page, not only the active one; a page that refuses
    // gets no OnDestroyPage.
    for (CWizardPage* page : m_pages) {
        if (page->m_created && page->OnKillActive()) {
            page->OnDestroyPage();
            page->m_created = false;
        }
    }
}

void CWizardDlg::AddPage(CWizardPage* page, int templateId) {
    page->m_templateId = templateId;
    page->setParent(this);
    page->hide();
    m_pages.push_back(page);
}

CFlatButton* CWizardDlg::button(int id) const {
    switch (id) {
    case BackId:
        return m_back;
    case NextId:
        return m_next;
    case FinishId:
        return m_finish;
    case CancelId:
        return m_cancel;
    default:
        return nullptr;
    }
}

QWidget* CWizardDlg::pageArea() const {
    return m_area;
}

int CWizardDlg::indexOf(CWizardPage* page) const {
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page)
            return static_cast<int>(i);
    return -1;
}

CWizardPage* CWizardDlg::pageById(int id) const {
    for (CWizardPage* page : m_pages)
        if (page->m_templateId == id)
            return page;
    return nullptr;
}

BOOL CWizardDlg::ShowPage(CWizardPage* page) {
    if (!page)
        return 0;
    // The new page is made before the old one is asked to let go, so a refused change can leave it
    // made but hidden; m_created is set before OnCreatePage and stays set after a FALSE, so the
    // page is not made twice.
    if (!page->m_created) {
        page->m_created = true;
        page->m_frame = this;
        page->setParent(m_area);
        if (!page->OnCreatePage())
            return 0;
    }
    // Showing the active page again skips OnKillActive and only repeats the placement and
    // OnSetActive.
    if (m_active && m_active != page) {
        if (!m_active->OnKillActive())
            return 0;
        m_active->hide();
        m_active->m_active = false;
    }
    page->setGeometry(0, 0, m_area->width() - 2, m_area->height() - 2);
    page->setEnabled(true);
    page->show();
    page->update();
    page->OnSetActive();
    page->m_active = true;
    m_active = page;
    return 1;
}

void CWizardDlg::Start() {
    if (m_started || m_pages.empty())
        return;
    m_started = true;
    ShowPage(m_pages.front());
    m_back->setEnabled(false);
    const bool single = m_pages.size() < 2;
    m_finish->setEnabled(single);
    m_next->setEnabled(!single);
}

int CWizardDlg::exec() {
    Start();
    return QDialog::exec();
}

void CWizardDlg::OnNext() {
    if (!m_active || m_finishing)
        return;
    // -1 keeps the page; 0 takes the next one in the list, so on the last page nothing happens;
    // any other value is looked up as a template id.
    const int wanted = m_active->GetNextPage();
    if (wanted == -1)
        return;
    CWizardPage* next = nullptr;
    if (wanted == 0) {
        const int at = indexOf(m_active);
        if (at + 1 < static_cast<int>(m_pages.size()))
            next = m_pages[static_cast<std::size_t>(at + 1)];
    } else {
        next = pageById(wanted);
    }
    if (!next || !ShowPage(next))
        return;
    // Only landing on the last page of the list turns Next off and Finish on; a jump by id to
    // another page leaves both as they were.
    if (next == m_pages.back()) {
        m_next->setEnabled(false);
        m_finish->setEnabled(true);
    }
    m_back->setEnabled(true);
}

void CWizardDlg::OnBack() {
    if (!m_active || m_finishing)
        return;
    const int wanted = m_active->GetPrevPage();
    if (wanted == -1)
        return;
    CWizardPage* previous = nullptr;
    if (wanted == 0) {
        const int at = indexOf(m_active);
        if (at > 0)
            previous = m_pages[static_cast<std::size_t>(at - 1)];
    } else {
        previous = pageById(wanted);
    }
    if (!previous || !ShowPage(previous))
        return;
    // Only landing on the first page turns Back and Finish off; elsewhere Finish keeps its state.
    if (previous == m_pages.front()) {
        m_back->setEnabled(false);
        m_finish->setEnabled(false);
    }
    m_next->setEnabled(true);
}

void CWizardDlg::OnFinish() {
    if (m_finishing)
        return;
    if (m_active && !m_active->OnKillActive())
        return;
    const FinishHold hold(*this);
    // Created pages only, in list order; the first FALSE returns, and the hold's destructor gives
    // back the buttons, the area and the focus.
    for (CWizardPage* page : m_pages)
        if (page->m_created && !page->OnWizardFinish())
            return;
    // done() runs while the hold is alive, so the wizard is already hidden when the destructor
    // runs and the focus is not restored.
    done(ResultFinish);
}

// Escape and the close box come here too (reject).
void CWizardDlg::OnCancel() {
    if (m_finishing)
        return;
    for (CWizardPage* page : m_pages)
        if (page->m_created && !page->OnQueryCancel())
            return;
    done(QDialog::Rejected);
}

void CWizardDlg::Abandon() {
    // Unlike OnCancel it asks no page and is not held back by m_finishing.
    done(QDialog::Rejected);
}

void CWizardDlg::EnableNext(bool enable) {
    m_next->setEnabled(enable);
}
