/*
 * Declares the summary page, which lists the chosen settings. On Finish it runs the engine with a
 * progress bar that the application reaches through progress().
 */
#pragma once
#include "WizardPage.h"

class QProgressBar;
class QTreeWidget;
struct SetupContext;

// What the wizard will do; Finish runs it.
class CSummaryPage : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 135;
    explicit CSummaryPage(SetupContext& context, QWidget* parent = nullptr)
        : CWizardPage(TemplateId, parent), m_context(context) {}

    BOOL OnCreatePage() override;
    void OnSetActive() override;
    BOOL OnWizardFinish() override;

    QTreeWidget* list() const { return m_list; }
    // Null until the page has been created.
    QProgressBar* progress() const { return m_progress; }

private:
    SetupContext& m_context;
    QTreeWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
};
