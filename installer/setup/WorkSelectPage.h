/*
 * Declares the work and install-type page; it holds the SetupContext by reference, so the context
 * must outlive the page, and button(id) hands out the radio buttons by their numeric ids, such as
 * 1014 for removal.
 */
#pragma once
#include "WizardPage.h"

class QRadioButton;
struct SetupContext;

// What to do (install, update, remove) and, for an install, default or custom.
class CWorkSelectPage : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int TemplateId = 133;
    explicit CWorkSelectPage(SetupContext& context, QWidget* parent = nullptr)
        : CWizardPage(TemplateId, parent), m_context(context) {}

    BOOL OnCreatePage() override;
    void OnSetActive() override;
    BOOL OnKillActive() override;

    QRadioButton* button(int id) const;

private:
    void chooseAction(QRadioButton* chosen);
    void chooseType(QRadioButton* chosen);
    void storeChoice();
    void enableTypes();

    SetupContext& m_context;
    QRadioButton* m_install = nullptr;
    QRadioButton* m_update = nullptr;
    QRadioButton* m_remove = nullptr;
    QRadioButton* m_default = nullptr;
    QRadioButton* m_custom = nullptr;
};
