/*
 * Declares the licence page, which shares the wizard's setup context and exposes its text view and
 * tick box to callers that inspect the page.
 */
#pragma once
#include "WizardPage.h"

class QCheckBox;
class QPlainTextEdit;
struct SetupContext;

// The licence: its text, and Next only while "I accept" is ticked.
class CLicensePage : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 132;
    explicit CLicensePage(SetupContext& context, QWidget* parent = nullptr)
        : CWizardPage(TemplateId, parent), m_context(context) {}

    BOOL OnCreatePage() override;
    void OnSetActive() override;
    BOOL OnKillActive() override;

    QCheckBox* acceptBox() const { return m_accept; }
    QPlainTextEdit* licenseText() const { return m_text; }

private:
    // Slot for the tick box's toggled signal: stores the answer and enables Next to match.
    void acceptChanged();
    SetupContext& m_context;
    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_accept = nullptr;
};
