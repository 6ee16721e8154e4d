#pragma once
#include "WizardPage.h"

// The first page: what the wizard does and how to go through it.
class CWelcomePage : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 131;
    explicit CWelcomePage(QWidget* parent = nullptr) : CWizardPage(TemplateId, parent) {}
    BOOL OnCreatePage() override;
};
